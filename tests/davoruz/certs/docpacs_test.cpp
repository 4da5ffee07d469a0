/*
 * Covers outgoing certificates grouped in packets: the packet list, renumbering, the lock on a
 * packet, the printed register and the summary of several certificates. The list query groups by
 * packet, error mark and branch, and a row's condition added to the list's own condition leads
 * back to the certificates it counts. Renumbering takes the same text, together with the old and
 * the new packet number. The register and the summary start from DocKeys instead and work out
 * order, totals and dates from the stored rows.
 */
#include "davoruz/certs/docpacs.h"
#include "davoruz/xml/packetlock.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/support/docholder.h"

#include <gtest/gtest.h>

namespace {

// Outgoing certificates of 2026 at income place 7 in packets, with the
// error mark and the branch where a test gives them.
class DocPacsTest : public CertDatabaseTest {
protected:
    // The register number also forms the day of DateReg, as in 2027-02-02 for number 2, so numReg
    // must stay between 1 and 9. A zero error mark or branch is stored as NULL, and the income
    // fills both the income and the tax base.
    int AddDoc(int packet, int numReg, const char* income, int bad = 0, int reg = 0, int place = 7, int year = 2026)
    {
        return Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, DateReg, iFamily, iName,"
                                  " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax, Bad, Reg) VALUES (0, %1, %2,"
                                  " %3, %4, DATE '2027-02-0%4', 'Петрова', 'Анна', 'Сергеевна', %5, %5, 13, 13,"
                                  " NULLIF(%6,0), NULLIF(%7,0)) RETURNING DocKey")
                       .arg(year)
                       .arg(place)
                       .arg(packet)
                       .arg(numReg)
                       .arg(QString::fromLatin1(income))
                       .arg(bad)
                       .arg(reg));
    }
    // Writes each row as packet/mark/branch:count:income, in the order the query returns them. A
    // mark or branch stored as NULL reads as 0 here.
    QStringList Rows(bool zpPlace = false)
    {
        TLwQuery query;
        query.SetSql(PacketListSql(LivePacketColumns(), PacketFrom(zpPlace), PacketConditions(2026, zpPlace)));
        RunQuery(&query, true);
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << QStringLiteral("%1/%2/%3:%4:%5")
                        .arg(query.FieldByName(QStringLiteral("Packet")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("Bad")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("Reg")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("amount")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("BasicInc")).AsCurrency().ToString());
        return rows;
    }
    // The list's condition has to stay in front: the row's part names only the packet, mark and
    // branch, which certificates of other years or places may share.
    QString RowWhere(const TPacketRow& row)
    {
        return PacketConditions(2026, false) + QStringLiteral(" AND ") + PacketRowCondition(LivePacketColumns(), row);
    }
};

TEST_F(DocPacsTest, a_packet_shows_as_one_row_per_error_mark_and_branch_of_the_places_certificates)
{
    AddDoc(1, 1, "100");
    AddDoc(1, 2, "200");
    AddDoc(1, 3, "50", 1);
    AddDoc(1, 4, "70", 0, 3);
    AddDoc(2, 5, "10");
    AddDoc(1, 6, "999", 0, 0, 0);       // a payroll certificate
    AddDoc(1, 7, "999", 0, 0, 7, 2025); // another year
    // An incoming certificate with the same year, place and packet, which must not raise a count.
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet) VALUES (1, 2026, 7, 1)"));
    // The first row is 100 + 200 from two certificates. The marked one and the one of branch 3 get
    // rows of their own.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1/0/0:2:300.0000"), QStringLiteral("1/0/3:1:70.0000"),
                                   QStringLiteral("1/1/0:1:50.0000"), QStringLiteral("2/0/0:1:10.0000")}));
    EXPECT_EQ(Rows(true), QStringList{QStringLiteral("1/0/0:1:999.0000")})
        << "a payroll place lists the certificates without a place";
    // Each row's certificates are exactly those it counts, by number.
    EXPECT_EQ(PacketKeys(PacketFrom(false), RowWhere({1, 0, 0})).size(), 2);
    EXPECT_EQ(PacketKeys(PacketFrom(false), RowWhere({1, 1, 0})).size(), 1);
    EXPECT_EQ(MaxOutgoingPacket(2026), 2);
}

TEST_F(DocPacsTest, renumbering_moves_only_the_rows_certificates_and_merges_with_an_existing_packet)
{
    const int a = AddDoc(1, 1, "100");
    const int bad = AddDoc(1, 2, "50", 1);
    AddDoc(2, 3, "10");
    EXPECT_EQ(RenumberPacket(PacketFrom(false), RowWhere({1, 0, 0}), 1, 1), 0) << "its own number changes nothing";
    // The condition picks the unmarked certificate alone, so the marked one stays behind in packet
    // 1.
    EXPECT_EQ(RenumberPacket(PacketFrom(false), RowWhere({1, 0, 0}), 1, 2), 1);
    // Packet 2 now counts the moved certificate with its own: 100 + 10 = 110.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1/1/0:1:50.0000"), QStringLiteral("2/0/0:2:110.0000")}));
    EXPECT_EQ(Int(QStringLiteral("SELECT Packet FROM IncDocs WHERE DocKey=%1").arg(a)), 2);
    EXPECT_EQ(Int(QStringLiteral("SELECT Packet FROM IncDocs WHERE DocKey=%1").arg(bad)), 1);
}

