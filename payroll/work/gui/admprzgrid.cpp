/*
 * Edits a list of TPrzLine values in a three-column table. Fill copies the list into the cells,
 * Store parses an edited cell back into its line, and Toggle flips a yes/no line; after either the
 * cells are rebuilt, so the list and not the grid holds the truth. Only the pointer to the list is
 * kept, so the list must outlive the grid or be replaced through SetLines.
 */
#include "payroll/work/gui/admprzgrid.h"

#include "platform/dialogs.h"

#include <QDate>
#include <QHeaderView>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// An empty text, ".." and "00.00.0000" read as the zero date, so clearing a cell clears the date.
// A text such as "31.02.2024" returns false and leaves date untouched.
bool ReadDate(const QString& text, TDateTime& date)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("..") || trimmed == QStringLiteral("00.00.0000")) {
        date = TDateTime();
        return true;
    }
    const QDate read = QDate::fromString(trimmed, kDateFormat);
    if (!read.isValid())
        return false;
    date = TDateTime::FromQDate(read);
    return true;
}

QString DateText(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToQDate().toString(kDateFormat);
}

} // namespace

TAdmPrzGrid::TAdmPrzGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("GridPrz"));
    setColumnCount(3);
    setHorizontalHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Дата"), QStringLiteral("Значение")});
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    connect(this, &QTableWidget::itemChanged, this, &TAdmPrzGrid::Store);
    connect(this, &QTableWidget::cellDoubleClicked, this, &TAdmPrzGrid::Toggle);
}

void TAdmPrzGrid::SetLines(QList<TPrzLine>* lines)
{
    lines_ = lines;
    Fill();
}

void TAdmPrzGrid::Fill()
{
    // Placing items raises itemChanged, which is connected to Store. The flag keeps Store from
    // parsing the grid's own texts and queuing yet another Fill.
    filling_ = true;
    const int count = lines_ ? int(lines_->size()) : 0;
    setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const TPrzLine& line = lines_->at(row);
        auto* name = new QTableWidgetItem(line.Name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        setItem(row, 0, name);
        setItem(row, 1, new QTableWidgetItem(DateText(line.BegDate)));
        auto* value = new QTableWidgetItem(line.Text());
        // Yes/no toggles; a length of service and a book entry are stated
        // elsewhere.
        if (line.Fmt == 2 || line.Fmt == 4 || line.Fmt == 5)
            value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        setItem(row, 2, value);
    }
    filling_ = false;
}

// The closing Fill is queued, not called, because it replaces the very item this signal is still
// reporting.
void TAdmPrzGrid::Store(QTableWidgetItem* item)
{
    if (filling_ || !lines_ || item->row() >= lines_->size())
        return;
    TPrzLine& line = (*lines_)[item->row()];
    const QString text = item->text();
    bool ok = true;
    if (item->column() == 1) {
        TDateTime date;
        ok = ReadDate(text, date);
        if (ok)
            line.BegDate = date;
    } else if (item->column() == 2) {
        switch (line.Fmt) {
        case 0: {
            // "12,5" becomes "12.5" before parsing; an emptied cell stores 0 instead of being
            // refused.
            const QString number = QString(text).replace(u',', u'.').trimmed();
            const double value = number.isEmpty() ? 0 : number.toDouble(&ok);
            if (ok)
                line.NumVal = value;
            break;
        }
        case 1: {
            TDateTime date;
            ok = ReadDate(text, date);
            if (ok)
                line.DateVal = date;
            break;
        }
        case 2:
            // "да" in upper or lower case stores 1; other texts store 0 without a refusal.
            line.IntVal = text.trimmed().compare(QStringLiteral("Да"), Qt::CaseInsensitive) == 0 ? 1 : 0;
            break;
        case 3:
            line.StrVal = text;
            break;
        default:
            break;
        }
    }
    if (!ok)
        ShowError(QStringLiteral("Ошибка сохранения значения."));
    // The cell shows what the line now holds: the old value after a refusal.
    QMetaObject::invokeMethod(this, [this] { Fill(); }, Qt::QueuedConnection);
}

void TAdmPrzGrid::Toggle(int row, int column)
{
    if (!lines_ || column != 2 || row >= lines_->size() || lines_->at(row).Fmt != 2)
        return;
    TPrzLine& line = (*lines_)[row];
    line.IntVal = line.IntVal != 0 ? 0 : 1;
    Fill();
}
