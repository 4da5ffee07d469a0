/*
 * Shows the days of a calendar year as table cells and writes times typed into them back to the
 * year's months. SetDayCell stores month, day and prefix kind in the item's roles, and RefreshCell
 * rebuilds text and colours from the year, so the cell text is a view and not the source of the
 * data. On editing, the delegate opens an editor with a fixed prefix and passes its text to
 * SetDayText, which parses it, stores the day and redraws the cell. The year has to be set before
 * the cells, because without it they stay blank and take no input.
 */
#include "payroll/refs/gui/zpdaygrid.h"

#include "payroll/refs/zpclndr.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// The roles tie an item to its day independently of its position in the table, so the caller may
// lay months out as it likes.
constexpr int kDayRole = Qt::UserRole;
constexpr int kMonthRole = Qt::UserRole + 1;
constexpr int kPrefixRole = Qt::UserRole + 2;
// RefreshCell builds two characters plus "| ", and both the editor and SetDayText cut the text by
// this length. Changing the display format means changing this number too.
constexpr int kPrefixLength = 4; // "пн| " or "05| "

// The cell editor: the prefix stays in front of whatever is typed.
class TDayCellEdit : public QLineEdit {
public:
    TDayCellEdit(const QString& prefix, QWidget* parent) : QLineEdit(parent), prefix_(prefix)
    {
        // textEdited comes from the user's edits and not from setText, so restoring the text here
        // does not call the handler again. An edit that damages the prefix, such as a paste over
        // it, is dropped whole and the last good text returns.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (text.startsWith(prefix_)) {
                kept_ = text;
                return;
            }
            setText(kept_);
            setCursorPosition(int(prefix_.size()));
        });
    }
    // The view selects the whole text when editing starts; typing then
    // replaces the time only.
    void keyPressEvent(QKeyEvent* event) override
    {
        // The selection or cursor is moved behind the prefix before the key is handled. With all
        // nine characters of "пн| 08:00" selected, start 0 and end 9 become a selection of 5
        // characters from position 4, so the key replaces "08:00" only.
        const int fixed = int(prefix_.size());
        if (hasSelectedText() && selectionStart() < fixed) {
            const int end = selectionStart() + int(selectedText().size());
            if (end > fixed)
                setSelection(fixed, end - fixed);
            else
                setCursorPosition(fixed);
        } else if (cursorPosition() < fixed) {
            setCursorPosition(fixed);
        }
        // At the edge of the prefix Backspace would delete its last blank, so the key is
        // swallowed.
        if (event->key() == Qt::Key_Backspace && !hasSelectedText() && cursorPosition() <= fixed)
            return;
        QLineEdit::keyPressEvent(event);
    }
    void Start(const QString& text)
    {
        // From here on kept_ begins with the prefix, which is what the textEdited handler relies
        // on when it restores it. A text without the prefix is replaced by the bare prefix.
        kept_ = text.startsWith(prefix_) ? text : prefix_;
        setText(kept_);
        setSelection(int(prefix_.size()), int(kept_.size() - prefix_.size()));
    }

private:
    QString prefix_;
    QString kept_;
};