TEST_F(DocPacsTest, a_certificate_another_clerk_moved_meanwhile_stays_where_he_put_it)
{
    const int a = AddDoc(1, 1, "100");
    const int b = AddDoc(1, 2, "200");
    // The other clerk moved b after this clerk's list was read: the rows
    // the statement picks by the old selection are checked again for the
    // packet they are in.
    Exec(QStringLiteral("UPDATE IncDocs SET Packet=9 WHERE DocKey=%1").arg(b));
    // The condition given names only the year and place and so fits both certificates. The old
    // number 1, passed beside it, is what keeps b in packet 9.
    EXPECT_EQ(RenumberPacket(PacketFrom(false), PacketConditions(2026, false), 1, 5), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DocKey||':'||Packet, ' ' ORDER BY DocKey) FROM IncDocs")),
              QStringLiteral("%1:5 %2:9").arg(a).arg(b));
}

TEST_F(DocPacsTest, a_packet_held_by_another_clerk_is_refused_with_his_name)
{
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // The other clerk must hold packet 4 before the lock below is tried, because the attempt is
    // made on construction and Held() only reports its result.
    holder.Lock(QStringLiteral("IncDocs.Packet"), QStringLiteral("4"), QStringLiteral("КАДР-2"));
    const TPacketLock held(4);
    EXPECT_FALSE(held.Held());
    EXPECT_TRUE(held.Refusal().contains(QStringLiteral("petrov"))) << held.Refusal().toStdString();
    EXPECT_TRUE(held.Refusal().contains(QStringLiteral("КАДР-2")));
    // Another packet can still be taken, so the refusal concerns the one number and not the whole
    // table.
    const TPacketLock free(5);
    EXPECT_TRUE(free.Held());
}

TEST_F(DocPacsTest, the_register_lists_the_certificates_by_number_under_the_newest_date)
{
    // Number 2 is inserted first and also passed first, so the order by number can come neither
    // from the keys nor from the argument.
    const int second = AddDoc(1, 2, "200");
    const int first = AddDoc(1, 1, "100");
    Exec(QStringLiteral("UPDATE IncDocs SET iFamily='О''Нил' WHERE DocKey=%1").arg(first));
    const TPacketRegister reg = ReadPacketRegister({second, first});
    EXPECT_EQ(reg.Count, 2);
    // The dates are 1 and 2 February, after the register numbers, and the later one becomes the
    // packet's date.
    EXPECT_EQ(reg.PackDate.ToQDate(), QDate(2027, 2, 2));
    ASSERT_EQ(reg.Lines.size(), 2);
    EXPECT_EQ(reg.Lines.at(0).NumReg, 1);
    EXPECT_EQ(reg.Lines.at(0).EmpName, QStringLiteral("О'Нил,Анна,Сергеевна"));
    EXPECT_EQ(reg.Lines.at(1).Inc.ToString(), QStringLiteral("200.0000"));
}

// Adds certificate lines to the packet fixture for the summary tests.
class SummaryDataTest : public DocPacsTest {
protected:
    // An income or deduction code of 0 is stored as NULL, meaning that the line has none. The
    // month is fixed at 1.
    void Line(int doc, int kind, int income, const char* sum, int deduction, const char* dedSum)
    {
        Exec(QStringLiteral("INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum, DedCode, DedSum) VALUES"
                            " (%1, %2, 1, NULLIF(%3,0), %4, NULLIF(%5,0), %6)")
                 .arg(doc)
                 .arg(kind)
                 .arg(income)
                 .arg(QString::fromLatin1(sum))
                 .arg(deduction)
                 .arg(QString::fromLatin1(dedSum)));
    }
};

TEST_F(SummaryDataTest, deductions_fill_the_left_column_first_and_zero_sums_are_left_out)
{
    const int doc = AddDoc(1, 1, "100");
    // An odd count of five shows how the columns share the remainder, and a count of one shows an
    // empty right column.
    const struct {
        int count;
        QStringList order; // left column then right column
    } cases[] = {
        {5,
         {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("104"),
          QStringLiteral("105")}},
        {1, {QStringLiteral("101")}},
    };
    // Each pass starts without lines and ends by removing its deduction types, so the same codes
    // can be added again.
    for (const auto& c : cases) {
        Exec(QStringLiteral("DELETE FROM IncDocLst"));
        for (int i = 0; i < c.count; ++i)
            Line(doc, 2, 0, "0", AddType(2, QStringLiteral("10%1").arg(i + 1)), "100");
        // A code whose lines cancel out is no deduction.
        const int cancelled = AddType(2, QStringLiteral("199"));
        Line(doc, 2, 0, "0", cancelled, "100");
        Line(doc, 2, 0, "0", cancelled, "-100");
        // This reads the raw pairs first: each row holds a position in the left column and the one
        // printed beside it.
        TLwQuery query;
        query.SetSql(SummaryDeductionPairsSql({doc}));
        RunQuery(&query, true);
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << query.FieldByName(QStringLiteral("Id0")).AsString() + u'|'
                        + query.FieldByName(QStringLiteral("Id1")).AsString();
        // Five deductions make three rows: the left column takes 1 to 3 and the right one 4 and 5,
        // so the third row has no right half. The cancelled code takes no position.
        EXPECT_EQ(rows, c.count == 5 ? (QStringList{QStringLiteral("1|4"), QStringLiteral("2|5"), QStringLiteral("3|")})
                                     : QStringList{QStringLiteral("1|")});
        // The finished data lists the deductions singly, going down the left column and then down
        // the right one.
        QStringList codes;
        for (const TSummaryDeduction& d : ReadSummaryData({doc}).Deductions)
            codes << d.DedShifr;
        EXPECT_EQ(codes, c.order);
        Exec(QStringLiteral("DELETE FROM IncDocLst; DELETE FROM IncTypes WHERE Kind=2 AND Shifr IN "
                            "('101','102','103','104','105','199')"));
    }
}

