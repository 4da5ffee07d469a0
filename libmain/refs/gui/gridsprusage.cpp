// The usage commands of the reference-book list: marking the rows nothing
// uses, showing where a row is used, removing rows for good and replacing a
// row by another in every dependent table.
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formreplacespr.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/refroles.h"
#include "libmain/refs/refusage.h"
#include "libmain/util/msgbox.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QApplication>
#include <QMenu>
#include <QSet>

namespace {

// Keys are compared as trimmed text, so a key read as a 32-bit 7 equals one read as a 64-bit 7,
// and "A1  " equals "A1".
QString KeyText(const QVariant& key)
{
    return key.toString().trimmed();
}

} // namespace

// The items are made hidden: SetupUsageItems shows them when the book qualifies, and
// UpdateUsageItems enables them by the rows present. SetupUsageItems works on the actions made
// here, so it has to be called after this.
void TGridSpr::CreateUsageItems()
{
    QMenu* menu = MenuItem(QStringLiteral("nSelect"))->menu();
    nUsageSeparator_ = menu->addSeparator();
    nMarkUnused_ = menu->addAction(QStringLiteral("Отмечать неиспользуемые"));
    nMarkUnused_->setObjectName(QStringLiteral("NMarkUnused"));
    nMarkUnused_->setCheckable(true);
    SetActionTag(nMarkUnused_, 9009);
    DMBmp().SetItemImage(nMarkUnused_, 16);
    // The triggered signal comes from the user's choice, not from setChecked(): when
    // SetupUsageItems unchecks the item, the marks in the grid stay as they are.
    connect(nMarkUnused_, &QAction::triggered, this, [this](bool checked) {
        if (checked)
            MarkUnused();
        else
            grid_->ClearMarks();
    });

    auto* usage = new QMenu(QStringLiteral("Посмотреть использование записи"), menu);
    // addMenu gives back the submenu's own action. Hiding it hides the whole submenu, which is why
    // the two items inside it are not in the visibility lists.
    nUsage_ = menu->addMenu(usage);
    nUsage_->setObjectName(QStringLiteral("NUsage"));
    SetActionTag(nUsage_, 2004);
    DMBmp().SetItemImage(nUsage_, 9);
    nUsageOne_ = usage->addAction(QStringLiteral("По одной"));
    nUsageOne_->setObjectName(QStringLiteral("NUsageOne"));
    nUsageOne_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    SetActionTag(nUsageOne_, 2004);
    nUsageAll_ = usage->addAction(QStringLiteral("Все"));
    nUsageAll_->setObjectName(QStringLiteral("NUsageAll"));
    SetActionTag(nUsageAll_, 2004);
    connect(nUsageOne_, &QAction::triggered, this, [this] { ShowRowUsage(true); });
    connect(nUsageAll_, &QAction::triggered, this, [this] { ShowRowUsage(false); });

    nPurge_ = menu->addAction(QStringLiteral("Навсегда удалить отмеченные"));
    nPurge_->setObjectName(QStringLiteral("NPurge"));
    SetActionTag(nPurge_, 2003);
    DMBmp().SetItemImage(nPurge_, 46);
    connect(nPurge_, &QAction::triggered, this, [this] { PurgeRows(); });

    nReplace_ = menu->addAction(QStringLiteral("Заменить во всех зависимых таблицах"));
    nReplace_->setObjectName(QStringLiteral("NReplace"));
    SetActionTag(nReplace_, 2000);
    DMBmp().SetItemImage(nReplace_, 45);
    connect(nReplace_, &QAction::triggered, this, [this] { ReplaceRow(); });
    for (QAction* a : {nUsageSeparator_, nMarkUnused_, nUsage_, nPurge_, nReplace_})
        a->setVisible(false);
}

void TGridSpr::SetupUsageItems()
{
    bool offered = false;
    try {
        // HasDependents stands last, so the dependencies are looked up only when the column, the
        // book's settings and both sets of operations already allow purging. If any of these calls
        // throws, offered stays false.
        offered = book_ && book_->HasColumn(kRoleDel) && book_->HidesPurged() && GetOperations().test(kOpDelete)
                  && Rights().test(kOpDelete) && book_->HasDependents();
    } catch (const std::exception&) {
        // A database that cannot tell its dependencies offers nothing.
    }
    for (QAction* a : {nUsageSeparator_, nMarkUnused_, nUsage_, nPurge_, nReplace_})
        a->setVisible(offered);
    // Unchecking also keeps DataSetOpened from marking again at the next reading.
    if (!offered)
        nMarkUnused_->setChecked(false);
    else
        // The rows to purge are the marked ones: the user sees and sets the
        // marks in the grid.
        grid_->SetMultiSelected(true);
    UpdateUsageItems();
}

void TGridSpr::UpdateUsageItems()
{
    if (!nMarkUnused_)
        return;
    // The items follow the buttons whose operations they carry.
    const bool rows = HasRows();
    // Marking needs only an open list, even an empty one; the other commands act on a row.
    nMarkUnused_->setEnabled(IsDataSetActive());
    for (QAction* a : {nUsage_, nUsageOne_, nUsageAll_, nPurge_, nReplace_})
        a->setEnabled(rows);
}

