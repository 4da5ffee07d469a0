/*
 * Exercises the bulk operations of a certificate list against a real database: deletion,
 * renumbering, equalising of withheld with calculated tax, and the text protocols of negative sums
 * and of gaps. Each test inserts rows by plain SQL, hands the returned DocKeys or a piece of join
 * and condition text to one operation, and reads the tables back. Small tax differences go in two
 * steps, a list read first and an update made from it, so the data can change in between. Larger
 * differences come from a separate report query.
 */
#include "davoruz/certs/certlistops.h"
#include "libmain/db/lwquery.h"
#include "tests/davoruz/certs/certfixture.h"

#include <gtest/gtest.h>

namespace {

// Certificates of 2026 written as the list shows them.
class CertListOpsTest : public CertDatabaseTest {
protected:
    // Returns the new DocKey. The two tax sums are pasted as bare SQL numbers, while the family is
    // quoted, so a name with an apostrophe works. DutyMen 5 and DutyOrg 7 are not zero so that a
    // test can see them cleared.
    int AddDoc(int numReg, const char* taxCalc, const char* tax, const QString& family = QStringLiteral("Петрова"))
    {
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, DateReg, iFamily, iName, iPatronymic,"
                                  " TaxCalc, Tax, DutyMen, DutyOrg) VALUES (0, 2026, %1, DATE '2027-02-01', %2,"
                                  " 'Анна', 'Сергеевна', %3, %4, 5, 7) RETURNING DocKey")
                       .arg(numReg)
                       .arg(SqlQuoteStr(family))
                       .arg(QString::fromLatin1(taxCalc), QString::fromLatin1(tax)));
    }
    void AddIncome(int doc, int month, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum) VALUES (%1, 0, %2, %3, %4)")
                 .arg(doc)
                 .arg(month)
                 .arg(salary_)
                 .arg(QString::fromLatin1(sum)));
    }
};

TEST_F(CertListOpsTest, deleting_certificates_takes_their_lines_and_nothing_marked_deletes_nothing)
{
    const int a = AddDoc(1, "0", "0");
    const int b = AddDoc(2, "0", "0");
    AddIncome(a, 1, "100");
    AddIncome(b, 1, "100");
    // A line in the second table too, so that the deletion has to clear both.
    Exec(QStringLiteral("INSERT INTO IncDocLst1 (DocCode, LstSum) VALUES (%1, 13)").arg(a));
    // An empty selection must mean no certificates, not a missing filter that would take them all.
    EXPECT_EQ(DeleteCertificates({}), 0);
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 2);
    EXPECT_EQ(DeleteCertificates({a}), 1);
    EXPECT_EQ(Doc(QStringLiteral("DocKey")), QString::number(b));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DocCode::text, ',') FROM IncDocLst")), QString::number(b));
    EXPECT_EQ(Count(QStringLiteral("IncDocLst1")), 0);
}

TEST_F(CertListOpsTest, renumbering_follows_the_order_given_with_the_step)
{
    const int a = AddDoc(1, "0", "0");
    const int b = AddDoc(2, "0", "0");
    const int c = AddDoc(3, "0", "0");
    // Start 10 and step 5 give c 10, a 15 and b 20, whatever their old numbers were.
    RenumberCertificates({c, a, b}, 10, 5);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DocKey || ':' || NumReg, ' ' ORDER BY NumReg) FROM IncDocs")),
              QStringLiteral("%1:10 %2:15 %3:20").arg(c).arg(a).arg(b));
}

TEST_F(CertListOpsTest, a_difference_of_one_rouble_is_equalised_and_more_is_left_for_the_report)
{
    // The three cases stand around the limit: a difference of exactly 1 is small, 1.01 is too
    // large, and 0 is no difference.
    const int one = AddDoc(1, "1300", "1301");
    AddDoc(2, "1300", "1301.01");
    AddDoc(3, "1300", "1300");
    const QList<TTaxDifference> small = SmallTaxDifferences(CertListJoins(false, false), QString());
    ASSERT_EQ(small.size(), 1);
    EXPECT_EQ(small.first().DocKey, one);
    // Thirty characters end inside the patronymic, so the sums that follow are not compared.
    EXPECT_EQ(TaxDifferenceLines(small).first().left(30), QStringLiteral("Справка №1 Петрова Анна Сергее"));
    EXPECT_EQ(EqualiseWithheldTax(small), 1);
    // Only the first certificate changes: its Tax takes the calculated 1300 and both duties become
    // zero. The others keep 7 and 5.
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', NumReg, Tax, DutyOrg, DutyMen)")),
              QStringLiteral("1|1300.0000|0.0000|0.0000 2|1301.0100|7.0000|5.0000 3|1300.0000|7.0000|5.0000"));
    TLwQuery report;
    report.SetSqlText(LargeTaxDifferenceSql(CertListJoins(false, false), QString()));
    report.Open();
    ASSERT_EQ(report.RecordCount(), 1);
    EXPECT_EQ(report.FieldByName(QStringLiteral("Номер")).AsInteger(), 2);
    EXPECT_EQ(report.FieldByName(QStringLiteral("Удержано")).AsCurrency(), Currency::Parse(QStringLiteral("1301.01")));
}

TEST_F(CertListOpsTest, a_withheld_tax_another_clerk_changed_after_the_list_was_shown_is_kept)
{
    AddDoc(1, "1300", "1300.50");
    const QList<TTaxDifference> shown = SmallTaxDifferences(QString(), QString());
    ASSERT_EQ(shown.size(), 1);
    // 1299.40 is still within a rouble of 1300, so the row is passed over because its tax is no
    // longer the 1300.50 that was listed, not because the difference grew.
    Exec(QStringLiteral("UPDATE IncDocs SET Tax=1299.40"));
    EXPECT_EQ(EqualiseWithheldTax(shown), 0);
    EXPECT_EQ(Doc(QStringLiteral("Tax")), QStringLiteral("1299.4000"));
}

TEST_F(CertListOpsTest, negative_sums_are_listed_once_per_certificate_with_their_months)
{
    const int a = AddDoc(4, "0", "0", QStringLiteral("О'Нил"));
    AddIncome(a, 3, "-100");
    AddIncome(a, 4, "50");
    AddIncome(a, 5, "-50");
    const int b = AddDoc(5, "0", "0");
    AddIncome(b, 1, "100");
    const QStringList lines = NegativeSumsProtocol(CertListJoins(false, true), QString());
    // One heading, the two months with a negative sum, the dashes and a closing line. April with
    // its positive 50 gives no line, and the second certificate gives no heading.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.at(0), QStringLiteral(" Справка о доходах: №4 от 01.02.2027 ( О'Нил Анна Сергеевна )"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Март : -100")));
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("Май : -50")));
    EXPECT_EQ(lines.at(3), QStringLiteral("-----------------------------"));
    // Certificate 5 has only a positive sum, so not even a heading is written.
    EXPECT_TRUE(NegativeSumsProtocol(QString(), QStringLiteral("i.NumReg=5")).isEmpty());
}

TEST_F(CertListOpsTest, the_check_lists_only_certificates_with_gaps)
{
    const int a = AddDoc(1, "0", "0");
    const QStringList lines = CheckCertificatesProtocol({a});
    ASSERT_FALSE(lines.isEmpty());
    // Two spaces follow "ИНН" because AddDoc stores no number there.
    EXPECT_EQ(lines.first(), QStringLiteral("1 ИНН  Петрова Анна Сергеевна за 2026 год"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Не заполнен \"Статус\"")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Не заполнен \"Фамилия\"")));
}

} // namespace
