/*
 * Lets the user edit the filter fields of a report definition: add standard or registered ones,
 * group, move and delete them, change their properties and try the filter out. A selection in the
 * tree sets root_ or current_ and builds rows_, a list of row descriptors whose closures read and
 * write the selected item and its live TFltField; the grid's questions are answered by finding the
 * descriptor and branching on its Kind letter. A structural change has to keep the item, the
 * filter field and the tree node in step, then sets SelectKey, renumbers from the tree and
 * rebuilds it. The preview runs on the same live filter, so the value lists and the filter state
 * are saved before it and put back after.
 */
#include "libmain/print/xlreports/gui/xleditorflt.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/flttime.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/forms/editstrings.h"
#include "libmain/print/xlreports/fltdefs.h"
#include "libmain/print/xlreports/gui/xleditorsql.h"
#include "libmain/print/xlreports/xledit.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/util/componentname.h"
#include "libmain/util/fieldtype.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <set>

namespace {

// Stands in the tree for the title of an item that has no Field.
const QString kError = QStringLiteral("!Ошибочный элемент!");

// The case of the word tells the state: lower case for an empty list, upper case for one with
// lines.
QString ListText(const QStringList& list)
{
    return list.isEmpty() ? QStringLiteral("(список)") : QStringLiteral("(СПИСОК)");
}

// Same convention as ListText, but lines holding nothing except blanks count as empty, since the
// joined text is trimmed first.
QString SqlText(const QStringList& lines)
{
    return lines.join(u'\n').trimmed().isEmpty() ? QStringLiteral("(sql)") : QStringLiteral("(SQL)");
}

// The position of a name is the number of its TVariantType: the "Тип" row casts the type to an
// index here and casts the index back. Reordering the names would silently change the types that
// get stored.
const QStringList& SqlTypeNames()
{
    static const QStringList names{QStringLiteral("Неопределенный"), QStringLiteral("Целый"),
                                   QStringLiteral("Вещественный"), QStringLiteral("Дата"), QStringLiteral("Строковый")};
    return names;
}

// Decides which result column FillListFromQuery may take the list values from.
bool IsTextOrMemo(TFieldType type)
{
    return type == ftString || type == ftMemo || type == ftFmtMemo || type == ftFixedChar || type == ftWideString;
}

// Text that is no number, or one too big for an int, gives 0 instead of an error: " 12 " gives 12,
// "" and "abc" give 0.
int IntOf(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// Builds the two menus of addable fields first, then hangs them on bar commands; the delete and
// preview commands follow them in the bar.
TFormXLFlt::TFormXLFlt(TXLObject& object, QWidget* parent) : TCustomXLLstForm(parent), object_(object)
{
    setObjectName(QStringLiteral("FormXLFlt"));
    stdMenu_ = new QMenu(QStringLiteral("Стандартные поля фильтра"), this);
    stdMenu_->setObjectName(QStringLiteral("StdMenu"));
    // The loop number is the field kind itself: the action carries it to AddStdField, which stores
    // it as the item's FltType.
    for (int kind = 0; kind < kXLFltTypeCount; ++kind) {
        QAction* item = stdMenu_->addAction(XLFltTypeCaption(kind));
        item->setObjectName(QStringLiteral("Std%1").arg(kind));
        connect(item, &QAction::triggered, this, [this, kind] { AddStdField(kind); });
    }
    regMenu_ = new QMenu(QStringLiteral("Зарегистрированные в АРМе поля"), this);
    regMenu_->setObjectName(QStringLiteral("RegMenu"));
    // Sections are told apart regardless of case and come out sorted by their upper-case form.
    // "Stock" and "STOCK" share one submenu, titled as the first definition of the two spells it.
    std::set<QString> sections;
    TFltDefList& defs = FltDefs();
    for (int i = 0; i < defs.Count(); ++i)
        sections.insert(defs.Item(i).Section.toUpper());
    for (const QString& upper : sections) {
        QMenu* section = nullptr;
        for (int i = 0; i < defs.Count(); ++i) {
            const TFltDefItem& def = defs.Item(i);
            if (def.Section.toUpper() != upper)
                continue;
            // Created on the first match, so that the title keeps the spelling of that definition
            // and not the upper-case key.
            if (!section)
                section = regMenu_->addMenu(def.Section);
            // The action keeps copies of the two names, no reference into the definition list;
            // AddRegField looks the definition up again when clicked.
            const QString sectionName = def.Section;
            const QString name = def.Name;
            connect(section->addAction(def.GetTitle()), &QAction::triggered, this,
                    [this, sectionName, name] { AddRegField(sectionName, name); });
        }
    }
    QAction* std = AddCommand("BtnStd", stdMenu_->title());
    std->setMenu(stdMenu_);
    QAction* reg = AddCommand("BtnReg", regMenu_->title());
    reg->setMenu(regMenu_);
    // Without registered definitions the menu would be empty, so its command is hidden.
    reg->setVisible(defs.Count() > 0);
    // These two commands get no handler of their own here, so a plain click on the button has to
    // open the menu at once.
    if (auto* button = qobject_cast<QToolButton*>(ButtonBar()->widgetForAction(std)))
        button->setPopupMode(QToolButton::InstantPopup);
    if (auto* button = qobject_cast<QToolButton*>(ButtonBar()->widgetForAction(reg)))
        button->setPopupMode(QToolButton::InstantPopup);
    btnDel_ = AddCommand("BtnDel", QStringLiteral("Удалить поле"));
    btnFilter_ = AddCommand("BtnFilter", QStringLiteral("Показать фильтр"));
    connect(btnDel_, &QAction::triggered, this, &TFormXLFlt::BtnDelClick);
    DeleteCommand = btnDel_;
    connect(btnFilter_, &QAction::triggered, this, &TFormXLFlt::BtnFilterClick);
}

// Clears the hook that SaveValueLists installs; RestoreValueLists leaves it in place after a
// preview.
TFormXLFlt::~TFormXLFlt()
{
    // The fields outlive the page: they must not call back into it.
    for (int i = 0; i < object_.Filters.Count(); ++i)
        if (TFltField* field = object_.Filters.Item(i)->Field)
            field->OnBeforeDropDown = nullptr;
}

// Items are added in the order of their Ord, and a number without an item is skipped. A master
// must come before its children: when its node is not there yet, FindNodeByKey falls back to the
// root and the child would show at the top level.
void TFormXLFlt::BuildTree()
{
    TXLTreeNode* root = AddNode(nullptr, QStringLiteral("Поля фильтра"), 0, 0);
    TXLFltData& data = object_.Filters;
    for (int i = 0; i < data.Count(); ++i) {
        auto* item = static_cast<TXLFltItem*>(data.FindByOrd(i));
        if (!item)
            continue;
        AddNode(FindNodeByKey(item->ParentID, root), item->Field ? item->Field->Title() : kError, item->ID,
                item->ParentID);
    }
}

// At most one of root_ and current_ is set, as the root has key 0 and items have other keys. With
// neither, the grid gets no rows. The rows are built before SetRowCount, since the count is taken
// from them.
void TFormXLFlt::NodeChanged(TXLTreeNode* node)
{
    root_ = node && node->Key == 0 && node == eTree()->topLevelItem(0);
    current_ = node && node->Key ? static_cast<TXLFltItem*>(object_.Filters.FindByID(node->Key)) : nullptr;
    BuildRows();
    SetRowCount(int(rows_.size()));
}

// Kind decides which closures a row has and how the grid treats it: 'R' is shown only (Get); 'T',
// 'W' and 'D' are typed as free text, word characters or digits (Get, Set); 'S' is chosen from the
// SQL type names (Get, Set); 'L' is a No/Yes flag (Flag, SetFlag); 'B' opens a dialog (Get,
// Press). The closures hold plain pointers to the item and its field, so the rows have to be built
// anew when the selection changes.
void TFormXLFlt::BuildRows()
{
    rows_.clear();
    if (root_) {
        // The root stands for the whole filter and has this single row. FixFltWhere points to a
        // string kept elsewhere; while the pointer is null the row reads "(sql)" and its button
        // does nothing.
        TRow row{QStringLiteral("Дополнительное условие"), 'B'};
        row.Get = [this] {
            return FixFltWhere && !FixFltWhere->isEmpty() ? QStringLiteral("(SQL)") : QStringLiteral("(sql)");
        };
        row.Press = [this] {
            if (!FixFltWhere)
                return;
            // Splitting an empty string would give one empty line, so an empty condition is passed
            // on as no lines at all.
            QStringList lines = FixFltWhere->isEmpty() ? QStringList() : FixFltWhere->split(u'\n');
            if (!EditSqlScript(lines, object_, this))
                return;
            // The line breaks count towards the limit too: the lines "a" and "b" make a text of 3
            // characters.
            const QString text = lines.join(u'\n');
            // A longer condition would not fit its column: it is refused
            // before anything is stored, never cut.
            if (text.size() > kXLFixFltWhereMax) {
                ShowMessage(XLFixFltWhereTooLong());
                return;
            }
            *FixFltWhere = text;
        };
        rows_.push_back(row);
        return;
    }
    TXLFltItem* item = current_;
    if (!item)
        return;
    TFltField* field = item->Field;
    // A non-blank RegName is what marks a registered field, here as well as in AddField.
    const bool registered = !item->RegName.trimmed().isEmpty();
    auto flag = [](const QString& caption, std::function<bool()> get, std::function<void(bool)> set) {
        TRow row{caption, 'L'};
        row.Flag = std::move(get);
        row.SetFlag = std::move(set);
        return row;
    };
    auto typed = [](const QString& caption, char kind, std::function<QString()> get,
                    std::function<void(const QString&)> set) {
        TRow row{caption, kind};
        row.Get = std::move(get);
        row.Set = std::move(set);
        return row;
    };
    TRow type{QStringLiteral("Тип поля"), 'R'};
    type.Get = [item, registered] {
        return registered ? QStringLiteral("Зарегистрированное в АРМе") : XLFltTypeCaption(item->FltType);
    };
    rows_.push_back(type);
    // An exception leaves the old name in place, since the assignment comes last. Finding the item
    // itself under the name is no clash, so entering the same name again passes.
    rows_.push_back(typed(
        QStringLiteral("Наименование"), 'W', [item] { return item->Name; },
        [this, item](const QString& text) {
            const TXLTreeItem* other = object_.Filters.FindByName(text);
            if (other && other != item)
                throw Exception(QStringLiteral("Имя поля должно быть уникально"));
            if (TXLTreeData::IsReservedName(text))
                throw Exception(QStringLiteral("Имя поля не должно совпадать с зарезервированными функциями"));
            item->Name = text;
        }));
    // An item without a field still shows its type and name; the rows below would all need the
    // field.
    if (!field)
        return;
    // The title lives in three places, the field, the item and the tree node. Setting the node's
    // text directly spares a rebuild of the tree.
    rows_.push_back(typed(
        QStringLiteral("Заголовок"), 'T', [field] { return field->Title(); },
        [this, field, item](const QString& text) {
            field->SetTitle(text);
            item->Title = text;
            if (TXLTreeNode* node = Selected())
                node->setText(0, text);
        }));
    // The helpers from here on capture by reference because they run only during this call. The
    // closures they return outlive it and therefore capture the pointers by value.
    auto tableField = [&] {
        return typed(
            QStringLiteral("Поле таблицы"), 'T', [field] { return field->FieldName(); },
            [field, item](const QString& text) {
                field->SetFieldName(text);
                item->FieldName = text;
            });
    };
    // Kept in both the field and the item, which must agree; "required" below is kept in the item
    // alone, while the other flags belong to the field.
    auto toSql = [&] {
        return flag(
            QStringLiteral("Используется в общем WHERE"), [field] { return field->ToSQL; },
            [field, item](bool on) {
                field->ToSQL = on;
                item->ToSql = on;
            });
    };
    auto required = [&] {
        return flag(
            QStringLiteral("Обязательное поле"), [item] { return item->Required; },
            [item](bool on) { item->Required = on; });
    };
    // The row shows the opposite of UsrEdit: "Да" stores false, so the user cannot switch the
    // field off.
    auto alwaysOn = [&] {
        return flag(
            QStringLiteral("Всегда включено"), [field] { return !field->UsrEdit(); },
            [field](bool on) { field->SetUsrEdit(!on); });
    };
    auto zoomed = [&] {
        return flag(
            QStringLiteral("Развернуто"), [field] { return field->Zoomed(); },
            [field](bool on) { field->SetZoomed(on); });
    };
    auto isOn = [&] {
        return flag(
            QStringLiteral("Включено"), [field] { return field->IsOn(); }, [field](bool on) { field->SetIsOn(on); });
    };
    // The editor works directly on the item's DropDownSQL, so nothing has to be stored after it
    // returns.
    auto listQuery = [&] {
        TRow row{QStringLiteral("Запрос по созданию списка"), 'B'};
        row.Get = [item] { return SqlText(item->DropDownSQL); };
        row.Press = [this, item] { EditSqlScript(item->DropDownSQL, object_, this); };
        return row;
    };
    // The dialog gets a copy of the list, and set is called only when the dialog is accepted. The
    // caller passes get and set because field classes keep their values in different places.
    auto choiceList = [&](std::function<QStringList()> get, std::function<void(const QStringList&)> set) {
        TRow row{QStringLiteral("Список значений"), 'B'};
        row.Get = [get] { return ListText(get()); };
        row.Press = [this, get, set] {
            QStringList list = get();
            if (EditStringsDialog(QStringLiteral("Редактирование списка значений"), list, true, this))
                set(list);
        };
        return row;
    };
    // Null for a field that is not numeric. The closures of bounds use it unchecked, so the
    // callers test it before adding those rows.
    auto* numeric = dynamic_cast<TFltNumeric*>(field);
    auto bounds = [&] {
        rows_.push_back(flag(
            QStringLiteral("Включая границы"), [numeric] { return numeric->IncBounds; },
            [numeric](bool on) { numeric->IncBounds = on; }));
        // Index 0 is the left bound of the range and 1 the right one, each switched on by itself.
        rows_.push_back(flag(
            QStringLiteral("Включена левая часть"), [numeric] { return numeric->GetByIndex(0); },
            [numeric](bool on) { numeric->SetByIndex(0, on); }));
        rows_.push_back(flag(
            QStringLiteral("Включена правая часть"), [numeric] { return numeric->GetByIndex(1); },
            [numeric](bool on) { numeric->SetByIndex(1, on); }));
    };
    // Two field classes have a WithTime of their own. The date class is tried first; if the field
    // is neither, the row reads "Нет" and ignores edits.
    auto withTime = [&](const QString& caption) {
        if (auto* date = dynamic_cast<TCustomFltDate*>(field))
            return flag(
                caption, [date] { return date->WithTime; }, [date](bool on) { date->WithTime = on; });
        auto* list = dynamic_cast<TFltCustomDateList*>(field);
        return flag(
            caption, [list] { return list && list->WithTime; },
            [list](bool on) {
                if (list)
                    list->WithTime = on;
            });
    };
    // Clearing the cell stores 0, as IntOf turns an empty text into 0.
    auto round = [&] {
        auto* real = dynamic_cast<TCustomFltReal*>(field);
        return typed(
            QStringLiteral("Округлять до знаков после запятой"), 'D',
            [real] { return QString::number(real ? real->Round : 0); },
            [real](const QString& text) {
                if (real)
                    real->Round = IntOf(text);
            });
    };
    auto seconds = [&] {
        auto* time = dynamic_cast<TCustomFltTime*>(field);
        return flag(
            QStringLiteral("Время с секундами"), [time] { return time && time->WithSeconds(); },
            [time](bool on) {
                if (time)
                    time->SetWithSeconds(on);
            });
    };

    // Registered fields end here: AddRegField assigns them no FltType, so the choice of rows by
    // kind below does not apply to them.
    if (registered) {
        rows_.push_back(tableField());
        rows_.push_back(toSql());
        rows_.push_back(required());
        return;
    }
    // A group gets no table field and no "required" row, hence the return before both are added.
    if (item->FltType == kXLFltGroup) {
        rows_.push_back(toSql());
        rows_.push_back(zoomed());
        rows_.push_back(alwaysOn());
        return;
    }
    rows_.push_back(tableField());
    rows_.push_back(toSql());
    // Adds the rows special to the kind, between the table field and WHERE rows above and the two
    // closing rows below. Kinds that differ in nothing shown here share a branch, and a number not
    // listed gets just the common rows.
    switch (item->FltType) {
    case 0: {
        auto* s = dynamic_cast<TFltString*>(field);
        rows_.push_back(isOn());
        rows_.push_back(typed(
            QStringLiteral("Маска"), 'T', [field] { return field->EditMask; },
            [field](const QString& text) { field->EditMask = text; }));
        rows_.push_back(typed(
            QStringLiteral("Максимальная длина"), 'D', [s] { return QString::number(s->MaxLength); },
            [s](const QString& text) { s->MaxLength = IntOf(text); }));
        rows_.push_back(typed(
            QStringLiteral("Разделитель"), 'T', [s] { return s->Separator(); },
            [s](const QString& text) { s->SetSeparator(text); }));
        rows_.push_back(choiceList([field] { return field->ChoiceList(); },
                                   [field](const QStringList& list) { field->SetChoiceList(list); }));
        rows_.push_back(listQuery());
        break;
    }
    case 1:
    case 16:
        if (numeric)
            bounds();
        rows_.push_back(withTime(QStringLiteral("Дата со временем")));
        rows_.push_back(zoomed());
        break;
    case 2:
    case 17:
        rows_.push_back(isOn());
        rows_.push_back(withTime(QStringLiteral("Дата и время")));
        break;
    case 3: {
        auto* b = dynamic_cast<TFltBoolean*>(field);
        rows_.push_back(isOn());
        rows_.push_back(flag(
            QStringLiteral("Проверка на пустое"), [b] { return b && b->IsNull; },
            [b](bool on) {
                if (b)
                    b->IsNull = on;
            }));
        break;
    }
    case 4:
    case 11:
        if (numeric)
            bounds();
        rows_.push_back(zoomed());
        break;
    case 5:
    case 12:
    case 15:
        rows_.push_back(isOn());
        break;
    case 6:
        if (numeric)
            bounds();
        rows_.push_back(zoomed());
        rows_.push_back(round());
        break;
    case 7:
        rows_.push_back(isOn());
        rows_.push_back(round());
        break;
    case 8: {
        auto* select = dynamic_cast<TFltSelectValue*>(field);
        TRow sqlType{QStringLiteral("Тип"), 'S'};
        sqlType.Get = [select] { return SqlTypeNames().value(select ? int(select->SQLType()) : 0); };
        // The index in SqlTypeNames is the type: "Дата" stores 3. An unknown text gives index -1,
        // which is raised to 0, the undefined type.
        sqlType.Set = [select](const QString& text) {
            if (select)
                select->SetSQLType(TVariantType(std::max<qsizetype>(0, SqlTypeNames().indexOf(text))));
        };
        rows_.push_back(sqlType);
        rows_.push_back(choiceList([select] { return select ? select->Strings() : QStringList(); },
                                   [select](const QStringList& list) {
                                       if (select)
                                           select->SetStrings(list);
                                   }));
        rows_.push_back(listQuery());
        break;
    }
    case 9:
        if (numeric)
            bounds();
        rows_.push_back(seconds());
        rows_.push_back(zoomed());
        break;
    case 10:
        rows_.push_back(isOn());
        rows_.push_back(seconds());
        break;
    case 13: {
        auto* bits = dynamic_cast<TFltBits*>(field);
        rows_.push_back(choiceList([field] { return field->ChoiceList(); },
                                   [field](const QStringList& list) { field->SetChoiceList(list); }));
        // The mask flag is the opposite of AsList, so both closures negate it.
        rows_.push_back(flag(
            QStringLiteral("Использовать как маску"), [bits] { return bits && !bits->AsList; },
            [bits](bool on) {
                if (bits)
                    bits->AsList = !on;
            }));
        rows_.push_back(zoomed());
        break;
    }
    default:
        break;
    }
    rows_.push_back(required());
    rows_.push_back(alwaysOn());
}

// Null for a row out of range, which the callers test for. The pointer leads into rows_ and is
// good only until the next BuildRows.
const TFormXLFlt::TRow* TFormXLFlt::Row(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr;
}

// Flag rows are handled apart because they have no Get; their text comes from the flag.
QString TFormXLFlt::GetCellText(int column, int row) const
{
    const TRow* r = Row(row);
    if (!r)
        return {};
    if (column == 0)
        return r->Caption;
    if (r->Kind == 'L')
        return XLYesNo(r->Flag());
    return r->Get ? r->Get() : QString();
}

// Flags and SQL types open a drop-down and 'B' rows a button; the typed kinds and the shown-only
// 'R' use the plain style.
TXLEditStyle TFormXLFlt::GetEditStyle(int row) const
{
    const TRow* r = Row(row);
    if (!r)
        return TXLEditStyle::Simple;
    if (r->Kind == 'L' || r->Kind == 'S')
        return TXLEditStyle::PickList;
    return r->Kind == 'B' ? TXLEditStyle::Ellipsis : TXLEditStyle::Simple;
}

// Blocks typing only. Flags, SQL types and button rows still change through EditChange,
// EditSelectNext and EditButtonPress, whereas 'R' has no way to change.
bool TFormXLFlt::GetCellReadOnly(int row) const
{
    const TRow* r = Row(row);
    return !r || r->Kind == 'R' || r->Kind == 'L' || r->Kind == 'B' || r->Kind == 'S';
}

QStringList TFormXLFlt::GetEditList(int row) const
{
    const TRow* r = Row(row);
    if (r && r->Kind == 'L')
        return {XLYesNo(false), XLYesNo(true)};
    if (r && r->Kind == 'S')
        return SqlTypeNames();
    return {};
}

// Digit rows refuse a minus sign as well, so a negative number cannot be typed into a length or a
// rounding.
bool TFormXLFlt::EditAcceptKey(int row, QChar key) const
{
    const TRow* r = Row(row);
    if (r && r->Kind == 'W')
        return IsXLWordChar(key);
    if (r && r->Kind == 'D')
        return key.isDigit();
    return true;
}

// An 'S' row has a Set too but is left out here: its value arrives through EditChange.
void TFormXLFlt::SetEditText(int row, const QString& text)
{
    const TRow* r = Row(row);
    if (r && r->Set && r->Kind != 'S')
        r->Set(text);
}

// Any text other than "Да" switches a flag off.
void TFormXLFlt::EditChange(int row, const QString& text)
{
    const TRow* r = Row(row);
    if (!r)
        return;
    if (r->Kind == 'L')
        r->SetFlag(text == XLYesNo(true));
    else if (r->Kind == 'S')
        r->Set(text);
}

// Flags flip, SQL types go round the list: from "Строковый", index 4 of 5, (4 + 1) % 5 = 0 leads
// back to the first name. A text not in the list has index -1 and so leads to the first name as
// well.
bool TFormXLFlt::EditSelectNext(int row)
{
    const TRow* r = Row(row);
    if (!r)
        return false;
    if (r->Kind == 'L') {
        r->SetFlag(!r->Flag());
        return true;
    }
    if (r->Kind == 'S') {
        const int next = (int(SqlTypeNames().indexOf(r->Get())) + 1) % int(SqlTypeNames().size());
        r->Set(SqlTypeNames().value(next));
        return true;
    }
    return false;
}

void TFormXLFlt::EditButtonPress(int row)
{
    const TRow* r = Row(row);
    if (r && r->Kind == 'B' && r->Press)
        r->Press();
}

// Shared end of both add commands: item is already in the data and carries its type, while make
// creates the filter field for the group and position worked out here. The place comes from the
// selected node: inside it when it is a standard group, beside it under the same master when it is
// another field, at the top level for the root or no selection.
void TFormXLFlt::AddField(TXLFltItem* item, const std::function<TFltField*(TFltField* group, int position)>& make)
{
    TXLFltData& data = object_.Filters;
    item->ToSql = true;
    item->Name = data.UniqueName(QStringLiteral("Поле"));
    TXLTreeNode* root = dynamic_cast<TXLTreeNode*>(eTree()->topLevelItem(0));
    TXLTreeNode* anchor = Selected() ? Selected() : root;
    TXLTreeNode* parentNode = root;
    TFltField* group = nullptr;
    if (anchor && anchor != root) {
        auto* anchorItem = static_cast<TXLFltItem*>(data.FindByID(anchor->Key));
        // Registered fields are shut out by the RegName test, so a new field never goes inside one
        // of them.
        if (anchorItem && anchorItem->FltType == kXLFltGroup && anchorItem->RegName.trimmed().isEmpty()) {
            item->ParentID = anchorItem->ID;
            group = anchorItem->Field;
            parentNode = anchor;
        } else if (anchorItem) {
            // Under any other field the new one becomes its sibling.
            item->ParentID = anchorItem->ParentID;
            // ParentID 0 finds no master, and a null group puts the new field at the top level of
            // the filter.
            auto* master = static_cast<TXLFltItem*>(data.FindByID(anchorItem->ParentID));
            group = master ? master->Field : nullptr;
            parentNode = static_cast<TXLTreeNode*>(anchor->parent());
        }
    }
    // The number of fields already in the group is the first free index, so the new field goes
    // last: after 3 fields it gets position 3.
    const int position = FltFieldCount(&data.Filter(), group);
    // Renumber takes the order from the tree, so the new item needs a node before it runs. The
    // text can stay empty because RebuildTree makes the nodes anew.
    AddNode(parentNode, QString(), item->ID, item->ParentID);
    item->Field = make(group, position);
    // When make returns null the item stays without a field, and the tree shows it as an erroneous
    // element.
    if (item->Field) {
        item->Title = item->Field->Title();
        item->FieldName = item->Field->FieldName();
        item->Field->ToSQL = true;
    }
    // Has to be set before RebuildTree, which selects this key once the new nodes are there.
    SelectKey = item->ID;
    Renumber(data);
    RebuildTree();
}

// The checks come before AddNew, so a refused call leaves no half-made item in the data.
void TFormXLFlt::AddStdField(int kind)
{
    if (!Editable() || kind < 0 || kind >= kXLFltTypeCount)
        return;
    auto* item = static_cast<TXLFltItem*>(object_.Filters.AddNew());
    item->FltType = kind;
    AddField(item, [this, kind](TFltField* group, int position) {
        TDBFlt* filter = &object_.Filters.Filter();
        const QString className = XLFltTypeClass(kind);
        TFltField* field = AddFltField(className, filter, group, QString(), QString(), QString(),
                                       UniqueComponentName(filter, className), position);
        if (field && kind == kXLFltGroup)
            field->SetVisible(true);
        return field;
    });
}

// The definition is looked up before an item is added: if it is not found, nothing changes.
void TFormXLFlt::AddRegField(const QString& section, const QString& name)
{
    TFltDefItem* def = FltDefs().FindDef(section, name);
    if (!Editable() || !def)
        return;
    auto* item = static_cast<TXLFltItem*>(object_.Filters.AddNew());
    item->RegSection = def->Section;
    item->RegName = def->Name;
    AddField(item, [this, def](TFltField* group, int position) {
        TDBFlt* filter = &object_.Filters.Filter();
        // The new field is not taken from the call itself but from LastField of the shared
        // definition list, so it must be read right after, before another field is created.
        def->CreateField(filter, group, def->FieldName, QString(), def->GetTitle(),
                         UniqueComponentName(filter, def->FieldClass), position);
        return FltDefs().LastField;
    });
}

// Does nothing on the root, for which current_ is null. Once the user agrees, DeleteLeaf runs the
// closure first: the field is deleted while its item still exists, and current_ is cleared before
// the item goes, so that it does not point to a removed item.
void TFormXLFlt::BtnDelClick()
{
    TXLFltItem* item = current_;
    TXLTreeNode* node = Selected();
    if (item && node)
        DeleteLeaf(object_.Filters, item, QStringLiteral("Удалить поле"), node->text(0),
                   QStringLiteral("Удаление поля"), [this, item] {
                       delete item->Field;
                       current_ = nullptr;
                   });
}

void TFormXLFlt::TreeKey(int key)
{
    if (key == Qt::Key_Delete) {
        BtnDelClick();
    } else if (key == Qt::Key_Insert) {
        // Insert adds nothing by itself but opens the popup menu at the lower left corner of the
        // current node, where the kind of field is chosen.
        QTreeWidgetItem* node = eTree()->currentItem();
        const QRect rect = node ? eTree()->visualItemRect(node) : QRect();
        PopupMenuAt(rect.bottomLeft());
    }
}

// Refuses the root, whose key 0 belongs to no item. The target is not examined: a drop on a field
// that takes no children puts the source beside it.
bool TFormXLFlt::CanDrop(TXLTreeNode* source, TXLTreeNode*) const
{
    return object_.Filters.FindByID(source->Key) != nullptr;
}

// Moves the source in three places at once: ParentID of the item, parent and index of the filter
// field, and the tree node. It goes first under the root, first inside a group when Ctrl is held,
// and otherwise beside the target under the target's master. Ord is not set here; Renumber derives
// it from the new order of the nodes.
void TFormXLFlt::DropNode(TXLTreeNode* source, TXLTreeNode* target, bool ctrl)
{
    TXLFltData& data = object_.Filters;
    auto* item = static_cast<TXLFltItem*>(data.FindByID(source->Key));
    if (!item)
        return;
    QTreeWidgetItem* root = eTree()->topLevelItem(0);
    auto* targetItem = static_cast<TXLFltItem*>(data.FindByID(target->Key));
    TFltField* field = item->Field;
    // Taken out first, so that the target's index below is counted without the source. removeChild
    // does not delete the node, which is inserted again in each branch.
    source->parent()->removeChild(source);
    if (target == root || !targetItem) {
        item->ParentID = 0;
        if (field) {
            field->SetFilter(&data.Filter());
            field->SetIndex(0);
        }
        root->insertChild(0, source);
    } else if (ctrl && targetItem->FltType == kXLFltGroup && targetItem->Field) {
        item->ParentID = targetItem->ID;
        if (field)
            field->SetParentField(targetItem->Field);
        target->insertChild(0, source);
    } else {
        // Must be worked out before ParentID is overwritten, as it compares the old masters. With
        // siblings A, B, C and A dropped on C, the nodes left are B, C and C is at 1; before is
        // true, so A goes in at 2, giving B, C, A. C dropped on A goes in at 0, giving C, A, B.
        const bool before =
            field && targetItem->Field && item->Ord < targetItem->Ord && item->ParentID == targetItem->ParentID;
        item->ParentID = targetItem->ParentID;
        auto* master = static_cast<TXLFltItem*>(data.FindByID(targetItem->ParentID));
        if (field && targetItem->Field) {
            // Read before the field changes its parent, because that move may shift the target's
            // index.
            const int position = targetItem->Field->Index();
            if (master && master->Field)
                field->SetParentField(master->Field);
            else
                field->SetFilter(&data.Filter());
            field->SetIndex(position);
        }
        QTreeWidgetItem* parent = target->parent();
        const int at = parent->indexOfChild(target);
        // A field moved down among its siblings lands after the target.
        parent->insertChild(before ? at + 1 : at, source);
    }
    SelectKey = item->ID;
    Renumber(data);
    RebuildTree();
}

// Prepares the preview: remembers the lists typed into the definition for fields that also have a
// list query, and hooks the query to their drop-down. Only select and string fields take part; the
// rest are passed over without a hook. RestoreValueLists must follow, or the queried values would
// stay in the definition.
void TFormXLFlt::SaveValueLists()
{
    saved_.clear();
    TXLFltData& data = object_.Filters;
    for (int i = 0; i < data.Count(); ++i) {
        TXLFltItem* item = data.Item(i);
        TFltField* field = item->Field;
        if (!field || item->DropDownSQL.join(u'\n').trimmed().isEmpty())
            continue;
        // A select field keeps its values in Strings, a string field in ChoiceList;
        // RestoreValueLists makes the same choice when it puts them back.
        if (auto* select = dynamic_cast<TFltSelectValue*>(field))
            saved_.push_back({item, select->Strings()});
        else if (dynamic_cast<TFltString*>(field))
            saved_.push_back({item, field->ChoiceList()});
        else
            continue;
        field->OnBeforeDropDown = [this](TFltField* f) { FillListFromQuery(f); };
        field->ButtonAlways = true;
    }
}

// Puts back the lists alone; ButtonAlways and the drop-down hook stay as SaveValueLists set them.
void TFormXLFlt::RestoreValueLists()
{
    for (const TSavedList& saved : saved_) {
        TFltField* field = saved.Item->Field;
        if (auto* select = dynamic_cast<TFltSelectValue*>(field))
            select->SetStrings(saved.Lines);
        else if (field)
            field->SetChoiceList(saved.Lines);
    }
    saved_.clear();
}

// Runs the item's query in batches split at lines reading GO, in any case and with blanks around,
// and replaces the field's list with the first text column of the last batch's result. Earlier
// batches can prepare data for the last one, as they run through the same query object.
void TFormXLFlt::FillListFromQuery(TFltField* field)
{
    TXLFltItem* item = object_.Filters.FindByField(field);
    if (!item || item->DropDownSQL.join(u'\n').trimmed().isEmpty())
        return;
    QStringList list;
    TLwQuery q(GetCurDatabaseName());
    try {
        QStringList batch;
        QStringList lines = item->DropDownSQL;
        // The added GO ends the last batch, so it runs inside the loop like the others: "A", "GO",
        // "B" becomes two runs, A and then B. A script already ending in GO just yields an empty
        // batch, which is skipped.
        lines << QStringLiteral("GO");
        for (const QString& line : lines) {
            if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) != 0) {
                batch << line;
                continue;
            }
            if (batch.join(u'\n').trimmed().isEmpty())
                continue;
            q.Close();
            RunQueryLines(&q, true, batch);
            batch.clear();
        }
        // The first text or memo column wins: for a result of a number and a name it is column 1.
        // With no open result or no such column it stays -1 and the list remains empty.
        int column = -1;
        for (int c = 0; q.Active() && c < q.FieldCount() && column < 0; ++c)
            if (IsTextOrMemo(q.FieldDataType(c)))
                column = c;
        for (; column >= 0 && !q.Eof(); q.Next())
            list << q.ValueAt(column).toString();
    } catch (const std::exception& e) {
        // The error is shown and the method goes on, so the field gets the values read before the
        // failure, often none, instead of keeping its old list.
        ShowQueryError(e);
    }
    q.Close();
    if (auto* select = dynamic_cast<TFltSelectValue*>(field))
        select->SetStrings(list);
    else
        field->SetChoiceList(list);
}

// The dialog works on the definition's own filter, so the state is saved first and loaded back on
// both ways out; what the user enters there is dropped, and changed is not looked at. An exception
// is passed on after the restore for BtnFilterClick to show.
void TFormXLFlt::ShowFilterPreview(TDBFlt& filter)
{
    QStringList state;
    filter.SaveState(state);
    bool changed = false;
    try {
        ExecFltDialog(&filter, changed);
    } catch (...) {
        QStringList failed;
        filter.LoadState(state, &failed, QString(), nullptr);
        throw;
    }
    QStringList failed;
    filter.LoadState(state, &failed, QString(), nullptr);
}

// The value lists are saved around ShowFilterPreview, which restores the filter state itself.
// After a failure they are put back before the message appears, so the definition is whole again
// while the message is open.
void TFormXLFlt::BtnFilterClick()
{
    SaveValueLists();
    try {
        ShowFilterPreview(object_.Filters.Filter());
    } catch (const std::exception& e) {
        RestoreValueLists();
        ShowQueryError(e);
        return;
    }
    RestoreValueLists();
}