void TGridSpr::DataSetOpened()
{
    TGridTools::DataSetOpened();
    // While the item is checked every reading marks again.
    if (nMarkUnused_ && nMarkUnused_->isChecked() && nMarkUnused_->isVisible())
        MarkUnused();
}

// Gets the unused keys of the book first and then compares them with the rows the list has read,
// so an unused key that is not listed marks nothing. Earlier marks are replaced, not added to.
void TGridSpr::MarkUnused()
{
    TLwDataSet* data = GetDataSet();
    if (!book_ || !data || !data->Active() || !book_->Rec)
        return;
    const int keyIndex = data->FieldIndex(book_->Rec->PrimaryFields());
    if (keyIndex < 0)
        return;
    QList<QVariant> keys;
    try {
        keys = UnusedKeys(*book_);
    } catch (const std::exception& e) {
        // Nothing is marked: a row might be used where the failing
        // dependency looks.
        grid_->ClearMarks();
        ShowQueryError(e);
        return;
    }
    QSet<QString> unused;
    for (const QVariant& key : keys)
        unused.insert(KeyText(key));
    grid_->LockPaint();
    grid_->ClearMarks();
    // ToggleRowMark flips a mark, so the row is tested first: a row already marked would lose its
    // mark.
    for (int row = 0; row < data->RowCount(); ++row)
        if (unused.contains(KeyText(data->RowValue(row, keyIndex))) && !grid_->IsRowMarked(row))
            grid_->ToggleRowMark(row);
    grid_->UnlockPaint();
}

void TGridSpr::ShowRowUsage(bool onlyFirst)
{
    // RereadRecord brings the current row into DataRec, which is what ShowUsage is given.
    if (!book_ || !HasRows() || !RereadRecord())
        return;
    if (!ShowUsage(*book_, *DataRec(), onlyFirst))
        ShowMessage(QStringLiteral("Использование записи не найдено"));
}

// With three marks and the second row still in use, the first row is purged and unmarked, and the
// loop ends on the second with two marks left.
void TGridSpr::PurgeRows()
{
    if (!book_ || !HasRows())
        return;
    if (!AskYesNo(QStringLiteral("Отмеченные записи будут удалены навсегда!!! Удалять?"),
                  QApplication::applicationName(), false))
        return;
    TLwDataSet* data = GetDataSet();
    // A row that cannot be read any more counts as done.
    const auto purgeCurrent = [this]() { return !RereadRecord() || PurgeRecord(*book_, *DataRec()); };
    if (grid_->Marks().isEmpty()) {
        if (!purgeCurrent())
            return;
    } else {
        while (!grid_->Marks().isEmpty()) {
            // The first mark is taken each time and removed after its row is purged, so the marks
            // shrink until none is left. A mark that leads to no row (a negative number) drops all
            // the remaining marks.
            const int row = data->BookmarkRow(grid_->Marks().first());
            if (row < 0) {
                grid_->ClearMarks();
                break;
            }
            data->SetCurrentRow(row);
            // The single-row case returns here, but this one goes on to the reading below, because
            // rows before this one may already be gone.
            if (!purgeCurrent())
                break;
            grid_->ToggleRowMark(row);
            QApplication::processEvents();
        }
    }
    SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

void TGridSpr::ReplaceRow()
{
    if (!book_ || !HasRows() || !RereadRecord())
        return;
    const QVariant oldKey = DataRec()->FieldByName(DataRec()->PrimaryFields())->GetValue();
    QVariant newKey;
    QString oldText;
    {
        // The dialog lives only inside this block: the new key and the old text are copied out of
        // it, and it is destroyed before the dependent tables are changed.
        TFormReplaceSpr dialog(this);
        dialog.SetRef(book_);
        dialog.SetMode(kOpChange);
        dialog.SetOldCode(oldKey);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        newKey = dialog.NewCode();
        oldText = dialog.EOldCode()->text();
        // The choice moved the book's record, which may be the list's own.
        if (!RereadRecord())
            return;
        // Checked on the record just reread. Replacing a row by itself would leave the dependents
        // pointing at the very entry that is to be removed.
        const bool same = IsOwnKey(*DataRec(), newKey);
        if (same) {
            ShowMessage(QStringLiteral("Запись на саму себя не меняем"));
            return;
        }
        if (!AskYesNo(QStringLiteral("Запись для ") + oldText
                          + QStringLiteral(" удалится навсегда, вы уверены, что хотите заменить ее?"),
                      QApplication::applicationName(), false))
            return;
    }
    try {
        ReplaceInDependents(*book_, *DataRec(), newKey);
    } catch (const std::exception& e) {
        // After a failure the list keeps its row and is not read again.
        ShowQueryError(e);
        return;
    }
    // The old entry is gone from the list: stand on the row after it.
    SetKeyValue(GetNeighbourKey());
    Reopen();
}
