/*
 * Drives the two absence settings lists and their edit cards the way a clerk would, through the
 * menu, the keyboard and the mouse, and checks the result in both the grid and the database. The
 * fixture seeds the code, calendar and settings tables. Each test then sets the clerk's right
 * before the main window starts, opens a list from the menu and reads its cells through the grid's
 * model. Tests that edit hand a step to the card helper, which runs it while the card is open.
 * What the step reads from the card is kept in local variables and checked after the card has
 * closed.
 */
#include "payroll/absence/gui/absencesettings.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refnumbers.h"
#include "payroll/core/payrollcommands.h"
#include "tests/payroll/work/gui/mainformclerk.h"
#include "tests/payroll/work/gui/wizardplay.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// A clerk of place 1 opens the two settings lists from the main window's
// menu. Sick leave: code 400 on the five-day calendar. Vacation: 500 with
// public holidays counted, 501 with no calendar.
class AbsenceSettingsClerk : public MainFormClerk {
protected:
    void SetUp() override
    {
        MainFormClerk::SetUp();
        // Code 401 has a name but no row in ZpBolSet, which leaves it free for the test that adds
        // a code. Calendar 3 is used by no settings row at the start, so finding it later proves
        // that an edit was stored. Code 501 has Clnd 0, which matches no calendar ID.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code, NuType, Name) VALUES (400, 1, 'Больничный'), (401, 1, 'Больничный ФСС'),"
            " (500, 1, 'Отпуск'), (501, 1, 'Отпуск учебный');"
            "INSERT INTO ZpHClnd(ID, Shifr, Name) VALUES (2, 'П', 'Пятидневка'), (3, 'Ш', 'Шестидневка');"
            "INSERT INTO ZpBolSet(NuCode, Clnd) VALUES (400, 2);"
            "INSERT INTO ZpOtpSet(NuCode, Clnd, IncHoliday) VALUES (500, 2, 1), (501, 0, 0)"));
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down. The rights test closes it at the
        // end of each pass too, so this call can also come when it is already closed.
        CloseMain();
        MainFormClerk::TearDown();
    }
    // The main window started and the menu item chosen.
    TGridAbsenceSet* Open(const char* item)
    {
        StartMain();
        Choose(item);
        // Null is returned when there is no main form or when it holds no settings list, so a
        // caller has to assert the result before using it.
        auto* list = form_ ? form_->findChild<TGridAbsenceSet*>() : nullptr;
        if (list)
            list->Grid()->setFocus();
        return list;
    }
    // Gives one string per row, cells trimmed and joined by bars. An empty cell still keeps its
    // place: the four columns of 501 with no calendar and no mark read "501|Отпуск учебный||".
    static QStringList Rows(TGridAbsenceSet* list)
    {
        QStringList rows;
        QAbstractItemModel* model = list->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->data(model->index(row, column)).toString().trimmed();
            rows << cells.join(u'|');
        }
        return rows;
    }
    static QStringList Headers(TGridAbsenceSet* list)
    {
        QStringList headers;
        QAbstractItemModel* model = list->Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        return headers;
    }
    static void SelectRow(TGridAbsenceSet* list, int row)
    {
        // visualRect answers in viewport coordinates, which is why the click is sent to the
        // viewport and not to the grid itself. Rows count from 0.
        const QRect cell = list->Grid()->visualRect(list->Grid()->model()->index(row, 0));
        QTest::mouseClick(list->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // The card the key opens, played by the step.
    void OnCard(TGridAbsenceSet* list, Qt::Key key, const char* card, const std::function<void(TAbsenceSetForm&)>& step)
    {
        // The step has to be waiting before the key is sent, because the card is played while the
        // key press is still being handled. The cast to TAbsenceSetForm is unchecked, so the name
        // passed in must belong to such a card.
        ModalSteps user;
        user.Then(QString::fromLatin1(card), [&](QWidget* w) { step(*static_cast<TAbsenceSetForm*>(w)); });
        user.Start();
        list->Grid()->setFocus();
        QTest::keyClick(list->Grid(), key);
        QApplication::processEvents();
        // One finished step proves that the card did open and was played. Without this check a
        // card that never appeared would show up only through the untouched variables of the
        // caller.
        EXPECT_EQ(user.Done(), 1);
    }
    QString Value(const QString& sql) { return Scalar(sql); }
};

} // namespace

TEST_F(AbsenceSettingsClerk, the_sick_leave_list_shows_each_code_with_its_name_and_calendar)
{
    Grant("Настройка ведомостей");
    TGridAbsenceSet* list = Open("nBolSet");
    // A null list also casts to null, so this one assertion covers both a list that did not open
    // and a list of the wrong class.
    ASSERT_NE(qobject_cast<TGridBolSet*>(list), nullptr);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Настройка больничных листов")))
        << list->windowTitle().toStdString();
    EXPECT_EQ(Headers(list),
              (QStringList{QStringLiteral("Код НУ"), QStringLiteral("Наименование НУ"), QStringLiteral("Календарь")}));
    // Only 400 is expected, although 401 is also in ZpNu: a code is listed once it has a settings
    // row.
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("400|Больничный|Пятидневка")});
    Shot(*list, "gridbolset");
}

TEST_F(AbsenceSettingsClerk, the_vacation_list_marks_only_codes_that_count_holidays)
{
    Grant("Настройка ведомостей");
    TGridAbsenceSet* list = Open("nOtpSet");
    ASSERT_NE(qobject_cast<TGridOtpSet*>(list), nullptr);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Настройка отпускных")));
    // value(3) gives an empty string when there are fewer than four columns, so a missing column
    // fails the comparison and does not read out of range.
    EXPECT_EQ(Headers(list).value(3), QStringLiteral("Вкл.празд."));
    // A code with no calendar is still a vacation code.
    EXPECT_EQ(Rows(list),
              (QStringList{QStringLiteral("500|Отпуск|Пятидневка|*"), QStringLiteral("501|Отпуск учебный||")}));
    Shot(*list, "gridotpset");
}

