/*
 * Edits a list of name=value settings in a two-column grid inside a modal window. The grid's
 * LoadFrom fills the rows in list order and WriteTo reads them back by the same positions, so the
 * list must keep its entries and their order between the two calls. EditSqlStrings runs load,
 * window, write-back and save in that order. EditSqlStringsLocked puts a document lock and a
 * reload in front of it and falls back to viewing when the lock is not obtained.
 */
#include "libmain/forms/sqlstreditform.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/formdataset.h"
#include "libmain/settings/sqltstrings.h"
#include "platform/dialogs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The list when its integers are yes/no marks.
const TSqlStrAndInt* WithMarks(const TSqlTStrings& list)
{
    // A list of another type, or one whose integers are not marks, gives nullptr, and LoadFrom
    // then shows the bare names.
    const auto* ints = dynamic_cast<const TSqlStrAndInt*>(&list);
    return ints && ints->IntsAreMarks() ? ints : nullptr;
}

QTableWidgetItem* FixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TSqlStrEditGrid::TSqlStrEditGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("Grid"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral(" Параметр "), QStringLiteral(" Значение")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(17);
    horizontalHeader()->setDefaultSectionSize(200);
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ApplyEditable();
}

void TSqlStrEditGrid::LoadFrom(const TSqlTStrings& list)
{
    const TSqlStrAndInt* ints = WithMarks(list);
    clearContents();
    // An empty list still gets one blank row; empty_ keeps that row uneditable whatever
    // SetEditable asked for.
    setRowCount(std::max(list.GetCount(), 1));
    empty_ = list.GetCount() == 0;
    if (empty_) {
        setItem(0, 0, FixedItem(QString()));
        setItem(0, 1, FixedItem(QString()));
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        const QString name = list.GetName(i);
        QString shownName = name;
        const QString entry = list.Items().at(i);
        // The value is everything after the first '=', so "A=b=c" shows "b=c". Without an '='
        // indexOf gives -1 and the whole entry is shown as the value.
        QString value = entry.mid(entry.indexOf(u'=') + 1);
        if (ints) {
            const int flag = list.GetObject(i);
            if (flag == 0)
                shownName += QStringLiteral(" (Нет)");
            else if (flag == 1)
                shownName += QStringLiteral(" (Да)");
        }
        // The mark is part of the cell text only: WriteTo takes the names from the list, so "
        // (Да)" never gets into a stored name.
        setItem(i, 0, FixedItem(shownName));
        setItem(i, 1, new QTableWidgetItem(value));
    }
    ApplyEditable();
}

void TSqlStrEditGrid::WriteTo(TSqlTStrings& list) const
{
    // Names and integers are read before Assign gives the list its new lines and the integers are
    // set again afterwards, so they do not depend on what Assign does with them.
    QStringList lines;
    QList<int> flags;
    for (int i = 0; i < list.GetCount(); ++i) {
        const QTableWidgetItem* value = item(i, 1);
        lines << list.GetName(i) + u'=' + (value ? value->text() : QString());
        flags << list.GetObject(i);
    }
    list.Assign(lines);
    for (int i = 0; i < flags.size(); ++i)
        list.SetObject(i, flags.at(i));
}

void TSqlStrEditGrid::SetEditable(bool on)
{
    editable_ = on;
    ApplyEditable();
}

void TSqlStrEditGrid::ApplyEditable()
{
    // Nothing to edit in the empty row of an empty list.
    const bool edit = editable_ && !empty_;
    setEditTriggers(edit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

int TSqlStrEditGrid::NamesWidth() const
{
    // Qt's item delegate draws the text one pixel further in than the focus frame margin, hence
    // the + 1.
    const int cellMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int headerMargin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader());
    int widest =
        horizontalHeader()->fontMetrics().horizontalAdvance(horizontalHeaderItem(0)->text()) + 2 * headerMargin;
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem* name = item(row, 0))
            widest = std::max(widest, fontMetrics().horizontalAdvance(name->text()) + 2 * cellMargin);
    return widest;
}

