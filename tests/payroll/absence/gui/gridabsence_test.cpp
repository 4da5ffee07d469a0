#include "tests/payroll/absence/gui/absencewindows.h"
#include "tests/support/docholder.h"

#include "payroll/absence/gui/monthperiodpanel.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/monthyearedit.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "tests/libmain/filter/gui/flttyping.h"

#include <QComboBox>

// The general register of a clerk: the documents of February and March with
// their sums, months, days and sheets as accountants read them.
TEST_F(AbsenceWindowsTest, the_general_register_shows_the_documents_of_the_period)
{
    Open<TGridBol>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Больничные листы"));
    EXPECT_EQ(list->From().ToQDate(), QDate(2024, 2, 1));
    EXPECT_EQ(list->To().ToQDate(), QDate(2024, 3, 1));
    ASSERT_EQ(Shown(), (QList<int>{201, 202, 203}));
    const QStringList fields{"TabNum", "FIO", "NuCode", "RepMY", "Rez", "VedNum", "GrpZdn", "Calced"};
    EXPECT_EQ(CellTexts(0, fields), QStringLiteral("11|Иванов Иван Иванович|400|Февраль 2024|1 500,5|7||"));
    EXPECT_EQ(CellTexts(1, fields), QStringLiteral("41|Кузнецова Мария Ильинична|401||||*|"));
    EXPECT_EQ(CellTexts(2, fields), QStringLiteral("51|Орлов Пётр Андреевич|400|Февраль 2024|300|||*"));
    Shot(*list, "gridbol");
}

// Without sick-leave settings the register says so and lists nothing.
TEST_F(AbsenceWindowsTest, empty_settings_are_said_and_give_no_rows)
{
    Exec(QStringLiteral("DELETE FROM ZpBolSet"));
    Open<TGridBol>();
    EXPECT_TRUE(Messages().contains(QStringLiteral("Отсутствует настройка больничных")))
        << Messages().join(u';').toStdString();
    EXPECT_EQ(list->CodeList(), QStringLiteral("-1"));
    EXPECT_TRUE(Shown().isEmpty());
}

// The period: in January it runs from December; an end before the start is
// refused and the list stays; a wider period shows more.
TEST_F(AbsenceWindowsTest, the_period_starts_a_month_before_and_refuses_an_end_before_the_start)
{
    ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 1, 1);
    {
        TGridBol january;
        EXPECT_EQ(january.From().ToQDate(), QDate(2023, 12, 1));
        EXPECT_EQ(january.To().ToQDate(), QDate(2024, 1, 1));
    }
    ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
    Open<TGridBol>();
    // The clerk steps the end month back before the start.
    TMonthEdit* end = list->ETo()->MonthEdit();
    end->setFocus();
    end->setCurrentIndex(end->findText(QStringLiteral("Январь")));
    QApplication::processEvents();
    EXPECT_TRUE(Messages().contains(QStringLiteral("Измените расчетный период")))
        << Messages().join(u';').toStdString();
    EXPECT_EQ(list->To().ToQDate(), QDate(2024, 3, 1));
    EXPECT_EQ(Shown(), (QList<int>{201, 202, 203}));
    // The list's period panel holds both editors; the refused end is shown
    // back at its month.
    TMonthPeriodPanel* panel = nullptr;
    for (QWidget* w : list->findChildren<QWidget*>())
        if (auto* p = dynamic_cast<TMonthPeriodPanel*>(w))
            panel = p;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ETo(), list->ETo());
    EXPECT_EQ(panel->To().ToQDate(), QDate(2024, 3, 1));
    EXPECT_EQ(end->currentText(), QStringLiteral("Март"));
    // The start stepped back to January shows the January document too.
    TMonthEdit* start = list->EFrom()->MonthEdit();
    start->setFocus();
    start->setCurrentIndex(start->findText(QStringLiteral("Январь")));
    QApplication::processEvents();
    EXPECT_EQ(list->From().ToQDate(), QDate(2024, 1, 1));
    EXPECT_EQ(Shown(), (QList<int>{201, 205, 202, 203}));
}

// The printed register ends with the total, the heading of the breakdown and
// a total per code.
TEST_F(AbsenceWindowsTest, the_register_print_ends_with_the_totals)
{
    Open<TGridBol>(2);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Реестр больничных листов с февраля по март 2024 г."));
    ASSERT_EQ(list->GetRecordCount(), 7);
    const QStringList fields{"TabNum", "FIO", "NuCode", "Rez"};
    EXPECT_EQ(CellTexts(3, fields), QStringLiteral("Итого:|||1 800,5"));
    EXPECT_EQ(CellTexts(4, fields), QStringLiteral("В том числе:|||"));
    EXPECT_EQ(CellTexts(5, fields), QStringLiteral("400|Больничный||1 800,5"));
    EXPECT_EQ(CellTexts(6, fields), QStringLiteral("401|Больничный ФСС||"));
    EXPECT_FALSE(list->Button(QStringLiteral("BtnChange"))->isVisible() && Enabled("BtnChange"));
    Shot(*list, "reestr");
}

