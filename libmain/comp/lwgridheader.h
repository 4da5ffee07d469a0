#pragma once

#include <QHeaderView>

// A title bar of the data grid (its column titles, and under its row
// indicator). A title's size and picture are what the style makes of its
// text in its font, and the grid asks for the size over every column each
// time its columns or rows are reset and paints every title of every list
// it shows; measuring and drawing a text (shaping it) is most of what that
// costs. Both are kept for the next title, reset, repaint or list with the
// same text, font, state and style. A title with an icon, a size or colours
// of its own, or under a style sheet (whose rules may depend on anything),
// is measured and drawn every time.
class TLwGridHeader : public QHeaderView {
    Q_OBJECT

public:
    // Clickable and highlighting the current section, as the table view's
    // own headers.
    explicit TLwGridHeader(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // The title has nothing of its own that the style does not see in it.
    bool PlainTitle(int logicalIndex) const;
};