class TDayCellDelegate : public QStyledItemDelegate {
public:
    explicit TDayCellDelegate(TZpDayGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The prefix is cut from the shown text, so the editor needs no knowledge of whether it is
        // weekday letters or a day number.
        return new TDayCellEdit(index.data(Qt::DisplayRole).toString().left(kPrefixLength), parent);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<TDayCellEdit*>(editor)->Start(index.data(Qt::DisplayRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // The model is bypassed: SetDayText stores the time and RefreshCell writes the cell text.
        // A rejected entry therefore leaves the old text in the cell.
        grid_->SetDayText(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }

private:
    TZpDayGrid* grid_;
};

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString DayLetters(int weekDay)
{
    static const char16_t* const letters[] = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
    return weekDay >= 1 && weekDay <= 7 ? QString::fromUtf16(letters[weekDay - 1]) : QString();
}

// Digits are collected until a separator says what they were: ":" makes them hours, ";" or the end
// makes them minutes. "8:30" gives 8 and 30, while "30" alone changes the minutes and keeps the
// hours passed in. "24:00" is accepted and "24:01" throws. The arguments may already be changed
// when it throws, so callers should pass copies.
void ParseDayEntry(const QString& entry, int& hours, int& mins)
{
    QString digits;
    for (const QChar c : entry) {
        if (c == u' ')
            continue;
        // isDigit also accepts digits of other scripts; the bound limits the entry to ASCII ones.
        if (c.isDigit() && c.unicode() < 128) {
            digits.append(c);
        } else if (c == u':') {
            if (!digits.isEmpty())
                hours = digits.toInt();
            digits.clear();
        } else if (c == u';') {
            if (!digits.isEmpty())
                mins = digits.toInt();
            digits.clear();
            // Whatever follows ";" is ignored, even characters that would be refused before it.
            break;
        } else {
            throw Exception(QStringLiteral("Недопустимый символ"));
        }
    }
    if (!digits.isEmpty())
        mins = digits.toInt();
    // A day holds no more than 24 hours; a stored norm must fit its column.
    if (hours < 0 || hours > 24 || mins < 0 || mins > 59 || (hours == 24 && mins != 0))
        throw Exception(QStringLiteral("Недопустимое время"));
}

TZpDayGrid::TZpDayGrid(QWidget* parent) : QTableWidget(parent)
{
    // The view does not own its delegate; the grid is passed as its parent so that it is deleted
    // together with the grid.
    setItemDelegate(new TDayCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // F2 stays the card's OK: editing starts on typing or a double click.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void TZpDayGrid::ClearDays(int rows, int columns)
{
    clearContents();
    setRowCount(rows);
    setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // A cell with no item at all would take the table's default flags and could be
            // selected and edited, so each gets an item with no flags.
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::NoItemFlags);
            setItem(r, c, item);
        }
}

void TZpDayGrid::SetDayCell(int row, int column, int month, int day, TPrefix prefix)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    cell->setData(kDayRole, day);
    cell->setData(kMonthRole, month);
    cell->setData(kPrefixRole, int(prefix));
    // RefreshCell reads the roles back, so it has to come after they are set.
    RefreshCell(row, column);
}

int TZpDayGrid::CellDay(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    // An item without this role returns an invalid QVariant, which converts to 0; that is how the
    // cells made by ClearDays report having no day.
    return cell ? cell->data(kDayRole).toInt() : 0;
}

int TZpDayGrid::CellMonth(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(kMonthRole).toInt() : 0;
}

void TZpDayGrid::RefreshCell(int row, int column)
{
    QTableWidgetItem* cell = item(row, column);
    const int day = CellDay(row, column);
    if (!cell || day == 0 || !year_)
        return;
    TZpDay value;
    year_->Month(CellMonth(row, column)).GetDay(day, value);
    const QString prefix =
        TPrefix(cell->data(kPrefixRole).toInt()) == TPrefix::WeekDay ? DayLetters(value.WeekDay) : TwoDigits(day);
    cell->setText(QStringLiteral("%1| %2:%3").arg(prefix, TwoDigits(value.Hours), TwoDigits(value.Mins)));
    if (value.Holiday || value.WeekDay == 7) {
        cell->setBackground(QColor(Qt::red));
        cell->setForeground(palette().color(QPalette::HighlightedText));
    } else {
        // Empty values remove colours set earlier, so a day that is no longer a holiday returns to
        // the view's own colours.
        cell->setData(Qt::BackgroundRole, QVariant());
        cell->setData(Qt::ForegroundRole, QVariant());
    }
}

bool TZpDayGrid::SetDayText(int row, int column, const QString& text)
{
    const int day = CellDay(row, column);
    if (day == 0 || !year_)
        return false;
    TZpMonth& month = year_->Month(CellMonth(row, column));
    TZpDay value;
    month.GetDay(day, value);
    // Parsing starts from the stored time, so a part missing from the entry keeps its value: with
    // 8:00 stored, "пн| 30" gives 8:30. Working on local copies keeps a failed parse away from the
    // day.
    int hours = value.Hours;
    int mins = value.Mins;
    try {
        ParseDayEntry(text.mid(kPrefixLength), hours, mins);
    } catch (const Exception&) {
        ShowError(QStringLiteral("Неверный ввод: \"%1\"").arg(text));
        return false;
    }
    value.Hours = quint8(hours);
    value.Mins = quint8(mins);
    // The value was read from the month first, so its other fields, such as Holiday and WeekDay,
    // go back unchanged.
    month.SetDay(day, value);
    RefreshCell(row, column);
    // Called after the store and the redraw, so the handler sees the new time. It also fires when
    // the entered time equals the old one.
    if (OnDayChanged)
        OnDayChanged();
    return true;
}
