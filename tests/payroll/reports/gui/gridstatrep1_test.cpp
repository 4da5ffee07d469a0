/*
 * Plays the list of income groups, its breakdown window and the card of one group with typed keys
 * and clicks, over a database filled by the base fixture. AnswerFilter has to be called before the
 * list runs, because Execute and the menu command both open the filter window and wait for its
 * answer. After that a test moves in the grid, presses a key or button and compares the rows shown
 * or the rows of ZpStatRep1. Windows opened later are answered by steps or a modal runner set up
 * before the key or button that opens them. The current month and place are program-wide state, so
 * the fixture saves and restores them.
 */
#include "payroll/reports/gui/gridstatrep1.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/fltfield.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpfilters.h"
#include "tests/libmain/filter/gui/flttyping.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/reports/statrep1data.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>

namespace {

// The window over June 2024, the current month, at place 1, with the codes
// of the data typed into the filter window; the rates' characteristic is 7.
class StatRep1Window : public StatRep1Data {
protected:
    void SetUp() override
    {
        StatRep1Data::SetUp();
        // The name 'Центр' given to place 1 here is what the breakdown test finds in its last
        // column, so the two must change together.
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Центр', 0);"
                            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'Staff', 7)"));
        StartZpSections(books_.arm, database_);
        // The copy is taken after the sections have started and before the month and place are
        // set, so TearDown brings back the state without June 2024 and place 1.
        saved_ = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 6, 1);
        ZpCurrent().CurPlaceCode = 1;
    }
    void TearDown() override
    {
        // The driver goes first, while the database and the program state it was made under still
        // stand; the base fixture is taken down last.
        driver_.reset();
        ZpCurrent() = saved_;
        StatRep1Data::TearDown();
    }
    // The filter window answered with the codes of the data, then OK.
    void AnswerFilter()
    {
        // The old driver is destroyed before the new one is made. With the assignment alone the
        // new one would be constructed first, and the destructor of the old one would run after
        // it.
        driver_.reset();
        driver_ = std::make_unique<ModalDriver>([](QDialog& dialog) {
            // The cast is unchecked: whatever dialog reaches this callback is taken for the filter
            // window.
            auto& form = static_cast<TFltForm&>(dialog);
            // The lines are picked by their captions. The line of bonus codes is left alone, so
            // its preset 20 stays and comes back in the stored settings that the first test reads.
            TypeIntoFltLine(&form, QStringLiteral("Денежное довольствию..."), QStringLiteral("1"));
            TypeIntoFltLine(&form, QStringLiteral("Исключаемые выплаты..."), QStringLiteral("30"));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
    }
    // Reads the grid's model, one string a row with the cells joined by "|", for example "0 - 10
    // 000|4|25 000,00р.". The total is a row of the model too, so it is the last string.
    static QStringList Shown(TGridTools& list)
    {
        QStringList rows;
        QAbstractItemModel* model = list.Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->data(model->index(row, column)).toString().trimmed();
            // The group separator is a no-break space.
            rows << cells.join(u'|').replace(QChar(0xA0), u' ');
        }
        return rows;
    }
    static void GoToRow(TGridTools& list, int row)
    {
        list.Grid()->setFocus();
        list.Grid()->setCurrentIndex(list.Grid()->model()->index(row, 0));
        // The buttons depend on the current row, so pending events are run before the caller looks
        // at them.
        QApplication::processEvents();
    }
    // Goes through key presses and not setText, so the editor's own filtering of keys is at work;
    // the test of the bounds relies on that.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    WagebookFilterBooks books_;
    TZpCurrentState saved_;
    std::unique_ptr<ModalDriver> driver_;
};

} // namespace

