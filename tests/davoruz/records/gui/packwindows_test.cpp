/*
 * Drives the pension-fund pack list windows through key presses and mouse clicks against a real
 * database. A test first inserts its records, then opens a list and sets step_, the function that
 * answers the modal dialogs, before the key or click that brings a dialog up. Afterwards it
 * compares the messages collected by dialogs_, the grid's cells, the table rows and the written
 * files with what it expects. The quarterly fixture keeps its window in list_, which its helpers
 * work on; the yearly fixture puts its own window there and so uses the same helpers. Quarters are
 * stored counted from zero, so the second quarter is 1 in the tables.
 */
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/gui/yearregpanel.h"
#include "davoruz/core/incarm.h"
#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridindsved3.h"
#include "davoruz/records/gui/gridispac.h"
#include "davoruz/records/gui/gridispac3.h"
#include "davoruz/records/gui/gridispac4.h"
#include "davoruz/records/gui/gridpacklist.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/pfrpackxml.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/codepage.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/davoruz/records/gui/recordwindowsfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/otherclerk.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace davoruz;

// The pack list of 2026 over the real server, for a clerk outside the head
// branches.
class PackWindowsTest : public RecordWindowsFixture {
protected:
    void TearDown() override
    {
        // Members are destroyed only after TearDown has run, so without this reset the window
        // would outlive the base's teardown and the database set up for the test.
        list_.reset();
        RecordWindowsFixture::TearDown();
    }
    // Inserts one record of the second quarter of 2026 (Kvart 1) straight into the table, tied to
    // no card, and returns its ID. Type 0 is an initial pack, 1 a corrective one. The sum is
    // fixed, so the totals the tests expect are multiples of 1234567.89. The family is substituted
    // last, so a percent sign in it cannot be taken for a placeholder.
    int Record(const QString& family, int pack, int num, int type = 0)
    {
        return Int(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily,"
                                  " iName, iPatronymic, StNom, StrSum, NakSum) VALUES (0, 2026, 1, %1, %2, %3, %4,"
                                  " 'Иван', 'Иванович', '111-222-333 44', 1234567.89, 10) RETURNING ID")
                       .arg(pack)
                       .arg(num)
                       .arg(type)
                       .arg(SqlQuoteStr(family)));
    }
    // Makes the window, fills it by Execute, shows it and puts the focus in the grid. The pointer
    // returned stays owned by list_, so a second call destroys the window of the first.
    TGridISPac* Open()
    {
        list_ = std::make_unique<TGridISPac>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        // The show has to be processed first: the keys and clicks that follow need a window that
        // is already up.
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    // The quarter chosen as a clerk does: the box, then the digit.
    void ChooseQuarter(int quarter)
    {
        list_->EKvart()->setFocus();
        // The key is computed from the digit: for 2 it is Key_2, the box finds the item that
        // starts with it, and Kvart() then gives 1. The focus stays in the box, so a test that
        // goes on with grid keys moves it back itself.
        QTest::keyClick(list_->EKvart(), Qt::Key(Qt::Key_0 + quarter));
        QApplication::processEvents();
    }
    QString Cell(int row, const QString& title) const { return CellText(list_.get(), row, title); }
    // Runs a menu item of the window in list_. This name hides the base's Run, hence the qualified
    // call; Open hides the base's template in the same way.
    void Run(const char* item) { RecordWindowsFixture::Run(list_.get(), item); }
    // Types a new text into the named field of a dialog. A missing field ends only this function,
    // not the step that called it, because a fatal assertion just returns from the function it
    // stands in.
    static void Retype(QDialog& dialog, const char* name, const QString& text)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        ModalDriver::Retype(edit, text);
    }

    // The enterprise of the pension-fund files, as the parameters window
    // keeps it.
    void Enterprise()
    {
        // The rows are inserted before LoadIncSettings runs, since settings loaded earlier would
        // not have them. Tests that write or build a pack file call this first.
        const QList<QPair<QString, QString>> pars{
            {QStringLiteral("Название полное"), QStringLiteral("ГБОУ Школа")},
            {kParShortName, QStringLiteral("Школа")},
            {QStringLiteral("Инн"), QStringLiteral("7701234567")},
            {QStringLiteral("Код причины постановки на учет"), QStringLiteral("770101001")},
            {kParPfrRegNumber, QStringLiteral("075-012-000123")},
            {kParPfrRegion, QStringLiteral("075")},
            {kParPfrDistrict, QStringLiteral("012")},
            {kParPfrEnterprise, QStringLiteral("123")}};
        QStringList rows;
        // One tuple of the VALUES list for a parameter, such as ('Инн','7701234567'). The tuples
        // are joined by commas, so a single INSERT stores them under the same section.
        for (const auto& [name, value] : pars)
            rows << u'(' + SqlQuoteStr(name) + u',' + SqlQuoteStr(value) + u')';
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) SELECT 'Параметры предприятия', n,"
                            " v, 0 FROM (VALUES %1) AS p (n, v)")
                 .arg(rows.join(u',')));
        // There is no WHERE, so the address goes to the records of this table that exist by now. A
        // test has to insert its records before calling Enterprise, or they stay without an
        // address.
        Exec(QStringLiteral("UPDATE IncIndSved SET Address=',123456,Москва г,,,,Тверская ул,Д.5,,'"));
        ASSERT_TRUE(LoadIncSettings());
    }
    // Clicks the real tool button instead of triggering the action, so the test also fails when
    // the action exists but has no button on the bar.
    void ClickButton(const char* name)
    {
        QAction* action = list_->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        auto* button = qobject_cast<QToolButton*>(list_->ButtonBar()->widgetForAction(action));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Takes the files a test writes and is removed together with its contents when the test object
    // is destroyed.
    QTemporaryDir dir_;
    // Owns the window under test and is the one the helpers above act on. It may hold a class
    // derived from TGridISPac, as the yearly tests do.
    std::unique_ptr<TGridISPac> list_;
};

