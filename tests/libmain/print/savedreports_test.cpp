/*
 * Checks the naming and numbering of saved reports without any window. MatchReportName decides
 * whether a name replaces a report or takes a new number, ParseReportNumber gets the number from a
 * file name, and label files are written, read, listed and deleted in a temporary folder. The
 * number ties these together, since it forms the file name.
 */
#include "libmain/print/savedreports.h"

#include "tests/support/casenames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<TSavedReport> Reports(std::initializer_list<std::pair<int, const char*>> items)
{
    QList<TSavedReport> reports;
    for (const auto& [number, caption] : items)
        reports.append({number, QString::fromUtf8(caption)});
    return reports;
}

struct MatchCase {
    const char* name;
    int number;
    bool exists;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay beside MatchCase.
void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class ReportNames : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReportNames, match_trimmed_with_regard_to_case_or_take_the_next_number)
{
    // The numbers have gaps and are out of order on purpose: a new name gets 8, one above the
    // highest, not 3 for the count or 1 for the first gap. The stored trailing space shows that
    // both sides are trimmed.
    const QList<TSavedReport> reports = Reports({{0, "Отчет"}, {7, "Свод за март "}, {3, "Итоги"}});
    const MatchCase& c = GetParam();
    const TReportMatch match = MatchReportName(reports, QString::fromUtf8(c.name));
    EXPECT_EQ(match.Number, c.number);
    EXPECT_EQ(match.Exists, c.exists);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportNames,
                         ::testing::Values(MatchCase{"Отчет", 0, true}, MatchCase{"  Свод за март", 7, true},
                                           MatchCase{"отчет", 8, false}, MatchCase{"Новый", 8, false}),
                         PrintedCaseName());

TEST(ReportNumbers, an_empty_folder_starts_at_zero_and_names_give_their_numbers)
{
    EXPECT_EQ(MatchReportName({}, QStringLiteral("Первый")).Number, 0);
    EXPECT_EQ(ParseReportNumber(QStringLiteral("Rpt12.Lbl")), 12);
    EXPECT_EQ(ParseReportNumber(QStringLiteral("/tmp/x/Rpt0.Lbl")), 0);
    // Without digits the result is -1, which cannot be mistaken for report 0.
    EXPECT_EQ(ParseReportNumber(QStringLiteral("RptA.Lbl")), -1);
    EXPECT_EQ(ParseReportNumber(QStringLiteral("Rpt.Lbl")), -1);
}

TEST(ReportLabelFiles, keep_names_captions_and_columns_and_list_only_numbered_files)
{
    QTemporaryDir dir;
    TReportLabels labels;
    labels.Caption = QStringLiteral("Свод \"О'Брайен\"; --");
    labels.PrintHeader = QStringLiteral("Свод начислений\nза март 2026 г.");
    labels.Labels = {QStringLiteral("Фамилия, имя"), QStringLiteral("Сумма")};
    labels.Visible = {true, false};
    labels.Alignment = {0, 1};
    WriteReportLabels(ReportLabelFile(dir.path(), 4), labels);
    // Valid content under a name without a number, which the listing below must skip.
    WriteReportLabels(dir.filePath(QStringLiteral("RptA.Lbl")), labels);

    const TReportLabels read = ReadReportLabels(ReportLabelFile(dir.path(), 4));
    EXPECT_EQ(read.Caption, labels.Caption);
    EXPECT_EQ(read.PrintHeader, labels.PrintHeader);
    EXPECT_EQ(read.Labels, labels.Labels);
    EXPECT_EQ(read.Visible, labels.Visible);
    EXPECT_EQ(read.Alignment, labels.Alignment);

    const QList<TSavedReport> listed = ListSavedReports(dir.path());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].Number, 4);
    EXPECT_EQ(listed[0].Caption, labels.Caption);

    // The result is empty although report 4 never had a data file, so a missing file does not
    // count as a failure.
    EXPECT_TRUE(DeleteReportFiles(dir.path(), 4).isEmpty());
    EXPECT_FALSE(QFile::exists(ReportLabelFile(dir.path(), 4)));
}

} // namespace
