#include "payroll/accounting/reports/journalreports.h"

#include "tests/payroll/accounting/reports/pivotfixture.h"

#include <QMap>
#include <QSet>

namespace {

// Journals of the fixture: Ж1 the receipt and the transfer, Ж2 the posting
// of the other RUZ and the write-off; the one-kopeck posting has none. A
// posting of March in Ж1 gives a second month.
class JournalReportTest : public ReportDatabaseTest {
protected:
    void SetUp() override
    {
        ReportDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Касса'),"
                            " (21,'ПЛАН','Ж2','Расчеты');"
                            "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
                            "UPDATE BUHPROV SET ZhoCode=21 WHERE NumDoc IN ('3','4');"
                            "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, SumPrv, BudCode,"
                            " ZhoCode) VALUES ('ПЛАН','2024-03-04','8','101.1',5,'302.11.1',5,3,1,11)"));
    }

    static QStringList Pril(const TAccReportCond& cond, const TJoPrilOptions& options)
    {
        return BuildAndRead([&](TLwQuery& q) { BuildJoPril(q, cond, options); }, JoPrilSelect(),
                            {"NN", "ZhoShifr", "DateReg", "Acc", "AccCBC", "AccCOSGU", "Cor", "DebSum", "CreSum"});
    }

    static QStringList ZhOp(const TAccReportCond& cond, QList<TZhOpJournal>* journals = nullptr)
    {
        QList<TZhOpJournal> found;
        const QStringList rows = BuildAndRead([&](TLwQuery& q) { found = BuildZhOpTotals(q, cond); }, ZhOpSelect(),
                                              {"NN", "DateMY", "F0", "F11", "F21"});
        if (journals)
            *journals = found;
        return rows;
    }
};

TAccReportCond FebMarch(const QString& acc)
{
    TAccReportCond cond = February(acc);
    cond.DateEnd = TDateTime::FromDate(2024, 3, 31);
    return cond;
}

} // namespace

// --- the appendix to the journal of operations ---

TEST_F(JournalReportTest, WithoutFiltersTheGrandTotalHasEqualDebitAndCredit)
{
    const QStringList rows = Pril(February(QString()), TJoPrilOptions());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), QStringLiteral("7|||||||1235246.17|1235246.17"));
    // Each journal has its heading first and its total last.
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^[06]\\|"))),
              (QStringList{"0||||||||", "6|||||||0.01|0.01", "0|Ж1|||||||", "6|Ж1||||||1235067.89|1235067.89",
                           "0|Ж2|||||||", "6|Ж2||||||178.27|178.27"}));
    EXPECT_TRUE(rows.contains(QStringLiteral("2|Ж1||101.1||||1234567.89|500.00"))) << rows.join(u'\n').toStdString();
    // Without a base account no correspondent rows.
    EXPECT_TRUE(rows.filter(QRegularExpression(QStringLiteral("^3\\|"))).isEmpty()) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("2|Ж1||302.11.1|К1|211|||1234567.89"))) << rows.join(u'\n').toStdString();
}

TEST_F(JournalReportTest, AChosenJournalHasNoJournalHeadingsOrTotals)
{
    TJoPrilOptions options;
    options.ZhoCode = 11;
    const QStringList rows = Pril(February(QString()), options);
    EXPECT_TRUE(rows.filter(QRegularExpression(QStringLiteral("^[06]\\|"))).isEmpty())
        << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.last(), QStringLiteral("7|||||||1235067.89|1235067.89"));
}

TEST_F(JournalReportTest, ABaseAccountListsTheCorrespondentsUnderEachTurnover)
{
    TJoPrilOptions options;
    options.ZhoCode = 11;
    options.AccTotals = true;
    const QStringList rows = Pril(February(QStringLiteral("101")), options);
    EXPECT_EQ(rows, (QStringList{"2|Ж1||101.1||||1234567.89|500.00", "3|Ж1||101.1|||101.2||500.00",
                                 "3|Ж1||101.1|||302.11.1|1234567.89|", "4|Ж1||101.1||||1234567.89|500.00",
                                 "2|Ж1||101.2||||500.00|", "3|Ж1||101.2|||101.1|500.00|", "4|Ж1||101.2||||500.00|",
                                 "7|||||||1235067.89|500.00"}));
}