TEST_F(SummaryDataTest, incomes_group_by_code_each_certificate_counted_once_and_the_year_is_the_first_rows)
{
    // Two certificates of different years, so that equal codes must not merge across 2025 and
    // 2026.
    const int a = AddDoc(1, 1, "100");
    const int b = AddDoc(2, 2, "100", 0, 0, 7, 2025);
    Line(a, 0, salary_, "1000", 0, "0");
    Line(b, 0, salary_, "500", 0, "0");
    Line(a, 0, aid_, "4000", aidDed_, "4000");
    Line(b, 0, aid_, "1000", aidDed_, "0");
    // These two lines share a deduction code whose sums cancel: the incomes still add up to 1000,
    // but the code is blanked.
    Line(a, 0, aid_, "500", aidDed2_, "100");
    Line(a, 0, aid_, "500", aidDed2_, "-100");
    // Both transfers have the same OKATO and CBC, so they must merge into one line.
    Exec(QStringLiteral("INSERT INTO IncDocLst1 (DocCode, OKATO, CBC, LstSum) VALUES (%1, '45382000',"
                        " '18210102010011000110', 130), (%2, '45382000', '18210102010011000110', 13)")
             .arg(a)
             .arg(b));
    // The key of a is passed twice to show that a repeated certificate does not double the sums.
    const TSummaryData data = ReadSummaryData({a, b, a});
    // Written as code:sum:deduction. The last line follows the one with 503 because its own
    // deduction code, though not shown, still takes part in the sorting.
    QStringList incomes;
    for (const TSummaryIncome& i : data.Incomes)
        incomes << i.IncShifr + u':' + i.LstSum.ToString() + u':' + i.DedShifr;
    // By code, then deduction code, then year: each line of a year of its own.
    EXPECT_EQ(incomes, (QStringList{QStringLiteral("2000:500.0000:"), QStringLiteral("2000:1000.0000:"),
                                    QStringLiteral("2760:1000.0000:"), QStringLiteral("2760:4000.0000:503"),
                                    QStringLiteral("2760:1000.0000:")}))
        << "a deduction code whose sums are zero or cancel is not shown";
    // The earliest year sorts first within code 2000, so the first row belongs to b.
    EXPECT_EQ(data.Year, 2025) << "the year of the first row, whatever the other certificates' year";
    // The total is 100 + 100 from the certificates themselves. Counting a twice would give 300.
    EXPECT_EQ(data.Totals.at(0).ToString(), QStringLiteral("200.0000"));
    ASSERT_EQ(data.Transfers.size(), 1);
    // 130 from a and 13 from b.
    EXPECT_EQ(data.Transfers.at(0).LstSum.ToString(), QStringLiteral("143.0000"));
}

TEST(SummaryTotalLines, only_the_13_percent_lines_and_section_7_carry_sums)
{
    QList<Currency> totals;
    // Each total equals its place in the list, so a sum printed in a line tells at once which
    // total it was taken from.
    for (int i = 1; i <= 10; ++i)
        totals << Currency::FromInt(i);
    const QList<TSummaryLine> lines = SummaryTotalLines(totals);
    ASSERT_EQ(lines.size(), 24);
    QStringList withSums;
    for (const TSummaryLine& line : lines)
        if (line.HasSum)
            withSums << line.Code + u'=' + QString::number(line.Sum.ToDouble());
    // Section 7 starts at the third total and not after the fourth, so the third and fourth appear
    // twice: 4.3 and 7.1 both show 3.
    EXPECT_EQ(withSums, (QStringList{"4.1=1", "4.2=2", "4.3=3", "4.4=4", "7.1=3", "7.2=4", "7.3=5", "7.4=6", "7.5=7",
                                     "7.6=8", "7.7=9", "7.8=10"}));
    EXPECT_TRUE(lines.at(0).Heading);
    EXPECT_EQ(lines.at(7).Name, QStringLiteral("Облагаемая сумма доходов")) << "5.2 has its name without a sum";
}

} // namespace
