/*
 * Prints pay slips into the fixture's page recorder and checks the texts and lines found on the
 * recorded pages, and in the last test the text of a PDF made from them. SetUp adds rows to the
 * database and prepares run. A test then adjusts run, calls Print and searches the PageReader it
 * gets back. The recorder keeps its pages after Print returns, which the page counts and the PDF
 * test depend on.
 */
#include "payroll/reports/payslipforms.h"

#include "payroll/reports/payslipprint.h"
#include "tests/payroll/reports/gui/payslipprintfixture.h"

#include "libmain/print/engine/pdfprinter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class PaySlipPages : public PaySlipPrintTest {
protected:
    void SetUp() override
    {
        PaySlipPrintTest::SetUp();
        // Employee 1 gets the value 2 under code 700, the same number that goes into ChildCode
        // below; the two must stay equal for the title to show dependants. Employee 2 gets no such
        // row, and the caption test counts on that.
        Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (700, 5, 'Иждивенцы');"
                            "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez) VALUES"
                            " (1, 700, DATE '2024-03-01', DATE '2024-03-01', 1, 2)"));
        run.Options = options;
        run.Options.ChildCode = 700;
        // Preview sends the pages to the recorder, from which Print reads them back.
        run.Preview = true;
    }
    // A refused print is reported together with the messages the program showed, but the pages are
    // read all the same, since EXPECT does not stop. One test prints four times and expects the
    // same count of labels after each run, so a new print has to replace the recorded pages, not
    // add to them.
    PageReader Print(const QList<int>& keys = {1, 2})
    {
        TLwQuery work;
        EXPECT_TRUE(PrintPaySlipsOfEmployees(work, keys, run)) << dialogs_.MessageTexts().join(u'\n').toStdString();
        return Pages();
    }
    // The horizontal lines of a page above y (device pixels), at most
    // `above` pixels above it.
    static int LinesJustAbove(const PageReader& pages, int page, qreal y, qreal above)
    {
        // Both bounds are strict. With y = 500 and above = 260, lines at 241 to 499 count, while
        // those at 240 and 500 do not.
        int n = 0;
        for (const PageReader::Line& l : pages.lines)
            if (l.page == page && l.line.dy() == 0 && l.line.y1() < y && l.line.y1() > y - above)
                ++n;
        return n;
    }
    // Finds texts equal to the whole string, not parts of it. The pointers lead into pages.texts,
    // so the caller must keep the PageReader in a variable for as long as it uses the list.
    static QList<const PageReader::Text*> All(const PageReader& pages, const QString& text)
    {
        QList<const PageReader::Text*> out;
        for (const PageReader::Text& t : pages.texts)
            if (t.text == text)
                out << &t;
        return out;
    }

    TPaySlipRun run;
};

} // namespace

TEST_F(PaySlipPages, the_caption_names_the_month_and_the_norms_of_the_calendar)
{
    run.OneByList = true;
    const PageReader pages = Print();
    const QStringList texts = pages.All();
    // QStringList::contains compares whole entries. The caption without norms, checked below, is
    // therefore not satisfied by this longer one, although it begins with the same words.
    EXPECT_TRUE(texts.contains(QStringLiteral("Расчетный листок за Март 2024г. НРД: 21 НРЧ: 168")))
        << texts.join(u'|').toStdString();
    // Employee 2's calendar is not found: the caption has no norms, and
    // nothing of employee 1's title (the dependants) carries over.
    EXPECT_TRUE(texts.contains(QStringLiteral("Расчетный листок за Март 2024г.")));
    EXPECT_EQ(All(pages, QStringLiteral("Иждивенцев")).size(), 1);
}

TEST_F(PaySlipPages, the_month_column_prints_two_digits)
{
    run.OneByList = true;
    const QStringList texts = Print({1}).All();
    EXPECT_TRUE(texts.contains(QStringLiteral("03")));
    EXPECT_TRUE(texts.contains(QStringLiteral("02")));
}

TEST_F(PaySlipPages, the_sheet_label_follows_the_two_switches)
{
    // An empty label stands for the case where none of the three labels may be printed.
    struct Case {
        bool ved, pp;
        QString label;
    };
    for (const Case& c : {Case{false, false, QString()}, Case{true, false, "Платежные ведомости"},
                          Case{false, true, "Плат. поручения"}, Case{true, true, "Плат.ведом. и № ПП"}}) {
        SCOPED_TRACE(c.label.toStdString());
        run.Options.PrNumVed = c.ved;
        run.Options.PrNumPP = c.pp;
        // OneByList stays off here, so the slip is printed with the account beside it, and the
        // chosen label is expected twice.
        const QStringList texts = Print({1}).All();
        for (const char16_t* label : {u"Платежные ведомости", u"Плат. поручения", u"Плат.ведом. и № ПП"})
            EXPECT_EQ(texts.count(QString::fromUtf16(label)), QString::fromUtf16(label) == c.label ? 2 : 0);
        if (c.ved && c.pp) {
            // With both switches on, the two numbers share one text, joined by a comma.
            EXPECT_TRUE(texts.contains(QStringLiteral("15,77 от 05.04.24")));
        }
    }
}

