/*
 * Tests the firm list with its card and filter, and the current firm from which the workstation
 * takes the names of its head and chief accountant. Most tests open the list, make a row current
 * and press the key that opens the card; a function passed to WithCard then acts as the user
 * inside it. Results are read back from the Firm table or the list, not just from the controls.
 * The current-firm tests also share global state, the chosen code and the program settings, which
 * their fixture sets up and clears again.
 */
#include "libmain/books/firmref.h"
#include "libmain/books/gui/firmwindows.h"
#include "libmain/books/gui/formfirmcode.h"
#include "libmain/books/gui/refpopup.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/books/gui/commonbooksupport.h"
#include "tests/support/shots.h"

#include <QTabWidget>

namespace {

// Two firms (the second imported and registered) and a bank whose BIK the
// user types on a firm's card.
class Firms : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        // The two firms are opposites in what the tests need. F1 has a bank name and an account
        // but no BIK, so a look-up has something to replace; F2 has empty bank values, and a
        // GuidID and an OldCode that a copy must not inherit. The sequence is set to 2, so a firm
        // added through the card gets a free code.
        admin.Exec(QStringLiteral(
            "INSERT INTO Firm (code, shifr, name, Kind, NameBank, MFO, Kabank, Inn, GuidID, OldCode) VALUES"
            " (1, 'F1', 'Ромашка', 0, 'Старый банк', '', '11111', '5401', NULL, 0),"
            " (2, 'F2', 'Лютик', 0, '', '', '', '5402', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 7);"
            "SELECT setval(pg_get_serial_sequence('firm','code'), 2);"
            "INSERT INTO LwBank (Name, MFO, Kabank) VALUES ('Сибирский банк', '045004641', '30101810500000000641')"));
    }
    TGridFirm* OpenFirms()
    {
        auto made = std::make_unique<TGridFirm>();
        auto* firms = made.get();
        OpenList(BookNo(1), nullptr, std::move(made));
        return firms;
    }
    // Reads one column of the firm with this shifr. Both arguments become part of the SQL text as
    // they are, so column may be any expression and shifr must not contain an apostrophe.
    QVariant Firm(const QString& column, const QString& shifr)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM Firm WHERE shifr='%2'").arg(column, shifr));
    }
};

} // namespace

// Takes one firm through its whole life by keys: Insert opens an empty card, Ctrl+Return the card
// of the current firm, and Delete the card again, where OK confirms the deletion.
TEST_F(Firms, a_firm_is_added_changed_and_deleted_through_its_card)
{
    TGridFirm* l = OpenFirms();
    WithCard(l, Qt::Key_Insert, Qt::NoModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        auto* card = static_cast<TFormFrm*>(w);
        Type(card->EShifr(), QStringLiteral("F3"));
        Type(card->EName(), QStringLiteral("Василёк"));
        Type(Child<QLineEdit>(card, "eInn"), QStringLiteral("5403"));
        // Typed with a small letter on purpose: the value is stored as 54030A.
        Type(Child<QLineEdit>(card, "eKPP"), QStringLiteral("54030a"));
        PressOk(card);
    });
    EXPECT_EQ(Firm(QStringLiteral("name"), QStringLiteral("F3")).toString(), QStringLiteral("Василёк"));
    EXPECT_EQ(Firm(QStringLiteral("Inn"), QStringLiteral("F3")).toString(), QStringLiteral("5403"));
    EXPECT_EQ(Firm(QStringLiteral("KPP"), QStringLiteral("F3")).toString(), QStringLiteral("54030A"));
    EXPECT_EQ(Firm(QStringLiteral("del"), QStringLiteral("F3")).toInt(), 0);
    // An ASSERT, because the steps below click this row and make no sense without it.
    ASSERT_GE(RowOf(l, QStringLiteral("F3")), 0) << "the list shows the new firm";

    // The row is clicked before each key, since the keys act on the current firm and a save may
    // have read the list again.
    ClickRow(l, QStringLiteral("F3"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        auto* card = static_cast<TFormFrm*>(w);
        Type(Child<QLineEdit>(card, "eFIO"), QStringLiteral("Петров П.П."));
        PressOk(card);
    });
    EXPECT_EQ(Firm(QStringLiteral("FIO"), QStringLiteral("F3")).toString(), QStringLiteral("Петров П.П."));

    ClickRow(l, QStringLiteral("F3"));
    WithCard(l, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("FormFrm"), [](QWidget* w) { PressOk(w); });
    // Deleting does not remove the row. It stays in the table with del=1, which is why it can
    // still be read here.
    EXPECT_EQ(Firm(QStringLiteral("del"), QStringLiteral("F3")).toInt(), 1);
}

