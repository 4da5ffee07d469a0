/*
 * Checks the budget-use analysis against a small database whose results can be worked out by hand,
 * together with its legend, row colours, drill-downs, period rule and saving. For the report
 * itself, the fixture postings go in first, the build and its select then run on one query inside
 * a report transaction, and each result row is flattened to a line of text that is compared whole.
 * The saving cases start from the same database, store hand-made rows under a department and
 * quarter, and read the table back. The message boxes met on the way are answered and recorded
 * through the dialogs_ member, so an answer has to be given before the call that asks.
 */
#include "payroll/accounting/reports/anispbud.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/anispbudfixture.h"

#include <QRegularExpression>

namespace {

QString AnIspMoney(const TLwField& f)
{
    // An empty amount prints as a dash, so that the expected rows can tell "no value" from a
    // computed 0.00: К2/212 has 0.00 in DT, while the pairs without an account have dashes there.
    return f.IsNull() ? QStringLiteral("-") : QString::number(f.AsFloat(), 'f', 2);
}

// Each row "CBC/COSGU Acc: Kt304 S401 Otklon S20134 | DT KT KTEnd | Chk"
// with its marks: "связан" (CGS), "вне итога" (NotIt), "закрыт" (CbcOld).
QStringList Analysis(const TAccReportCond& cond, const TAnIspBudOptions& options = {})
{
    auto query = NewBuhQuery();
    QStringList rows;
    // The select runs on the query that the build has just used, and the rows are read and the
    // query closed before the transaction ends.
    RunReportTransaction(*query, [&] {
        BuildAnIspBud(*query, cond, options);
        RunQueryLines(query.get(), true, AnIspBudSelect());
        const auto f = [&](const char* name) { return query->FieldByName(QString::fromLatin1(name)); };
        for (query->First(); !query->Eof(); query->Next()) {
            QString row =
                f("NN").AsInteger() == 2 ? QStringLiteral("Всего") : f("CBC").AsString() + u'/' + f("COSGU").AsString();
            if (!f("Acc").AsString().isEmpty())
                row += u' ' + f("Acc").AsString();
            row += QStringLiteral(": %1 %2 %3 %4 | %5 %6 %7 | %8")
                       .arg(AnIspMoney(f("Kt304")), AnIspMoney(f("S401")), AnIspMoney(f("Otklon")),
                            AnIspMoney(f("S20134")), AnIspMoney(f("DT")), AnIspMoney(f("KT")), AnIspMoney(f("KTEnd")),
                            AnIspMoney(f("Chk")));
            // The slash is written even when CosGuOsn is empty, so К1/211 ends in "211,225/" and
            // К1/225, which carries 211 there, in "211,225/211".
            if (!f("CGS").AsString().isEmpty())
                row += QStringLiteral(" связан ") + f("CGS").AsString() + u'/' + f("CosGuOsn").AsString();
            if (f("NotIt").AsInteger() != 0)
                row += QStringLiteral(" вне итога");
            if (f("CbcOld").AsInteger() != 0)
                row += QStringLiteral(" закрыт");
            rows << row;
        }
        query->Close();
    });
    return rows;
}

} // namespace

class AnIspBudReport : public BuhDatabaseTest {
protected:
    // The order matters: the base class has to set up the database before the fixture can insert
    // into it, and the report accounts are reset last, when their settings row is already in
    // place.
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        FillAnIspBudFixture([this](const QString& sql) { Exec(sql); });
        ResetReportAccounts();
    }
};