// Whoever may set up the sheets changes the lists; any other clerk only
// looks at them.
TEST_F(AbsenceSettingsClerk, without_the_sheet_settings_right_the_lists_only_show)
{
    const struct {
        const char* item;
        bool granted;
    } cases[] = {{"nBolSet", true}, {"nBolSet", false}, {"nOtpSet", true}, {"nOtpSet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.granted ? " granted" : " denied"));
        // Rights are wiped on each pass so that the grant of one case can't leak into the denied
        // case after it.
        db_.Connection().Exec(QStringLiteral("DELETE FROM UsrRights"));
        if (c.granted)
            Grant("Настройка ведомостей");
        else
            Deny("Настройка ведомостей");
        TGridAbsenceSet* list = Open(c.item);
        ASSERT_NE(list, nullptr);
        const TActionSet ops = list->GetOperations();
        EXPECT_TRUE(ops.test(kOpView));
        EXPECT_TRUE(ops.test(kOpSort));
        // Adding, changing and deleting follow the right, while viewing and sorting stay on and
        // copying and filtering stay off in all four cases.
        for (int op : {kOpAdd, kOpChange, kOpDelete})
            EXPECT_EQ(ops.test(op), c.granted) << op;
        EXPECT_FALSE(ops.test(kOpCopy));
        EXPECT_FALSE(ops.test(kOpFilter));
        // Open starts the main window anew on the next pass, after the rights have been changed.
        CloseMain();
    }
}

TEST_F(AbsenceSettingsClerk, a_sick_leave_code_added_in_the_card_reaches_the_table_and_the_list)
{
    Grant("Настройка ведомостей");
    TGridAbsenceSet* list = Open("nBolSet");
    ASSERT_NE(list, nullptr);
    QString nuName, clndName, title, cancel;
    OnCard(list, Qt::Key_Insert, "BolSetForm", [&](TAbsenceSetForm& card) {
        EXPECT_NE(qobject_cast<TBolSetForm*>(&card), nullptr);
        title = card.windowTitle();
        cancel = card.BtnCancel()->text();
        TypeInto(&card, "ENuCode", QStringLiteral("401"));
        TypeInto(&card, "EClnd", QStringLiteral("Ш"));
        // The names are read after both codes are typed and before OK: 401 must bring up its name
        // from ZpNu, and the short code Ш the name of calendar 3.
        nuName = card.NuName()->text();
        clndName = card.ClndName()->text();
        Shot(card, "bolsetform");
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    });
    EXPECT_TRUE(title.contains(QStringLiteral("Настройка расчета больничного листа"))) << title.toStdString();
    EXPECT_EQ(cancel, QStringLiteral("Закрыть"));
    EXPECT_EQ(nuName, QStringLiteral("Больничный ФСС"));
    EXPECT_EQ(clndName, QStringLiteral("Шестидневка"));
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    // The table keeps the calendar's ID and not the short code typed in the card, so Ш is stored
    // as 3 and the new row reads 401:3.
    EXPECT_EQ(Value(QStringLiteral("SELECT string_agg(NuCode || ':' || Clnd, ',' ORDER BY NuCode) FROM ZpBolSet")),
              QStringLiteral("400:2,401:3"));
    // The list was not reopened, so the new row must have reached the grid when the card closed.
    EXPECT_EQ(Rows(list), (QStringList{QStringLiteral("400|Больничный|Пятидневка"),
                                       QStringLiteral("401|Больничный ФСС|Шестидневка")}));
}

TEST_F(AbsenceSettingsClerk, a_vacation_code_changed_in_the_card_counts_holidays_and_gets_a_calendar)
{
    Grant("Настройка ведомостей");
    TGridAbsenceSet* list = Open("nOtpSet");
    ASSERT_NE(list, nullptr);
    // Row 1 is code 501, which starts with no calendar and with holidays not counted, so both
    // fields have something to change.
    SelectRow(list, 1);
    // Starts as true so that the later check for false fails if the step never ran.
    bool wasChecked = true;
    QString cancel;
    OnCard(list, Qt::Key_Return, "FormOtpSet", [&](TAbsenceSetForm& card) {
        // A cast to a reference throws when the card is of another class, so no null check is
        // needed.
        auto& vacation = dynamic_cast<TFormOtpSet&>(card);
        cancel = card.BtnCancel()->text();
        wasChecked = vacation.EIncHoliday()->isChecked();
        TypeInto(&card, "EClnd", QStringLiteral("Ш"));
        // The box is as wide as the card: the click goes to its square.
        QTest::mouseClick(vacation.EIncHoliday(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, vacation.EIncHoliday()->height() / 2));
        Shot(card, "formotpset");
        QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    });
    EXPECT_FALSE(wasChecked);
    EXPECT_EQ(cancel, QStringLiteral("Отказ"));
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.Calls().value(0).text.toStdString();
    // Calendar 3 and the holiday flag 1 together read 3:1, where the seeded row would have read
    // 0:0.
    EXPECT_EQ(Value(QStringLiteral("SELECT Clnd || ':' || IncHoliday FROM ZpOtpSet WHERE NuCode=501")),
              QStringLiteral("3:1"));
    EXPECT_EQ(Rows(list).value(1), QStringLiteral("501|Отпуск учебный|Шестидневка|*"));
}