// Two records make initial pack 2 and one makes corrective pack 3, so the grid has two rows for
// three records. No quarter is chosen, and the packs are shown all the same.
TEST_F(PackWindowsTest, the_list_shows_the_packs_and_opens_the_current_packs_records)
{
    Record(QStringLiteral("Андреев"), 2, 1);
    Record(QStringLiteral("Борисов"), 2, 2);
    Record(QStringLiteral("Васильев"), 3, 1, 1);
    TGridISPac* list = Open();
    ASSERT_NE(qobject_cast<TGridISPac*>(list), nullptr);
    ASSERT_EQ(list->Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("2"));
    // The stored quarter 1 is shown as 2.
    EXPECT_EQ(Cell(0, QStringLiteral("Квартал")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("Количество")), QStringLiteral("2"));
    // The total of the pack's two records: 1234567.89 twice is 2469135.78, shown with grouped
    // thousands and a decimal comma.
    EXPECT_EQ(Cell(0, QStringLiteral("СтрахЧасть")), QStringLiteral("2 469 135,78"));
    EXPECT_EQ(Cell(1, QStringLiteral("Тип пачки")), QStringLiteral("КОРРЕКТИРУЮЩАЯ"));
    Shot(*list, "gridispac");

    QStringList families;
    // Set before the keys, because the records window opens while the key press is being handled,
    // and the step must already be there to note its families.
    step_ = NoteFamilies<TGridIndSved>(families);
    // The second pack, opened from the keyboard.
    list->Grid()->setFocus();
    // Down moves from pack 2 to pack 3. The single family found afterwards shows that the records
    // follow the current row and not the first one.
    QTest::keyClick(list->Grid(), Qt::Key_Down);
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(families, QStringList{QStringLiteral("Васильев")});
}

// Insert is pressed twice: without a quarter it brings only a message and opens no window, with
// one it opens the generation dialog.
TEST_F(PackWindowsTest, generation_asks_for_a_quarter_then_makes_a_pack_and_prints_its_protocol)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "18", 4, QStringLiteral("100"));
    Result(1, QStringLiteral("2026-04-01"), 5);
    TGridISPac* list = Open();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});
    EXPECT_TRUE(opened_.isEmpty());

    ChooseQuarter(2);
    ASSERT_EQ(list->Kvart(), 1);
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    // Choosing the quarter left the focus in the box, so it goes back to the grid before Insert is
    // pressed.
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // The text reads pack/number family: the first pack made in an empty table gets number 2, and
    // its only record number 1. The list then stands on the new pack without being reopened by
    // hand.
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(list->GetDataSet()->FieldValue(QStringLiteral("PackNum")).toInt(), 2);
    ASSERT_EQ(previews_.size(), 1) << "the new pack's protocol";
    EXPECT_EQ(previews_.first().Count(), 1);
}