TEST_F(JournalReportTest, TheDayBreakdownGivesEachDayAHeadingAndATotal)
{
    TJoPrilOptions options;
    options.ZhoCode = 21;
    options.ByDay = true;
    const QStringList rows = Pril(February(QString()), options);
    EXPECT_EQ(rows.first(), QStringLiteral("1|Ж2|12.02.2024||||||"));
    EXPECT_TRUE(rows.contains(QStringLiteral("5|Ж2|12.02.2024|||||77.77|77.77"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("1|Ж2|15.02.2024||||||"))) << rows.join(u'\n').toStdString();
}

// The levels order the rows and set them apart in print: the grand total
// last (LevelAll 2), a journal's total below its rows (LevelZho 2), a day's
// heading above its rows (LevelDate 0) and its total below them (2), an
// account's total below its correspondents (LevelAcc 2).
TEST_F(JournalReportTest, EachKindOfRowHasTheLevelsThatPlaceIt)
{
    TJoPrilOptions options;
    options.ByDay = true;
    options.AccTotals = true;
    const QStringList rows =
        BuildAndRead([&](TLwQuery& q) { BuildJoPril(q, February(QStringLiteral("101")), options); }, JoPrilSelect(),
                     {"NN", "LevelAll", "LevelZho", "LevelDate", "LevelAcc"});
    const QMap<QString, QString> levels{{"0", "1|1|1|1"}, {"1", "1|1|0|1"}, {"2", "1|1|1|1"}, {"3", "1|1|1|1"},
                                        {"4", "1|1|1|2"}, {"5", "1|1|2|1"}, {"6", "1|2|1|1"}, {"7", "2|1|1|1"}};
    QSet<QString> kinds;
    for (const QString& row : rows) {
        const QString kind = row.section(u'|', 0, 0);
        kinds << kind;
        EXPECT_EQ(row.section(u'|', 1), levels.value(kind)) << row.toStdString();
    }
    EXPECT_EQ(kinds, QSet<QString>(levels.keyBegin(), levels.keyEnd())) << rows.join(u'\n').toStdString();
}

TEST_F(JournalReportTest, AnEmptyPeriodHasNoRows)
{
    TAccReportCond cond = February(QString());
    cond.DateBeg = TDateTime::FromDate(2025, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2025, 1, 31);
    EXPECT_TRUE(Pril(cond, TJoPrilOptions()).isEmpty());
}

TEST_F(JournalReportTest, AnAccountSpelledInTwoCasesIsOneRowOfBothTurnovers)
{
    Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, SumPrv, BudCode,"
                        " ZhoCode) VALUES ('ПЛАН','2024-02-10','9','209.к',5,'101.1',5,100,1,11),"
                        " ('ПЛАН','2024-02-11','10','209.К',5,'101.1',5,23.45,1,11)"));
    const QStringList rows = Pril(February(QString()), TJoPrilOptions());
    const QStringList spelled =
        rows.filter(QRegularExpression(QStringLiteral("^2\\|Ж1\\|\\|209\\.[кК]\\|\\|\\|\\|123\\.45\\|$")));
    EXPECT_EQ(spelled.size(), 1) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.filter(QStringLiteral("|209.")).size(), 1) << rows.join(u'\n').toStdString();
}

TEST_F(JournalReportTest, AnAccountsKbkRowsFollowTheAlphabetWhateverTheirCaseOrLetters)
{
    // Each pair below is the other way round byte for byte: a capital
    // before a small letter, "ё" after "ж", "B" before "a".
    Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, CreCBC, SumPrv,"
                        " BudCode, ZhoCode) VALUES"
                        " ('ПЛАН','2024-02-06','11','101.1',5,'302.11.1',5,'К3',3,1,11),"
                        " ('ПЛАН','2024-02-06','12','101.1',5,'302.11.1',5,'к2',2,1,11),"
                        " ('ПЛАН','2024-02-06','13','101.1',5,'302.11.1',5,'жа',5,1,11),"
                        " ('ПЛАН','2024-02-06','14','101.1',5,'302.11.1',5,'ёж',4,1,11),"
                        " ('ПЛАН','2024-02-06','15','101.1',5,'302.11.1',5,'B',7,1,11),"
                        " ('ПЛАН','2024-02-06','16','101.1',5,'302.11.1',5,'a',6,1,11)"));
    const QStringList rows = Pril(February(QString()), TJoPrilOptions());
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^2\\|Ж1\\|\\|302\\.11\\.1\\|"))),
              (QStringList{"2|Ж1||302.11.1|a||||6.00", "2|Ж1||302.11.1|B||||7.00", "2|Ж1||302.11.1|ёж||||4.00",
                           "2|Ж1||302.11.1|жа||||5.00", "2|Ж1||302.11.1|К1|211|||1234567.89",
                           "2|Ж1||302.11.1|к2||||2.00", "2|Ж1||302.11.1|К3||||3.00"}))
        << rows.join(u'\n').toStdString();
}

