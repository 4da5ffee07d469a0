#include "tests/payroll/clerkonserver.h"

#include <gtest/gtest.h>

namespace {

// The clerk of branch 5 meets the certificates of place 101 nowhere: not
// their headers, not their lines, and he writes no line into them.
TEST_F(ClerkOnServer, certificate_lines_of_another_branch_are_out_of_a_clerks_reach)
{
    super.Exec(
        QStringLiteral("INSERT INTO IncDocs (DocKey, FlgDir, iYear, NumReg, Place) VALUES"
                       " (1, 0, 2026, 1, 5), (2, 0, 2026, 2, 101);"
                       "INSERT INTO IncDocLst (DocCode, Kind, iMonth, LstSum) VALUES (1, 0, 1, 100), (2, 0, 1, 200);"
                       "INSERT INTO IncDocLst1 (DocCode, LstSum) VALUES (1, 13), (2, 26)"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("SELECT string_agg(DocKey::text, ',') FROM IncDocs")).TextAt(0, 0),
              QStringLiteral("1"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("SELECT string_agg(LstSum::text, ',') FROM IncDocLst")).TextAt(0, 0),
              QStringLiteral("100.0000"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("SELECT string_agg(LstSum::text, ',') FROM IncDocLst1")).TextAt(0, 0),
              QStringLiteral("13.0000"));
    EXPECT_THROW(clerk->Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, LstSum) VALUES (2, 0, 1)")),
                 std::exception);
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM IncDocLst")).RowsAffected(), 1);
    // Deleting his certificate takes its lines with it.
    EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM IncDocs")).RowsAffected(), 1);
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT string_agg(DocCode::text, ',') FROM IncDocLst1")).TextAt(0, 0),
              QStringLiteral("2"));
}

} // namespace
