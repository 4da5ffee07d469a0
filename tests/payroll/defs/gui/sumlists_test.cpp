/*
 * Drives the sum list windows of the payroll definitions against a PostgreSQL test database: the
 * card, the code chooser, the inclusion table and the list window. The tests start from the rows
 * SetUp inserts, type and click as a user would, then compare message texts, ZpSLst rows or the
 * codes the calculator's system data finds. Modal dialogs run inside the call that opens them, so
 * a ModalDriver with its callback, or a queued answer in dialogs_, has to be in place before that
 * call. The fixture owns one record and one card, and the card works on that record through a raw
 * pointer.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/records/fldrec.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/defs/gui/defscommands.h"
#include "payroll/defs/gui/formnuinslst.h"
#include "payroll/defs/gui/formzpslst.h"
#include "payroll/defs/gui/gridsums.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/defs/zpslstrec.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/docholder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Codes of every type and two lists, one of them in two dated versions.
class SumListWindows : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The rows carry explicit IDs, which leaves the serial sequence where it was. Setting it
        // to 3 makes the next generated ID 4; without that an insert from the card could collide
        // with row 1. List 2 keeps its codes unsorted as '200,100', so a test can tell a rewritten
        // list from an untouched one.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name) VALUES (100,1,'Оклад'),(150,1,'Премия'),(200,1,'Надбавка'),"
            "(300,2,'Налог'),(400,3,'Банк'),(500,5,'Итог');"
            "INSERT INTO ZpSLst(ID,Shifr,Name,Codes,InpDate) VALUES"
            " (1,'ОТП','Отпускные','100','01/01/2020'),(2,'ОТП','Отпускные','200,100','01/01/2021'),"
            " (3,'БОЛ','Больничные','100,300',NULL);"
            "SELECT setval(pg_get_serial_sequence('zpslst','id'), 3)"));
    }
    void TearDown() override
    {
        // Closed as the user would, so that the card lets go of its lock.
        if (card && card->isVisible()) {
            QTest::keyClick(card.get(), Qt::Key_F10);
            QApplication::processEvents();
        }
        // The card was given a raw pointer to the record, so it goes first, and both go before the
        // base class tears the database down.
        card.reset();
        rec.reset();
        PayrollDatabaseTest::TearDown();
    }
    // Builds the record, reads it by ID and shows a card on it in the given mode. An id of 0 skips
    // the read and leaves an empty record, as a new list needs. A failed read is reported but does
    // not stop the test. The fixture keeps ownership of the card it returns.
    TFormZpSLst& OpenCard(int mode, int id, const QString& database = QString())
    {
        rec = std::make_unique<TZpSLstRec>(database);
        if (id) {
            rec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            EXPECT_TRUE(rec->Read());
        }
        card = std::make_unique<TFormZpSLst>();
        // Both rights are granted before InitCard, so they are in place when the mode is set up.
        card->RightCalcSettings = true;
        card->RightLists = true;
        card->InitCard(mode, rec.get());
        card->show();
        QApplication::processEvents();
        return *card;
    }
    void Save() { QTest::keyClick(card.get(), Qt::Key_F2); }
    // Puts the whole table into one string ordered by ID, such as "1:ОТП=100 2:ОТП=200,100", so
    // one comparison also catches a change to a row that should have been left alone. Without
    // COALESCE a list with NULL codes would turn its entry into NULL, and string_agg would drop
    // it.
    QString Lists()
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(ID||':'||Shifr||'='||COALESCE(Codes,''), ' ' ORDER BY ID) FROM ZpSLst"));
    }

    // Declared before the card, so that default destruction, which runs in reverse, also removes
    // the card first.
    std::unique_ptr<TZpSLstRec> rec;
    std::unique_ptr<TFormZpSLst> card;
};

// Ticks or clears the chooser's row of the code.
void SetChecked(QTreeWidget* view, int code, bool on)
{
    // A code without a row is passed over silently, so a test notices it only by the result it
    // checks afterwards.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->data(0, Qt::UserRole).toInt() == code)
            view->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Gives the first column of each row in view order with "+" after a ticked one, for example "100
// Оклад+".
QStringList Rows(QTreeWidget* view)
{
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(0) + (view->topLevelItem(i)->checkState(0) == Qt::Checked ? "+" : "");
    return rows;
}

} // namespace

TEST_F(SumListWindows, a_new_list_is_refused_for_a_taken_shifr_or_a_parameter_name_and_saved_once_mended)
{
    TFormZpSLst& c = OpenCard(kOpAdd, 0);
    // The lower-case entry comes back in capitals, so the clash with the stored ОТП does not
    // depend on how it was typed.
    ModalDriver::Retype(c.EShifr(), QStringLiteral("отп"));
    EXPECT_EQ(c.EShifr()->text(), QStringLiteral("ОТП"));
    ModalDriver::Retype(c.EName(), QStringLiteral("Новый"));
    ModalDriver::Retype(c.ECodes(), QStringLiteral("150"));
    ModalDriver::Retype(c.EInpDate(), QStringLiteral("01.03.2026"));
    struct Case {
        const char* shifr;
        const char* message;
    };
    // Each entry breaks a different rule. The first clashes with lists 1 and 2 although the card
    // has a date of its own: a taken shifr is refused when adding, while a copy may keep it as a
    // further version.
    const Case cases[] = {
        {"ОТП", "Уже есть список с таким шифром."},
        {"ПД", "Шифр совпадает с именем параметра Н/У"},
        {"1СП", "Шифр не может начинаться с цифры и символа \"_\""},
    };
    // One card goes through all refusals. Only the shifr changes between rounds, so the other
    // fields stay valid and each message can come from the shifr alone.
    for (const Case& k : cases) {
        ModalDriver::Retype(c.EShifr(), QString::fromUtf8(k.shifr));
        // Drops the message of the round before, so the comparison sees just what this save
        // reports.
        dialogs_.Clear();
        Save();
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QString::fromUtf8(k.message)}) << k.shifr;
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), c.EShifr());
    }
    EXPECT_EQ(Lists(), QStringLiteral("1:ОТП=100 2:ОТП=200,100 3:БОЛ=100,300"));
    ModalDriver::Retype(c.EShifr(), QStringLiteral("ПРЕМ"));
    dialogs_.Clear();
    Save();
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_FALSE(c.isVisible());
    // Concatenation with NULL gives NULL, so one unset column would fail the whole comparison. The
    // typed 01.03.2026 is day first and has to come back as 1 March, and the test on ChgDate adds
    // "true" when the save stamped the row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name||'|'||Codes||'|'||InpDate||'|'||(ChgDate IS NOT NULL)"
                                    " FROM ZpSLst WHERE Shifr='ПРЕМ'")),
              QStringLiteral("Новый|150|2026-03-01|true"));
}

TEST_F(SumListWindows, a_copy_that_keeps_the_shifr_is_a_new_version_the_calculator_sums_from_its_date)
{
    TFormZpSLst& c = OpenCard(kOpCopy, 2);
    EXPECT_EQ(c.EShifr()->text(), QStringLiteral("ОТП"));
    ModalDriver::Retype(c.ECodes(), QStringLiteral("100,150"));
    ModalDriver::Retype(c.EInpDate(), QStringLiteral("01.07.2026"));
    Save();
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpSLst WHERE Shifr='ОТП'")), QStringLiteral("3"));
    TZpSysData& sys = EnsureZpSysData();
    // Rereads the lists after the save; the lookups below need the new row.
    sys.Refresh();
    // The versions now start in 2020, 2021 and on 1 July 2026. On 30 June the one from 2021 still
    // applies, and its '200,100' comes out ascending as 100, 200. A day later the copy takes over.
    EXPECT_EQ(sys.SumLists().FindCodes(u"ОТП", TDateTime::FromDate(2026, 6, 30))->Codes, (std::vector<int>{100, 200}));
    EXPECT_EQ(sys.SumLists().FindCodes(u"ОТП", TDateTime::FromDate(2026, 7, 1))->Codes, (std::vector<int>{100, 150}));
}

TEST_F(SumListWindows, typed_codes_of_other_types_open_the_chooser_without_them)
{
    TFormZpSLst& c = OpenCard(kOpChange, 3);
    QStringList shown;
    ModalDriver driver([&](QDialog& dialog) {
        auto* view = dialog.findChild<QTreeWidget*>();
        shown = Rows(view);
        SetChecked(view, 200, true);
        QTest::keyClick(&dialog, Qt::Key_Return, Qt::ControlModifier);
        // A result still at 0 means the shortcut did not accept the dialog. Accepting it here
        // keeps the modal loop from waiting forever.
        if (dialog.result() == 0)
            dialog.accept();
    });
    ModalDriver::Retype(c.ECodes(), QStringLiteral("500,300,100"));
    // Leaving the codes field sets off the check. Code 500 has type 5, which the card does not
    // take, so the chooser opens within this step.
    c.EName()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(driver.Runs(), 1);
    // The typed 300 and 100 arrive ticked, while 500 has no row at all and so cannot be chosen
    // again.
    EXPECT_EQ(shown,
              (QStringList{"100    Оклад+", "150    Премия", "200    Надбавка", "300    Налог+", "400    Банк"}));
    // The field is rewritten from the ticks in ascending order: 100 and 300 were typed, 200 was
    // ticked in the chooser.
    EXPECT_EQ(c.ECodes()->text(), QStringLiteral("100,200,300"));
    Save();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Codes FROM ZpSLst WHERE ID=3")), QStringLiteral("100,200,300"));
}

TEST_F(SumListWindows, a_list_another_user_changes_is_refused_with_the_holders_name)
{
    // The accountant's own card holds list 3 while it is open.
    OpenCard(kOpChange, 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwDocLocks WHERE DocId='3'")), QStringLiteral("1"));

    // Another user's program holds list 1: opening it for a change asks
    // with the holder's name, and on "No" nothing is opened.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpSLst"), QStringLiteral("1"), QStringLiteral("КАДР-2"));
    // A separate record and card are used because the fixture's own pair is still open on list 3.
    TZpSLstRec secondRec;
    secondRec.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    ASSERT_TRUE(secondRec.Read());
    TFormZpSLst second;
    dialogs_.Clear();
    // Queued before InitCard, since the question is asked and answered inside that call.
    dialogs_.AnswerMessage(mrNo);
    bool opened = true;
    // The refusal may come as an exception or as a card left in another mode. Both are accepted;
    // the test fails only if the card ends up open for a change.
    try {
        second.InitCard(kOpChange, &secondRec);
    } catch (const std::exception&) {
        opened = false;
    }
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("Пользователь: petrov")))
        << dialogs_.MessageTexts().first().toStdString();
    EXPECT_FALSE(opened && second.Mode() == kOpChange);
}

TEST_F(SumListWindows, the_chooser_refuses_a_choice_of_512_characters_and_stays_open)
{
    QStringList values;
    // Makes 110 accruals with four-digit codes. Joined by commas they take 110 * 4 + 109 = 549
    // characters, past the limit even before the codes from SetUp are added.
    for (int code = 1000; code < 1110; ++code)
        values << QStringLiteral("(%1,1,'К%1')").arg(code);
    Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES ") + values.join(u','));
    // Starts at -1 to tell a driver that never ran from a refused accept, which leaves the result
    // at 0.
    int firstResult = -1;
    ModalDriver driver([&](QDialog& dialog) {
        auto* form = qobject_cast<TFormSelectNU*>(&dialog);
        form->SetAllChecks(true);
        dialog.accept();
        firstResult = dialog.result();
        EXPECT_EQ(dialogs_.MessageTexts(),
                  QStringList{QStringLiteral("Слишком много кодов.\r\nРазбейте список на два.")});
        // Clearing the new codes leaves the five listed ones from SetUp, 19 characters in all, so
        // the second accept goes through.
        SetChecked(form->LView(), 1000, false);
        for (int code = 1001; code < 1110; ++code)
            SetChecked(form->LView(), code, false);
        dialog.accept();
    });
    QString codes = QStringLiteral("100");
    // The second argument true opens the chooser even though "100" would be allowed as it stands;
    // the next test passes false and gets by without a dialog.
    ASSERT_TRUE(SelectNuCodes(QStringLiteral("Выбор"), true, codes));
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(codes, QStringLiteral("100,150,200,300,400"));
}

TEST_F(SumListWindows, select_nu_codes_refuses_other_separators_and_passes_an_allowed_text_without_a_dialog)
{
    // Has no callback and serves as a counter: Runs() must still be 0 at the end.
    ModalDriver driver;
    QString codes = QStringLiteral("1;2");
    EXPECT_FALSE(SelectNuCodes(QStringLiteral("Выбор"), false, codes));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Неверно задан список: '1;2'. \r\nНужно перечислить коды через запятую.")});
    EXPECT_EQ(codes, QStringLiteral("1;2"));
    // Both codes are accruals and pass the type set. The space is dropped, but the typed order
    // stays, unlike text that comes back from the chooser.
    codes = QStringLiteral("200, 100");
    EXPECT_TRUE(SelectNuCodes(QStringLiteral("Выбор"), false, codes, QString(), NuTypeBit(NuType::Accrual)));
    EXPECT_EQ(codes, QStringLiteral("200,100"));
    EXPECT_EQ(driver.Runs(), 0);
}

TEST_F(SumListWindows, the_inclusion_table_ticks_and_writes_the_lists_of_the_code)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* form = qobject_cast<TFormNuInSLst*>(&dialog);
        QListWidget* view = form->LView();
        for (int i = 0; i < view->count(); ++i)
            if (view->item(i)->text() == QStringLiteral("Отпускные"))
                view->item(i)->setCheckState(Qt::Checked);
        QTest::mouseClick(form->BtnSave(), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowCodeInclusion(kOpChange, 150, QStringLiteral("Премия")));
    // Code 150 goes into version 2 alone, which is rewritten in ascending order. The older version
    // of the same list keeps its 100.
    EXPECT_EQ(Lists(), QStringLiteral("1:ОТП=100 2:ОТП=100,150,200 3:БОЛ=100,300"));

    driver.SetDrive([](QDialog& dialog) {
        auto* form = qobject_cast<TFormNuInSLst*>(&dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Таблица входимости кода 150 (Премия)"));
        EXPECT_FALSE(form->BtnSave()->isVisible());
        QListWidget* view = form->LView();
        QStringList shown;
        for (int i = 0; i < view->count(); ++i) {
            shown << view->item(i)->text() + (view->item(i)->checkState() == Qt::Checked ? "+" : "");
            EXPECT_FALSE(view->item(i)->flags() & Qt::ItemIsUserCheckable);
        }
        // Three built-in lists stand among the stored ones, sorted by name, with one row for both
        // versions of ОТП. Code 150 is of type 1, which ticks "Все начисления"; "Отпускные" is
        // ticked by the save above.
        EXPECT_EQ(shown,
                  (QStringList{"Больничные", "Все начисления+", "Все перечисления", "Все удержания", "Отпускные+"}));
        dialog.reject();
    });
    EXPECT_FALSE(ShowCodeInclusion(kOpView, 150, QStringLiteral("Премия")));
}

TEST_F(SumListWindows, the_list_window_shows_every_version_and_opens_the_card_of_the_row)
{
    TGridSums list;
    list.RightCalcSettings = true;
    list.IsChild = true;
    // Lets the key press below return while the card is still open, so the test can inspect it.
    list.CardsNonModal = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    QAbstractItemModel* model = list.Grid()->model();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList shifrs;
    for (int row = 0; row < model->rowCount(); ++row)
        shifrs << model->data(model->index(row, 1)).toString().trimmed();
    // The two versions of ОТП have a row each, unlike in the inclusion table. БОЛ comes first, so
    // Return on the untouched grid opens its card.
    EXPECT_EQ(shifrs, (QStringList{"БОЛ", "ОТП", "ОТП"}));
    list.Grid()->setFocus();
    QTest::keyClick(list.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    auto* opened = qobject_cast<TFormZpSLst*>(list.CardForm());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->EShifr()->text(), QStringLiteral("БОЛ"));
    opened->close();
    QApplication::processEvents();
}

TEST_F(SumListWindows, the_menu_item_opens_one_list_window_and_brings_it_back)
{
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nSLst"));
    ASSERT_NE(command, nullptr);
    EXPECT_NE(FindPayrollCommand(QStringLiteral("NPrzSet")), nullptr);
    EXPECT_NE(FindPayrollCommand(QStringLiteral("NNUSet")), nullptr);
    (*command)(nullptr);
    (*command)(nullptr);
    QApplication::processEvents();
    // The command has run twice, so a second window would show up here. Hidden top-level widgets
    // are in the list too, hence the test for visibility.
    QList<TGridSums*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<TGridSums*>(w); list && list->isVisible())
            open << list;
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->Grid()->model()->rowCount(), 3);
    // Becomes null if closing deletes the window. Deferred deletion is flushed explicitly, and the
    // delete that follows either removes a window that survived or does nothing on null.
    QPointer<TGridSums> window = open.first();
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete window.data();
}
