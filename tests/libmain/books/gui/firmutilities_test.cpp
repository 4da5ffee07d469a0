/*
 * Drives the two utilities of the firm list, the change of a bank and the merging of duplicate
 * firms, through their windows against a PostgreSQL database, and checks the functions
 * ReadFirmsBank and FirmSearchWhere directly. The window tests open the list, mark firms or leave
 * one current, and queue steps that act as the user inside the modal windows. The steps must be
 * queued before the menu item is triggered, because the trigger waits until the windows are
 * closed. After that the tests compare the rows left in Firm, and mostly the messages shown, with
 * what is expected.
 */
#include "libmain/books/firmbank.h"
#include "libmain/books/gui/firmwindows.h"
#include "libmain/books/gui/formchgbank.h"
#include "libmain/books/gui/formcorrectfirm.h"
#include "libmain/comp/lwdbgrid.h"
#include "tests/libmain/books/gui/commonbooksupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Firms 1 and 2 of bank А, firm 3 of bank Б, firm 4 of another bank named
// А (another BIK); firms 1..3 share a taxpayer number. Payments refer to
// firms through LwDepend; a bank the bank book knows.
class FirmUtilities : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        // The codes are given by hand, which does not move the serial sequence, so setval puts it
        // at 4 and the next generated code is 5. Writing del=0 matters to the merge test, which
        // joins del into a string: a NULL there would make string_agg skip the firm. The LwDepend
        // row says that payments.payee holds a Firm code, which lets the merge find and redirect
        // the payments. The grant is needed because the table is created over the admin
        // connection.
        admin.Exec(QStringLiteral(
            "INSERT INTO Firm (code, shifr, name, NameBank, MFO, Kabank, Inn, KPP, Account) VALUES"
            " (1, 'F1', 'Ромашка', 'Банк А', '111', 'K1', '5401', '540101', 'R1'),"
            " (2, 'F2', 'Ромашка', 'Банк А', '111', 'K1', '5401', '540102', 'R2'),"
            " (3, 'F3', 'Ромашка ООО', 'Банк Б', '222', 'K2', '5401', '540103', 'R3'),"
            " (4, 'F4', 'Лютик', 'Банк А', '333', 'K3', '5402', '540201', 'R4');"
            "SELECT setval(pg_get_serial_sequence('firm','code'), 4);"
            "UPDATE Firm SET del=0;"
            "INSERT INTO LwBank (Name, MFO, Kabank) VALUES ('Сибирский банк', '045004641', '30101810500000000641');"
            "CREATE TABLE payments (id int, payee int);"
            "INSERT INTO payments VALUES (1, 1), (2, 2), (3, 3), (4, 4), (5, 3);"
            "INSERT INTO LwDepend VALUES ('Firm', 'code', 'payments', 'payee', NULL);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON payments TO lw_users"));
    }
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
    // Ownership goes to OpenList, so a test must not delete what it gets here.
    TGridFirm* OpenFirms()
    {
        auto made = std::make_unique<TGridFirm>();
        auto* firms = made.get();
        OpenList(BookNo(1), nullptr, std::move(made));
        return firms;
    }
    // Puts the bank of every firm into one string ordered by code, such as "F1:Банк
    // А/111/K1,F2:...", so one comparison shows both the wanted changes and that the other firms
    // stayed as they were. A firm with a NULL in one of these columns would drop out of the
    // string.
    QString Banks()
    {
        return Scalar(QStringLiteral("SELECT string_agg(shifr || ':' || NameBank || '/' || MFO || '/' || Kabank, ','"
                                     " ORDER BY code) FROM Firm"))
            .toString();
    }
    void MarkFirm(TGridFirm* l, const QString& shifr)
    {
        // The click makes the firm current first, because the Space key that follows acts on the
        // current row.
        ClickRow(l, shifr);
        QTest::keyClick(l->Grid(), Qt::Key_Space);
    }
    // Runs a "Утилиты" item; the modal windows that come up are driven by
    // the steps.
    static void RunUtility(TGridFirm* l, const char* item, ModalSteps& steps)
    {
        QAction* action = l->NUtils()->findChild<QAction*>(QLatin1String(item));
        // findChild sees just the objects owned by the menu. An action can be shown in a menu and
        // belong to another object, so the menu's own list of actions is searched as well.
        if (!action)
            for (QAction* a : l->NUtils()->actions())
                if (a->objectName() == QLatin1String(item))
                    action = a;
        // A failed ASSERT leaves this function alone, not the test, so the checks after the call
        // still run and fail on their own.
        ASSERT_NE(action, nullptr) << item;
        // The menu is never opened on screen here, so its state is refreshed by hand before
        // isEnabled is read; otherwise it could reflect the marks of an earlier moment.
        l->UpdateMenus();
        ASSERT_TRUE(action->isEnabled()) << item;
        // The steps are started first: trigger() does not come back until the modal window is
        // closed, and the steps are what closes it.
        steps.Start();
        action->trigger();
    }
    static void TypeInto(QWidget* w, const char* name, const QString& text) { Type(Child<QLineEdit>(w, name), text); }
};

} // namespace