// Another clerk imports a pack file of 2026: the generation names him at once
// as every refusal of a lock names its holder, by the name the users' book
// knows him by and his workstation (the payroll's import and the card locks
// name him so too), and writes nothing; the dialog stays open.
TEST_F(PackWindowsTest, while_another_clerk_imports_the_years_packs_generation_names_him_and_writes_nothing)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "18", 4, QStringLiteral("100"));
    Result(1, QStringLiteral("2026-04-01"), 5);
    OtherClerk petrova(db_.Connection(), db_.Params(), 502, QStringLiteral("Петрова"),
                       QStringLiteral("Петрова Мария Ивановна"));
    PgConnection& importer = petrova.Connection();
    // Registers the session with its workstation, the name the refusal has to show in brackets
    // after the clerk's own.
    importer.Exec(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, 'КАДР-3')"));
    // The lock is taken inside this transaction, which stays open until the COMMIT after the key
    // press, so it is held for as long as the dialog is tried.
    importer.Exec(QStringLiteral("BEGIN"));
    importer.Exec(QStringLiteral("SELECT LwWorkLock('IncIndSvedPacks', 2026, true) IS NULL"));
    // Should the generation wait after all, it fails here instead of hanging.
    database_.Connection().Exec(QStringLiteral("SET lock_timeout = '20s'"));
    TGridISPac* list = Open();
    ChooseQuarter(2);
    bool stayedOpen = false;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        // Noted right after the click and before the reject: a dialog that had accepted the click
        // would be hidden by now. The reject then ends the modal dialog, which nothing else here
        // would close.
        stayedOpen = form->isVisible();
        dialog.reject();
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // Ends the other clerk's transaction before the checks, so the counting below runs with the
    // lock gone.
    importer.Exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral(
        "Пачки за 2026 год сейчас меняет пользователь Петрова Мария Ивановна (КАДР-3). Повторите позже.")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved")), 0);
    EXPECT_EQ(list->Grid()->model()->rowCount(), 0);
}

// A quarter chosen for 2026 does not survive the change to 2009: the box is disabled and emptied,
// and Kvart() goes from 2 to -1.
TEST_F(PackWindowsTest, a_year_before_2010_has_no_quarter_to_choose)
{
    TGridISPac* list = Open();
    ChooseQuarter(3);
    ASSERT_EQ(list->Kvart(), 2);
    // The year and the period panel is the pack lists' base.
    auto* packs = qobject_cast<TGridPackList*>(list);
    // The cast gives the same object under its base type, whose Year and YearEdit are used below.
    ASSERT_EQ(packs, list);
    EXPECT_EQ(packs->Year(), 2026);
    packs->YearEdit()->setFocus();
    packs->YearEdit()->selectAll();
    QTest::keyClicks(packs->YearEdit(), QStringLiteral("2009"));
    QApplication::processEvents();
    EXPECT_EQ(packs->Year(), 2009);
    EXPECT_FALSE(list->EKvart()->isEnabled());
    EXPECT_EQ(list->EKvart()->currentIndex(), -1);
    EXPECT_EQ(list->Kvart(), -1);
    // With Kvart() at -1 the list refuses generation with the same message as when no quarter was
    // ever chosen.
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});
}