TEST_F(Firms, a_table_without_the_optional_columns_shows_no_such_controls_columns_filters_or_joins)
{
    // The columns go before the list is opened, so the list meets the smaller table from the start
    // and has to build its query, columns and filter without them.
    admin.Exec(QStringLiteral("ALTER TABLE Firm DROP COLUMN Kind, DROP COLUMN ShortName, DROP COLUMN RgnCode,"
                              " DROP COLUMN SubAccount, DROP COLUMN CorFirm, DROP COLUMN OFKCode, DROP COLUMN BPCode"));
    TGridFirm* l = OpenFirms();
    EXPECT_FALSE(l->HasRgnCode);
    // The query text is searched regardless of case, so "Rgn" would catch a joined table or an
    // alias as well as the column itself.
    const QString sql = l->qSelect()->SqlText();
    for (const char* absent : {"Rgn", "SubAccount", "OFKCode", "RgnCode"})
        EXPECT_FALSE(sql.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent;
    QStringList columns;
    l->GetColumnDefs(columns);
    for (const QString& line : columns)
        for (const char* absent : {"Район", "Лиц.счет", "ОФК"})
            EXPECT_FALSE(line.startsWith(QString::fromUtf8(absent))) << line.toStdString();
    TDBFlt* filter = l->GetFilter();
    for (int i = 0; i < filter->Count(); ++i)
        for (const char* absent : {"FltRgnCode", "FltSubAccount"})
            EXPECT_NE(filter->Fields(i)->objectName(), QLatin1String(absent));

    bool shown[7] = {};
    ClickRow(l, QStringLiteral("F1"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [&](QWidget* w) {
        int i = 0;
        // These seven controls belong to the seven dropped columns, one each. The array above has
        // the same length, so a name added here needs a larger array.
        for (const char* name : {"EKind", "EShortName", "eRgnCode", "ESubAccount", "ECorFirm", "EOFKCode", "EBPCode"})
            shown[i++] = Child<QWidget>(w, name)->isVisible();
        EXPECT_FALSE(static_cast<TFormFrm*>(w)->Pages()->isTabVisible(2)) << "no page Через кого";
        // The counterpart of the checks above: a control whose column still exists is visible, so
        // the others are hidden by themselves and not along with the whole card.
        EXPECT_TRUE(Child<QWidget>(w, "eInn")->isVisible());
        QTest::keyClick(w, Qt::Key_F10);
    });
    for (bool on : shown)
        EXPECT_FALSE(on);
}

// The kind of the firm is changed with the arrow keys, and the card must follow at once, before
// anything is saved. F1 starts with kind 0.
TEST_F(Firms, a_private_person_hides_the_taxpayer_numbers_and_the_bank_at_once_and_back)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F1"));
    QList<bool> seen;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [&](QWidget* w) {
        auto* card = static_cast<TFormFrm*>(w);
        // Adds three values per call: the bank panel, then the INN and KPP fields. The expected
        // list below is therefore read in threes, one for each position visited.
        auto state = [&] {
            seen << card->PRecv()->isVisible() << Child<QWidget>(card, "eInn")->isVisible()
                 << Child<QWidget>(card, "eKPP")->isVisible();
        };
        state();
        card->EKind()->setFocus();
        // Two steps down lead from kind 0 to 2, where all three are hidden. One step up gives 1,
        // where they are back, and the last step down returns to 2, which is then saved.
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        state();
        QTest::keyClick(card->EKind(), Qt::Key_Up);
        state();
        QTest::keyClick(card->EKind(), Qt::Key_Down);
        PressOk(card);
    });
    EXPECT_EQ(seen, (QList<bool>{true, true, true, false, false, false, true, true, true}));
    EXPECT_EQ(Firm(QStringLiteral("Kind"), QStringLiteral("F1")).toInt(), 2);
}