TEST_F(AnIspBudReport, EachPairReconcilesItsCashWithItsAccrualsAndTheTotalLeavesOutWhatIsMarked)
{
    // К1/211 spent 1000 - 100 = 900 against 1000 accrued, a deviation of -100, and holds 10 + 40 =
    // 50 in cash. The linked pairs share one control sum: -100 - 100 - 50 = -250. The total adds
    // 900 + 100 + 500 = 1500 without the 300 of К3, and takes the shared -250 once. К4 nets to
    // zero but is still listed, while К5, whose only posting is of nothing, gives no row.
    EXPECT_EQ(Analysis(FirstQuarter2024()),
              (QStringList{
                  "К1/211: 900.00 1000.00 -100.00 50.00 | - - - | -250.00 связан 211,225/",
                  "К1/225: 100.00 200.00 -100.00 0.00 | - - - | -250.00 связан 211,225/211",
                  "К2/212 302.11: 500.00 500.00 0.00 0.00 | 0.00 70.00 70.00 | 0.00",
                  "К3/213: 300.00 0.00 300.00 0.00 | - - - | 300.00 вне итога",
                  "К4/214: 0.00 0.00 0.00 0.00 | - - - | 0.00 закрыт",
                  "Всего: 1500.00 1700.00 -200.00 50.00 | 0.00 70.00 70.00 | -250.00",
              }));
}

TEST_F(AnIspBudReport, WithoutPairSettingsNoAccountBalanceOrLinkAppears)
{
    // The whole table goes, not just its rows, so the report has to manage without it. With no
    // mark to keep К3 out, its 300 joins the cash total: 1500 + 300 = 1800.
    Exec(QStringLiteral("DROP TABLE BuhSetCbcAcc"));
    const QStringList rows = Analysis(FirstQuarter2024());
    ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows[2], QStringLiteral("К2/212: 500.00 500.00 0.00 0.00 | - - - | 0.00"));
    EXPECT_EQ(rows[3], QStringLiteral("К3/213: 300.00 0.00 300.00 0.00 | - - - | 300.00"));
    for (const QString& row : rows)
        EXPECT_FALSE(row.contains(QStringLiteral("связан")) || row.contains(QStringLiteral("вне итога")))
            << row.toStdString();
    // The control sum of the total follows the new deviation: 1800 - 1700 = 100, less 50 of cash,
    // leaves 50.
    EXPECT_EQ(rows.last(), QStringLiteral("Всего: 1800.00 1700.00 100.00 50.00 | - - - | 50.00"));
}

TEST_F(AnIspBudReport, AChartWithoutAccountSettingsSaysSoAndLeavesTheAmountsEmpty)
{
    // The accounts are reset after the delete, so that the report looks for its settings once the
    // row has gone.
    Exec(QStringLiteral("DELETE FROM BuhSetAnIspBud"));
    ResetReportAccounts();
    const QStringList rows = Analysis(FirstQuarter2024());
    // The dot does not match a line break, so the table name and the quoted words must both stand
    // on the second line of the message. A count of one also proves that the message is not
    // repeated.
    EXPECT_EQ(dialogs_.MessageTexts()
                  .filter(QRegularExpression(QStringLiteral("^Нет настройки счетов для отчетов для плана счетов ПЛАН\n"
                                                            ".*BuhSetAnIspBud.*\"Выполнение запросов\"")))
                  .size(),
              1)
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    // Without accounts no pair appears, only the total; its amounts are empty, yet its control sum
    // is a zero and not a dash.
    EXPECT_EQ(rows, (QStringList{"Всего: - - - - | - - - | 0.00"}));
}