// The year and branch panel (TYearRegPanel) the income program's lists by
// year share: "За" <year> "год" and "RUZ" above the grid, the year the
// program's current one, a year typed reopening the list on it.
TEST_F(PackWindowsTest, the_year_panel_stands_above_the_grid_and_a_typed_year_reopens_the_list)
{
    Record(QStringLiteral("Андреев"), 2, 1);
    // Written by hand because Record stores 2026 only. The pack numbers differ, 2 against 7, so
    // one cell tells which year the list shows.
    Exec(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, iName,"
                        " StNom, StrSum, NakSum) VALUES (0, 2025, 1, 7, 1, 0, 'Прошлогодний', 'Петр',"
                        " '111-222-333 44', 100, 10)"));
    TGridISPac* list = Open();
    auto* panel = list->findChild<TYearRegPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("PanelTop"));
    QStringList captions;
    // The labels come in the order of the object tree, not by their place on the screen, so the
    // list below checks the order in which the panel holds them.
    for (const QLabel* label : panel->findChildren<QLabel*>())
        captions << label->text();
    // The list's own quarter stands between the year and the branch.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("За"), QStringLiteral("год"), QStringLiteral("Квартал"),
                                     QStringLiteral("RUZ")}));
    // Both points are mapped to the window's coordinates: the panel's lower edge must not lie
    // below the grid's upper edge.
    EXPECT_LE(panel->mapTo(list, QPoint(0, panel->height())).y(), list->Grid()->mapTo(list, QPoint()).y());
    auto* year = panel->findChild<QSpinBox*>(QStringLiteral("YearEdit"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->value(), IncCurrentYear());
    EXPECT_EQ(year->value(), 2026);
    EXPECT_NE(panel->findChild<QComboBox*>(QStringLiteral("EReg")), nullptr);
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("2"));

    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2025"));
    QApplication::processEvents();
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("7"));
}

// Renumbering runs twice on pack 5: with two records alike but for their number it is refused and
// changes nothing, and once one of them is deleted it goes through.
TEST_F(PackWindowsTest, renumbering_refuses_duplicates_and_otherwise_numbers_from_the_typed_start)
{
    Record(QStringLiteral("Двойник"), 5, 1);
    const int twin = Record(QStringLiteral("Двойник"), 5, 2);
    Record(QStringLiteral("Андреев"), 5, 3);
    Open();
    step_ = [](QDialog& dialog) {
        // A non-fatal check, so that the reject below runs even if some other dialog turns up.
        EXPECT_NE(qobject_cast<TShowQueryForm*>(&dialog), nullptr) << dialog.objectName().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Список дублирующихся записей"));
        dialog.reject();
    };
    Run("nChangeNum");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Нельзя перенумеровать при наличии дублирующихся записей")});
    EXPECT_EQ(Numbers(), QStringLiteral("5/1 Двойник, 5/2 Двойник, 5/3 Андреев"));

    Exec(QStringLiteral("DELETE FROM IncIndSved WHERE ID=%1").arg(twin));
    QStringList shown;
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetRenum*>(&dialog), nullptr) << dialog.objectName().toStdString();
        // The proposed start is noted before it is overwritten; it is 2, although the only pack
        // here is number 5.
        shown << dialog.findChild<QLineEdit*>(QStringLiteral("eStart"))->text();
        Retype(dialog, "eStart", QStringLiteral("10"));
        Retype(dialog, "eStep", QStringLiteral("10"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run("nChangeNum");
    EXPECT_EQ(shown, QStringList{QStringLiteral("2")});
    // The records are put in order of family and numbered from 1 within the pack. Both fit into
    // one pack, so it takes the typed start 10 and the step of 10 has nothing to act on.
    EXPECT_EQ(Numbers(), QStringLiteral("10/1 Андреев, 10/2 Двойник"));
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("10"));
}