// BIK 999 has no row in LwBank, so leaving the field brings no question and no other value. The
// two fields left empty mean "keep the old value": both marked firms go from 111 to 999 and hold
// on to their bank name and account.
TEST_F(FirmUtilities, a_bik_the_bank_book_does_not_know_changes_only_the_bik_of_the_marked_firms)
{
    TGridFirm* l = OpenFirms();
    MarkFirm(l, QStringLiteral("F1"));
    MarkFirm(l, QStringLiteral("F2"));
    QStringList old;
    ModalSteps user;
    user.Then(QStringLiteral("FormChgBank"), [&](QWidget* w) {
        EXPECT_NE(dynamic_cast<TFormChgBank*>(w), nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Замена банка"));
        // The old values are collected in the order name, BIK, account and compared after the
        // window has closed. F1 and F2 have the same bank, so the window can show one set for
        // both.
        for (const char* name : {"EOldNameBank", "EOldMFO", "EOldKabank"})
            old << Child<QLineEdit>(w, name)->text();
        TypeInto(w, "EMFO", QStringLiteral("999"));
        // The Tab key takes the focus out of the field, and that is the moment a BIK is looked up.
        QTest::keyClick(Child<QLineEdit>(w, "EMFO"), Qt::Key_Tab);
        PressOk(w);
    });
    RunUtility(l, "NChgBank", user);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(old, (QStringList{QStringLiteral("Банк А"), QStringLiteral("111"), QStringLiteral("K1")}));
    EXPECT_EQ(Banks(), QStringLiteral("F1:Банк А/999/K1,F2:Банк А/999/K1,F3:Банк Б/222/K2,F4:Банк А/333/K3"));
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
}

TEST_F(FirmUtilities, a_known_bik_offers_its_bank_and_then_all_three_are_written)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F3")); // nothing marked: the current firm
    // The answers are queued before the window opens, in the order of the questions: first the
    // bank name, then the correspondent account.
    dialogs.AnswerMessage(mrYes);
    dialogs.AnswerMessage(mrYes);
    ModalSteps user;
    user.Then(QStringLiteral("FormChgBank"), [&](QWidget* w) {
        // Both fields get a text of their own before the BIK is typed. A look-up asks before it
        // replaces a filled field, so this is what makes the two questions appear.
        TypeInto(w, "ENameBank", QStringLiteral("Свой"));
        TypeInto(w, "EKabank", QStringLiteral("Свой счет"));
        TypeInto(w, "EMFO", QStringLiteral("045004641"));
        QTest::keyClick(Child<QLineEdit>(w, "EMFO"), Qt::Key_Tab);
        EXPECT_EQ(Child<QLineEdit>(w, "ENameBank")->text(), QStringLiteral("Сибирский банк"));
        PressOk(w);
    });
    RunUtility(l, "NChgBank", user);
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Наименование банка уже установлено! Заменить?"),
                                                   QStringLiteral("Кор. счет банка уже установлен! Заменить?")}));
    // F3 has all three values of the LwBank row, although the user typed another name and account,
    // and the unmarked F1, F2 and F4 are untouched.
    EXPECT_EQ(Banks(), QStringLiteral("F1:Банк А/111/K1,F2:Банк А/111/K1,"
                                      "F3:Сибирский банк/045004641/30101810500000000641,F4:Банк А/333/K3"));
}

// F1 and F4 both name "Банк А", but their BIKs are 111 and 333, so they count as firms of two
// banks. The window still opens, with its BIK field disabled and no OK button, so that leaving it
// is all the user can do.
TEST_F(FirmUtilities, firms_of_two_banks_of_one_name_are_refused_and_nothing_is_written)
{
    TGridFirm* l = OpenFirms();
    MarkFirm(l, QStringLiteral("F1"));
    MarkFirm(l, QStringLiteral("F4"));
    const QString before = Banks();
    ModalSteps user;
    user.Then(QStringLiteral("FormChgBank"), [&](QWidget* w) {
        EXPECT_FALSE(Child<QLineEdit>(w, "EMFO")->isEnabled());
        EXPECT_FALSE(static_cast<TChildFormAvto*>(w)->BtnOk()->isVisible());
        QTest::keyClick(w, Qt::Key_F10);
    });
    RunUtility(l, "NChgBank", user);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нужно выделить фирмы только с одним банком")});
    EXPECT_EQ(Banks(), before);
}