// The legend is written from the very formulas the amounts are computed
// with: each amount's entry names exactly the columns its SQL sums.
TEST_F(AnIspBudReport, TheLegendHasSixteenEntriesWrittenFromTheComputedFormulas)
{
    const QList<TAnIspBudLegendItem> legend = AnIspBudLegend();
    ASSERT_EQ(legend.size(), 16);
    EXPECT_EQ(legend[2].Text, QStringLiteral("Кассовый расход = КТ304.05 - (ДТ304.05 кроме КТ304.04)"));
    EXPECT_EQ(legend[14].Text, QStringLiteral("Остаток по кассе = ДТ201.34 - КТ201.34"));
    EXPECT_EQ(legend[10].Color, TAnIspBudLegendColor::Red);
    EXPECT_EQ(legend[11].Color, TAnIspBudLegendColor::Magenta);
    EXPECT_EQ(legend[12].Color, TAnIspBudLegendColor::SkyBlue);
    EXPECT_EQ(legend[13].Color, TAnIspBudLegendColor::Lime);
    for (const TAnIspBudFormula& f : AnIspBudFormulas()) {
        const QString sql = AnIspBudFormulaSql(f);
        const QString text = AnIspBudFormulaText(f);
        // Each term of a formula must give exactly one COALESCE, so a term that is dropped or
        // doubled in the SQL shows up here.
        EXPECT_EQ(sql.count(QStringLiteral("COALESCE(")), f.Terms.size()) << f.Column.toStdString();
        // A minus between two terms is written with spaces around it, while a minus before the
        // first term follows the equals sign and is counted apart. "X = A - B" thus counts one and
        // "X = -A - B" two, and the SQL must hold as many minus signs.
        EXPECT_EQ(text.count(QStringLiteral(" - ")) + (text.contains(QStringLiteral("= -")) ? 1 : 0), sql.count(u'-'))
            << text.toStdString();
    }
    const QString chk = legend[9].Text;
    for (const char* words : {"ДТнач", "Остаток по кассе", "Извещения ZERU", "Внутр.перем.", "Списано/получено"})
        EXPECT_TRUE(chk.contains(QString::fromUtf8(words))) << words;
}

TEST(AnIspBudMarks, TheLaterMarkWinsAsTheGridPaintsIt)
{
    using C = TAnIspBudLegendColor;
    // A link alone paints the row sky blue and a control sum that is off, even by 0.01, paints it
    // red; both together give magenta. Being kept out of the total covers the red with lime but
    // leaves the red font, which a linked row does not get. An ended КБК strikes the row through
    // and leaves its background plain.
    const struct {
        const char* name;
        QString cgs;
        double chk;
        int notIt;
        int cbcOld;
        C background;
        bool struck;
        bool redFont;
    } cases[] = {
        {"a row that agrees", "", 0, 0, 0, C::Plain, false, false},
        {"a control off", "", -0.01, 0, 0, C::Red, false, true},
        {"a linked row that agrees", "211,225", 0, 0, 0, C::SkyBlue, false, false},
        {"a linked row off", "211,225", 5, 0, 0, C::Magenta, false, false},
        {"kept out of the total, off", "", 5, 1, 0, C::Lime, false, true},
        {"an ended КБК", "", 0, 0, 1, C::Plain, true, false},
    };
    for (const auto& c : cases) {
        const TAnIspBudMark m = AnIspBudRowMark(c.cgs, c.chk, c.notIt, c.cbcOld);
        EXPECT_EQ(m.Background, c.background) << c.name;
        EXPECT_EQ(m.Struck, c.struck) << c.name;
        EXPECT_EQ(m.RedFont, c.redFont) << c.name;
    }
}

TEST_F(AnIspBudReport, AmountsWithPostingsBehindThemOpenTwoListsAndOthersCannot)
{
    // An empty title is the answer for a column that cannot be opened: DT is a balance and Chk a
    // control sum, so neither has a list of postings.
    EXPECT_TRUE(AnIspBudDrillFor(QStringLiteral("DT")).Title.isEmpty());
    EXPECT_TRUE(AnIspBudDrillFor(QStringLiteral("Chk")).Title.isEmpty());
    EXPECT_EQ(AnIspBudDrillFor(QStringLiteral("Kt304")).Title, QStringLiteral("Кассовый расход"));
    // This column has postings for the upper list only, and they are looked up by their credit
    // side.
    EXPECT_TRUE(AnIspBudDrillFor(QStringLiteral("DT210KT304")).Lower.Empty());
    EXPECT_TRUE(AnIspBudDrillFor(QStringLiteral("DT210KT304")).Upper.OnCredit);
}