TEST_F(PackWindowsTest, save_xml_writes_the_current_initial_pack_on_the_typed_fill_date_and_refuses_a_corrective_one)
{
    // The records come before Enterprise, which gives an address only to rows already in the
    // table.
    Record(QStringLiteral("Андреев"), 2, 1);
    Record(QStringLiteral("Борисов"), 2, 2);
    Record(QStringLiteral("Васильев"), 3, 1, 1);
    Enterprise();
    TGridISPac* list = Open();
    ASSERT_NE(qobject_cast<TGridISPac*>(list), nullptr);
    ASSERT_EQ(list->ButtonBar()->actions().value(1)->objectName(), QStringLiteral("BtnSaveXml"));
    // Without a quarter the export stops at a message, before a date or a file is asked for.
    ClickButton("BtnSaveXml");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});

    ChooseQuarter(2);
    dialogs_.Clear();
    const QString path = dir_.filePath(QStringLiteral("PFR-пачка-2.XML"));
    // Sets the answer to the file dialog beforehand, since that dialog comes up during the click.
    dialogs_.AnswerFile(path);
    step_ = [](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormDate*>(&dialog), nullptr) << dialog.objectName().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Дата заполнения"));
        // Only the digits are typed and the field supplies the dots: 10072026 becomes 10.07.2026
        // in the file.
        ModalDriver::Retype(static_cast<TFormDate&>(dialog).EDate(), QStringLiteral("10072026"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    list->Grid()->setFocus();
    ClickButton("BtnSaveXml");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    // The first recorded call is the file dialog, and its value is the name proposed, not the
    // answer given. The name carries the year, the enterprise's registration number and the pack
    // number as 00002.
    ASSERT_TRUE(dialogs_.Calls().first().value.endsWith(
        QStringLiteral("PFR-700-Y-2026-ORG-075-012-000123-DCK-00002-DPT-000000-DCK-00000.XML")));
    const QString text = FromCp1251(ReadFileBytes(path));
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    // One element for each of pack 2's two records. Their sums add up to the 2469135.78 checked
    // below, and the family of pack 3 must not appear; the file has families in capitals.
    EXPECT_EQ(text.count(QStringLiteral("<СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ>")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("<ДатаЗаполнения>10.07.2026</ДатаЗаполнения>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Начислено>2469135.78</Начислено>")));
    EXPECT_FALSE(text.contains(QStringLiteral("ВАСИЛЬЕВ")));

    dialogs_.Clear();
    // The corrective pack is refused by a message alone, so there is no dialog left to answer.
    step_ = nullptr;
    QTest::keyClick(list->Grid(), Qt::Key_Down);
    ClickButton("BtnSaveXml");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Только ИСХОДНЫЕ!")});
    Shot(*list, "gridispac-savexml");
}

// The same export for the form kept in IncIndSved4, whose records carry month lines, followed by
// the text files of the same pack.
TEST_F(PackWindowsTest, save_xml_of_the_later_form_writes_the_current_pack_with_its_month_lines)
{
    Enterprise();
    // Two records of the third quarter's pack 4, one with two month lines.
    QList<int> ids;
    for (const QString& family : {QStringLiteral("Андреев"), QStringLiteral("Борисов")})
        ids << Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily,"
                                  " iName, iPatronymic, StNom, Address, BegDate, EndDate, AllSum, BaseSum, StrSum,"
                                  " NakSum) VALUES (0, 2026, 2, 4, %1, 0, %2, 'Иван', 'Иванович', '111-222-333 44',"
                                  " ',123456,Москва г,,,,Тверская ул,Д.5,,', '2026-07-01', '2026-09-30', 9000, 8500,"
                                  " 1400, 500) RETURNING ID")
                       .arg(ids.size() + 1)
                       .arg(SqlQuoteStr(family)));
    // The month lines add up to their record: 3000 and 6000 make 9000, 2800 and 5700 make 8500.
    // The single argument replaces %1 in both tuples.
    Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum) VALUES (%1, 7, 3000, 2800),"
                        " (%1, 8, 6000, 5700)")
             .arg(ids.first()));
    // Opened by the base's template and not kept in list_, so the helpers that act on list_ cannot
    // serve here and the button and the quarter box are worked by hand.
    auto* list = RecordWindowsFixture::Open<TGridISPac4>();
    ASSERT_NE(qobject_cast<TGridISPac4*>(list), nullptr);
    QAction* save = list->findChild<QAction*>(QStringLiteral("BtnSaveXml"));
    ASSERT_NE(save, nullptr);
    auto* button = qobject_cast<QToolButton*>(list->ButtonBar()->widgetForAction(save));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите квартал")});

    list->EKvart()->setFocus();
    QTest::keyClick(list->EKvart(), Qt::Key_3);
    QApplication::processEvents();
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    dialogs_.Clear();
    const QString path = dir_.filePath(QStringLiteral("PFR-пачка-4.XML"));
    dialogs_.AnswerFile(path);
    step_ = [](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormDate*>(&dialog), nullptr) << dialog.objectName().toStdString();
        ModalDriver::Retype(static_cast<TFormDate&>(dialog).EDate(), QStringLiteral("12102026"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_TRUE(dialogs_.Calls().first().value.endsWith(
        QStringLiteral("PFR-700-Y-2026-ORG-075-012-000123-DCK-00004-DPT-000000-DCK-00000.XML")));
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    const QString text = FromCp1251(ReadFileBytes(path));
    EXPECT_TRUE(text.contains(QStringLiteral("<ДатаЗаполнения>12.10.2026</ДатаЗаполнения>")));
    EXPECT_TRUE(text.contains(QStringLiteral("АНДРЕЕВ")));
    EXPECT_TRUE(text.contains(QStringLiteral("БОРИСОВ")));
    // Exactly the two month lines inserted for the first record; the second has none and adds
    // none.
    EXPECT_EQ(text.count(QStringLiteral("<ТипСтроки>МЕСЦ</ТипСтроки>")), 2);
    Shot(*list, "gridispac4-savexml");

    // "Сохранить": the text files of the packs shown; the payments
    // statement of this form is not made yet.
    dialogs_.Clear();
    const QString folder = dir_.filePath(QStringLiteral("ПФР 04"));
    dialogs_.AnswerFile(folder);
    // The step that types the date is still set, so it also answers a date dialog brought up by
    // this save.
    QAction* saveText = list->findChild<QAction*>(QStringLiteral("SaveToFileTBItem"));
    ASSERT_NE(saveText, nullptr);
    QTest::mouseClick(list->ButtonBar()->widgetForAction(saveText), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Пока нет")});
    // The file's extension is the pack number, 004. It is the only file, in keeping with the
    // message that the statement is not made yet.
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("00012300.004")});
    const QString packText = FromOem866(ReadFileBytes(QDir(folder).filePath(QStringLiteral("00012300.004"))));
    EXPECT_TRUE(packText.contains(QStringLiteral("\"АНДРЕЕВ\"")));
    EXPECT_TRUE(packText.contains(QStringLiteral("\"БОРИСОВ\"")));
    EXPECT_TRUE(packText.contains(QStringLiteral("\"12/10/2026\"")));
}