TEST_F(JournalReportTest, ABranchCountsEachSideByItsCorrespondentsBranch)
{
    TAccReportCond cond = February(QString());
    cond.Reg = 7;
    // Debit: the receipt whose credit is Север's; credit: the postings whose
    // debit is Север's (the other RUZ's posting and the write-off).
    EXPECT_EQ(Pril(cond, TJoPrilOptions()).last(), QStringLiteral("7|||||||1234567.89|178.27"));
}

TEST_F(JournalReportTest, AnAccountKeptOutOfReportsLosesItsOwnSideOnly)
{
    Exec(QStringLiteral("UPDATE buhplan SET RptDel=1 WHERE Path='401.20'"));
    const QStringList rows = Pril(February(QString()), TJoPrilOptions());
    // The write-off's debit on 401.20 is gone; its credit on 101.2 stays.
    EXPECT_EQ(rows.last(), QStringLiteral("7|||||||1235145.67|1235246.17"));
    EXPECT_TRUE(rows.filter(QStringLiteral("|401.20|")).isEmpty()) << rows.join(u'\n').toStdString();
}

// --- the journal totals of the main book ---

TEST_F(JournalReportTest, JournalTotalsAreMonthRowsAndAColumnPerJournalWithPostings)
{
    QList<TZhOpJournal> journals;
    const QStringList rows = ZhOp(FebMarch(QString()), &journals);
    QStringList shifrs;
    for (const TZhOpJournal& j : journals)
        shifrs << QString::number(j.Code) + u'=' + j.Shifr;
    // Postings without a journal come first, under journal 0.
    EXPECT_EQ(shifrs, (QStringList{"0=", "11=Ж1", "21=Ж2"}));
    EXPECT_EQ(rows,
              (QStringList{"0|01.02.2024|0.01|1235067.89|178.27", "0|01.03.2024||3.00|", "1||0.01|1235070.89|178.27"}));
}

TEST_F(JournalReportTest, WithABaseAccountAPostingBetweenItsSubAccountsCountsOnce)
{
    const QStringList rows = ZhOp(February(QStringLiteral("101")));
    // The transfer 101.2 ← 101.1 (500,00) is in Ж1 once.
    EXPECT_EQ(rows.last(), QStringLiteral("1||0.01|1235067.89|178.27"));
}

TEST_F(JournalReportTest, JournalTotalsLeaveOutAPostingWithEitherSideKeptOutOfReports)
{
    Exec(QStringLiteral("UPDATE buhplan SET RptDel=1 WHERE Path='401.20'"));
    EXPECT_EQ(ZhOp(February(QString())).last(), QStringLiteral("1||0.01|1235067.89|77.77"));
    // With sources chosen both sides must be of them as well: the transfer
    // and the write-off touch 101.2 (source 2).
    Exec(QStringLiteral("UPDATE buhplan SET RptDel=1 WHERE Path='302.11.2'"));
    TAccReportCond cond = February(QString());
    cond.SrcFin = {1};
    QList<TZhOpJournal> journals;
    EXPECT_EQ(ZhOp(cond, &journals).last(), QStringLiteral("1|||1234567.89|77.77"));
    EXPECT_EQ(journals.size(), 2);
}

TEST_F(JournalReportTest, AnEmptyPeriodHasNoJournalColumnsAndNoRows)
{
    TAccReportCond cond = February(QString());
    cond.DateBeg = TDateTime::FromDate(2025, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2025, 1, 31);
    QList<TZhOpJournal> journals;
    EXPECT_TRUE(ZhOp(cond, &journals).isEmpty());
    EXPECT_TRUE(journals.isEmpty());
}
