/*
 * Edits a report's parameters as a one-level tree under a root node, with a grid of property rows
 * for the selected one. Selecting a node makes NodeChanged look its key up in object_.Params and
 * keep the item in current_; the cell methods then read and write that item directly, so an edit
 * is in the report's data at once. Typed text arrives through SetEditText, picks from a list
 * through EditChange, and stepping to the next value through EditSelectNext. Adding and dropping
 * place the node in the tree first, then set SelectKey, renumber the data and rebuild the tree, in
 * that order.
 */
#include "libmain/print/xlreports/gui/xleditorparam.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/print/xlreports/xledit.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/util/dates.h"
#include "platform/exception.h"

#include <QAction>
#include <QDate>

namespace {

// Grid row indices. Their order must match the captions in GetCellText, and kRows must stay last
// because it is the row count.
enum : int { rName, rFilter, rType, rDefault, rRequired, kRows };

} // namespace

TFormXLParam::TFormXLParam(TXLObject& object, QWidget* parent) : TCustomXLLstForm(parent), object_(object)
{
    setObjectName(QStringLiteral("FormXLParam"));
    btnNew_ = AddCommand("BtnNew", QStringLiteral("Новый параметр"));
    btnDel_ = AddCommand("BtnDel", QStringLiteral("Удалить параметр"));
    connect(btnNew_, &QAction::triggered, this, &TFormXLParam::BtnNewClick);
    connect(btnDel_, &QAction::triggered, this, &TFormXLParam::BtnDelClick);
    DeleteCommand = btnDel_;
}

void TFormXLParam::BuildTree()
{
    TXLTreeNode* root = AddNode(nullptr, QStringLiteral("Список"), 0, 0);
    TXLParamData& data = object_.Params;
    // Items are taken by order number; a number without an item is skipped and does not end the
    // list.
    for (int i = 0; i < data.Count(); ++i) {
        if (const TXLTreeItem* item = data.FindByOrd(i))
            AddNode(root, item->Name, item->ID, 0);
    }
}

void TFormXLParam::NodeChanged(TXLTreeNode* node)
{
    // The root has key 0, so selecting it leaves no current parameter and an empty grid.
    current_ = node && node->Key ? static_cast<TXLParamItem*>(object_.Params.FindByID(node->Key)) : nullptr;
    SetRowCount(current_ ? kRows : 0);
}

void TFormXLParam::BtnNewClick()
{
    if (!Editable())
        return;
    TXLParamData& data = object_.Params;
    // The name is chosen before AddNew, so the new item cannot take part in its own uniqueness
    // check.
    const QString name = data.UniqueName(QStringLiteral("Параметр"));
    auto* item = static_cast<TXLParamItem*>(data.AddNew());
    item->Name = name;
    AddNode(dynamic_cast<TXLTreeNode*>(eTree()->topLevelItem(0)), name, item->ID, 0);
    SelectKey = item->ID;
    Renumber(data);
    RebuildTree();
}

void TFormXLParam::BtnDelClick()
{
    TXLParamItem* item = current_;
    // The callback drops current_, so that the cell methods do not go on reading a deleted item.
    if (item)
        DeleteLeaf(object_.Params, item, QStringLiteral("Удалить параметр"), item->Name,
                   QStringLiteral("Удаление параметра"), [this] { current_ = nullptr; });
}

void TFormXLParam::DropNode(TXLTreeNode* source, TXLTreeNode* target, bool)
{
    QTreeWidgetItem* root = eTree()->topLevelItem(0);
    // The source is taken out first, so the target's index is counted without it. With A, B, C, D,
    // dropping A on C leaves B, C, D, where C is at 1, and gives B, A, C, D. A drop on the root
    // puts the node first.
    root->removeChild(source);
    if (target == root)
        root->insertChild(0, source);
    else
        root->insertChild(root->indexOfChild(target), source);
    SelectKey = source->Key;
    Renumber(object_.Params);
    RebuildTree();
}

// Const covers only the page: the item behind current_ is changed, so merely showing a value cell
// can clear a stale binding in the report's data.
void TFormXLParam::CheckBinding() const
{
    if (current_ && !current_->FltName.isEmpty() && !object_.Filters.FindByName(current_->FltName))
        current_->FltName.clear();
}

QString TFormXLParam::GetCellText(int column, int row) const
{
    static const char* const captions[kRows] = {"Наименование", "Поле фильтра", "Тип", "Значение по умолчанию",
                                                "Обязательный параметр"};
    if (!current_ || row < 0 || row >= kRows)
        return {};
    if (column == 0)
        return QString::fromUtf8(captions[row]);
    CheckBinding();
    switch (row) {
    case rName:
        return current_->Name;
    case rFilter:
        return current_->FltName;
    case rType:
        return XLParamTypeNames().value(current_->ParType);
    case rDefault:
        return XLParamShownDefault(current_->ParType, current_->DefValue);
    case rRequired:
        return XLYesNo(current_->Required);
    }
    return {};
}

// While a parameter is bound, its type, default and required flag are locked; clearing the binding
// in the filter row opens them again.
bool TFormXLParam::GetEditCanModify(int row) const
{
    if (!current_)
        return false;
    return current_->FltName.isEmpty() || row == rName || row == rFilter;
}

TXLEditStyle TFormXLParam::GetEditStyle(int row) const
{
    if (row == rFilter || row == rType || row == rRequired)
        return TXLEditStyle::PickList;
    if (row == rDefault && current_) {
        if (current_->ParType == TXLParamItem::ptDate)
            return TXLEditStyle::Ellipsis;
        if (current_->ParType == TXLParamItem::ptBoolean)
            return TXLEditStyle::PickList;
    }
    return TXLEditStyle::Simple;
}

