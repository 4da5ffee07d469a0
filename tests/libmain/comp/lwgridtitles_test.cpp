/*
 * Compares the sizes asked for by the grid's title header with those of a stock horizontal header.
 * Both tables share one model, so title data set there reaches both, while fonts, properties and
 * the sort indicator are set on each header. Each case compares, applies one change and compares
 * again, so a size measured before the change cannot pass unnoticed. The tables are never shown,
 * as only size hints are asked for and nothing is painted.
 */
#include "libmain/comp/lwgridtitles.h"

#include <QApplication>
#include <QFont>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two tables over one model of three columns: one with the grid's titles,
// one with the plain titles of a table view.
struct TwoTables {
    // Shared by both views and declared first, so it is destroyed last.
    QStandardItemModel model{2, 3};
    QTableView own;
    QTableView plain;

    explicit TwoTables(const QString& styleSheet = QString())
    {
        for (int column = 0; column < 3; ++column)
            model.setHeaderData(column, Qt::Horizontal, QStringLiteral("Колонка %1").arg(column + 1));
        // The same sheet goes on both views, so a difference in size can come only from the
        // header.
        own.setStyleSheet(styleSheet);
        plain.setStyleSheet(styleSheet);
        // Only the column header is replaced; it is in place before setModel, which passes the
        // model to it.
        own.setHorizontalHeader(new TLwGridTitles(&own));
        own.setModel(&model);
        plain.setModel(&model);
    }

    // Both asked after every change, so that a kept size that should have
    // been measured again shows.
    void ExpectSameSizes() const
    {
        // The hint for the whole header is compared first, then the hint for each title, so a
        // failure tells whether one column or the overall height is off.
        EXPECT_EQ(own.horizontalHeader()->sizeHint(), plain.horizontalHeader()->sizeHint());
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(own.horizontalHeader()->sectionSizeHint(column),
                      plain.horizontalHeader()->sectionSizeHint(column))
                << "column " << column;
    }
};

struct TitleChange {
    // Used as the last part of the test name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* styleSheet;
    // Runs between the two comparisons and must leave both tables in the same state.
    std::function<void(TwoTables& tables)> change;
};

void PrintTo(const TitleChange& change, std::ostream* os)
{
    *os << change.name;
}

class GridTitlesChange : public testing::TestWithParam<TitleChange> {};

// The grid's titles take the size the table view's own titles take, before
// and after what may change a title's size.
TEST_P(GridTitlesChange, sizes_titles_as_the_plain_titles)
{
    const TitleChange& change = GetParam();
    TwoTables tables(QString::fromLatin1(change.styleSheet));
    // Asking once before the change fills any kept size; without it the second call would measure
    // for the first time and show nothing stale.
    tables.ExpectSameSizes();
    change.change(tables);
    tables.ExpectSameSizes();
}

INSTANTIATE_TEST_SUITE_P(
    TLwGridTitles, GridTitlesChange,
    testing::Values(
        TitleChange{"two_lines", "",
                    [](TwoTables& t) { t.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Дата\nприема")); }},
        TitleChange{"longer_text", "",
                    [](TwoTables& t) {
                        t.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Фамилия, имя и отчество работника"));
                    }},
        TitleChange{"font_of_the_title", "",
                    [](TwoTables& t) {
                        QFont big = QApplication::font();
                        big.setPointSize(big.pointSize() * 2);
                        // Set in the model under FontRole, so it affects column 2 alone and
                        // reaches both tables.
                        t.model.setHeaderData(2, Qt::Horizontal, big, Qt::FontRole);
                    }},
        TitleChange{"font_of_the_titles", "",
                    [](TwoTables& t) {
                        QFont big = QApplication::font();
                        big.setPointSize(big.pointSize() * 2);
                        // A header font is not model data, so it is set on both headers.
                        t.own.horizontalHeader()->setFont(big);
                        t.plain.horizontalHeader()->setFont(big);
                    }},
        TitleChange{"sort_indicator", "",
                    [](TwoTables& t) {
                        // The indicator takes room beside the text, so showing it may widen a
                        // title.
                        t.own.horizontalHeader()->setSortIndicatorShown(true);
                        t.plain.horizontalHeader()->setSortIndicatorShown(true);
                    }},
        TitleChange{"size_of_its_own", "",
                    [](TwoTables& t) { t.model.setHeaderData(1, Qt::Horizontal, QSize(200, 60), Qt::SizeHintRole); }},
        TitleChange{"sheet_padding_on_a_property", "QHeaderView[wide=\"true\"]::section { padding: 20px; }",
                    [](TwoTables& t) {
                        for (QTableView* view : {&t.own, &t.plain}) {
                            // The property alone does not make Qt match the selector again; the
                            // sheet assigned next forces that, and the 20 pixel padding comes into
                            // the size.
                            view->horizontalHeader()->setProperty("wide", true);
                            view->horizontalHeader()->setStyleSheet(QStringLiteral(" "));
                        }
                    }}),
    [](const testing::TestParamInfo<TitleChange>& info) { return std::string(info.param.name); });

// Titles behave as the table view's own for a click: they can be pressed.
TEST(TLwGridTitles, are_clickable_as_the_table_views_own)
{
    QTableView plain;
    // No parent or model is needed, since both settings belong to the header itself.
    TLwGridTitles titles;
    EXPECT_EQ(titles.sectionsClickable(), plain.horizontalHeader()->sectionsClickable());
    EXPECT_EQ(titles.highlightSections(), plain.horizontalHeader()->highlightSections());
}

} // namespace