TEST_F(PaySlipPages, the_double_layout_prints_the_account_beside_the_slip)
{
    const PageReader pages = Print({1});
    const QStringList texts = pages.All();
    EXPECT_TRUE(texts.contains(QStringLiteral("Лицевой счет за Март 2024г.")));
    EXPECT_EQ(texts.count(QStringLiteral("Лиц.счет")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("Звание")), 0);
    // Amounts as accountants read them; a zero prints blank.
    EXPECT_EQ(texts.count(QStringLiteral("1\u00A0500,00")) + texts.count(QStringLiteral("1 500,00"))
                  + texts.count(QStringLiteral("1,500.00")),
              2);
}

TEST_F(PaySlipPages, short_slips_share_a_page_and_only_the_next_has_a_top_line)
{
    run.OneByList = true;
    const PageReader pages = Print();
    // The line checks below look at page 1 only, so both slips have to be there.
    EXPECT_EQ(recorder->PageCount(), 1);
    const QList<const PageReader::Text*> fio1 = All(pages, QStringLiteral("Иванов Иван Иванович"));
    const QList<const PageReader::Text*> fio2 = All(pages, QStringLiteral("Петрова Анна Сергеевна"));
    ASSERT_EQ(fio1.size(), 1);
    ASSERT_EQ(fio2.size(), 1);
    // The top line is drawn 2 form pixels above the band, the name 22 below:
    // some 35 form pixels (220 device pixels).
    EXPECT_EQ(LinesJustAbove(pages, 1, fio1[0]->at.y(), 260), 0);
    // The window of 260 device pixels is a little larger than the 220 reckoned above, so the top
    // line falls inside it.
    EXPECT_GE(LinesJustAbove(pages, 1, fio2[0]->at.y(), 260), 1);
}

TEST_F(PaySlipPages, a_slip_that_does_not_fit_starts_a_new_page_after_a_closing_line)
{
    QStringList rows;
    // Sixty more lines, with amounts 10 to 69, make employee 2's slip too long for what employee 1
    // leaves free on page 1.
    for (int i = 0; i < 60; ++i)
        rows << QStringLiteral("(2, 101, DATE '2024-03-01', DATE '2024-03-01', 1, %1, 0)").arg(10 + i);
    Exec(QStringLiteral("INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode) VALUES ")
         + rows.join(u','));
    // The sixty rows share code 101 and one month. They must print as separate lines, or the slip
    // would be short again and fit.
    run.Options.GroupByCode = false;
    const PageReader pages = Print();
    ASSERT_GE(recorder->PageCount(), 2);
    EXPECT_TRUE(pages.PageTexts(1).contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_FALSE(pages.PageTexts(1).contains(QStringLiteral("Петрова Анна Сергеевна")));
    EXPECT_TRUE(pages.PageTexts(2).contains(QStringLiteral("Петрова Анна Сергеевна")));
    // The last thing on page 1 is the closing line below employee 1's last
    // line; page 2 starts with no top line.
    qreal lowestText = 0, lowestLine = 0;
    // Device y grows down the page, so the largest value is the lowest position.
    for (const PageReader::Text& t : pages.texts)
        if (t.page == 1)
            lowestText = std::max(lowestText, t.at.y());
    for (const PageReader::Line& l : pages.lines)
        if (l.page == 1 && l.line.dy() == 0)
            lowestLine = std::max(lowestLine, l.line.y1());
    EXPECT_GT(lowestLine, lowestText);
    const QList<const PageReader::Text*> fio2 = All(pages, QStringLiteral("Петрова Анна Сергеевна"));
    EXPECT_EQ(LinesJustAbove(pages, 2, fio2[0]->at.y(), 260), 0);
}

TEST_F(PaySlipPages, the_pdf_of_the_slips_reads_back_with_the_names_and_amounts)
{
    run.OneByList = true;
    // The returned pages are not needed: the PDF is made from the recorder itself.
    Print({1});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Расчетные листки.pdf"));
    ASSERT_TRUE(SavePagesToPdf(*recorder, 0, file));
    QProcess process;
    // The -layout switch keeps the columns of a row on one text line, which the row patterns below
    // need; the final dash sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // This is also false when pdftotext could not be started, so the test needs that program
    // installed.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Расчетный листок за Март 2024г. НРД: 21 НРЧ: 168")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Иван Иванович")));
    // The pattern accepts a comma or a dot before the kopecks and a space, a no-break space or
    // nothing after the thousands: "1 500,00" and "1500.00" both match.
    static const QRegularExpression salary(QStringLiteral("101\\s+Оклад\\s+03\\s+21[,.]00\\s+1[\\s\u00A0]?500[,.]00"));
    EXPECT_TRUE(salary.match(text).hasMatch()) << text.toStdString();
    static const QRegularExpression total(
        QStringLiteral("Всего\\s+03\\s+2[\\s\u00A0]?800[,.]00\\s+1[\\s\u00A0]?260[,.]00"));
    EXPECT_TRUE(total.match(text).hasMatch());
}