// F1 has a bank name and an account, so the look-up asks about each separately. Yes to the first
// and No to the second must give a mixture: the name from the bank book, the account from the
// firm.
TEST_F(Firms, the_bik_finds_the_bank_and_asks_before_replacing_what_the_firm_has)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F1"));
    dialogs.AnswerMessage(mrYes); // the bank's name replaces "Старый банк"
    dialogs.AnswerMessage(mrNo);  // the firm keeps its correspondent account
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        Type(Child<QLineEdit>(w, "eMFO"), QStringLiteral("045004641"));
        // Leaving the field starts the look-up, so both questions have been answered by the time
        // the name is checked on the next line.
        QTest::keyClick(Child<QLineEdit>(w, "eMFO"), Qt::Key_Tab);
        EXPECT_EQ(Child<QLineEdit>(w, "eNameBank")->text(), QStringLiteral("Сибирский банк"));
        PressOk(w);
    });
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Наименование банка уже установлено! Заменить?"),
                                                   QStringLiteral("Кор. счет банка уже установлен! Заменить?")}));
    EXPECT_EQ(Firm(QStringLiteral("NameBank"), QStringLiteral("F1")).toString(), QStringLiteral("Сибирский банк"));
    // The refused account remains 11111, while the typed BIK is saved in spite of that No.
    EXPECT_EQ(Firm(QStringLiteral("Kabank"), QStringLiteral("F1")).toString(), QStringLiteral("11111"));
    EXPECT_EQ(Firm(QStringLiteral("MFO"), QStringLiteral("F1")).toString(), QStringLiteral("045004641"));
}

// The bank values of F2 are empty strings, so nothing would be lost and the look-up fills them in
// silently. No answer is queued, and the empty list of messages confirms that none was needed.
TEST_F(Firms, a_firm_without_bank_values_takes_the_banks_without_a_question)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F2"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        Type(Child<QLineEdit>(w, "eMFO"), QStringLiteral("045004641"));
        QTest::keyClick(Child<QLineEdit>(w, "eMFO"), Qt::Key_Tab);
        PressOk(w);
    });
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Firm(QStringLiteral("Kabank"), QStringLiteral("F2")).toString(), QStringLiteral("30101810500000000641"));
}

TEST_F(Firms, a_copy_is_neither_registered_nor_imported_and_imported_rows_are_green)
{
    TGridFirm* l = OpenFirms();
    EXPECT_EQ(l->RowTextColor(RowOf(l, QStringLiteral("F2"))), QColor(0, 128, 0));
    // An invalid colour means that the row has none of its own; F1 has neither a GuidID nor an
    // OldCode.
    EXPECT_FALSE(l->RowTextColor(RowOf(l, QStringLiteral("F1"))).isValid());
    QColor painted;
    // The grid receives the colour through its row event, which writes it into the argument. This
    // checks that the list's rule reaches the painting.
    l->Grid()->OnRowColor(RowOf(l, QStringLiteral("F2")), painted);
    EXPECT_EQ(painted, QColor(0, 128, 0));

    ClickRow(l, QStringLiteral("F2"));
    // Ctrl+Insert opens a card already filled from the current firm, so typing a new shifr is
    // enough to save a copy.
    WithCard(l, Qt::Key_Insert, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        Type(static_cast<TFormFrm*>(w)->EShifr(), QStringLiteral("F2K"));
        PressOk(w);
    });
    const PgResult r =
        admin.Exec(QStringLiteral("SELECT GuidID IS NULL, OldCode, name, Inn FROM Firm WHERE shifr='F2K'"));
    // The values below are read from row 0, so the test must stop here if the copy was not
    // written.
    ASSERT_EQ(r.RowCount(), 1);
    // The marks of registration and import are dropped, NULL for GuidID and 0 for OldCode, while
    // the name and the INN come over from F2. Without those marks the copy is not green either.
    EXPECT_TRUE(r.ValueAt(0, 0).toBool());
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 0);
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("Лютик"));
    EXPECT_EQ(r.ValueAt(0, 3).toString(), QStringLiteral("5402"));
    EXPECT_FALSE(l->RowTextColor(RowOf(l, QStringLiteral("F2K"))).isValid());
}

