/*
 * Checks the registry of report points: how two lists are paired into parameters, how names are
 * matched, and that a second registration under a known name changes nothing.
 */
#include "libmain/print/xlreportpoints.h"

#include <gtest/gtest.h>

TEST(XLReportPoints, a_point_takes_one_parameter_per_position_of_the_shorter_list_and_is_found_without_case)
{
    TXLReportPointData points;
    // Three kinds meet two names, so two parameters result: the first of kind 0, the second of
    // kind 2. The third kind, 1, has no name and is dropped.
    TXLReportPointItem& point = points.RegisterPoint(QStringLiteral("Emp_Point"), QStringLiteral("Работники"), 1,
                                                     {0, 2, 1}, {QStringLiteral("Период"), QStringLiteral("Ключ")});
    ASSERT_EQ(point.Params.size(), 2);
    EXPECT_EQ(point.Params[1].Name, QStringLiteral("Ключ"));
    EXPECT_EQ(point.Params[1].Kind, 2);
    EXPECT_EQ(point.Kind, 1);
    EXPECT_FALSE(point.UseForm);
    EXPECT_EQ(points.FindPoint(QStringLiteral("emp_point")), &point);
    EXPECT_EQ(point.FindParam(QStringLiteral("ключ")), &point.Params[1]);
    EXPECT_EQ(point.FindParam(QStringLiteral("Нормы")), nullptr);
    EXPECT_EQ(points.FindPoint(QStringLiteral("Other")), nullptr);
}

TEST(XLReportPoints, registering_a_known_point_again_returns_it_unchanged)
{
    TXLReportPointData points;
    TXLReportPointItem& first =
        points.RegisterPoint(QStringLiteral("P"), QStringLiteral("Первый"), 1, {0}, {QStringLiteral("Период")});
    // Altered by hand so that a repeated registration which rebuilt the parameters would show.
    first.Params[0].Caption = QStringLiteral("Строка");
    // "p" matches "P", and the differing caption, kind, lists and flag are all ignored.
    TXLReportPointItem& again = points.RegisterPoint(QStringLiteral("p"), QStringLiteral("Второй"), 2, {}, {}, true);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(points.Count(), 1);
    EXPECT_EQ(again.Caption, QStringLiteral("Первый"));
    EXPECT_EQ(again.Kind, 1);
    EXPECT_FALSE(again.UseForm);
    ASSERT_EQ(again.Params.size(), 1);
    EXPECT_EQ(again.Params[0].Caption, QStringLiteral("Строка"));
}