// What opens only for viewing: a paid document, a virtual task of a child
// calculation (also for copying), a sick leave of a past month.
TEST_F(AbsenceWindowsTest, paid_virtual_and_past_documents_open_for_viewing)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET ClcID=3, ZdPrz=8 WHERE KeyZdn=202"));
    Open<TGridBol>();
    struct Case {
        int key;
        const char* button;
        int mode;
    } const cases[] = {
        {201, "BtnChange", kOpView}, // paid by sheet 7
        {202, "BtnChange", kOpView}, // virtual task of the child calculation
        {202, "BtnCopy", kOpView},
        {203, "BtnChange", kOpView}, // February
    };
    for (const Case& c : cases) {
        ClickRow(c.key);
        int mode = -1;
        bool saveShown = true;
        Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
            auto& card = static_cast<TFormAbsence&>(dialog);
            mode = card.Mode();
            saveShown = card.BtnOk()->isVisible();
            dialog.reject();
        });
        if (!Enabled(c.button)) {
            ADD_FAILURE() << c.key << " " << c.button;
            continue;
        }
        Press(c.button);
        EXPECT_EQ(mode, c.mode) << c.key << " " << c.button;
        EXPECT_FALSE(saveShown) << c.key;
    }
}

// A vacation of a past month opens for change from the register, but its
// card does not save.
TEST_F(AbsenceWindowsTest, a_past_vacation_opens_for_change_without_save)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET CalcMY=DATE '2024-02-01' WHERE KeyZdn=204"));
    Open<TGridOtp>();
    ClickRow(204);
    int mode = -1;
    bool saveShown = true, calcEnabled = true;
    Step(QStringLiteral("FormOtp"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        mode = card.Mode();
        saveShown = card.BtnOk()->isVisible();
        calcEnabled = card.BtnCalc()->isEnabled();
        dialog.reject();
    });
    Press("BtnChange");
    EXPECT_EQ(mode, kOpChange);
    EXPECT_FALSE(saveShown);
    EXPECT_FALSE(calcEnabled);
}

// A document another clerk has open is not opened for change: the holder is
// named and nothing is written.
TEST_F(AbsenceWindowsTest, a_document_another_clerk_holds_is_refused_with_his_name)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("ZpZdn"), QStringLiteral("202"), QStringLiteral("БУХ-2"));
    Open<TGridBol>();
    ClickRow(202);
    int mode = -1;
    Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
        mode = static_cast<TFormAbsence&>(dialog).Mode();
        Type(dialog, "ePDays", QStringLiteral("9"));
        PressOk(dialog);
    });
    Press("BtnChange");
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().join(u';').contains(QStringLiteral("petrov"))) << Messages().join(u';').toStdString();
    EXPECT_NE(mode, kOpChange);
    EXPECT_EQ(Row(QStringLiteral("pDays"), 202), QStringLiteral("2"));
}

// The main window's items open the registers; the sheets' list opens the
// register of the marked sheets, where a document paid by both sheets stands
// once per sheet.
TEST_F(AbsenceWindowsTest, the_menu_items_and_the_sheets_open_the_registers)
{
    const TPayrollCommand* print = FindPayrollCommand(QStringLiteral("NBolReestr"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(FindPayrollCommand(QStringLiteral("nOtp")), nullptr);
    (*print)(nullptr);
    QApplication::processEvents();
    TGridAbsence* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TGridBol*>(w); found && found->isVisible())
            shown = found;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->RegisterMode(), 2);
    EXPECT_EQ(shown->GetRecordCount(), 7);
    shown->close();

    TGridAbsence* bySheet = ShowAbsenceRegisterBySheets(nullptr, true, {11, 12});
    QApplication::processEvents();
    TLwDataSet* rows = bySheet->GetDataSet();
    QStringList lines;
    for (int r = 0; r < rows->RowCount(); ++r)
        lines << rows->RowValue(r, rows->FieldIndex(QStringLiteral("TabNum"))).toString() + u'/'
                     + rows->RowValue(r, rows->FieldIndex(QStringLiteral("VedNum"))).toString();
    EXPECT_EQ(lines, (QStringList{"11/7", "11/8а", "Итого:/", "В том числе:/", "400/"}));
    bySheet->close();
}

// The general register narrows by the employees' own fields, as the
// clerk types them into the filter window; a dismissed employee's document
// stays in the register.
TEST_F(AbsenceWindowsTest, the_general_register_filters_by_the_employees_own_fields)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET EndDate=DATE '2024-03-15' WHERE KeyEmp=8"));
    Open<TGridBol>();
    ASSERT_EQ(Shown(), (QList<int>{201, 202, 203}));
    const auto filterBy = [&](const char* title, const char* text) {
        Step(QStringLiteral("FltForm"), [&](QDialog& dialog) {
            auto& form = static_cast<TFltForm&>(dialog);
            TypeIntoFltLine(&form, QString::fromUtf8(title), QString::fromUtf8(text));
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        Press("BtnFilter");
    };
    filterBy("ФИО", "Кузн");
    EXPECT_EQ(Shown(), QList<int>{202});
    filterBy("ФИО", "");
    filterBy("Таб. номер", "51");
    EXPECT_EQ(Shown(), QList<int>{203});
}

// On the employee card the register shows that employee's documents alone:
// the employees' fields are neither offered nor applied.
TEST_F(AbsenceWindowsTest, one_employees_register_has_no_employee_fields)
{
    Open<TGridBol>(1, 6);
    EXPECT_EQ(Shown(), QList<int>{202});
    bool offered = true;
    Step(QStringLiteral("FltForm"), [&](QDialog& dialog) {
        TFltGrid* lines = static_cast<TFltForm&>(dialog).Grid();
        offered = false;
        for (int row = 0; row < lines->VisibleCount(); ++row)
            offered = offered || lines->VisibleRow(row)->Title().trimmed() == QStringLiteral("ФИО");
        dialog.reject();
    });
    Press("BtnFilter");
    EXPECT_FALSE(offered);
}