// Looks at the pop-up menu attached to the address field: it offers three books in a fixed order,
// and the field's tool tip tells the user about it. F10 then leaves the card with nothing chosen.
TEST_F(Firms, the_address_takes_a_street_from_the_address_books)
{
    AddRow(50, QStringLiteral("улицы"), QStringLiteral("1"), QStringLiteral("Ленина"));
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F1"));
    QStringList items;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [&](QWidget* w) {
        auto* address = Child<QLineEdit>(w, "eAddress");
        TRefPopupMenu* menu = RefPopupOf(address);
        ASSERT_NE(menu, nullptr);
        for (QAction* item : menu->actions())
            items << item->text();
        EXPECT_EQ(address->toolTip(), kRefPopupHint);
        QTest::keyClick(w, Qt::Key_F10);
    });
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Улицы"), QStringLiteral("Районы"), QStringLiteral("Населенные пункты")}));
}

namespace {

// The current firm and the workstation's head and chief accountant.
class CurrentFirm : public Firms {
protected:
    // Adds program settings kept in a temporary folder and in the database, and gives the
    // workstation a head and a chief accountant of its own, so that a test can tell whether a name
    // came from a firm or was there before.
    void SetUp() override
    {
        Firms::SetUp();
        ASSERT_TRUE(dir.isValid());
        ini = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("program.ini")));
        ini->SetDatabaseName(QStringLiteral("A"));
        ini->SetActive(true);
        SetProgramSettings(ini.get());
        arm->HeadName = QStringLiteral("Иванов И.И.");
        arm->ChiefAccountantName = QStringLiteral("Сидорова С.С.");
        // Each firm names just one of the two people. The missing name is a NULL in firm 1 and an
        // empty string in firm 2, so both forms of "not given" are covered.
        admin.Exec(QStringLiteral("UPDATE Firm SET FIO=NULL, BuhFIO='Кузнецова К.К.' WHERE code=1;"
                                  "UPDATE Firm SET FIO='Смирнов С.С.', BuhFIO='' WHERE code=2"));
        // The current firm is global and could still be set from elsewhere, so every test starts
        // with none.
        SetCurFirmCode(0);
    }
    void TearDown() override
    {
        SetCurFirmCode(0);
        // The program holds a plain pointer to the settings. It is cleared before the object is
        // destroyed, and the base class is taken down last because the settings also use its
        // database.
        SetProgramSettings(nullptr);
        ini.reset();
        Firms::TearDown();
    }
    std::unique_ptr<TLwSqlIniFile> ini;
};

} // namespace

// A name the firm has replaces the workstation's; one it lacks leaves the workstation's as it was.
// The values kept in this way must not be written into the firm's empty fields, which the two
// queries check.
TEST_F(CurrentFirm, the_firm_names_what_it_has_and_is_never_written_unasked)
{
    SetCurFirmCode(1);
    EXPECT_EQ(arm->HeadName, QStringLiteral("Иванов И.И.")); // the firm names no head
    EXPECT_EQ(arm->ChiefAccountantName, QStringLiteral("Кузнецова К.К."));
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT FIO IS NULL FROM Firm WHERE code=1")).toBool());

    SetCurFirmCode(2);
    EXPECT_EQ(arm->HeadName, QStringLiteral("Смирнов С.С."));
    // Firm 2 names no chief accountant, so the one taken from firm 1 stays. Changing the firm does
    // not bring back the name from before the first choice.
    EXPECT_EQ(arm->ChiefAccountantName, QStringLiteral("Кузнецова К.К."));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(BuhFIO,'') FROM Firm WHERE code=2")).toString(), QString());
}

TEST_F(CurrentFirm, the_choice_is_kept_in_the_database_settings)
{
    SetCurFirmCode(2);
    SaveCurFirmCode();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("boot"), QStringLiteral("CurFirmCode"), 0), 2);
    EXPECT_GE(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM LwSqlIniFile WHERE Ident='CurFirmCode' AND Value='2'")).toInt(), 1);
    // Forgets the choice in memory, so the 2 read below can come from nowhere but the stored
    // settings.
    SetCurFirmCode(0);
    EXPECT_TRUE(LoadCurFirmCode());
    EXPECT_EQ(CurFirmCode(), 2);
}

