/*
 * Carries branch choices between a filter field and a check list: filling copies the field's items
 * into the box, applying rebuilds the field from the lines' texts, codes and ticks.
 */
#include "payroll/refs/gui/couchecklist.h"

#include "libmain/filter/fltbits.h"
#include "payroll/refs/coubranches.h"

#include <QListWidget>

namespace {

void AddLine(QListWidget& box, const QString& text, int code, bool checked)
{
    auto* item = new QListWidgetItem(text, &box);
    item->setData(Qt::UserRole, code);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

void FillCouCheckList(QListWidget& box, TFltBits* field)
{
    box.clear();
    if (!field) {
        AddLine(box, FormatCouName(CurCou()), CurCou(), true);
        return;
    }
    for (int i = 0; i < field->ItemCount(); ++i) {
        const TFltBits::Item item = field->GetItem(i);
        AddLine(box, field->GetItemName(i), item.code, item.checked);
    }
}

void ApplyCouCheckList(QListWidget& box, TFltBits& field)
{
    QStringList lines;
    QList<int> checked;
    for (int row = 0; row < box.count(); ++row) {
        const QListWidgetItem* item = box.item(row);
        const int code = item->data(Qt::UserRole).toInt();
        // The text "7 - North" with code 7 gives the choice "7 - North;7".
        lines.append(item->text() + u';' + QString::number(code));
        if (item->checkState() == Qt::Checked)
            checked.append(code);
    }
    // The new choices must be in place before their codes can be checked, so the ticked codes were
    // gathered separately above.
    field.SetChoiceList(lines);
    for (int code : checked)
        field.SetItemChecked(code, true);
}
