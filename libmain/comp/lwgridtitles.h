#pragma once

#include <QHeaderView>

// The column titles of the data grid. A title's size is what the style
// makes of its text in its font; the grid asks for it over every column
// each time its columns or rows are reset, and measuring a text (shaping
// it) is most of what that costs. The size is kept for the next title,
// reset or list with the same text, font and style. A title with an icon
// or a size of its own, or under a style sheet (whose rules may depend on
// anything), is measured every time.
class TLwGridTitles : public QHeaderView {
    Q_OBJECT

public:
    explicit TLwGridTitles(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