// Firm 1 has no head at first. Saving its card must pass the new name on by itself, as the test
// does not choose the firm again.
TEST_F(CurrentFirm, a_change_of_the_current_firm_on_its_card_reaches_the_workstation)
{
    SetCurFirmCode(1);
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F1"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        Type(Child<QLineEdit>(w, "eFIO"), QStringLiteral("Орлов О.О."));
        PressOk(w);
    });
    EXPECT_EQ(arm->HeadName, QStringLiteral("Орлов О.О."));
}

TEST_F(CurrentFirm, the_current_firm_is_chosen_in_its_dialog_and_kept)
{
    SetCurFirmCode(1);
    QStringList seen;
    ModalSteps user;
    user.Then(QStringLiteral("FormFirmCode"), [&](QWidget* w) {
        EXPECT_NE(dynamic_cast<TFormFirmCode*>(w), nullptr);
        seen << w->windowTitle() << Child<QLabel>(w, "LFirmCode")->text() << Child<QLineEdit>(w, "EFirmCode")->text();
        Type(Child<QLineEdit>(w, "EFirmCode"), QStringLiteral("F2"));
        // Leaving the field makes the card look up the typed shifr, and the label beside it then
        // shows the firm's name, "Лютик" for F2.
        QTest::keyClick(Child<QLineEdit>(w, "EFirmCode"), Qt::Key_Tab);
        seen << Child<QLabel>(w, "NFirmCode")->text();
        PressOk(w);
    });
    // No helper opens the window in this test, so the steps are started by hand, and before
    // ChooseCurFirm, which waits for the dialog to close.
    user.Start();
    EXPECT_TRUE(ChooseCurFirm());
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Реквизиты предприятия"), QStringLiteral("Выбор юр.лица"),
                                 QStringLiteral("F1"), QStringLiteral("Лютик")}));
    EXPECT_EQ(CurFirmCode(), 2);
    // SaveCurFirmCode is not called here: accepting the dialog both changes the current firm and
    // stores it.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("boot"), QStringLiteral("CurFirmCode"), 0), 2);
    EXPECT_EQ(arm->HeadName, QStringLiteral("Смирнов С.С."));
}

TEST_F(CurrentFirm, the_choice_cannot_be_left_empty_and_cancelling_keeps_the_current_firm)
{
    SetCurFirmCode(1);
    // Firm 1 is stored first, so the check at the end can show that cancelling changed neither the
    // choice in memory nor the stored one.
    SaveCurFirmCode();
    bool stayed = false;
    ModalSteps user;
    user.Then(QStringLiteral("FormFirmCode"), [&](QWidget* w) {
        Type(Child<QLineEdit>(w, "EFirmCode"), QString());
        PressOk(w);
        // Read before F10, which closes the dialog and makes ChooseCurFirm return false.
        stayed = w->isVisible();
        QTest::keyClick(w, Qt::Key_F10);
    });
    user.Start();
    EXPECT_FALSE(ChooseCurFirm());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(CurFirmCode(), 1);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("boot"), QStringLiteral("CurFirmCode"), 0), 1);
}

TEST_F(Firms, the_filter_starts_with_the_name_and_the_bank_name_and_the_bank_filter_keeps_its_firms)
{
    // The filter compares bank names, so F2 is given exactly the name of the bank in LwBank. F1
    // keeps "Старый банк" and must be filtered out.
    admin.Exec(QStringLiteral("UPDATE Firm SET NameBank='Сибирский банк' WHERE code=2"));
    TGridFirm* l = OpenFirms();
    TDBFlt* filter = l->GetFilter();
    ASSERT_GE(filter->Count(), 3);
    EXPECT_EQ(filter->Fields(0), static_cast<TFltField*>(l->NameField()));
    EXPECT_EQ(filter->Fields(1)->objectName(), QStringLiteral("FltNameBank"));
    TFltSelect* bank = nullptr;
    // The bank filter is looked up by its object name, because only the first two places in the
    // filter are fixed by this test.
    for (int i = 0; i < filter->Count(); ++i)
        if (filter->Fields(i)->objectName() == QLatin1String("FltBank"))
            bank = dynamic_cast<TFltSelect*>(filter->Fields(i));
    ASSERT_NE(bank, nullptr);
    EXPECT_FALSE(bank->ToSQL) << "the bank is matched by its name, not by a code column";
    // The value is the ID of the bank book's row, although Firm stores no such code; the list has
    // to turn it into the bank's name.
    bank->SetValue(Scalar(QStringLiteral("SELECT ID FROM LwBank")).toInt());
    bank->SetIsOn(true);
    // Switching a filter field on or off does not change the rows already read, so the list is
    // opened again each time.
    l->Reopen();
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("F2")});
    bank->SetIsOn(false);
    l->Reopen();
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("F1"), QStringLiteral("F2")}));
}