// OK is pressed twice, each time for another refusal. First all new fields are empty; then 222 and
// K2 are typed, which are the values F3 already has.
TEST_F(FirmUtilities, nothing_typed_or_nothing_different_is_refused_and_the_dialog_stays)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F3"));
    const QString before = Banks();
    bool open = false;
    ModalSteps user;
    user.Then(QStringLiteral("FormChgBank"), [&](QWidget* w) {
        PressOk(w);
        TypeInto(w, "EMFO", QStringLiteral("222"));
        TypeInto(w, "EKabank", QStringLiteral("K2"));
        PressOk(w);
        // Visibility is read before F10 closes the window, and kept in a variable outside the
        // step, because after RunUtility returns the window can no longer be asked.
        open = w->isVisible();
        QTest::keyClick(w, Qt::Key_F10);
    });
    RunUtility(l, "NChgBank", user);
    EXPECT_TRUE(open);
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Хотя бы одно поле должно быть заполнено"),
                                                   QStringLiteral("Хотя бы одно поле должно отличаться от старого")}));
    EXPECT_EQ(Banks(), before);
}

// The window has read its old values when firm 2 changes behind it, so what the user sees is out
// of date. The OK must then be refused for the whole selection, not just for the changed firm.
TEST_F(FirmUtilities, a_bank_another_user_changed_meanwhile_is_not_overwritten_unseen)
{
    TGridFirm* l = OpenFirms();
    MarkFirm(l, QStringLiteral("F1"));
    MarkFirm(l, QStringLiteral("F2"));
    bool open = false;
    ModalSteps user;
    user.Then(QStringLiteral("FormChgBank"), [&](QWidget* w) {
        // The other user gives firm 2 another correspondent account.
        RunQueryLines(qb.get(), false, {QStringLiteral("UPDATE Firm SET Kabank='KB' WHERE code=2")});
        TypeInto(w, "ENameBank", QStringLiteral("Новый банк"));
        PressOk(w);
        open = w->isVisible();
        QTest::keyClick(w, Qt::Key_F10);
    });
    RunUtility(l, "NChgBank", user);
    EXPECT_TRUE(open);
    EXPECT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.Calls().last().text.contains(QStringLiteral("другой пользователь")))
        << dialogs.Calls().last().text.toStdString();
    // F2 keeps the other user's KB, and F1, which nobody else touched, does not get the new bank
    // name either.
    EXPECT_EQ(Banks(), QStringLiteral("F1:Банк А/111/K1,F2:Банк А/111/KB,F3:Банк Б/222/K2,F4:Банк А/333/K3"));
}

TEST_F(FirmUtilities, the_bank_of_firms_is_told_by_its_bik_and_by_its_name_only_without_one)
{
    // Firms 5 and 7 have no BIK in two ways, an empty string and a NULL, and their bank names
    // differ in letter case alone. Firm 6 has no BIK and another bank name.
    admin.Exec(QStringLiteral("INSERT INTO Firm (code, shifr, name, NameBank, MFO) VALUES"
                              " (5, 'F5', 'Без БИК', 'Банк В', ''), (6, 'F6', 'Без БИК 2', 'Банк Г', NULL),"
                              " (7, 'F7', 'Без БИК 3', 'банк в', NULL)"));
    struct Case {
        QList<int> codes;
        bool one;
    };
    // With a BIK the name does not count: 1 and 4 share a name but have 111 and 333, so they are
    // two banks. Without one the name decides, ignoring case: 5 and 7 are one bank, 5 and 6 two. A
    // firm with a BIK and one without, 1 and 5, never match, and a single firm is one bank by
    // itself.
    for (const Case& c : {Case{{1, 2}, true}, Case{{1, 4}, false}, Case{{1, 3}, false}, Case{{5, 7}, true},
                          Case{{5, 6}, false}, Case{{1, 5}, false}, Case{{3}, true}}) {
        TFirmBank bank;
        EXPECT_EQ(ReadFirmsBank(QStringLiteral("A"), c.codes, bank), c.one) << c.codes.first() << c.codes.last();
    }
}