// The five sums are 10 000,00, 10 000,01, 8 000,00, 4 000,00 and 3 000,00. An upper bound belongs
// to its group: 10 000,00 falls into "0 - 10 000" (four people, 25 000,00), while 10 000,01 falls
// into "10 000 - 0". The total is 5 people, not 5 + 4 + 1 = 10.
TEST_F(StatRep1Window, the_menu_item_asks_the_filter_and_shows_the_groups_and_the_total_counted_once)
{
    // An upper bound of 0 sets no limit, so this third group takes all five employees and overlaps
    // the two groups of the data.
    Exec(QStringLiteral("INSERT INTO ZpStatRep1 (MinSum, MaxSum) VALUES (0, 0)"));
    AnswerFilter();
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NGStatRep1"));
    ASSERT_NE(command, nullptr);
    (*command)(nullptr);
    // The command hands back no window, and with a null parent the list is a top-level widget, so
    // it is looked up by its class.
    TGridStatRep1* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TGridStatRep1*>(w))
            list = found;
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(driver_->Runs(), 1);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Статистический отчет №1 за ")))
        << list->windowTitle().toStdString();
    // The bonus code 20 is the preset; the group of every pay overlaps the
    // others, the total counts everybody once.
    EXPECT_EQ(Shown(*list), (QStringList{
                                QStringLiteral("0 - 0|5|35 000,01р."),
                                QStringLiteral("0 - 10 000|4|25 000,00р."),
                                QStringLiteral("10 000 - 0|1|10 000,01р."),
                                QStringLiteral("Всего|5|35 000,01р."),
                            }))
        << Shown(*list).join(u'\n').toStdString();
    // The breakdown sits on the button named BtnRefresh; the next test starts it by that name.
    EXPECT_EQ(list->Button(QStringLiteral("BtnRefresh"))->text(), QStringLiteral("Расшифровка"));
    // The lists typed are kept for the next run, the bonus code with them.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, ',' ORDER BY Name) FROM ZpIniFile"
                                    " WHERE Section='Отч_СтатОтч1'")),
              QStringLiteral("Отч_ДенДов=1,Отч_Исключ=30,Отч_КвартПрем=20"));
    Shot(*list, "gridstatrep1");
    // The list was opened without a parent, so the test deletes it itself while the database of
    // the fixture is still there.
    delete list;
}

TEST_F(StatRep1Window, the_total_row_offers_no_change_and_its_breakdown_lists_everybody_counted)
{
    AnswerFilter();
    TGridStatRep1 list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    // The rows below are addressed by index: 0 and 1 are the groups, 2 is the total. Another count
    // would make those checks look at the wrong row.
    ASSERT_EQ(list.Grid()->model()->rowCount(), 3);
    GoToRow(list, 0);
    // Checked on a group first, so that the disabled button on the total is known to come from the
    // row and not from the whole list.
    EXPECT_TRUE(list.Button(QStringLiteral("BtnChange"))->isEnabled());
    GoToRow(list, 2);
    EXPECT_FALSE(list.Button(QStringLiteral("BtnChange"))->isEnabled());
    EXPECT_FALSE(list.Button(QStringLiteral("BtnDelete"))->isEnabled());
    EXPECT_TRUE(list.Button(QStringLiteral("BtnAdd"))->isEnabled());

    QStringList breakdown;
    QString caption;
    // Takes the place of the modal run for windows of this class: it shows the window, reads it
    // and returns 0. It captures locals by reference, so the previous runner is put back right
    // after the trigger.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        EXPECT_NE(qobject_cast<TGridStatRep1Lst*>(&window), nullptr);
        window.show();
        QApplication::processEvents();
        caption = window.windowTitle();
        breakdown = Shown(static_cast<TGridTools&>(window));
        Shot(window, "gridstatrep1lst");
        return 0;
    });
    list.Button(QStringLiteral("BtnRefresh"))->trigger();
    SetModalRunner(previous);
    EXPECT_EQ(caption, QStringLiteral("Расшифровка"));
    // Таб.№ | ФИО | Сумма | Место, by name.
    EXPECT_EQ(breakdown,
              (QStringList{QStringLiteral("9|Зуев|3 000,00р.|Центр"), QStringLiteral("1|Иванов|10 000,00р.|Центр"),
                           QStringLiteral("7|Лебедев|4 000,00р.|Центр"), QStringLiteral("2|Петров|10 000,01р.|Центр"),
                           QStringLiteral("3|Сидоров|8 000,00р.|Центр")}))
        << breakdown.join(u'\n').toStdString();
    // The report is not read again.
    EXPECT_EQ(driver_->Runs(), 1);
}