// The file to import is built from records in the table, which are then deleted, so that what the
// list shows at the end can only have come from the file.
TEST_F(PackWindowsTest, import_asks_the_pack_reads_the_file_into_it_and_shows_it)
{
    Record(QStringLiteral("Андреев"), 2, 1);
    Record(QStringLiteral("Борисов"), 2, 2);
    Enterprise();
    TPfrPackJob job;
    job.Year = 2026;
    // Counted from zero like the stored value: this is the quarter that ChooseQuarter(2) picks
    // below.
    job.Quarter = 1;
    job.Row.PackNum = 2;
    job.FillDate = QDate(2026, 7, 10);
    job.FileName = QStringLiteral("PFR-из-филиала.XML");
    TGovXmlDocument doc(QStringLiteral("ФайлПФР"));
    QStringList protocol;
    // Reads the records and the loaded enterprise parameters, so it must run after Enterprise and
    // before the DELETE.
    ASSERT_TRUE(BuildPfrPackXml(job, *CurrentEnterprisePars(), doc, protocol)) << protocol.join(u'\n').toStdString();
    QFile file(dir_.filePath(job.FileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(doc.Bytes());
    // Closing writes out what is still buffered; the import opens the file by its name.
    file.close();
    Exec(QStringLiteral("DELETE FROM IncIndSved"));

    TGridISPac* list = Open();
    ChooseQuarter(2);
    dialogs_.AnswerFile(file.fileName());
    // The dialog asks for the pack to import into. The answer is 5 while the file was made as pack
    // 2, which shows that the typed number decides.
    step_ = [](QDialog& dialog) {
        ASSERT_EQ(dialog.objectName(), QStringLiteral("FormString"));
        ModalDriver::Retype(dialog.findChild<QLineEdit*>(QStringLiteral("EValue")), QStringLiteral("5"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run("TBItem1");
    // The families are in capitals, as the file has them, and not as Record wrote them.
    EXPECT_EQ(Numbers(), QStringLiteral("5/1 АНДРЕЕВ, 5/2 БОРИСОВ"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("5"));
    EXPECT_EQ(Cell(0, QStringLiteral("Количество")), QStringLiteral("2"));
}

// Two packs of one quarter go into one folder: extensions 002 and 003 are the packs, 001 is the
// payments statement. Success shows no message here, unlike the XML export.
TEST_F(PackWindowsTest, save_writes_a_text_file_per_pack_shown_and_the_payments_statement)
{
    Record(QStringLiteral("Андреев"), 2, 1);
    Record(QStringLiteral("Борисов"), 3, 1);
    Enterprise();
    TGridISPac* list = Open();
    ChooseQuarter(2);
    ASSERT_EQ(list->Grid()->model()->rowCount(), 2);
    const QString folder = dir_.filePath(QStringLiteral("ПФР 04"));
    dialogs_.AnswerFile(folder);
    step_ = [](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormDate*>(&dialog), nullptr) << dialog.objectName().toStdString();
        ModalDriver::Retype(static_cast<TFormDate&>(dialog).EDate(), QStringLiteral("10072026"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    ClickButton("SaveToFileTBItem");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList());
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files),
        (QStringList{QStringLiteral("00012300.001"), QStringLiteral("00012300.002"), QStringLiteral("00012300.003")}));
    // The text files are in code page 866, while the XML is in 1251, so reading them takes another
    // conversion.
    const QString text = FromOem866(ReadFileBytes(QDir(folder).filePath(QStringLiteral("00012300.003"))));
    EXPECT_TRUE(text.contains(QStringLiteral("\"ИН42\",1,\"111-222-333 44\",\"БОРИСОВ\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"10/07/2026\"")));
}

// The yearly statements' pack list over the same server.
class Pack3WindowsTest : public PackWindowsTest {
protected:
    void TearDown() override
    {
        // The current branch is program-wide and not part of the window, so a value set by one
        // test would otherwise still hold in the next.
        SetCurCou(0);
        PackWindowsTest::TearDown();
    }
    // Inserts a statement of 2026, which has no quarter, for branch reg, and returns its ID. The
    // months argument is a count: 3 writes lines for months 1, 2 and 3, and 0 writes none. The
    // lines' sums are fixed and do not add up to the statement's own.
    int Statement(const QString& family, int pack, int num, int reg = 0, int type = 0, int months = 0)
    {
        const int id = Int(QStringLiteral("INSERT INTO IncIndSved3 (CardCode, iYear, PackNum, Num, PackType, Reg,"
                                          " iFamily, iName, iPatronymic, StNom, AllSum, StrSum) VALUES (0, 2026, %1,"
                                          " %2, %3, %4, %5, 'Иван', 'Иванович', '111-222-333 44', 1234567.89, 1000)"
                                          " RETURNING ID")
                               .arg(pack)
                               .arg(num)
                               .arg(type)
                               .arg(reg)
                               .arg(SqlQuoteStr(family)));
        for (int m = 1; m <= months; ++m)
            Exec(QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum, StrSum) VALUES (%1, %2, 100, 90)")
                     .arg(id)
                     .arg(m));
        return id;
    }
    TGridISPac3* Open3()
    {
        auto* list = new TGridISPac3();
        // Handed to list_ at once, so Cell, Run and ClickButton work on this window and TearDown
        // destroys it; the typed pointer is returned for what only this class has.
        list_.reset(list);
        list->IsChild = true;
        list->Execute();
        list->show();
        QApplication::processEvents();
        list->Grid()->setFocus();
        return list;
    }
};

// Packs of branches 0, 20 and 100 are set up and the user belongs to 100. The list shows packs 2
// and 4, that is no branch and his own, and leaves out pack 3 of branch 20.
TEST_F(Pack3WindowsTest, the_yearly_list_has_no_quarter_text_file_or_import_and_a_head_user_sees_his_own_and_no_branch)
{
    Statement(QStringLiteral("Андреев"), 2, 1, 0, 0, 2);
    Statement(QStringLiteral("Борисов"), 3, 1, 20);
    Statement(QStringLiteral("Васильев"), 4, 1, 100, 1);
    // Set before the list opens, so that its first query already runs for this branch.
    SetCurCou(100);
    TGridISPac3* list = Open3();
    ASSERT_NE(qobject_cast<TGridISPac3*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Список пачек индивидуальных сведений СЗФ-6-3"));
    // The quarter box still exists in the derived window and is only hidden, while the two actions
    // checked next are absent altogether.
    EXPECT_FALSE(list->EKvart()->isVisible());
    EXPECT_EQ(list->findChild<QAction*>(QStringLiteral("SaveToFileTBItem")), nullptr);
    EXPECT_EQ(list->findChild<QAction*>(QStringLiteral("TBItem1")), nullptr);
    ASSERT_EQ(list->Grid()->model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, QStringLiteral("№ Пачки")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("Помесячных записей")), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, QStringLiteral("Сумма выплат")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(Cell(1, QStringLiteral("№ Пачки")), QStringLiteral("4"));
    EXPECT_EQ(Cell(1, QStringLiteral("Тип пачки")), QStringLiteral("КОРРЕКТИРУЮЩАЯ"));
    Shot(*list, "gridispac3");

    // Generation here asks for a branch where the quarterly list asks for a quarter.
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите филиал")});

    // The pack's statements, opened from the keyboard.
    QStringList families;
    step_ = [&](QDialog& dialog) {
        auto* records = qobject_cast<TGridIndSved3*>(&dialog);
        ASSERT_NE(records, nullptr) << dialog.objectName().toStdString();
        const TLwDataSet* rows = records->GetDataSet();
        for (int r = 0; r < rows->RowCount(); ++r)
            families << rows->RowValue(r, rows->FieldIndex(QStringLiteral("iFamily"))).toString();
        // Closes the records window; the key press that opened it can then return and the families
        // be compared.
        dialog.reject();
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(families, QStringList{QStringLiteral("Андреев")});
}

TEST_F(Pack3WindowsTest, save_xml_writes_the_yearly_pack_and_renumbering_keeps_statements_with_and_without_months_apart)
{
    // Statements with three, no and one month line share pack 5, so the file must hold 3
    // statements and 3 + 0 + 1 = 4 month lines.
    Statement(QStringLiteral("Андреев"), 5, 1, 0, 0, 3);
    Statement(QStringLiteral("Борисов"), 5, 2);
    Statement(QStringLiteral("Васильев"), 5, 3, 0, 0, 1);
    Enterprise();
    TGridISPac3* list = Open3();
    const QString path = dir_.filePath(QStringLiteral("PFR-годовая.XML"));
    dialogs_.AnswerFile(path);
    step_ = [](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormDate*>(&dialog), nullptr) << dialog.objectName().toStdString();
        ModalDriver::Retype(static_cast<TFormDate&>(dialog).EDate(), QStringLiteral("15012027"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    ClickButton("BtnSaveXml");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("pfrpack-07.00.xsd")), QString());
    const QString text = FromCp1251(ReadFileBytes(path));
    EXPECT_EQ(text.count(QStringLiteral("<СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_ВОЗНАГРАЖДЕНИЙ>")), 3);
    EXPECT_EQ(text.count(QStringLiteral("<ТипСтроки>МЕСЯЦ</ТипСтроки>")), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("<ДатаЗаполнения>15.01.2027</ДатаЗаполнения>")));

    dialogs_.Clear();
    // The dialog is accepted as it stands, so the numbering uses the proposed start and limits.
    step_ = [this](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetRenum*>(&dialog), nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run("nChangeNum");
    // The statement without months goes alone into pack 2, the other two into pack 3. There the
    // one with a single month line comes before the one with three, so the order is not by family.
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved3")), QStringLiteral("2/1 Борисов, 3/1 Васильев, 3/2 Андреев"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 2);
}

TEST_F(Pack3WindowsTest, renumbering_is_refused_with_the_holders_name_while_another_clerk_changes_the_years_packs)
{
    Statement(QStringLiteral("Андреев"), 5, 1);
    Open3();
    // A plain connection that registers no session, so the check below stops at the words before
    // the holder's name.
    PgConnection other;
    other.Open(db_.Params());
    other.Exec(QStringLiteral("BEGIN"));
    // The yearly packs have a lock name of their own, different from the one the quarterly test
    // takes, with the year as its key. It is held until the COMMIT, which comes after the
    // renumbering has been tried.
    other.Exec(QStringLiteral("SELECT LwWorkLock('IncIndSved3Packs', 2026)"));
    step_ = [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run("nChangeNum");
    other.Exec(QStringLiteral("COMMIT"));
    other.Close();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("Пачки за 2026 год сейчас меняет пользователь")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    // The pack keeps its number 5, so the refusal came before anything was written.
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved3")), QStringLiteral("5/1 Андреев"));
}

} // namespace