TEST(AnIspBudPeriodCheck, OnlyFromTheFirstOfJanuaryToTheEndOfAQuarter)
{
    const auto d = [](int y, int m, int day) { return TDateTime::FromDate(y, m, day); };
    // Each row breaks one rule, except the last, which breaks two: it starts in February and ends
    // on 29 February, a month's end but not a quarter's. The message about the start is expected,
    // so that check comes before the quarter's. Accepted periods are compared as "year/quarter",
    // so June gives 2015/2.
    const struct {
        TDateTime begin;
        TDateTime end;
        QString result;
    } cases[] = {
        {d(2015, 1, 1), d(2015, 6, 30), "2015/2"},
        {d(2015, 1, 1), d(2015, 12, 31), "2015/4"},
        {d(2015, 1, 1), d(2016, 3, 31), "Задайте период в одном году"},
        {d(2015, 1, 2), d(2015, 3, 31), "Дата начала не с первого числа"},
        {d(2015, 1, 1), d(2015, 3, 30), "Дата окончания не последнее число месяца"},
        {d(2015, 2, 1), d(2015, 3, 31), "Дата начала не с начала года"},
        {d(2015, 1, 1), d(2015, 4, 30), "Дата окончания не конец квартала"},
        {d(2024, 2, 1), d(2024, 2, 29), "Дата начала не с начала года"},
    };
    for (const auto& c : cases) {
        const TAnIspBudPeriod p = CheckAnIspBudPeriod(c.begin, c.end);
        EXPECT_EQ(p.Ok ? QStringLiteral("%1/%2").arg(p.Year).arg(p.Quarter) : p.Message, c.result);
    }
    // The path is the same whether or not the folder already ends in a slash.
    EXPECT_EQ(AnIspBudHdrPath(QStringLiteral("/srv/Отчеты"), 5, 2015, 2), QStringLiteral("/srv/Отчеты/A5Y2015M2"));
    EXPECT_EQ(AnIspBudHdrPath(QStringLiteral("/srv/Отчеты/"), 5, 2015, 2), QStringLiteral("/srv/Отчеты/A5Y2015M2"));
}

// --- saving ---

namespace {

// The rows differ only in what Stored reads back, the pair and the control sum; the account and
// the cash amount are fixed.
TAnIspBudSaveRow SaveRow(const QString& cbc, const QString& cosgu, int chk)
{
    TAnIspBudSaveRow r;
    r.Cbc = cbc;
    r.Cosgu = cosgu;
    r.Acc = QStringLiteral("302.11");
    r.Kt304 = Currency::FromInt(1000);
    r.Chk = Currency::FromInt(chk);
    return r;
}

} // namespace

class AnIspBudSave : public AnIspBudReport {
protected:
    QString Stored()
    {
        // The rows are joined in КБК order, so that the result does not depend on the order of the
        // inserts, and the cast to two decimals makes a control sum of 1 read "1.00". The quarter
        // is looked up in CMonth, so 1 here means the first quarter.
        return Scalar("SELECT string_agg(RegName||':'||CBC||'/'||COSGU||'='||Chk::numeric(19,2)::text,';' ORDER BY "
                      "CBC) FROM BuhAnIspBud WHERE Reg=5 AND CYear=2024 AND CMonth=1");
    }
};