// Follows a merge through three windows. The search proposes F1, F2 and F3, whose names contain
// "Ромашка"; F1 is made the receiver, takes its name from F3, and the other two are folded into
// it.
TEST_F(FirmUtilities, the_search_needs_a_criterion_and_finds_the_similar_firms_which_then_fold_into_the_receiver)
{
    TGridFirm* l = OpenFirms();
    ClickRow(l, QStringLiteral("F1")); // nothing marked: the window starts from the current firm
    QStringList sources;
    QStringList candidates;
    int mergeRows = 0;
    // The steps are nested rather than run one after another: the search and merge windows open
    // while the first step is still waiting in the trigger of the search or the click on BtnDo.
    ModalSteps user;
    user.Then(QStringLiteral("FormCorrectFirm"),
              [&](QWidget* w) {
                  auto* window = static_cast<TFormCorrectFirm*>(w);
                  EXPECT_EQ(window->windowTitle(), QStringLiteral("Сведение юр.лиц"));
                  // The firm lists of the window: the source list and the candidates.
                  EXPECT_NE(dynamic_cast<TGridFirmSrc*>(window->SourceList()), nullptr);
                  EXPECT_NE(dynamic_cast<TGridFirmDst*>(window->DestList()), nullptr);
                  sources = Shown(window->SourceList());
                  window->SourceList()->Grid()->setFocus();
                  window->BtnSearch()->trigger();
                  TGridRefDst* dst = window->DestList();
                  TLwDataSet* data = dst->GetDataSet();
                  candidates.clear();
                  // The candidates are read after the trigger has returned, that is, after the
                  // search window was accepted. They are sorted below because their order in the
                  // list is not what is tested.
                  for (int row = 0; row < data->RowCount(); ++row)
                      candidates << data->RowValue(row, data->FieldIndex(QStringLiteral("shifr"))).toString().trimmed();
                  candidates.sort();
                  // F1 is the receiver, F2 and F3 its duplicates.
                  auto click = [&](const QString& shifr) {
                      int found = -1;
                      for (int r = 0; r < data->RowCount(); ++r)
                          if (data->RowValue(r, data->FieldIndex(QStringLiteral("shifr"))).toString().trimmed()
                              == shifr)
                              found = r;
                      ASSERT_GE(found, 0) << shifr.toStdString();
                      int shown = 0;
                      while (dst->Grid()->isColumnHidden(shown))
                          ++shown;
                      QTest::mouseClick(dst->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                        dst->Grid()->visualRect(dst->Grid()->model()->index(found, shown)).center());
                  };
                  // In this list Return makes the current firm the receiver, while Space marks a
                  // firm to be folded into it.
                  click(QStringLiteral("F1"));
                  QTest::keyClick(dst->Grid(), Qt::Key_Return);
                  click(QStringLiteral("F2"));
                  QTest::keyClick(dst->Grid(), Qt::Key_Space);
                  click(QStringLiteral("F3"));
                  QTest::keyClick(dst->Grid(), Qt::Key_Space);
                  // The answer to the merge question is queued right before BtnDo, when the search
                  // and its own message are already over.
                  dialogs.AnswerMessage(mrYes);
                  QTest::mouseClick(window->BtnDo(), Qt::LeftButton);
                  QTest::mouseClick(window->BtnCancel(), Qt::LeftButton);
              })
        .Then(QStringLiteral("FormFindFirm"),
              [&](QWidget* w) {
                  auto* criteria = static_cast<TFormFindFirm*>(w);
                  EXPECT_TRUE(criteria->Criterion("INN")->isChecked()) << "the taxpayer number to begin with";
                  EXPECT_FALSE(Child<QWidget>(w, "eNameOpt")->isEnabled());
                  auto tick = [](QAbstractButton* box) {
                      box->setFocus();
                      QTest::keyClick(box, Qt::Key_Space);
                  };
                  // INN is ticked when the window opens, so this key press clears it and leaves no
                  // criterion. The OK that follows must be refused and the window must stay.
                  tick(criteria->Criterion("INN"));
                  PressOk(w); // no criterion
                  EXPECT_TRUE(w->isVisible());
                  tick(criteria->Criterion("Name"));
                  EXPECT_TRUE(Child<QWidget>(w, "eNameOpt")->isEnabled());
                  tick(Child<QRadioButton>(w, "eNameOpt2")); // "Подстрока"
                  PressOk(w);
              })
        .Then(QStringLiteral("FormMergeFirm"), [&](QWidget* w) {
            auto* grid = Child<QTableWidget>(w, "Grid");
            mergeRows = grid->rowCount();
            // The receiver takes the name of F3.
            for (int row = 0; row < grid->rowCount(); ++row)
                if (grid->item(row, 0)->text() == QStringLiteral("Наименование")) {
                    grid->setFocus();
                    // Column 0 holds the caption of the requisite and column 3 the value of F3, so
                    // Space here chooses "Ромашка ООО" for the receiver.
                    grid->setCurrentCell(row, 3);
                    QTest::keyClick(grid->viewport(), Qt::Key_Space);
                }
            PressOk(w);
        });
    RunUtility(l, "NMerge", user);
    EXPECT_EQ(user.Done(), 3);
    EXPECT_EQ(sources, QStringList{QStringLiteral("F1")});
    EXPECT_EQ(candidates, (QStringList{"F1", "F2", "F3"}));
    EXPECT_EQ(dialogs.MessageTexts().first(), QStringLiteral("Необходимо задействовать один из критериев"));
    EXPECT_GE(mergeRows, 20);
    // The payees were 1, 2, 3, 4, 3 in the order of id. Those of F2 and F3 now point to firm 1,
    // and payment 4 stays with F4.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(payee::text, ',' ORDER BY id) FROM payments")).toString(),
              QStringLiteral("1,1,1,4,1"));
    // The folded firms stay in the table with del=2, different from the 1 that a deletion through
    // the card sets. F1 has the name chosen from F3.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(shifr || ':' || name || ':' || del, ',' ORDER BY code) FROM Firm"))
            .toString(),
        QStringLiteral("F1:Ромашка ООО:0,F2:Ромашка:2,F3:Ромашка ООО:2,F4:Лютик:0"));
    // One link row is kept for each folded firm, F2 and F3, with the receiver's code as its
    // target.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwTablesLink WHERE SrcTBL='Firm' AND DstCode='1'")).toInt(),
              2);
    QStringList listed = Shown(l);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"F1", "F4"})) << "the list is read again";
}

