#include "libmain/print/gui/prngridstruct.h"

#include "libmain/print/engine/printpanel.h"
#include "libmain/util/numbers.h"
#include "tests/libmain/forms/docreport.h"
#include "tests/libmain/print/gui/textrecorder.h"
#include "tests/support/casenames.h"

namespace {

// The print structure over the report window's grid, printed on paper that
// records its texts.
class PrnGridStructTest : public DocReportTest {
protected:
    void SetUp() override
    {
        DocReportTest::SetUp();
        OpenReport();
        print = std::make_unique<TPrnGridStruct>(report.get());
        print->SetGrid(report->GetGrid());
        print->PrintParms().Caption = QStringLiteral("Реестр\rза март");
        print->PrintParms().Totals = false;
    }
    void TearDown() override
    {
        print.reset();
        DocReportTest::TearDown();
    }
    int Print()
    {
        QPainter painter(&paper);
        return print->PaintPages(painter, paper.PageRect(), [this] { return paper.NewPage(); });
    }

    std::unique_ptr<TPrnGridStruct> print;
    TextRecorder paper;
};

TEST_F(PrnGridStructTest, rows_run_over_pages_with_the_column_titles_on_every_page_and_the_footer_last)
{
    print->TitlePanel = report->TitlePP();
    print->FooterPanel = report->FooterPP();
    paper.height = 420; // the caption, the title panel and three rows
    const int pages = Print();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(paper.page, pages);
    const QStringList first = paper.PageTexts(1);
    EXPECT_EQ(first.mid(0, 3),
              (QStringList{QStringLiteral("Реестр"), QStringLiteral("за март"), QStringLiteral("Отчёт о документах")}));
    QStringList names;
    for (int page = 1; page <= pages; ++page) {
        const QStringList texts = paper.PageTexts(page);
        if (texts == QStringList{QStringLiteral("Исполнитель: Петров")})
            continue; // a page of the footer alone
        EXPECT_TRUE(texts.contains(QStringLiteral("Название"))) << "page " << page;
        for (const QString& name : {QStringLiteral("Приказ"), QStringLiteral("Счёт"), QStringLiteral("Акт"),
                                    QStringLiteral("Накладная"), QStringLiteral("Приход")})
            if (texts.contains(name))
                names << name;
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Приказ"), QStringLiteral("Счёт"), QStringLiteral("Акт"),
                                  QStringLiteral("Накладная"), QStringLiteral("Приход")}));
    EXPECT_FALSE(paper.PageTexts(2).contains(QStringLiteral("Реестр")));
    EXPECT_EQ(paper.PageTexts(pages).last(), QStringLiteral("Исполнитель: Петров"));
    EXPECT_EQ(paper.All().count(QStringLiteral("Исполнитель: Петров")), 1);
}

struct FitCase {
    const char* name;
    bool cut;
    QStringList titles;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrnGridStructFit : public PrnGridStructTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PrnGridStructFit, a_page_narrower_than_the_columns_cuts_them_or_narrows_them_all)
{
    ILwDBGrid* grid = report->GetGrid();
    int width = 0;
    for (int i = 0; i < 2; ++i)
        width += grid->GetColumnWidth(grid->GetColumn(i));
    // The paper is 300 dots per inch: room for the first two columns alone.
    paper.width = width * 300 / report->GetGridControl()->logicalDpiX();
    print->PrintParms().CutColumns = GetParam().cut;
    Print();
    QStringList titles;
    for (const QString& t : paper.PageTexts(1))
        if (t == QStringLiteral("Код") || t == QStringLiteral("Название") || t == QStringLiteral("Сумма"))
            titles << t;
    EXPECT_EQ(titles, GetParam().titles);
}

INSTANTIATE_TEST_SUITE_P(PrnGridStruct, PrnGridStructFit,
                         ::testing::Values(FitCase{"cut", true, {QStringLiteral("Код"), QStringLiteral("Название")}},
                                           FitCase{"narrowed",
                                                   false,
                                                   {QStringLiteral("Код"), QStringLiteral("Название"),
                                                    QStringLiteral("Сумма")}}),
                         PrintedCaseName());

TEST_F(PrnGridStructTest, totals_add_up_the_numeric_columns_of_the_printed_rows)
{
    print->PrintParms().Totals = true;
    Print();
    EXPECT_EQ(paper.All().last(), FormatDisplayNumber(FormatFloatDisplay(), 119.75));

    report->GetDataSet()->SetCurrentRow(3);
    report->GetGrid()->SetCurrentRowSelected(true);
    report->GetDataSet()->SetCurrentRow(1);
    report->GetGrid()->SetCurrentRowSelected(true);
    print->MarkedOnly = true;
    paper.texts.clear();
    Print();
    EXPECT_EQ(paper.All().last(), FormatDisplayNumber(FormatFloatDisplay(), 102));
}

TEST_F(PrnGridStructTest, the_row_texts_are_those_the_grid_shows)
{
    const QList<QStringList> rows = print->RowTexts();
    ASSERT_EQ(rows.size(), 5);
    TLwDataSet* data = report->GetDataSet();
    EXPECT_EQ(rows.at(0),
              (QStringList{data->RowText(0, data->FieldIndex(QStringLiteral("id"))), QStringLiteral("Приказ"),
                           data->RowText(0, data->FieldIndex(QStringLiteral("summa")))}));
}

} // namespace
