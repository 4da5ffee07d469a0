#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <limits>
#include <utility>

// What a window shows its user at the size it has, read as the user reads
// it, on every page of its tabs: every amount in the money format
// ("1 234 567,89"); every caption (labels, buttons, check boxes, group and
// tab titles), column title and cell whole within its control; every
// control inside the window; every column in sight (none behind the list's
// right edge, unless no window on the screen could show them), every tab in
// sight (none behind the bar's arrows), every button of a bar on the bar
// and all of one style (an image beside every caption or none); no column
// without a title and without text; no box showing a bare "0" (an amount
// shows "0,00", a box where nothing was set stands empty).
// Each finding is one line "<where>: <what>", empty when the window reads
// well. Columns titled as in numbers (a process number, say) hold numbers
// that are not amounts; columns titled as in plain hold amounts in a format
// of their own, without groups and with at most two decimals ("1234567,89",
// "30000").
class ReadableWindow {
public:
    explicit ReadableWindow(QWidget& window, QStringList numbers = {}, QStringList plain = {})
        : window_(window), numbers_(std::move(numbers)), plain_(std::move(plain))
    {}

    // Reads every choice of a choice box as well as the one shown: each must
    // fit the box, as the user may pick any.
    ReadableWindow& ReadEveryChoice()
    {
        everyChoice_ = true;
        return *this;
    }
    // Texts the window shows that are numbers but no amounts (a tax
    // number, a budget classification code, a post index): not held to the
    // money format.
    ReadableWindow& NotAmounts(const QStringList& texts)
    {
        notAmounts_ = texts;
        return *this;
    }
    // Boxes (by name) where "0" is what the user set, not an amount: a
    // correction's number, a count of people.
    ReadableWindow& ZeroIsSet(const QStringList& names)
    {
        zeroIsSet_ = names;
        return *this;
    }

    // Reads the window as it shows, then every other page of each of its
    // tabs, as the user turns to it (the tabs are put back as they were).
    QStringList Findings()
    {
        findings_.clear();
        QSet<QTabWidget*> turned;
        ReadPages(turned);
        findings_.removeDuplicates();
        return findings_;
    }

