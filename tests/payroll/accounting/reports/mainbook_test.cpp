/*
 * Checks the main book report on a small set of postings, from the journals that become its
 * columns to the balances of each account row. MainBook is the path the amount tests share: it
 * reads the plan's journals, builds the report, runs its select and flattens the rows to text for
 * comparison. The journal list serves both the build and the reading, because its order numbers
 * the columns DbSum1, CrSum1 and so on. SetUp ties the fixture's postings to journals before a
 * test body runs; the caption test needs no database.
 */
#include "payroll/accounting/reports/mainbook.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/fltcou.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

namespace {

// Journals of the fixture's chart: Ж1 holds the receipt and the transfer,
// Ж2 the posting of the other RUZ and the write-off, Ж3 only January's
// opening posting; the one-kopeck posting belongs to no journal.
void AddJournals(const std::function<void(const QString&)>& exec)
{
    // Ж3 goes in first although it sorts last, so a journal list returned in order of insertion
    // would fail the order test.
    exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (31,'ПЛАН','Ж3','Прочее'),"
                        " (11,'ПЛАН','Ж1','Касса'), (21,'ПЛАН','Ж2','Расчеты');"
                        "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
                        "UPDATE BUHPROV SET ZhoCode=21 WHERE NumDoc IN ('3','4');"
                        "UPDATE BUHPROV SET ZhoCode=31 WHERE NumDoc='0'"));
}

// Each row "Path|Name|DbBeg CrBeg|Ж1 Дт Кт|Ж2 Дт Кт|Ж3 Дт Кт|DbObor CrObor|DbEnd CrEnd" (an empty
// amount for none); a row per RUZ "  Reg|...".
QStringList MainBook(const TAccReportCond& cond, const TMainBookOptions& options = TMainBookOptions())
{
    auto query = NewBuhQuery();
    QStringList rows;
    RunReportTransaction(*query, [&] {
        const QList<TMainBookJournal> journals = MainBookJournals(*query, cond.Plan);
        BuildMainBook(*query, cond, journals, options);
        RunQueryLines(query.get(), true, MainBookSelect());
        // Null becomes an empty text and zero becomes "0.00", so the expected rows tell "no
        // turnover" from "a balance of nothing".
        const auto money = [&](const QString& name) {
            const TLwField f = query->FieldByName(name);
            return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', 2);
        };
        const auto pair = [&](const QString& db, const QString& cr) { return money(db) + u' ' + money(cr); };
        for (query->First(); !query->Eof(); query->Next()) {
            QStringList parts;
            // A RUZ row puts its code in one cell where an account row has two, Path and Name, so
            // its amounts start one cell earlier.
            if (query->FieldByName(QStringLiteral("IsReg")).AsInteger() != 0)
                parts << QStringLiteral("  ") + query->FieldByName(QStringLiteral("Reg")).AsString();
            else
                parts << query->FieldByName(QStringLiteral("Path")).AsString().trimmed()
                      << query->FieldByName(QStringLiteral("Name")).AsString();
            parts << pair(QStringLiteral("DbBeg"), QStringLiteral("CrBeg"));
            // Columns are numbered from 1 by place in the journal list: the pair DbSum2 and CrSum2
            // belongs to journals.at(1), here Ж2.
            for (int n = 1; n <= journals.size(); ++n)
                parts << pair(QStringLiteral("DbSum%1").arg(n), QStringLiteral("CrSum%1").arg(n));
            parts << pair(QStringLiteral("DbObor"), QStringLiteral("CrObor"))
                  << pair(QStringLiteral("DbEnd"), QStringLiteral("CrEnd"));
            rows << parts.join(u'|');
        }
        query->Close();
    });
    return rows;
}

class MainBookTest : public ReportDatabaseTest {
protected:
    void SetUp() override
    {
        ReportDatabaseTest::SetUp();
        AddJournals([this](const QString& sql) { Exec(sql); });
    }
};

} // namespace

TEST_F(MainBookTest, JournalsAreColumnsInTheOrderOfTheirShifr)
{
    auto query = NewBuhQuery();
    const QList<TMainBookJournal> journals = MainBookJournals(*query, QStringLiteral("ПЛАН"));
    ASSERT_EQ(journals.size(), 3);
    EXPECT_EQ(journals.at(0).Shifr, QStringLiteral("Ж1"));
    EXPECT_EQ(journals.at(0).Id, 11);
    EXPECT_EQ(journals.at(2).Shifr, QStringLiteral("Ж3"));
}

