#include "payroll/absence/reefsslist.h"

#include <gtest/gtest.h>

namespace {

TDateTime MarchDay(int day, int hour = 0)
{
    return day == 0 ? TDateTime() : TDateTime(TDateTime::FromDate(2024, 3, day).Value() + hour / 24.0);
}

struct ExportCase {
    const char* name;
    QList<TFssExportRow> rows;
    const char* refusal;
    QList<int> ids;
    const char* registryNo;
    int submitDay;
};

} // namespace

// The marked rows go to one file only with one submission date (the time of
// day aside) and one earlier registry number; the first row gives the number,
// the first row with a date the date.
TEST(FssExportRows, rows_of_one_date_and_one_earlier_registry_go_together)
{
    const QString old = QStringLiteral("E_123_2012_03_10_01");
    const ExportCase cases[] = {
        {"one row", {{7, QString(), MarchDay(10)}}, "", {7}, "", 10},
        {"same day, other hours",
         {{1, QString(), MarchDay(10, 9)}, {2, QString(), MarchDay(10, 17)}},
         "",
         {1, 2},
         "",
         10},
        {"other dates",
         {{1, QString(), MarchDay(10)}, {2, QString(), MarchDay(11)}},
         "Разные даты предоставления документов",
         {},
         "",
         10},
        {"exported and new",
         {{1, old, MarchDay(10)}, {2, QString(), MarchDay(10)}},
         "Разные предыдущие реестры",
         {},
         "",
         10},
        {"both of one registry",
         {{1, old, MarchDay(10)}, {2, old, MarchDay(10)}},
         "",
         {1, 2},
         "E_123_2012_03_10_01",
         10},
        {"the date of the next row", {{1, QString(), MarchDay(0)}, {2, QString(), MarchDay(12)}}, "", {1, 2}, "", 12},
        {"a date missing later",
         {{1, QString(), MarchDay(12)}, {2, QString(), MarchDay(0)}},
         "Разные даты предоставления документов",
         {},
         "",
         12},
        {"the date wins over the number",
         {{1, old, MarchDay(10)}, {2, QString(), MarchDay(11)}},
         "Разные даты предоставления документов",
         {},
         "",
         10},
    };
    for (const ExportCase& c : cases) {
        const TFssExportChoice choice = ChooseFssExportRows(c.rows);
        EXPECT_EQ(choice.Refusal, QString::fromUtf8(c.refusal)) << c.name;
        // An empty list that once held rows keeps its memory: Qt 6.4 compares
        // it with an empty one that never did by memcmp of a null pointer,
        // which the sanitizers report. Empty lists are compared as empty.
        EXPECT_EQ(choice.Ids.isEmpty() ? QList<int>() : choice.Ids, c.ids) << c.name;
        if (choice.Refusal.isEmpty()) {
            EXPECT_EQ(choice.RegistryNo, QString::fromUtf8(c.registryNo)) << c.name;
            EXPECT_EQ(choice.SubmitDate, MarchDay(c.submitDay)) << c.name;
        }
    }
    EXPECT_TRUE(ChooseFssExportRows({}).Ids.isEmpty());
}