TEST_F(AnIspBudSave, AQuarterAlreadyStoredIsReplacedOnlyWhenTheUserSaysSo)
{
    // A quote, a backslash, a semicolon and a comment mark in the department's name must come back
    // unchanged. This first save finds nothing stored and needs no answer.
    const QString hostile = QStringLiteral("Отдел 'А' \\;--");
    ASSERT_TRUE(SaveAnIspBud({SaveRow("К1", "211", 1)}, 5, hostile, 1, 2024));
    EXPECT_EQ(Stored(), hostile + QStringLiteral(":К1/211=1.00"));
    // The answer is set before the call, because the question is asked inside it. After a "no" the
    // save returns false and К1 must still be there alone.
    dialogs_.AnswerMessage(mrNo);
    EXPECT_FALSE(SaveAnIspBud({SaveRow("К2", "212", 2)}, 5, hostile, 1, 2024));
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_EQ(dialogs_.Calls().last().text, QStringLiteral("Записи уже есть.Заменить?"));
    EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Сохранение отчета"));
    EXPECT_EQ(Stored(), hostile + QStringLiteral(":К1/211=1.00"));
    dialogs_.AnswerMessage(mrYes);
    // The old quarter is replaced as a whole: К1 disappears although neither new row has its pair.
    EXPECT_TRUE(SaveAnIspBud({SaveRow("К2", "212", 2), SaveRow("К3", "213", 3)}, 5, hostile, 1, 2024));
    EXPECT_EQ(Stored(), hostile + QStringLiteral(":К2/212=2.00;") + hostile + QStringLiteral(":К3/213=3.00"));
}

TEST_F(AnIspBudSave, AFailingInsertLeavesTheStoredRowsAsTheyWere)
{
    ASSERT_TRUE(SaveAnIspBud({SaveRow("К1", "211", 1)}, 5, QStringLiteral("Отдел"), 1, 2024));
    // The last row's КБК is longer than the column holds.
    dialogs_.AnswerMessage(mrYes);
    // The К2 row is good and only the one after it fails. Since the user has agreed to the
    // replacement, the failure has to undo the removal of К1 as well as any row already written.
    EXPECT_ANY_THROW(SaveAnIspBud({SaveRow("К2", "212", 2), SaveRow(QString(30, u'9'), "213", 3)}, 5,
                                  QStringLiteral("Отдел"), 1, 2024));
    EXPECT_EQ(Stored(), QStringLiteral("Отдел:К1/211=1.00"));
}

TEST_F(AnIspBudSave, ASecondUserSavingTheSameQuarterIsRefusedWithTheHoldersName)
{
    ASSERT_TRUE(SaveAnIspBud({SaveRow("К1", "211", 1)}, 5, QStringLiteral("Отдел"), 1, 2024));
    // The other user is in the middle of his save of the same quarter.
    PgConnection& other = db_.Connection();
    // The lock is taken inside an open transaction and stays held until the COMMIT below, which is
    // what makes the save in between meet it.
    other.Exec(QStringLiteral("BEGIN"));
    other.ExecParams(QStringLiteral("SELECT LwWorkLock($1, $2::bigint)"), {kAnIspBudLock, AnIspBudLockKey(2024, 1, 5)});
    // The name is asked on the connection that holds the lock, since it is the holder's name that
    // must end the message.
    const QString holder = other.Exec(QStringLiteral("SELECT current_user")).TextAt(0, 0);
    EXPECT_FALSE(SaveAnIspBud({SaveRow("К2", "212", 2)}, 5, QStringLiteral("Отдел"), 1, 2024));
    EXPECT_TRUE(dialogs_.MessageTexts().last().endsWith(holder)) << dialogs_.MessageTexts().last().toStdString();
    // Another department's quarter is not his.
    EXPECT_TRUE(SaveAnIspBud({SaveRow("К2", "212", 2)}, 6, QStringLiteral("Отдел 6"), 1, 2024));
    // With the lock released the same save goes through, now with the usual question about
    // replacing, and К2 takes the place of К1.
    other.Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Stored(), QStringLiteral("Отдел:К1/211=1.00"));
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(SaveAnIspBud({SaveRow("К2", "212", 2)}, 5, QStringLiteral("Отдел"), 1, 2024));
    EXPECT_EQ(Stored(), QStringLiteral("Отдел:К2/212=2.00"));
}
