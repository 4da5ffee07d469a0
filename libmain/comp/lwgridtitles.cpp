#include "libmain/comp/lwgridtitles.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QStyle>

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
        return style == other.style && vertical == other.vertical && sortIndicator == other.sortIndicator
               && text == other.text && font == other.font && styleName == other.styleName;
    }
};

size_t qHash(const TTitleKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, quintptr(key.style), key.vertical, key.sortIndicator);
}

// Some hundred titles: the columns of the lists a user opens. They go with
// the application.
QHash<TTitleKey, QSize>& TitleSizes()
{
    static QHash<TTitleKey, QSize> sizes;
    static bool cleared = true;
    if (cleared) {
        cleared = false;
        qAddPostRoutine([] {
            sizes.clear();
            cleared = true;
        });
    }
    return sizes;
}

} // namespace

TLwGridTitles::TLwGridTitles(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As the table view's own titles.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize TLwGridTitles::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel* titles = model();
    QStyle* current = style();
    if (!titles || current->inherits("QStyleSheetStyle")
        || titles->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid()
        || titles->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QVariant font = titles->headerData(logicalIndex, orientation(), Qt::FontRole);
    TTitleKey key{titles->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                  font.isValid() && font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font(), current,
                  current->name(), orientation() == Qt::Vertical, isSortIndicatorShown()};
    QHash<TTitleKey, QSize>& sizes = TitleSizes();
    if (const auto known = sizes.constFind(key); known != sizes.cend())
        return *known;
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (sizes.size() >= 1000)
        sizes.clear();
    sizes.insert(std::move(key), size);
    return size;
}