TEST_F(FirmUtilities, the_name_criterion_matches_by_its_option_and_the_firms_own_wildcards_match_themselves)
{
    // Each new row would be a false find for some faulty pattern. F5 differs from "Ромашка" by an
    // underscore, and "50 скидка" would fit "50% скидка" if the percent sign were taken as a
    // wildcard.
    admin.Exec(
        QStringLiteral("INSERT INTO Firm (code, shifr, name) VALUES (5, 'F5', 'Рома_ка'), (6, 'F6', '50% скидка'),"
                       " (7, 'F7', 'Большая РОМАШКА'), (8, 'F8', '50 скидка')"));
    // Runs the clause inside a query, so the matching itself is tested and not the SQL text. INN
    // is switched off to let the name alone decide.
    auto found = [&](const QString& name, int option) {
        TFirmCriteria criteria;
        criteria.Name = true;
        criteria.INN = false;
        criteria.NameOpt = option;
        return Scalar(QStringLiteral("SELECT string_agg(shifr, ',' ORDER BY code) FROM Firm ")
                      + FirmSearchWhere(criteria, name, QString(), QString(), QString()))
            .toString();
    };
    // Option 0 matches the beginning of a name, 1 its end, 2 any part and 3 the whole. Option 1
    // therefore leaves out "Ромашка ООО" but finds "Большая РОМАШКА", which also shows that case
    // is ignored.
    EXPECT_EQ(found(QStringLiteral("Ромашка"), 0), QStringLiteral("F1,F2,F3"));
    EXPECT_EQ(found(QStringLiteral("ромашка"), 1), QStringLiteral("F1,F2,F7"));
    EXPECT_EQ(found(QStringLiteral("Ромашка"), 2), QStringLiteral("F1,F2,F3,F7"));
    EXPECT_EQ(found(QStringLiteral("Ромашка"), 3), QStringLiteral("F1,F2"));
    EXPECT_EQ(found(QStringLiteral("Рома_ка"), 3), QStringLiteral("F5"));
    EXPECT_EQ(found(QStringLiteral("50% скидка"), 0), QStringLiteral("F6"));

    TFirmCriteria numbers;
    numbers.KPP = true;
    // With every criterion off the clause is empty, and a query built with it would return the
    // whole table. This is why the search window insists on at least one criterion.
    EXPECT_EQ(FirmSearchWhere(TFirmCriteria{false, false, false, false, 3}, QStringLiteral("x"), {}, {}, {}),
              QString());
    // Firms 1 to 3 share the number 5401, so it is the KPP that narrows the result to F2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(shifr, ',' ORDER BY code) FROM Firm ")
                     + FirmSearchWhere(numbers, QString(), QStringLiteral("5401"), QStringLiteral("540102"), QString()))
                  .toString(),
              QStringLiteral("F2"));
}
