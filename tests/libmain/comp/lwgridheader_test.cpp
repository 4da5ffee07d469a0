/*
 * Compares the grid's own header class with the stock headers of a table view, in both directions,
 * by size and by painted picture. Two tables show one model, so a change in the model reaches both
 * at once, while a change to a view or header is made on each. Each case compares the headers,
 * applies one change and compares again, which exposes a size or picture kept from before the
 * change. A separate test compares the click and highlight settings.
 */
#include "libmain/comp/lwgridheader.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two tables over one model of three columns, shown: one with the grid's
// headers, one with the table view's own.
struct TwoTables {
    // Declared before the views, so it is destroyed after them and they never outlive their model.
    QStandardItemModel model{2, 3};
    QTableView own;
    QTableView plain;

    explicit TwoTables(const QString& styleSheet = QString())
    {
        for (int column = 0; column < 3; ++column)
            model.setHeaderData(column, Qt::Horizontal, QStringLiteral("Колонка %1").arg(column + 1));
        own.setStyleSheet(styleSheet);
        plain.setStyleSheet(styleSheet);
        // The view passed as parent owns the header. Both headers are replaced before setModel,
        // which hands the model on to them.
        own.setHorizontalHeader(new TLwGridHeader(Qt::Horizontal, &own));
        own.setVerticalHeader(new TLwGridHeader(Qt::Vertical, &own));
        for (QTableView* view : {&own, &plain}) {
            view->setModel(&model);
            // Both tables get the same size, as a differing width or height would make the header
            // pictures differ too.
            view->resize(400, 150);
            view->show();
        }
        // Lets the pending show and layout events run, so that the first comparison sees finished
        // headers.
        QApplication::processEvents();
    }

    static QImage Picture(QHeaderView* header)
    {
        // Updates asked for by a change are delivered before the picture is taken.
        QApplication::processEvents();
        return header->grab().toImage();
    }

    // Both asked after every change, so that a kept size or picture that
    // should have been made again shows.
    void ExpectSameTitles() const
    {
        // The first pass compares the column headers, the second the row headers.
        for (const bool rows : {false, true}) {
            QHeaderView* mine = rows ? own.verticalHeader() : own.horizontalHeader();
            QHeaderView* theirs = rows ? plain.verticalHeader() : plain.horizontalHeader();
            EXPECT_EQ(mine->sizeHint(), theirs->sizeHint()) << (rows ? "rows" : "columns");
            for (int section = 0; section < mine->count(); ++section)
                EXPECT_EQ(mine->sectionSizeHint(section), theirs->sectionSizeHint(section)) << "section " << section;
            // QImage compares size and pixels, so a single pixel painted differently fails the
            // case.
            EXPECT_EQ(Picture(mine), Picture(theirs)) << (rows ? "rows" : "columns");
        }
    }
};

struct TitleChange {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores and needs each name to be unique.
    const char* name;
    const char* styleSheet;
    // Receives both tables, because a change made to one view alone would make the comparison fail
    // for the wrong reason.
    std::function<void(TwoTables& tables)> change;
};

void PrintTo(const TitleChange& change, std::ostream* os)
{
    *os << change.name;
}

class GridHeaderChange : public testing::TestWithParam<TitleChange> {};

// The grid's headers take the size and paint the picture of the table
// view's own headers, before and after what may change a title.
TEST_P(GridHeaderChange, sizes_and_paints_titles_as_the_plain_headers)
{
    const TitleChange& change = GetParam();
    TwoTables tables(QString::fromLatin1(change.styleSheet));
    // This first comparison also makes the headers measure and paint, so anything they keep is
    // filled before the change.
    tables.ExpectSameTitles();
    change.change(tables);
    tables.ExpectSameTitles();
}

// For changes that live in a view or its header; model changes need no such help, the model being
// shared.
void ForBoth(TwoTables& t, const std::function<void(QTableView& view)>& change)
{
    change(t.own);
    change(t.plain);
}

QFont BigFont()
{
    // Doubling the application font makes titles clearly larger, so a size measured with the old
    // font cannot match by chance.
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() * 2);
    return big;
}

INSTANTIATE_TEST_SUITE_P(
    TLwGridHeader, GridHeaderChange,
    testing::Values(
        TitleChange{"two_lines", "",
                    [](TwoTables& t) { t.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Дата\nприема")); }},
        TitleChange{"longer_text", "",
                    [](TwoTables& t) {
                        t.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Фамилия, имя и отчество работника"));
                    }},
        TitleChange{"font_of_the_title", "",
                    [](TwoTables& t) { t.model.setHeaderData(2, Qt::Horizontal, BigFont(), Qt::FontRole); }},
        TitleChange{"font_of_the_titles", "",
                    [](TwoTables& t) { ForBoth(t, [](QTableView& v) { v.horizontalHeader()->setFont(BigFont()); }); }},
        TitleChange{"sort_indicator", "",
                    [](TwoTables& t) {
                        ForBoth(t, [](QTableView& v) {
                            // Showing the indicator and choosing its column are separate settings;
                            // here column 1 carries it in ascending order.
                            v.horizontalHeader()->setSortIndicatorShown(true);
                            v.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
                        });
                    }},
        TitleChange{"current_column_highlighted", "",
                    [](TwoTables& t) { ForBoth(t, [](QTableView& v) { v.selectColumn(1); }); }},
        TitleChange{"colours_of_the_titles", "",
                    [](TwoTables& t) {
                        ForBoth(t, [](QTableView& v) {
                            // Starts from the header's present palette, so only the two button
                            // colours change.
                            QPalette colours = v.horizontalHeader()->palette();
                            colours.setColor(QPalette::Button, Qt::darkCyan);
                            colours.setColor(QPalette::ButtonText, Qt::yellow);
                            v.horizontalHeader()->setPalette(colours);
                        });
                    }},
        TitleChange{
            "colour_of_one_title", "",
            [](TwoTables& t) { t.model.setHeaderData(0, Qt::Horizontal, QColor(Qt::red), Qt::ForegroundRole); }},
        TitleChange{"size_of_its_own", "",
                    [](TwoTables& t) { t.model.setHeaderData(1, Qt::Horizontal, QSize(200, 60), Qt::SizeHintRole); }},
        TitleChange{"wider_column", "",
                    [](TwoTables& t) { ForBoth(t, [](QTableView& v) { v.setColumnWidth(0, 180); }); }},
        TitleChange{"sheet_padding_on_a_property", "QHeaderView[wide=\"true\"]::section { padding: 20px; }",
                    [](TwoTables& t) {
                        ForBoth(t, [](QTableView& v) {
                            // Qt does not match property selectors again when a property changes.
                            // Assigning a sheet, even one holding a single space, has the style
                            // resolved anew, and the padding from the view's sheet then applies.
                            v.horizontalHeader()->setProperty("wide", true);
                            v.horizontalHeader()->setStyleSheet(QStringLiteral(" "));
                        });
                    }}),
    [](const testing::TestParamInfo<TitleChange>& info) { return std::string(info.param.name); });

// The headers are pressed and highlighted as the table view's own.
TEST(TLwGridHeader, is_clickable_and_highlights_as_the_table_views_own)
{
    QTableView plain;
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        // Made without a view, so the values are those the constructor itself sets.
        TLwGridHeader header(orientation);
        QHeaderView* theirs = orientation == Qt::Horizontal ? plain.horizontalHeader() : plain.verticalHeader();
        EXPECT_EQ(header.sectionsClickable(), theirs->sectionsClickable());
        EXPECT_EQ(header.highlightSections(), theirs->highlightSections());
    }
}

} // namespace