// The groups of the data end at 10 000 and at 0, so the largest bound, 10 000, becomes the lower
// bound of the new group. With 20 000 typed above it the group holds one employee, the one with 10
// 000,01.
TEST_F(StatRep1Window, a_group_added_starts_from_the_largest_upper_bound)
{
    AnswerFilter();
    TGridStatRep1 list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    QString presetMin;
    ModalSteps user;
    user.Then(QStringLiteral("FormStatRep1"), [&](QWidget* w) {
        auto* card = static_cast<TFormStatRep1*>(w);
        EXPECT_EQ(card->windowTitle().section(u' ', 0, 1), QStringLiteral("Группа доходов"));
        presetMin = card->EMinSum()->text();
        Retype(card->EMaxSum(), QStringLiteral("20000"));
        Shot(*card, "formstatrep1");
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    // The step must be waiting before the Insert key, since the card it answers opens while that
    // key is being handled.
    user.Start();
    list.Grid()->setFocus();
    QTest::keyClick(list.Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    // Both kinds of blank and the part after the comma are cut off, so the check does not depend
    // on how the editor groups digits.
    EXPECT_EQ(presetMin.remove(u' ').remove(QChar(0xA0)).section(u',', 0, 0), QStringLiteral("10000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MinSum::numeric(19,2) || '-' || MaxSum::numeric(19,2) FROM ZpStatRep1"
                                    " ORDER BY Id DESC LIMIT 1")),
              QStringLiteral("10000.00-20000.00"));
    // The list shows the new group with its employees.
    EXPECT_TRUE(Shown(list).contains(QStringLiteral("10 000 - 20 000|1|10 000,01р.")))
        << Shown(list).join(u'\n').toStdString();
}

TEST_F(StatRep1Window, a_group_another_user_holds_is_refused_with_the_holders_name)
{
    AnswerFilter();
    TGridStatRep1 list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    // The smallest Id is the group in row 0, the row opened below; the lock and the opened row
    // must be the same group.
    const QString first = Scalar(QStringLiteral("SELECT MIN(Id) FROM ZpStatRep1"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpStatRep1"), QStringLiteral("%1").arg(first), QStringLiteral("КАДР-2"));
    GoToRow(list, 0);
    // Earlier messages are dropped so that the first one read below is the refusal.
    dialogs_.Clear();
    ModalSteps user;
    int cardMode = 0;
    user.Then(QStringLiteral("FormStatRep1"), [&](QWidget* w) {
        cardMode = static_cast<TFormStatRep1*>(w)->Mode();
        static_cast<QDialog*>(w)->reject();
    });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().first().contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().first().toStdString();
    // The group is only shown, not opened for a change.
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(cardMode, int(kOpView));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MaxSum::numeric(19,2) FROM ZpStatRep1 WHERE Id=%1").arg(first)),
              QStringLiteral("10000.00"));
}

// Of 3'0\;--Б0 0 the editor keeps 3, 0, 0 and 0, so 3000 is stored as the upper bound of the
// second group, and the first group stays as it was.
TEST_F(StatRep1Window, the_bounds_take_only_the_digits_of_what_is_typed)
{
    AnswerFilter();
    TGridStatRep1 list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    GoToRow(list, 1);
    ModalSteps user;
    user.Then(QStringLiteral("FormStatRep1"), [&](QWidget* w) {
        auto* card = static_cast<TFormStatRep1*>(w);
        EXPECT_EQ(card->Mode(), int(kOpChange));
        Retype(card->EMaxSum(), QStringLiteral("3'0\\;--Б0 0"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(MinSum::numeric(19,2) || '-' || MaxSum::numeric(19,2), ','"
                                    " ORDER BY Id) FROM ZpStatRep1")),
              QStringLiteral("0.00-10000.00,10000.00-3000.00"));
    // The lock of the card is let go.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwDocLocks")), QStringLiteral("0"));
}