TEST_F(MainBookTest, WithoutAccountTheTwoUpperLevelsAreListedAndTheTotalSumsTheFirstOnly)
{
    // The kopeck posting has no journal, so it shows in the turnover but in no journal pair: for
    // 101, 1235067.89 + 77.77 + 0.01 = 1235145.67. The total adds 101, 302 and 401 and leaves out
    // their sub-accounts, which would count twice. 401 closes at -100.50 on the credit side and
    // 401.20 at 100.50 on the debit side, so the closing credit is 1235645.67 - 100.50 =
    // 1235545.17, equal to the debit.
    EXPECT_EQ(
        MainBook(February(QString())),
        (QStringList{
            "101|Основные средства|1000.00 0.00|1235067.89 500.00|77.77 100.50| |1235145.67 600.50|1235545.17 0.00",
            "101.1|Здания|1000.00 0.00|1234567.89 500.00|77.77 | |1234645.67 500.00|1235145.67 0.00",
            "101.2|Машины|0.00 0.00|500.00 | 100.50| |500.00 100.50|399.50 0.00",
            "302|Расчеты|0.00 1000.00| 1234567.89| 77.77| | 1234645.67|0.00 1235645.67",
            "302.11|По оплате труда|0.00 1000.00| 1234567.89| 77.77| | 1234645.67|0.00 1235645.67",
            "401|Результат|0.00 0.00| |100.50 | |100.50 |0.00 -100.50",
            "401.20|Расходы|0.00 0.00| |100.50 | |100.50 |100.50 0.00",
            "|ИТОГО|1000.00 1000.00|1235067.89 1235067.89|178.27 178.27| |1235246.17 1235246.17|1235545.17 "
            "1235545.17"}));
}

TEST_F(MainBookTest, ABaseAccountGivesItAndItsDirectSubAccountsWithoutTotal)
{
    QStringList paths;
    for (const QString& row : MainBook(February(QStringLiteral("302"))))
        paths << row.section(u'|', 0, 0);
    // 302.11.1 lies two levels below the base and gets no row; a total row would show here as an
    // empty path.
    EXPECT_EQ(paths, (QStringList{"302", "302.11"}));
}

TEST_F(MainBookTest, RowsPerRuzCarryTheJournalTurnoverOfThatSidesRuz)
{
    TMainBookOptions options;
    options.ByBranch = true;
    const QStringList rows = MainBook(February(QStringLiteral("101")), options);
    // The closing balances of the two RUZ rows add up to the account's own: 1235467.40 + 77.77 =
    // 1235545.17. RUZ 5 also holds the kopeck without a journal, hence its turnover of 1235067.90
    // beside 1235067.89 in Ж1.
    ASSERT_FALSE(rows.isEmpty());
    // The receipt and the transfer are of RUZ 5 on 101's side; the posting
    // of the other RUZ debits 101.1 in RUZ 7.
    EXPECT_TRUE(rows.contains(QStringLiteral("  5|1000.00 0.00|1235067.89 500.00| 100.50| |1235067.90 600.50|"
                                             "1235467.40 0.00")))
        << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("  7|0.00 0.00| |77.77 | |77.77 0.00|77.77 0.00")))
        << rows.join(u'\n').toStdString();
}

TEST_F(MainBookTest, AChoiceOfRuzCountsBalancesAndTurnoverOfTheCheckedOnesOnly)
{
    TFltCou choice;
    choice.SetChoiceList({QStringLiteral("5 - Центр;5"), QStringLiteral("7 - Север;7")});
    // Items are checked by their code, the part after the semicolon, not by their place in the
    // list.
    choice.SetItemChecked(7, true);
    TAccReportCond cond = February(QStringLiteral("101"));
    // cond keeps a pointer, so choice must outlive it, and the later check of RUZ 5 takes effect
    // without setting cond again.
    cond.RegChoice = &choice;
    // In Север only the posting of the other RUZ debits 101.1.
    EXPECT_EQ(MainBook(cond), (QStringList{"101|Основные средства|0.00 0.00| |77.77 | |77.77 |77.77 0.00",
                                           "101.1|Здания|0.00 0.00| |77.77 | |77.77 |77.77 0.00"}));
    // Both checked: as without a choice.
    choice.SetItemChecked(5, true);
    EXPECT_EQ(MainBook(cond), MainBook(February(QStringLiteral("101"))));
}

TEST_F(MainBookTest, AJournalWithoutTurnoverInThePeriodHasNoColumns)
{
    auto query = NewBuhQuery();
    QStringList shown;
    RunReportTransaction(*query, [&] {
        const QList<TMainBookJournal> journals = MainBookJournals(*query, QStringLiteral("ПЛАН"));
        BuildMainBook(*query, February(QString()), journals, TMainBookOptions());
        // The columns are asked for inside the transaction that built the report. The count passed
        // is that of the whole list, three, and the pair of Ж3 is dropped from the answer.
        shown = MainBookAmountColumns(*query, journals.size());
    });
    // Ж3 holds only January's posting.
    EXPECT_EQ(shown, (QStringList{"DbSum1", "CrSum1", "DbSum2", "CrSum2"}));
}

TEST_F(MainBookTest, HostileAccountTextStaysAValue)
{
    // At run time the text holds a quote, a backslash and a comment mark. No account has that
    // path, and with an account given there is no total row, so the result is empty rather than an
    // SQL error.
    EXPECT_TRUE(MainBook(February(QStringLiteral("1'\\;--Ж"))).isEmpty());
}

TEST(MainBookCaption, TheAccountStandsAfterThePeriodAndBeforeTheBudgetsLine)
{
    // A period from the first to the last day of one month is worded as that month. The blanks
    // between the parts come from the caller's texts, and \r starts the line in brackets.
    EXPECT_EQ(ReportCaption(QStringLiteral("Главная книга "), TDateTime::FromDate(2024, 2, 1),
                            TDateTime::FromDate(2024, 2, 29), QStringLiteral("Местный"),
                            QStringLiteral(" по счету 101")),
              QStringLiteral("Главная книга за февраль 2024 г. по счету 101\r(Местный)"));
}
