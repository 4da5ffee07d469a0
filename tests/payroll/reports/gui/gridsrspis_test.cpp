#include "payroll/reports/gui/gridsrspis.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/filter/fltfield.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "tests/libmain/filter/gui/flttyping.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/reports/avgheadcountdata.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPushButton>

namespace {

// The window over the data of June 2024, the current month; the filter
// window that opens first is played by the test.
class SrSpisWindow : public AvgHeadcountData {
protected:
    void SetUp() override
    {
        AvgHeadcountData::SetUp();
        saved_ = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 6, 1);
        ZpCurrent().CurPlaceCode = 1;
        // The clerk's branch, as his rights give it at the start, holds the
        // place: the list keeps to the places of his branch.
        savedCou_ = CurCou();
        SetCurCou(5);
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '1', 'Больница', 5)"));
    }
    void TearDown() override
    {
        driver_.reset();
        ZpCurrent() = saved_;
        SetCurCou(savedCou_);
        AvgHeadcountData::TearDown();
    }
    // The filter window answered by the clerk's keys, then OK.
    void AnswerFilter(std::function<void(TFltForm&)> typing = nullptr)
    {
        driver_ = std::make_unique<ModalDriver>([typing](QDialog& dialog) {
            auto& form = static_cast<TFltForm&>(dialog);
            if (typing)
                typing(form);
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
    }
    // "Период|Категория|Месяц|Квартал|Год|Кол-во|Дней" as the grid shows them.
    static QStringList Shown(TGridSrSpis& list) { return ListRowTexts(list); }
    // The code choices are bound to the books the workstation serves.
    WagebookFilterBooks books_;
    TZpCurrentState saved_;
    int savedCou_ = 0;
    std::unique_ptr<ModalDriver> driver_;
};

} // namespace

TEST_F(SrSpisWindow, the_menu_item_asks_the_filter_and_shows_the_month_quarter_and_year_of_those_with_results)
{
    AnswerFilter();
    TGridSrSpis* list = ShowSrSpis(nullptr);
    ASSERT_NE(list, nullptr);
    list->show();
    QApplication::processEvents();
    EXPECT_EQ(driver_->Runs(), 1);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Среднесписочная численность"));
    // Only Петров has a result of code 1220: 21 days from the 10th.
    EXPECT_EQ(Shown(*list), (QStringList{
                                QStringLiteral("За месяц||6|2|2024|1|21"),
                                QStringLiteral("За месяц|Врачи|6|2|2024|1|21"),
                                QStringLiteral("За квартал|||2|2024|0,33|21"),
                                QStringLiteral("За квартал|Врачи||2|2024|0,33|21"),
                                QStringLiteral("За год||||2024|0,08|21"),
                                QStringLiteral("За год|Врачи|||2024|0,08|21"),
                            }));
    Shot(*list, "gridsrspis");
    delete list;
}

TEST_F(SrSpisWindow, cleared_codes_to_count_by_take_everybody_on_the_books)
{
    AnswerFilter(
        [](TFltForm& form) { TypeIntoFltLine(&form, QStringLiteral("Коды, по которым учитывать..."), QString()); });
    TGridSrSpis list;
    list.IsChild = true;
    list.Execute();
    list.show();
    QApplication::processEvents();
    EXPECT_FALSE(list.FltNuOn()->IsOn());
    const QStringList rows = Shown(list);
    // Сестры: Козлов the whole month, Сидорова after her leave, 45 over 30 days.
    EXPECT_TRUE(rows.contains(QStringLiteral("За месяц|Сестры|6|2|2024|1,5|30"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("За месяц|Врачи|6|2|2024|1|21"))) << rows.join(u'\n').toStdString();
}
