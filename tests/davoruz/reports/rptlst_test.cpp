/*
 * Checks the monthly report lists against a database: what a period reads, how months add up to a
 * year to date, what a save writes or refuses, and how stored lines become figures of the forms.
 * The database tests insert lines directly, let SetPeriod read them into a list, then look at the
 * list's values or, after Save, at the table. Options such as the branch and the cumulative mode
 * are set before SetPeriod, because the reading depends on them. The fixture keeps the catalogue
 * loaded during each test, since a key outside it is not stored. The tests at the end use no
 * fixture and check line codes and number texts.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// Amounts are given as text, so four decimals such as 1234.5678 reach Currency without passing
// through a binary double.
Currency RptMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// The report keys of the unified social tax and of the quarterly
// calculation, with the session's catalogue read from them.
class RptLstTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the key lookups below and the catalogue both read from the
        // database it prepares.
        IncDatabaseTest::SetUp();
        // Every key a test looks up in esn_ has to be in this list. QMap's operator[] yields 0 for
        // a missing key, and a line would then be inserted with IncCode 0.
        for (const char* key : {"000BaseFB_", "100BaseFB_", "300BaseFB_", "601BaseFB_", "600BaseFB_", "000CountFB",
                                "300CountFB", "600CountFB", "TaxFB_____"})
            esn_.insert(QString::fromLatin1(key), SeededType(11, key));
        ASSERT_TRUE(LoadIncCatalogue());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the catalogue goes before the base fixture.
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // Looks a key up by kind as well as by code, because the same code, such as "AllCnt____", is
    // used for both the RSV and the pension lines.
    int ReportKey(int kind, const char* shifr)
    {
        return Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=") + SqlInt(kind)
                   + QStringLiteral(" AND Shifr=") + SqlStr(QString::fromLatin1(shifr)));
    }
    // Inserts one line past the list classes, so a test controls exactly what is stored. The month
    // is given as its first day. The branch is text so that a NULL branch, the default, can be
    // told from branch "0".
    void Line(const QString& table, int incCode, const char* month, const char* sum, const char* reg = "NULL")
    {
        // The five values go into one arg() call, which replaces all the markers in a single pass;
        // a percent sign inside a value is therefore not taken for a marker.
        Exec(QStringLiteral("INSERT INTO %1 (IncCode, LstMY, LstSum, Reg) VALUES (%2, %3, %4, %5)")
                 .arg(table, SqlInt(incCode), SqlStr(QString::fromLatin1(month)),
                      SqlCurr(Currency::Parse(QString::fromLatin1(sum))),
                      QString::fromLatin1(reg) == QLatin1String("NULL") ? QStringLiteral("NULL")
                                                                        : SqlInt(QString::fromLatin1(reg).toInt())));
    }
    // "key:sum:reg" of the table's rows of a month.
    QString Stored(const QString& table, const char* month)
    {
        // Rows are sorted by code and then branch, so the text can be compared whole. A NULL
        // branch is shown as "-", which lets a test tell an inserted line left alone from one
        // written by Save, which stores 0.
        return Scalar(
            QStringLiteral("SELECT string_agg(t.Shifr || ':' || l.LstSum || ':' || COALESCE(l.Reg::text, '-'),"
                           " ' ' ORDER BY t.Shifr, l.Reg) FROM %1 l JOIN IncTypes t ON t.IncKey=l.IncCode"
                           " WHERE l.LstMY=%2")
                .arg(table, SqlStr(QString::fromLatin1(month))));
    }

    // Maps the code of a kind 11 key to its IncKey, the value the IncCode column refers to.
    QMap<QString, int> esn_;
};

TEST_F(RptLstTest, a_cumulative_list_adds_money_over_the_months_but_takes_head_counts_of_the_report_month)
{
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2009-02-01", "1000.5");
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2009-03-01", "2000.25");
    Line(QStringLiteral("IncEsnRptLst"), esn_["000CountFB"], "2009-02-01", "4");
    Line(QStringLiteral("IncEsnRptLst"), esn_["000CountFB"], "2009-03-01", "5");
    // A line after the report month: the sums below would be 7 higher if it were read.
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2009-04-01", "7", "0");

    TEsnRptLst yearToDate;
    yearToDate.Cumulative = true;
    // A day in the middle of the month selects the whole month; March's line, dated the 1st, is
    // still found.
    ASSERT_TRUE(yearToDate.SetPeriod(QDate(2009, 3, 17)));
    EXPECT_EQ(yearToDate.Value(QStringLiteral("000BaseFB_")), RptMoney("3000.75"));
    EXPECT_EQ(yearToDate.Value(QStringLiteral("000CountFB")), RptMoney("5")) << "February's four persons are not added";

    TEsnRptLst march;
    ASSERT_TRUE(march.SetPeriod(QDate(2009, 3, 1)));
    EXPECT_EQ(march.Value(QStringLiteral("000BaseFB_")), RptMoney("2000.25"));
    // An unknown key reads as zero and is not an error.
    EXPECT_EQ(march.Value(QStringLiteral("NoSuchKey_")), Currency());

    // The month being edited replaces its own month in the year to date.
    march.SetValue(QStringLiteral("000BaseFB_"), RptMoney("10"));
    march.SetValue(QStringLiteral("000CountFB"), RptMoney("6"));
    // The merge takes March's values from memory, as march has not been saved. Money: 3000.75 −
    // 2000.25 + 10 = 1010.5. The count is simply replaced, 5 by 6.
    yearToDate.MergeMonth(march);
    EXPECT_EQ(yearToDate.Value(QStringLiteral("000BaseFB_")), RptMoney("1010.5"));
    EXPECT_EQ(yearToDate.Value(QStringLiteral("000CountFB")), RptMoney("6"));
}

// The insurance reports count persons under "AllCnt..." keys. A month's
// count already holds everyone paid since January, so the year to date of
// three months of the same three persons is three, not nine; money adds up.
TEST_F(RptLstTest, head_counts_of_the_insurance_reports_are_never_summed_over_the_months)
{
    // Each month gets the same lines, so a figure that was wrongly summed shows up as three times
    // the right one.
    for (const char* month : {"2015-01-01", "2015-02-01", "2015-03-01"}) {
        Line(QStringLiteral("IncRsvRptLst"), ReportKey(kIncKindRsvLine, "AllCnt____"), month, "3");
        Line(QStringLiteral("IncRsvRptLst"), ReportKey(kIncKindRsvLine, "AllCntI___"), month, "1");
        Line(QStringLiteral("IncRsvRptLst"), ReportKey(kIncKindRsvLine, "AllCntPrev"), month, "2");
        Line(QStringLiteral("IncRsvRptLst"), ReportKey(kIncKindRsvLine, "AllSum____"), month, "1000.5");
        Line(QStringLiteral("IncPfrRptLst"), ReportKey(kIncKindPfrLine, "AllCnt____"), month, "3");
        Line(QStringLiteral("IncPfrRptLst"), ReportKey(kIncKindPfrLine, "AllCntI___"), month, "1");
        Line(QStringLiteral("IncPfrRptLst"), ReportKey(kIncKindPfrLine, "AllSum66__"), month, "100");
    }
    TRsvRptLst rsv;
    rsv.Cumulative = true;
    ASSERT_TRUE(rsv.SetPeriod(QDate(2015, 3, 1)));
    TPfrRptLst pfr;
    pfr.Cumulative = true;
    ASSERT_TRUE(pfr.SetPeriod(QDate(2015, 3, 1)));
    // The figures are taken while the table is built, so they show the state before the merge
    // further down. Figure 207 adds the persons with and without disability, 3 + 1 = 4, while
    // pension figure 1 is expected to give the 3 of "AllCnt____" alone. Payments add up over the
    // months: 3 × 1000.5 = 3001.5.
    const struct {
        const char* what;
        Currency figure;
        const char* expected;
    } cases[] = {
        {"RSV 207, all persons", rsv.Figure(207), "4"},      {"RSV 208, over the limit", rsv.Figure(208), "2"},
        {"RSV 200, payments", rsv.Figure(200), "3001.5"},    {"pension 1, persons", pfr.Figure(1), "3"},
        {"pension 2, disabled persons", pfr.Figure(2), "1"}, {"pension 201, payments", pfr.Figure(201), "300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.figure, RptMoney(c.expected)) << c.what;

    // March edited in its own window: its count replaces the year's.
    TRsvRptLst march;
    ASSERT_TRUE(march.SetPeriod(QDate(2015, 3, 1)));
    march.SetValue(QStringLiteral("AllCnt____"), RptMoney("5"));
    rsv.MergeMonth(march);
    // The new 5 plus the untouched count of 1 under "AllCntI___". The payments below stay the
    // same, because march has read its own stored 1000.5 and puts back the amount it replaces.
    EXPECT_EQ(rsv.Figure(207), RptMoney("6"));
    EXPECT_EQ(rsv.Figure(200), RptMoney("3001.5"));
}

TEST_F(RptLstTest, storing_zero_removes_the_line_and_other_amounts_keep_their_four_decimals)
{
    // Both lines are stored before the list is read: one will be changed and the other set to
    // zero. The head count has no stored line, so its save shows a new one being added.
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "100");
    Line(QStringLiteral("IncEsnRptLst"), esn_["TaxFB_____"], "2014-05-01", "26");
    TEsnRptLst list;
    ASSERT_TRUE(list.SetPeriod(QDate(2014, 5, 1)));
    list.SetValue(QStringLiteral("TaxFB_____"), Currency());
    list.SetValue(QStringLiteral("000BaseFB_"), RptMoney("1234.5678"));
    list.SetValue(QStringLiteral("000CountFB"), RptMoney("3"));
    list.SetValue(QStringLiteral("Unknown___"), RptMoney("9")); // not in the catalogue: never stored
    // The unknown key does not make the save fail; its value is just left out.
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(Stored(QStringLiteral("IncEsnRptLst"), "2014-05-01"),
              QStringLiteral("000BaseFB_:1234.5678:0 000CountFB:3.0000:0"));
}

// Branch NULL and branch 0 both mean "no branch" when reading, but a save writes 0. A line of a
// real branch is neither read nor touched.
TEST_F(RptLstTest, a_list_of_no_branch_reads_and_rewrites_only_the_lines_without_a_branch)
{
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "1");
    Line(QStringLiteral("IncEsnRptLst"), esn_["100BaseFB_"], "2014-05-01", "2", "0");
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "50", "7");
    TEsnRptLst list;
    ASSERT_TRUE(list.SetPeriod(QDate(2014, 5, 1)));
    // Two of the three lines: the NULL one and the 0 one. The 50 of branch 7 stays out, or the
    // value below would not be 1.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Value(QStringLiteral("000BaseFB_")), RptMoney("1"));
    list.SetValue(QStringLiteral("000BaseFB_"), RptMoney("11"));
    ASSERT_TRUE(list.Save());
    // The changed line came in with NULL and is stored with 0. The line of branch 7 still has its
    // 50, although it has the same key and month.
    EXPECT_EQ(Stored(QStringLiteral("IncEsnRptLst"), "2014-05-01"),
              QStringLiteral("000BaseFB_:11.0000:0 000BaseFB_:50.0000:7 100BaseFB_:2.0000:0"));

    TEsnRptLst branch;
    // The branch has to be set before SetPeriod, which reads the lines for it.
    branch.Reg = 7;
    ASSERT_TRUE(branch.SetPeriod(QDate(2014, 5, 1)));
    EXPECT_EQ(branch.Value(QStringLiteral("000BaseFB_")), RptMoney("50"));
}

// A list may only replace the lines it has read. If the stored month has changed since then, Save
// returns false, tells the user and writes nothing; after Load the same edit goes through.
TEST_F(RptLstTest, a_save_after_another_users_save_of_the_month_is_refused_and_keeps_his_lines)
{
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "100");
    TEsnRptLst mine;
    ASSERT_TRUE(mine.SetPeriod(QDate(2014, 5, 1)));
    // The other user rewrites the month meanwhile.
    Exec(QStringLiteral("DELETE FROM IncEsnRptLst"));
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "300");
    mine.SetValue(QStringLiteral("000BaseFB_"), RptMoney("200"));
    EXPECT_FALSE(mine.Save());
    // Exactly one message is expected. The assertion ends the test here if there is none, so that
    // at(0) below has an element to read.
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts().at(0).contains(QStringLiteral("другой пользователь")));
    // The "-" shows that this is still the other user's row: a line written by Save would carry
    // branch 0.
    EXPECT_EQ(Stored(QStringLiteral("IncEsnRptLst"), "2014-05-01"), QStringLiteral("000BaseFB_:300.0000:-"));

    // The refused list still holds the edit made on the old lines. Load drops it and takes over
    // the stored 300, after which the edit has to be made again.
    ASSERT_TRUE(mine.Load());
    EXPECT_EQ(mine.Value(QStringLiteral("000BaseFB_")), RptMoney("300")) << "read again, he works on fresh lines";
    mine.SetValue(QStringLiteral("000BaseFB_"), RptMoney("200"));
    EXPECT_TRUE(mine.Save());
}

// Save is all or nothing: when a later insert is refused, the removal of the old lines and the
// inserts before it are undone too.
TEST_F(RptLstTest, a_save_whose_last_insert_fails_leaves_the_stored_month_as_it_was)
{
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], "2014-05-01", "100");
    // The trigger refuses only the sum 13, so the line with 5 can be inserted first and the
    // failure comes in the middle of the save.
    Exec(QStringLiteral("CREATE FUNCTION rpt_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.LstSum = 13 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
    Exec(QStringLiteral("CREATE TRIGGER rpt_refuse BEFORE INSERT ON IncEsnRptLst FOR EACH ROW"
                        " EXECUTE FUNCTION rpt_refuse()"));
    TEsnRptLst list;
    ASSERT_TRUE(list.SetPeriod(QDate(2014, 5, 1)));
    list.SetValue(QStringLiteral("000BaseFB_"), RptMoney("5"));
    list.SetValue(QStringLiteral("TaxFB_____"), RptMoney("13")); // the last line written
    EXPECT_FALSE(list.Save());
    // Both the old amount and the NULL branch are back, so this is the original row and not a
    // rewritten one.
    EXPECT_EQ(Stored(QStringLiteral("IncEsnRptLst"), "2014-05-01"), QStringLiteral("000BaseFB_:100.0000:-"));
}

// Figures of the regressive scale: persons above a limit count at the
// limit in the year to date.
struct EsnFigureCase {
    int year;
    // The limits apply only to the year to date; with false the figure comes from the stored base.
    bool cumulative;
    int line;
    int column;
    const char* expected;
};

// Derives from the list fixture, so each case gets a fresh SetUp with the catalogue and can use
// its helpers.
class EsnFigureTest : public RptLstTest, public ::testing::WithParamInterface<EsnFigureCase> {};

TEST_P(EsnFigureTest, figure_of_the_regressive_scale)
{
    const EsnFigureCase c = GetParam();
    const QString month = QStringLiteral("%1-03-01").arg(c.year);
    // The bytes are kept in a variable because constData() only points into them; the pointer is
    // used by all the inserts below.
    const QByteArray m = month.toLatin1();
    // Every case stores the same lines, and only the year, the mode and the requested figure
    // differ. Three persons are in the group from 280 000 and one is in the group from 600 000.
    Line(QStringLiteral("IncEsnRptLst"), esn_["300CountFB"], m.constData(), "3");
    Line(QStringLiteral("IncEsnRptLst"), esn_["600CountFB"], m.constData(), "1");
    Line(QStringLiteral("IncEsnRptLst"), esn_["000BaseFB_"], m.constData(), "1000000");
    Line(QStringLiteral("IncEsnRptLst"), esn_["100BaseFB_"], m.constData(), "900000");
    Line(QStringLiteral("IncEsnRptLst"), esn_["300BaseFB_"], m.constData(), "400000");
    Line(QStringLiteral("IncEsnRptLst"), esn_["601BaseFB_"], m.constData(), "320000");
    Line(QStringLiteral("IncEsnRptLst"), esn_["600BaseFB_"], m.constData(), "50000");
    TEsnRptLst list;
    list.Cumulative = c.cumulative;
    ASSERT_TRUE(list.SetPeriod(QDate(c.year, 3, 1)));
    EXPECT_EQ(list.Figure(c.line, c.column), RptMoney(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EsnFigureTest,
    ::testing::Values(EsnFigureCase{2009, true, 21, 0, "840000"},  // 3 × 280 000
                      EsnFigureCase{2010, true, 21, 0, "0"},       // no limits from 2010
                      EsnFigureCase{2009, false, 21, 0, "900000"}, // the month shows the stored base
                      // 1 000 000 + 900 000 − 280 000 × 3 − 280 000 × 1
                      EsnFigureCase{2009, true, 10, 0, "780000"},
                      // 400 000 + 320 000 − 320 000 × 1
                      EsnFigureCase{2009, true, 22, 0, "400000"}, EsnFigureCase{2009, true, 31, 0, "600000"},
                      EsnFigureCase{2009, true, 30, 0, "650000"},
                      // 780 000 + (840 000 + 400 000) + 650 000
                      EsnFigureCase{2009, true, 40, 0, "2670000"}, EsnFigureCase{2009, true, 21, 7, "3"},
                      EsnFigureCase{2009, true, 22, 7, "0"}));

// The list is filled in memory only and never saved, so the expected numbers follow from the
// values set here.
TEST_F(RptLstTest, the_quarterly_calculation_turns_its_lines_into_the_form_lines)
{
    TRsvRptLst list;
    list.AutoReload = false;
    ASSERT_TRUE(list.SetPeriod(QDate(2015, 3, 1)));
    list.SetValue(QStringLiteral("AllSum____"), RptMoney("1000"));
    list.SetValue(QStringLiteral("NoTax1____"), RptMoney("100"));
    list.SetValue(QStringLiteral("SumPred___"), RptMoney("50"));
    list.SetValue(QStringLiteral("All_______"), RptMoney("187"));
    list.SetValue(QStringLiteral("AllPred___"), RptMoney("5"));
    list.SetValue(QStringLiteral("Med_______"), RptMoney("43.35"));
    list.SetValue(QStringLiteral("AllCnt____"), RptMoney("2"));
    list.SetValue(QStringLiteral("AllCntI___"), RptMoney("1"));
    list.SetValue(QStringLiteral("OstAll____"), RptMoney("10"));
    list.SetValue(QStringLiteral("DopAll____"), RptMoney("1"));
    list.SetValue(QStringLiteral("PayAll____"), RptMoney("150"));
    // Figure 204 is what remains of the payments: 1000 − 100 − 0 − 50 = 850. Figure 207 adds both
    // counts: 2 + 1 = 3.
    const struct {
        int code;
        const char* value;
    } figures[] = {{200, "1000"}, {201, "100"}, {202, "0"},   {203, "50"},
                   {204, "850"},  {207, "3"},   {214, "850"}, {215, "43.35"}};
    for (const auto& f : figures)
        EXPECT_EQ(list.Figure(f.code), RptMoney(f.value)) << f.code;
    EXPECT_EQ(list.ReportLine(110, 3), RptMoney("192"));
    EXPECT_EQ(list.ReportLine(130, 3), RptMoney("203"));
    EXPECT_EQ(list.ReportLine(150, 3), RptMoney("53"));
    EXPECT_EQ(list.ReportLine(110, 8), RptMoney("43.35"));
    EXPECT_EQ(list.ReportLine(110, 4), Currency());
    // Works in the other direction: a value entered in a form line ends up under the key behind
    // that cell.
    list.SetReportLine(140, 8, RptMoney("40"));
    EXPECT_EQ(list.Value(QStringLiteral("PayMed____")), RptMoney("40"));
}

TEST(RptLineCodes, line_codes_and_period_names_of_the_report_windows)
{
    // Unsplit, the code is (index + 1) × 100. Split, the codes fit pairs up to 910: index 16 gives
    // 900 and 17 gives 910. From 1000 on there is one line per code again, so 18 + 3 = 21 gives
    // 1300.
    const struct {
        int index;
        bool split;
        int code;
    } esn[] = {{0, false, 100}, {12, false, 1300}, {0, true, 100},   {1, true, 110},  {2, true, 200},
               {16, true, 900}, {17, true, 910},   {18, true, 1000}, {21, true, 1300}};
    for (const auto& c : esn)
        EXPECT_EQ(EsnLineCode(c.index, c.split), c.code) << c.index << ' ' << c.split;
    const QStringList names{QStringLiteral("квартальный"), QStringLiteral("за полугодие"),
                            QStringLiteral("за 9 месяцев"), QStringLiteral("за год"), QString()};
    // Quarter 5 is out of range and has to give an empty name.
    for (int quarter = 1; quarter <= 5; ++quarter)
        EXPECT_EQ(GetQuarterPeriodName(quarter), names.at(quarter - 1));
    EXPECT_EQ(StrahLineCode(3), 220);
    EXPECT_EQ(PaidLineCode(1, true), 11);
    EXPECT_EQ(RptLineCaption(210), QStringLiteral("   за последний квартал"));
    // Zero is shown as one space, not as an empty text and not as "0,00".
    EXPECT_EQ(TRptLst::FigureText(Currency()), QStringLiteral(" "));
}

// A line's figures read as the lists read amounts: groups of thousands and
// kopecks; head counts in whole persons; nothing for none.
TEST(RptLst, figures_show_amounts_with_kopecks_and_counts_in_whole_persons)
{
    // Groups are separated by a no-break space. It is spelled out by its code because in a literal
    // it would look like an ordinary space.
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(TRptLst::FigureText(Currency::Parse(QStringLiteral("1234567.89"))),
              QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89"));
    EXPECT_EQ(TRptLst::FigureText(Currency::Parse(QStringLiteral("5600.5"))),
              QStringLiteral("5") + nbsp + QStringLiteral("600,50"));
    EXPECT_EQ(TRptLst::FigureText(Currency::Parse(QStringLiteral("600.5"))), QStringLiteral("600,50"));
    // The minus sign does not count as a digit when the groups are formed, and whole amounts still
    // get two decimals.
    EXPECT_EQ(TRptLst::FigureText(Currency::Parse(QStringLiteral("-10000"))),
              QStringLiteral("-10") + nbsp + QStringLiteral("000,00"));
    EXPECT_EQ(TRptLst::CountText(3), QStringLiteral("3"));
    EXPECT_EQ(TRptLst::CountText(1200), QStringLiteral("1") + nbsp + QStringLiteral("200"));
    EXPECT_EQ(TRptLst::CountText(0), QStringLiteral(" "));
}

} // namespace