    // An amount as the money format writes it: groups of three by a
    // (non-breaking) space, a comma and two kopecks.
    static bool IsMoney(const QString& text)
    {
        static const QRegularExpression money(QStringLiteral("^-?\\d{1,3}([ \u00A0]\\d{3})*,\\d\\d$"));
        return money.match(text).hasMatch();
    }
    // An amount without groups ("#0.00", "###0.##").
    static bool IsPlainMoney(const QString& text)
    {
        static const QRegularExpression plain(QStringLiteral("^-?\\d+(,\\d{1,2})?$"));
        return plain.match(text).hasMatch();
    }
    // A text that reads as a number with a fractional part, or a whole
    // number of more than four digits (neither a year nor a code): what a
    // window shows of an amount, in whatever format.
    static bool LooksLikeAmount(const QString& text)
    {
        // A month and its year ("03.2024") is no amount.
        static const QRegularExpression month(QStringLiteral("^(0[1-9]|1[0-2])\\.\\d{4}$"));
        if (month.match(text).hasMatch())
            return false;
        static const QRegularExpression fraction(QStringLiteral("^-?[\\d \u00A0]*\\d[.,]\\d+$"));
        static const QRegularExpression whole(QStringLiteral("^-?\\d{1,3}([ \u00A0]\\d{3})+$|^-?\\d{5,}$"));
        return fraction.match(text).hasMatch() || whole.match(text).hasMatch();
    }

private:
    void ReadPages(QSet<QTabWidget*>& turned)
    {
        ReadShown();
        for (auto* pages : window_.findChildren<QTabWidget*>()) {
            if (!Shown(pages) || turned.contains(pages))
                continue;
            turned.insert(pages);
            const int was = pages->currentIndex();
            for (int page = 0; page < pages->count(); ++page) {
                if (page == was || !pages->isTabEnabled(page) || !pages->isTabVisible(page))
                    continue;
                pages->setCurrentIndex(page);
                QApplication::processEvents();
                ReadPages(turned);
            }
            pages->setCurrentIndex(was);
            QApplication::processEvents();
        }
    }
    void ReadShown()
    {
        for (auto* view : window_.findChildren<QAbstractItemView*>())
            if (Shown(view))
                CheckView(*view);
        for (auto* label : window_.findChildren<QLabel*>())
            if (Shown(label) && !label->wordWrap() && label->textFormat() != Qt::RichText && !label->text().isEmpty())
                CheckText(*label, Plain(label->text()), label->contentsRect().width() - 2 * label->margin());
        for (auto* edit : window_.findChildren<QLineEdit*>())
            if (Shown(edit) && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
                && !qobject_cast<QComboBox*>(edit->parentWidget()))
                CheckBox(*edit, edit->text(), EditWidth(*edit));
        for (auto* spin : window_.findChildren<QAbstractSpinBox*>())
            if (auto* edit = spin->findChild<QLineEdit*>(); Shown(spin) && edit)
                CheckBox(*spin, edit->displayText(), EditWidth(*edit));
        for (auto* box : window_.findChildren<QComboBox*>())
            if (Shown(box)) {
                const int room = box->lineEdit() ? EditWidth(*box->lineEdit()) : ComboWidth(*box);
                CheckField(*box, box->currentText(), room);
                for (int item = 0; everyChoice_ && item < box->count(); ++item)
                    if (item != box->currentIndex())
                        CheckText(*box, box->itemText(item), room);
            }
        for (auto* button : window_.findChildren<QAbstractButton*>())
            if (Shown(button)) {
                CheckInside(*button, button->text().isEmpty() ? button->objectName() : Plain(button->text()));
                CheckCaption(*button);
            }
        for (auto* group : window_.findChildren<QGroupBox*>())
            if (Shown(group) && !group->title().isEmpty())
                CheckGroupTitle(*group);
        for (auto* bar : window_.findChildren<QTabBar*>())
            if (Shown(bar))
                CheckTabs(*bar);
        for (auto* bar : window_.findChildren<QToolBar*>())
            if (Shown(bar))
                CheckBar(*bar);
    }

