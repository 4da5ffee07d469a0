#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <utility>

// What a window shows its user at the size it has, read as the user reads
// it: every amount in the money format ("1 234 567,89"), every caption,
// column title and amount whole within its control, every control inside
// the window, no column without a title and without text. Each finding is
// one line "<where>: <what>", empty when the window reads well. Columns
// titled as in numbers (a process number, say) hold numbers that are not
// amounts; columns titled as in plain hold amounts in a format of their own,
// without groups and with at most two decimals ("1234567,89", "30000").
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

    QStringList Findings()
    {
        findings_.clear();
        for (auto* view : window_.findChildren<QAbstractItemView*>())
            if (Shown(view))
                CheckView(*view);
        for (auto* label : window_.findChildren<QLabel*>())
            if (Shown(label) && !label->wordWrap() && label->textFormat() != Qt::RichText && !label->text().isEmpty())
                CheckText(*label, Plain(label->text()), label->contentsRect().width() - 2 * label->margin());
        for (auto* edit : window_.findChildren<QLineEdit*>())
            if (Shown(edit) && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
                && !qobject_cast<QComboBox*>(edit->parentWidget()))
                CheckField(*edit, edit->text(), EditWidth(*edit));
        for (auto* spin : window_.findChildren<QAbstractSpinBox*>())
            if (auto* edit = spin->findChild<QLineEdit*>(); Shown(spin) && edit)
                CheckField(*spin, edit->displayText(), EditWidth(*edit));
        for (auto* box : window_.findChildren<QComboBox*>())
            if (Shown(box)) {
                const int room = box->lineEdit() ? EditWidth(*box->lineEdit()) : ComboWidth(*box);
                CheckField(*box, box->currentText(), room);
                for (int item = 0; everyChoice_ && item < box->count(); ++item)
                    if (item != box->currentIndex())
                        CheckText(*box, box->itemText(item), room);
            }
        for (auto* button : window_.findChildren<QAbstractButton*>())
            if (Shown(button))
                CheckInside(*button, button->text().isEmpty() ? button->objectName() : Plain(button->text()));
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
    QString Where(const QWidget& widget, const QString& what) const
    {
        QString name = widget.objectName();
        for (const QWidget* up = widget.parentWidget(); name.isEmpty() && up && up != &window_; up = up->parentWidget())
            name = up->objectName();
        return QStringLiteral("%1 %2 «%3»").arg(QString::fromLatin1(widget.metaObject()->className()), name, what);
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
    // A view that wraps its cells shows a text whole when the row is as tall
    // as the wrapped lines.
    static bool WrapsWhole(const QAbstractItemView& view, int row, int room, const QString& text)
    {
        const auto* table = qobject_cast<const QTableView*>(&view);
        if (!table || !table->wordWrap() || room <= 0)
            return false;
        const QRect lines = view.fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
        return lines.width() <= room && lines.height() <= table->rowHeight(row);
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
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) == 0)
                continue;
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            const int width = header->sectionSize(column);
            bool anyText = false;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString cell =
                    model->data(model->index(row, column)).toString().replace(QChar(0xA0), u' ').trimmed();
                // A column of marks shows its check boxes.
                anyText =
                    anyText || !cell.isEmpty() || model->data(model->index(row, column), Qt::CheckStateRole).isValid();
                const bool inFormat = plain_.contains(title) ? IsPlainMoney(cell) : IsMoney(cell);
                if (!numbers_.contains(title) && LooksLikeAmount(cell) && !inFormat && !notAmounts_.contains(cell))
                    Find(view, title,
                         QStringLiteral("row %1 shows «%2», an amount not in the money format").arg(row + 1).arg(cell));
                const int needs = view.fontMetrics().horizontalAdvance(cell) + 2 * cellMargin;
                if (WrapsWhole(view, row, width - 2 * cellMargin, cell))
                    continue;
                if (needs > width)
                    Find(view, title,
                         QStringLiteral("row %1 «%2» needs %3 pixels, the column has %4")
                             .arg(row + 1)
                             .arg(cell)
                             .arg(needs)
                             .arg(width));
            }
            if (header->isVisible()) {
                if (title.trimmed().isEmpty() && !anyText)
                    Find(view, QString::number(column), QStringLiteral("a column with no title and no text"));
                const int needs = Width(header->fontMetrics(), title) + 2 * margin;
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
};