int TSqlStrEditGrid::WidthForNames() const
{
    // Room for the frame and a vertical scroll bar is included, so a long list does not cut the
    // names. With names of 260, a frame of 1 and a bar of 16 the result is 260 + 200 + 2 + 16 =
    // 478.
    return NamesWidth() + horizontalHeader()->defaultSectionSize() + 2 * frameWidth()
           + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TSqlStrEditGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    // Halves, unless a name needs more: the names are what the user reads
    // to know which value he changes.
    const int names = std::max(viewport()->width() / 2, NamesWidth());
    setColumnWidth(0, names);
    // In a viewport of 400, names needing 150 give columns of 200 and 199, and names needing 260
    // give 260 and 139. The value column stops shrinking at the header's minimum, after which the
    // grid scrolls sideways.
    setColumnWidth(1, std::max(viewport()->width() - names - 1, horizontalHeader()->minimumSectionSize()));
}

TSqlStrEditForm::TSqlStrEditForm(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("SqlStrEditForm"));
    DbBound = false;
    FixedCaptions = true;
    resize(520, 420);
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new TSqlStrEditGrid(Body());
    layout->addWidget(grid_);
    setTabOrder(grid_, BtnOk());
}

bool EditSqlStrings(TSqlTStrings& list, const QString& caption, bool editable, const QString& subKey, QWidget* parent)
{
    TSqlStrEditForm form(parent);
    form.SetIniSubType(subKey);
    form.Grid()->SetEditable(editable);
    form.Grid()->LoadFrom(list);
    // The window opens wide enough for the longest name.
    if (QLayout* layout = form.layout())
        layout->activate();
    // The form's width less the grid's is what surrounds the grid, so the grid itself gets the
    // wanted width. Both widths count only once the layout is active, and the form is never made
    // narrower here.
    form.resize(std::max(form.width(), form.Grid()->WidthForNames() + form.width() - form.Grid()->width()),
                form.height());
    form.BtnOk()->setVisible(editable);
    form.SetBaseCaption(caption.isEmpty() ? list.Section : caption);
    form.Grid()->setFocus();
    // Cancel, or closing a window opened for viewing, leaves the list as it was loaded.
    if (RunModal(form) != QDialog::Accepted || !editable)
        return false;
    // An empty list has nothing the user could have changed; saving it would
    // only delete a section that another user may have filled meanwhile.
    if (list.GetCount() == 0)
        return false;
    form.Grid()->WriteTo(list);
    return list.Save();
}

bool EditSqlStringsLocked(TSqlTStrings& list, const QString& lockId, const QString& caption, bool editable,
                          const QString& subKey, const std::function<void()>& reload, QWidget* parent)
{
    // The settings lists live in ZpIniFile: their locks are documents of it.
    const QString lockTable = QStringLiteral("ZpIniFile");
    bool locked = false;
    // Declared before the unlock guard, so the query still exists when the guard uses it.
    TLwQuery lockQuery;
    if (editable) {
        QString user, workstation;
        CurrentLockIdentity(nullptr, user, workstation);
        TDateTime date;
        const TLockDocResult lock = LockDoc(&lockQuery, lockTable, lockId, caption, true, user, workstation, date);
        // Only ldNotLocked counts as having the lock. A lock held by another user brings up the
        // question below; other results open the window for viewing without one.
        locked = lock == ldNotLocked;
        if (lock == ldLockedByOther) {
            const QString text =
                LockedByText(caption, date, user, workstation) + QStringLiteral("\r\nОткрыть на просмотр?");
            if (Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Блокировка"))
                != mrYes)
                return false;
        }
        editable = locked;
    }
    // The guard also covers an exception from the reload or the window, and releases nothing when
    // no lock was taken here.
    const auto unlock = qScopeGuard([&] {
        if (locked)
            UnlockDoc(&lockQuery, lockTable, lockId);
    });
    // This runs for viewing too, when no lock is held.
    if (reload)
        reload();
    return EditSqlStrings(list, caption, editable, subKey, parent);
}