bool TFormXLParam::GetCellReadOnly(int row) const
{
    // These cells are filled by EditChange or EditSelectNext; SetEditText has no case for the type
    // and required rows.
    return row == rType || row == rRequired
           || (row == rDefault && current_ && current_->ParType == TXLParamItem::ptBoolean);
}

QStringList TFormXLParam::GetEditList(int row) const
{
    switch (row) {
    case rFilter: {
        QStringList names;
        for (int i = 0; i < object_.Filters.Count(); ++i)
            names << object_.Filters.Item(i)->Name;
        return names;
    }
    case rType:
        return XLParamTypeNames();
    // A default gets here as a pick list only for a boolean, the one type for which GetEditStyle
    // gives that style.
    case rDefault:
    case rRequired:
        return {XLYesNo(false), XLYesNo(true)};
    }
    return {};
}

QString TFormXLParam::GetEditMask(int row) const
{
    return row == rDefault && current_ && current_->ParType == TXLParamItem::ptDate ? QStringLiteral("99.99.9999;_")
                                                                                    : QString();
}

bool TFormXLParam::EditAcceptKey(int row, QChar key) const
{
    if (row == rName)
        return IsXLWordChar(key);
    if (row != rDefault || !current_)
        return true;
    // Keys are judged one by one, without their position in the text. The decimal separator of a
    // float is a comma.
    switch (current_->ParType) {
    case TXLParamItem::ptDate:
        return key.isDigit() || key == u'.';
    case TXLParamItem::ptInteger:
        return key.isDigit() || key == u'+' || key == u'-';
    case TXLParamItem::ptFloat:
        return key.isDigit() || key == u'+' || key == u'-' || key == u',';
    }
    return true;
}

void TFormXLParam::SetEditText(int row, const QString& text)
{
    if (!current_)
        return;
    switch (row) {
    case rName: {
        // Finding the item itself is allowed, so confirming an unchanged name passes. Both checks
        // throw before anything is written, which leaves the item and its node as they were.
        const TXLTreeItem* other = object_.Params.FindByName(text);
        if (other && other != current_)
            throw Exception(QStringLiteral("Параметр должен быть уникальным"));
        if (TXLTreeData::IsReservedName(text))
            throw Exception(QStringLiteral("Параметр не должен совпадать с зарезервированными функциями"));
        current_->Name = text;
        if (TXLTreeNode* node = Selected())
            node->setText(0, text);
        break;
    }
    case rFilter:
        // The name is stored as the filter field spells it, not as typed; text that matches no
        // field removes the binding.
        current_->FltName = object_.Filters.FindByName(text) ? object_.Filters.FindByName(text)->Name : QString();
        break;
    case rDefault: {
        QString typed = text;
        // The date editor's mask leaves blanks where nothing was typed.
        if (current_->ParType == TXLParamItem::ptDate)
            typed.replace(u'_', u' ');
        current_->DefValue = XLParamStoredDefault(current_->ParType, typed);
        break;
    }
    default:
        break;
    }
}

// A default is stored in the form of its type, so a change of type clears it, while choosing the
// same type again keeps it. The callers check current_ first.
void TFormXLParam::SetType(int type)
{
    if (type != current_->ParType)
        current_->DefValue.clear();
    current_->ParType = type;
}

void TFormXLParam::EditChange(int row, const QString& text)
{
    if (!current_)
        return;
    switch (row) {
    case rFilter:
        SetEditText(rFilter, text);
        break;
    case rType:
        SetType(XLParamTypeOf(text));
        break;
    case rDefault:
        if (current_->ParType == TXLParamItem::ptBoolean)
            current_->DefValue = XLParamStoredDefault(TXLParamItem::ptBoolean, text);
        break;
    case rRequired:
        current_->Required = text == XLYesNo(true);
        break;
    }
}

bool TFormXLParam::EditSelectNext(int row)
{
    if (!current_)
        return false;
    switch (row) {
    case rType:
        // Steps through types 0 to 4 and wraps round: from 4, (4 + 1) % 5 gives 0.
        SetType((current_->ParType + 1) % 5);
        current_->DefValue.clear();
        return true;
    case rDefault:
        if (current_->ParType != TXLParamItem::ptBoolean)
            return false;
        // Whatever is not "1", an empty default included, becomes "1".
        current_->DefValue = current_->DefValue == QStringLiteral("1") ? QStringLiteral("0") : QStringLiteral("1");
        return true;
    case rRequired:
        current_->Required = !current_->Required;
        return true;
    case rFilter: {
        // Steps to the field with the next order number. With three fields, 0 goes to 1, 1 to 2,
        // and 2 finds nothing at 3 and returns to 0. An unbound parameter stays unbound, as there
        // is no field to step from.
        const TXLTreeItem* bound = object_.Filters.FindByName(current_->FltName);
        if (!bound) {
            current_->FltName.clear();
            return true;
        }
        const TXLTreeItem* next = object_.Filters.FindByOrd(bound->Ord + 1);
        if (!next)
            next = object_.Filters.FindByOrd(0);
        current_->FltName = next ? next->Name : QString();
        return true;
    }
    }
    return false;
}

void TFormXLParam::EditButtonPress(int row)
{
    if (row != rDefault || !current_ || current_->ParType != TXLParamItem::ptDate)
        return;
    // An empty or unreadable default opens the calendar with a zero date. The item changes only
    // when the calendar returns true, and a zero date coming back is stored as an empty default.
    const QDate shown = QDate::fromString(current_->DefValue, QStringLiteral("dd.MM.yyyy"));
    TDateTime date = shown.isValid() ? TDateTime::FromQDate(shown) : TDateTime();
    if (ShowCalendarFor(Grid()->viewport(), date))
        current_->DefValue = date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
}