// Saving a card writes the firm back, and fields the user did not touch must come through whole.
// Here just the FIO is typed, and the three references are expected to survive.
TEST_F(Firms, a_firm_changed_on_its_card_keeps_its_district_treasury_body_and_paying_firm)
{
    AddRow(60, QStringLiteral("районы"), QStringLiteral("7"), QStringLiteral("Центральный"));
    AddRow(61, QStringLiteral("ТОФК"), QStringLiteral("3"), QStringLiteral("УФК по области"));
    // The references hold the row codes 60 and 61 given to AddRow, not the short codes "7" and
    // "3". CorFirm refers to the Firm table itself, here to F1.
    admin.Exec(QStringLiteral("UPDATE Firm SET RgnCode=60, OFKCode=61, CorFirm=1 WHERE code=2"));
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F2"));
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [](QWidget* w) {
        Type(Child<QLineEdit>(w, "eFIO"), QStringLiteral("Петров П.П."));
        PressOk(w);
    });
    // Joining with || gives NULL as soon as one part is NULL, so a single lost reference is enough
    // to fail the comparison.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FIO || ':' || RgnCode || ':' || OFKCode || ':' || CorFirm FROM Firm"
                                    " WHERE code=2"))
                  .toString(),
              QStringLiteral("Петров П.П.:60:61:1"));
}

TEST_F(Firms, the_card_shows_the_names_of_the_district_treasury_body_recipient_and_paying_firm_it_holds)
{
    AddRow(60, QStringLiteral("районы"), QStringLiteral("7"), QStringLiteral("Центральный"));
    AddRow(61, QStringLiteral("ТОФК"), QStringLiteral("3"), QStringLiteral("УФК по области"));
    AddRow(62, QStringLiteral("BudRec"), QStringLiteral("5"), QStringLiteral("Школа № 5"));
    // F1 is the paying firm of F2, and its account and OKPO are filled in here because the fixture
    // leaves them out. Its bank name and correspondent account are already there.
    admin.Exec(QStringLiteral("UPDATE Firm SET RgnCode=60, OFKCode=61, BPCode=62, CorFirm=1 WHERE code=2;"
                              "UPDATE Firm SET Account='40702810000000000001', OKPO='12345678' WHERE code=1"));
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F2"));
    QStringList shown;
    QStringList requisites;
    bool readOnly = true;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormFrm"), [&](QWidget* w) {
        for (const char* name : {"eRgnCodeName", "EOFKCodeName", "EBPCodeName", "ECorFirmName"})
            shown << Child<QLabel>(w, name)->text().trimmed();
        // The paying firm's bank requisites, as copies the clerk cannot edit.
        for (const char* name : {"eCorNameBank", "eCorAccount", "eCorKabank", "eCorOKPO"}) {
            requisites << Child<QLineEdit>(w, name)->text();
            // Starts as true and is combined over the four fields, so one editable field is enough
            // to make the final check fail.
            readOnly = readOnly && Child<QLineEdit>(w, name)->isReadOnly();
        }
        Shot(*w, "firmcard");
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // The card of F2 shows names where the table holds codes: 60, 61 and 62 come from the books,
    // and firm 1 appears as "Ромашка".
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Центральный"), QStringLiteral("УФК по области"),
                                  QStringLiteral("Школа № 5"), QStringLiteral("Ромашка")}));
    EXPECT_EQ(requisites, (QStringList{QStringLiteral("Старый банк"), QStringLiteral("40702810000000000001"),
                                       QStringLiteral("11111"), QStringLiteral("12345678")}));
    EXPECT_TRUE(readOnly);
}
