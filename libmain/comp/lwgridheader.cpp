/*
 * Spares the style repeated work on header titles through two tables shared by the headers of the
 * application, one of sizes and one of pictures. Both overrides first ask PlainTitle whether the
 * title may be kept at all, and leave the others to QHeaderView. For a plain title they build a
 * key from what the result depends on, look it up, and on a miss let QHeaderView measure or draw
 * once and keep the outcome. Each table is emptied when it reaches its limit, so an entry may
 * vanish at any insertion.
 */
#include "libmain/comp/lwgridheader.h"

#include "libmain/util/keptwithapp.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionHeaderV2>

#include <array>
#include <utility>

namespace {

// The style is known by its address and its name: a style made where a
// deleted one was is found again only when it is of the same kind.
struct TTitleKey {
    QString text;
    QFont font;
    const QStyle* style;
    QString styleName;
    bool vertical;
    bool sortIndicator;

    bool operator==(const TTitleKey& other) const
    {
        // The cheap comparisons come first, so most unequal keys are told apart before texts and
        // fonts are compared.
        return style == other.style && vertical == other.vertical && sortIndicator == other.sortIndicator
               && text == other.text && font == other.font && styleName == other.styleName;
    }
};

size_t qHash(const TTitleKey& key, size_t seed = 0)
{
    // The style name is left out, which is allowed: equal keys still hash alike, and operator==
    // separates the rest.
    return qHashMulti(seed, key.text, key.font, quintptr(key.style), key.vertical, key.sortIndicator);
}

// Some hundred titles: the columns of the lists a user opens.
QHash<TTitleKey, QSize>& TitleSizes()
{
    return KeptWithApplication<QHash<TTitleKey, QSize>>();
}

// A section as the style draws it: the size, state and place of the
// section, its text and font, the colours and the style.
struct TSectionKey {
    QString text;
    QFont font;
    const QStyle* style;
    QString styleName;
    qint64 palette;
    QSize size;
    qreal ratio;
    // Filled by position in paintSection. qHash picks entries 0 and 2, the state flags and the
    // section number, so a new order there must be followed here.
    std::array<int, 11> state;

    bool operator==(const TSectionKey& other) const
    {
        return style == other.style && palette == other.palette && size == other.size && ratio == other.ratio
               && state == other.state && text == other.text && font == other.font && styleName == other.styleName;
    }
};

size_t qHash(const TSectionKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, quintptr(key.style), key.palette, key.size.width(), key.size.height(),
                      key.state[0], key.state[2]);
}

// The sections of the lists a user opens: some hundred pictures of a few
// kilobytes.
QHash<TSectionKey, QPixmap>& SectionPictures()
{
    return KeptWithApplication<QHash<TSectionKey, QPixmap>>();
}

bool UnderStyleSheet(const QWidget& widget)
{
    // Qt wraps a widget's style in QStyleSheetStyle while a style sheet applies to it.
    return widget.style()->inherits("QStyleSheetStyle");
}

} // namespace

TLwGridHeader::TLwGridHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

bool TLwGridHeader::PlainTitle(int logicalIndex) const
{
    const QAbstractItemModel* titles = model();
    if (!titles || UnderStyleSheet(*this))
        return false;
    // The keys hold none of these four values, so a title that supplies one could otherwise
    // receive the size or picture of another title.
    for (const int role :
         {int(Qt::SizeHintRole), int(Qt::DecorationRole), int(Qt::BackgroundRole), int(Qt::ForegroundRole)})
        if (titles->headerData(logicalIndex, orientation(), role).isValid())
            return false;
    return true;
}

QSize TLwGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    if (!PlainTitle(logicalIndex))
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QAbstractItemModel* titles = model();
    const QVariant font = titles->headerData(logicalIndex, orientation(), Qt::FontRole);
    QStyle* current = style();
    // The model's font wins over the header's own, so two columns with equal text but different
    // fonts get separate entries.
    TTitleKey key{titles->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                  font.isValid() && font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font(),
                  current,
                  current->name(),
                  orientation() == Qt::Vertical,
                  isSortIndicatorShown()};
    QHash<TTitleKey, QSize>& sizes = TitleSizes();
    if (const auto known = sizes.constFind(key); known != sizes.cend())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    // Emptying before the insertion keeps the table at 1000 entries or fewer.
    if (sizes.size() >= 1000)
        sizes.clear();
    sizes.insert(std::move(key), size);
    return size;
}

void TLwGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // An empty rectangle would give a null pixmap, which is the sign of a miss below.
    if (!rect.isValid() || !PlainTitle(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeaderV2 option;
    // The general options are filled first and those of the section after them, since the key and
    // its state need both.
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const qreal ratio = painter->device()->devicePixelRatioF();
    QStyle* current = style();
    // The size is part of the key but the position is not, so a section moved by scrolling finds
    // its picture again.
    TSectionKey key{option.text,
                    painter->font(),
                    current,
                    current->name(),
                    option.palette.cacheKey(),
                    rect.size(),
                    ratio,
                    {int(option.state), int(option.orientation), option.section, int(option.position),
                     int(option.selectedPosition), int(option.sortIndicator), int(option.textAlignment),
                     int(option.direction), int(option.textElideMode), int(option.isSectionDragTarget),
                     int(painter->layoutDirection())}};
    QHash<TSectionKey, QPixmap>& pictures = SectionPictures();
    QPixmap picture = pictures.value(key);
    if (picture.isNull()) {
        // The pixmap is sized in device pixels: 100 by 24 at a ratio of 1.5 makes 150 by 36. With
        // the ratio set on it, drawing goes on in logical units.
        picture = QPixmap(rect.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, which would show wherever the style leaves pixels
        // unpainted.
        picture.fill(Qt::transparent);
        // The section is drawn as on the header's own painter.
        QPainter own(&picture);
        own.setFont(painter->font());
        own.setPen(painter->pen());
        own.setBrush(painter->brush());
        own.setBackground(painter->background());
        own.setRenderHints(painter->renderHints());
        own.setLayoutDirection(painter->layoutDirection());
        // The section is drawn at its place in the header, so one that starts at x = 240 has to be
        // shifted to 0 to fall inside the picture.
        own.translate(-rect.topLeft());
        QHeaderView::paintSection(&own, rect, logicalIndex);
        // Painting must end before the pixmap is shared with the table.
        own.end();
        if (pictures.size() >= 500)
            pictures.clear();
        // The local picture shares its data with the entry and can still be drawn below after the
        // key has been moved away.
        pictures.insert(std::move(key), picture);
    }
    painter->drawPixmap(rect.topLeft(), picture);
}