    bool Shown(const QWidget* widget) const { return widget->isVisibleTo(&window_) && widget->window() == &window_; }
    static QString Plain(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        return text;
    }
    static int Width(const QFontMetrics& metrics, const QString& text)
    {
        int most = 0;
        for (const QString& line : text.split(u'\n'))
            most = std::max(most, metrics.horizontalAdvance(line));
        return most;
    }
    static int EditWidth(const QLineEdit& edit)
    {
        const QMargins margins = edit.textMargins();
        // QLineEdit keeps two pixels of its frame's inside free on each side.
        return edit.contentsRect().width() - margins.left() - margins.right() - 4;
    }
    static int ComboWidth(const QComboBox& box)
    {
        const int arrow = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
        return box.width() - arrow - 8;
    }
    int ScreenWidth() const
    {
        const QScreen* screen = window_.screen();
        return screen ? screen->availableGeometry().width() : std::numeric_limits<int>::max();
    }
    // What an image takes of a caption's line: the image and the gap after it.
    static int IconPart(const QIcon& icon, const QSize& size) { return icon.isNull() ? 0 : size.width() + 4; }
    // The widget's name, or that of the nearest widget around it with one.
    QString Name(const QWidget& widget) const
    {
        QString name = widget.objectName();
        for (const QWidget* up = widget.parentWidget(); name.isEmpty() && up && up != &window_; up = up->parentWidget())
            name = up->objectName();
        return name;
    }
    QString Where(const QWidget& widget, const QString& what) const
    {
        return QStringLiteral("%1 %2 «%3»")
            .arg(QString::fromLatin1(widget.metaObject()->className()), Name(widget), what);
    }
    void Find(const QWidget& widget, const QString& what, const QString& finding)
    {
        findings_ << Where(widget, what) + QStringLiteral(": ") + finding;
    }
    void CheckInside(const QWidget& widget, const QString& what)
    {
        const QRect place(widget.mapTo(&window_, QPoint(0, 0)), widget.size());
        if (!window_.rect().contains(place))
            Find(widget, what,
                 QStringLiteral("stands at %1,%2 %3×%4 outside the window's %5×%6")
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height())
                     .arg(window_.width())
                     .arg(window_.height()));
    }
    void CheckText(const QWidget& widget, const QString& text, int room)
    {
        CheckInside(widget, text);
        const int needs = Width(widget.fontMetrics(), text);
        if (needs > room)
            Find(widget, text, QStringLiteral("needs %1 pixels, has %2").arg(needs).arg(room));
    }
    void CheckField(const QWidget& widget, const QString& text, int room)
    {
        const QString shown = text.trimmed();
        if (LooksLikeAmount(shown) && !IsMoney(shown) && !notAmounts_.contains(shown))
            Find(widget, shown, QStringLiteral("an amount not in the money format"));
        CheckText(widget, shown, room);
    }
    // A box the user types into: besides its text, a bare "0" is either an
    // amount out of the money format or a value nobody set.
    void CheckBox(const QWidget& widget, const QString& text, int room)
    {
        if (text.trimmed() == QLatin1String("0") && !zeroIsSet_.contains(Name(widget)))
            Find(widget, text.trimmed(),
                 QStringLiteral("a bare 0: an amount shows 0,00, a box nothing was set in is empty"));
        CheckField(widget, text, room);
    }
    // The caption a button shows beside its image, against the room its
    // style gives the caption.
    void CheckCaption(QAbstractButton& button)
    {
        const QString text = Plain(button.text());
        if (text.isEmpty())
            return;
        QStyle* style = button.style();
        int room = 0;
        if (auto* tool = qobject_cast<QToolButton*>(&button)) {
            QStyleOptionToolButton option;
            option.initFrom(tool);
            Qt::ToolButtonStyle shows = tool->toolButtonStyle();
            if (shows == Qt::ToolButtonFollowStyle)
                shows = Qt::ToolButtonStyle(style->styleHint(QStyle::SH_ToolButtonStyle, &option, tool));
            if (shows == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return;
            room = tool->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
            if (shows == Qt::ToolButtonTextBesideIcon)
                room -= IconPart(tool->icon(), tool->iconSize());
            if (tool->popupMode() == QToolButton::MenuButtonPopup)
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, tool);
        } else {
            QStyleOptionButton option;
            option.initFrom(&button);
            option.text = button.text();
            option.icon = button.icon();
            option.iconSize = button.iconSize();
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(&button))
                contents = QStyle::SE_CheckBoxContents;
            else if (qobject_cast<QRadioButton*>(&button))
                contents = QStyle::SE_RadioButtonContents;
            else if (auto* push = qobject_cast<QPushButton*>(&button)) {
                if (push->isFlat())
                    option.features |= QStyleOptionButton::Flat;
                if (push->autoDefault() || push->isDefault())
                    option.features |= QStyleOptionButton::AutoDefaultButton;
                if (push->menu())
                    option.features |= QStyleOptionButton::HasMenu;
            }
            room =
                style->subElementRect(contents, &option, &button).width() - IconPart(button.icon(), button.iconSize());
            if (option.features & QStyleOptionButton::HasMenu)
                room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, &button);
        }
        const int needs = Width(button.fontMetrics(), text);
        if (needs > room)
            Find(button, text, QStringLiteral("the caption needs %1 pixels, has %2").arg(needs).arg(room));
    }
    // A group's title, drawn bold over its frame, beside the frame's corner
    // on each side.
    void CheckGroupTitle(QGroupBox& group)
    {
        QFont bold = group.font();
        bold.setBold(true);
        int needs = Width(QFontMetrics(bold), Plain(group.title())) + 16;
        if (group.isCheckable())
            needs += group.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &group) + 4;
        if (needs > group.width())
            Find(group, Plain(group.title()),
                 QStringLiteral("the title needs %1 pixels, the group is %2 wide").arg(needs).arg(group.width()));
    }
    // Every title of a bar of tabs whole and in sight at once: none cut,
    // none behind the arrows that scroll the bar.
    void CheckTabs(QTabBar& bar)
    {
        if (bar.shape() != QTabBar::RoundedNorth && bar.shape() != QTabBar::RoundedSouth
            && bar.shape() != QTabBar::TriangularNorth && bar.shape() != QTabBar::TriangularSouth)
            return;
        int left = 0;
        int right = bar.width();
        for (auto* arrow : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (arrow->isVisibleTo(&bar)) {
                if (arrow->geometry().center().x() < bar.width() / 2)
                    left = std::max(left, arrow->geometry().right() + 1);
                else
                    right = std::min(right, arrow->x());
            }
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.shape = bar.shape();
        const int space = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, &bar);
        for (int tab = 0; tab < bar.count(); ++tab) {
            if (!bar.isTabVisible(tab))
                continue;
            const QString title = Plain(bar.tabText(tab));
            const QRect place = bar.tabRect(tab);
            int room = place.width() - space - IconPart(bar.tabIcon(tab), bar.iconSize());
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* button = bar.tabButton(tab, side); button && button->isVisibleTo(&bar))
                    room -= button->width();
            const int needs = Width(bar.fontMetrics(), title);
            if (needs > room)
                Find(bar, title, QStringLiteral("the tab's title needs %1 pixels, has %2").arg(needs).arg(room));
            else if (place.left() < left || place.right() >= right)
                Find(bar, title,
                     QStringLiteral("the tab stands at %1–%2, out of sight of the bar's %3–%4")
                         .arg(place.left())
                         .arg(place.right() + 1)
                         .arg(left)
                         .arg(right));
        }
    }
    // A bar too short for its buttons hides the last behind its »: the
    // user does not see them. A bar whose buttons show images beside their
    // captions shows one on every button.
    void CheckBar(QToolBar& bar)
    {
        QStringList hidden;
        for (QAction* action : bar.actions())
            if (QWidget* button = bar.widgetForAction(action);
                button && action->isVisible() && !action->isSeparator() && !button->isVisibleTo(&bar))
                hidden << Plain(action->text());
        if (!hidden.isEmpty())
            Find(bar, bar.windowTitle(),
                 QStringLiteral("buttons hidden beyond the bar's edge: ") + hidden.join(QStringLiteral(", ")));
        if (bar.toolButtonStyle() == Qt::ToolButtonTextOnly)
            return;
        QStringList bare;
        bool pictured = false;
        for (auto* button : bar.findChildren<QToolButton*>()) {
            if (!button->isVisibleTo(&bar) || button->text().isEmpty() || !button->defaultAction())
                continue;
            if (button->icon().isNull())
                bare << Plain(button->text());
            else
                pictured = true;
        }
        if (pictured && !bare.isEmpty())
            Find(bar, bar.windowTitle(),
                 QStringLiteral("buttons without an image beside pictured ones: ") + bare.join(QStringLiteral(", ")));
    }
    // A cell as its view paints it: the text its delegate makes of the
    // model's value (a grid may write its amounts in the money format only
    // when it paints them), in the font the delegate gives the cell (a
    // group's row in bold), wrapped where the view or the delegate wraps it.
    static QStyleOptionViewItem CellLook(const QAbstractItemView& view, const QModelIndex& index)
    {
        QStyleOptionViewItem option;
        option.font = view.font();
        if (const auto* table = qobject_cast<const QTableView*>(&view); table && table->wordWrap())
            option.features |= QStyleOptionViewItem::WrapText;
        auto* styled = qobject_cast<QStyledItemDelegate*>(view.itemDelegateForIndex(index));
        if (!styled) {
            option.text = index.data().toString();
            return option;
        }
        struct Painter : QStyledItemDelegate {
            using QStyledItemDelegate::initStyleOption;
        };
        (styled->*&Painter::initStyleOption)(&option, index);
        return option;
    }
    // Whether a cell of several lines (its own, or wrapped) shows them
    // whole: each as wide as the room, together as tall as the row.
    static bool LinesWhole(const QAbstractItemView& view, const QModelIndex& index, int room,
                           const QStyleOptionViewItem& look, const QString& text)
    {
        const auto* table = qobject_cast<const QTableView*>(&view);
        const int height = table ? table->rowHeight(index.row()) : view.visualRect(index).height();
        const int flags = (look.features & QStyleOptionViewItem::WrapText) ? int(Qt::TextWordWrap) : 0;
        const QRect lines = QFontMetrics(look.font).boundingRect(QRect(0, 0, std::max(room, 1), 100000), flags, text);
        return room > 0 && lines.width() <= room && lines.height() <= height;
    }
    void CheckView(QAbstractItemView& view)
    {
        CheckInside(view, view.objectName());
        QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<QTableView*>(&view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(&view))
            header = tree->header();
        QAbstractItemModel* model = view.model();
        if (!header || !model)
            return;
        const int margin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        // A header that marks the columns of the selection draws their
        // titles in bold: with the row chosen, every title.
        QFont titleFont = header->font();
        titleFont.setBold(header->highlightSections());
        // A list whose columns together no window on the screen can show
        // leaves some to its scroll bar once its window takes the screen's
        // width (its border with it); any other shows them all.
        const int outer = window_.frameGeometry().width();
        const bool scrolls =
            outer >= ScreenWidth() && header->length() + outer - view.viewport()->width() > ScreenWidth();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) == 0)
                continue;
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            const int width = header->sectionSize(column);
            bool anyText = false;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const QStyleOptionViewItem look = CellLook(view, index);
                // The delegate writes a line break as the line separator.
                const QString cell =
                    QString(look.text).replace(QChar(0xA0), u' ').replace(QChar::LineSeparator, u'\n').trimmed();
                // A column of marks shows its check boxes.
                anyText = anyText || !cell.isEmpty() || index.data(Qt::CheckStateRole).isValid();
                const bool inFormat = plain_.contains(title) ? IsPlainMoney(cell) : IsMoney(cell);
                if (!numbers_.contains(title) && LooksLikeAmount(cell) && !inFormat && !notAmounts_.contains(cell))
                    Find(view, title,
                         QStringLiteral("row %1 shows «%2», an amount not in the money format").arg(row + 1).arg(cell));
                if ((look.features & QStyleOptionViewItem::WrapText) || cell.contains(u'\n')) {
                    if (!LinesWhole(view, index, width - 2 * cellMargin, look, cell))
                        Find(view, title,
                             QStringLiteral("row %1 «%2» is cut: the column has %3 pixels, the row %4")
                                 .arg(row + 1)
                                 .arg(cell)
                                 .arg(width)
                                 .arg(view.visualRect(index).height()));
                    continue;
                }
                const int needs = QFontMetrics(look.font).horizontalAdvance(cell) + 2 * cellMargin;
                if (needs > width)
                    Find(view, title,
                         QStringLiteral("row %1 «%2» needs %3 pixels, the column has %4")
                             .arg(row + 1)
                             .arg(cell)
                             .arg(needs)
                             .arg(width));
            }
            if ((!title.trimmed().isEmpty() || anyText) && !scrolls) {
                const int from = header->sectionViewportPosition(column);
                if (from + width > view.viewport()->width())
                    Find(view, title,
                         QStringLiteral("the column stands at %1–%2, out of sight of the list's %3")
                             .arg(from)
                             .arg(from + width)
                             .arg(view.viewport()->width()));
            }
            if (header->isVisible()) {
                if (title.trimmed().isEmpty() && !anyText)
                    Find(view, QString::number(column), QStringLiteral("a column with no title and no text"));
                int needs = Width(QFontMetrics(titleFont), title) + 2 * margin;
                if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
                    needs += view.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
                if (needs > width)
                    Find(view, title,
                         QStringLiteral("the title needs %1 pixels, the column has %2").arg(needs).arg(width));
            }
        }
    }

    QWidget& window_;
    QStringList numbers_;
    QStringList plain_;
    QStringList findings_;
    bool everyChoice_ = false;
    QStringList notAmounts_;
    QStringList zeroIsSet_;
};
