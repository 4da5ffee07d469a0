/*
 * Holds a report's definition in memory and moves it to and from the database. Three collections
 * (data sources, filter fields, parameters) share the header's ID, which has to be set before
 * loading or saving because their SQL selects by it. A loaded row reaches its item as a list of
 * values in the order of FieldNames, and a filter row also builds a live field inside the filter.
 * Saving replaces the rows instead of updating them: under a lock on the header row each
 * collection deletes its rows and inserts them again, all in one transaction.
 */
#include "libmain/print/xlreports/xlobject.h"

#include "libmain/data/dataset.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/flttime.h"
#include "libmain/print/xlreports/fltdefs.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/componentname.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A row shorter than expected and a null column both read as an empty text; Int does the same with
// 0.
QString Text(const QVariantList& f, int i)
{
    return i < f.size() && !VarIsEmptyOrNull(f[i]) ? f[i].toString() : QString();
}

int Int(const QVariantList& f, int i)
{
    return i < f.size() && !VarIsEmptyOrNull(f[i]) ? f[i].toInt() : 0;
}

QStringList BodyLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Splitting an empty text would give one empty line, so that case is answered with no lines at
    // all.
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// The value of a "Key=Value" line; false when the key is absent.
bool OptionValue(const QStringList& lines, const QString& key, QString& value)
{
    // The first line with the key wins, and value is left untouched when there is none.
    for (const QString& line : lines) {
        // Only the first "=" separates, so a value may contain more of them, as in
        // "DropDownSQL=SELECT A FROM T WHERE B=1". A line that starts with "=" has no key and is
        // passed over.
        const int eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

// present tells only that the key is there: "Round=x" gives the default and still sets present to
// true.
int OptionInt(const QStringList& lines, const QString& key, int defaultValue, bool* present = nullptr)
{
    QString value;
    const bool found = OptionValue(lines, key, value);
    if (present)
        *present = found;
    if (!found)
        return defaultValue;
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

TDateTime DateFromText(const QString& text)
{
    // Day first, so "1.2.2024" is 1 February 2024; any text that is not such a date gives the zero
    // date.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    return d.isValid() ? TDateTime::FromQDate(d) : TDateTime();
}

} // namespace

// The position of a name is its number in the switch of TXLTagResolver::TemplateFunction, so the
// order must not change without that switch.
const QStringList& XLTemplateFunctionNames()
{
    static const QStringList names{
        QStringLiteral("GetPointName"),   QStringLiteral("FilterSQL"),   QStringLiteral("FilterOn"),
        QStringLiteral("FltOn"),          QStringLiteral("FltMinOn"),    QStringLiteral("FltMaxOn"),
        QStringLiteral("FltValue"),       QStringLiteral("FltMinValue"), QStringLiteral("FltMaxValue"),
        QStringLiteral("FltSqlValue"),    QStringLiteral("ParValue"),    QStringLiteral("ParSqlValue"),
        QStringLiteral("IsNullSqlValue"), QStringLiteral("IsNullValue")};
    return names;
}

// Same order as the enum TDataSetFunc in xlfunctions.cpp, which numbers these names from 0.
const QStringList& XLDataSetFunctionNames()
{
    static const QStringList names{QStringLiteral("Дата_прописью"),     QStringLiteral("Дата_прописью_Доп"),
                                   QStringLiteral("Дата_прописью_Год"), QStringLiteral("Период_прописью"),
                                   QStringLiteral("Число_прописью"),    QStringLiteral("Вес_прописью"),
                                   QStringLiteral("Сумма_прописью"),    QStringLiteral("Сумма_прописью_без_копеек"),
                                   QStringLiteral("Сумма_центробанка"), QStringLiteral("Сумма_центробанка_прописью"),
                                   QStringLiteral("Месяц_прописью"),    QStringLiteral("Месяц_короткий_прописью"),
                                   QStringLiteral("ФИО_Инициалы"),      QStringLiteral("РубКоп")};
    return names;
}

// Sets the position and the collection's key together, so that the two cannot drift apart;
// assigning Ord directly would leave the old key.
void TXLTreeItem::SetOrd(int ord)
{
    Ord = ord;
    SetKeyInt(ord);
}

// Data sources and filter fields both begin with these four columns, in this order; a change in
// FieldNames has to be followed here.
void TXLTreeItem::ReadTreeFields(const QVariantList& f)
{
    ID = Int(f, 0);
    ParentID = Int(f, 1);
    SetOrd(Int(f, 2));
    Name = Text(f, 3);
}

void TXLQueryItem::ReadFields(const QVariantList& f)
{
    // No values means that the item does not come from a row (see TXLTreeData::AddNew); its
    // initial values stay.
    if (f.isEmpty())
        return;
    // "ID;ParentID;Ord;AliasName;RangeName;MasterAlias;MacroBefore;MacroAfter;Disabled;Body"
    ReadTreeFields(f);
    RangeName = Text(f, 4);
    MasterAlias = Text(f, 5);
    MacroBefore = Text(f, 6);
    MacroAfter = Text(f, 7);
    Disabled = Int(f, 8) != 0;
    Lines = BodyLines(Text(f, 9));
}

void TXLFltItem::ReadFields(const QVariantList& f)
{
    if (f.isEmpty())
        return;
    // "ID;ParentID;Ord;Name;Title;FieldName;FltType;ToSql;Required;RegSection;RegName;Options"
    ReadTreeFields(f);
    Title = Text(f, 4);
    FieldName = Text(f, 5);
    ToSql = Int(f, 7) != 0;
    Required = Int(f, 8) != 0;
    RegSection = Text(f, 9);
    RegName = Text(f, 10);
    // A field with a registry name takes its kind and options from that definition, so the type
    // and options of the row are read only for fields without one.
    if (RegName.trimmed().isEmpty()) {
        FltType = Int(f, 6);
        Lines = BodyLines(Text(f, 11));
    }
}

void TXLParamItem::ReadFields(const QVariantList& f)
{
    if (f.isEmpty())
        return;
    // "Ord;Name;ParType;DefValue;FltName;Required"
    SetOrd(Int(f, 0));
    // The parameter rows are read without an ID, so the position stands in for it and FindByID
    // works here too.
    ID = Ord;
    Name = Text(f, 1);
    ParType = Int(f, 2);
    DefValue = Text(f, 3);
    FltName = Text(f, 4);
    Required = Int(f, 5) != 0;
    // Has to come after ParType, which decides how the default text is read.
    ValueFromDefault();
}

// A default that cannot be read becomes the zero value of its type. Numbers take a decimal point
// whatever the locale: "1.5" is 1.5, "1,5" gives 0. For a boolean only "1" is true, and a string
// keeps its outer blanks, unlike the other types.
void TXLParamItem::ValueFromDefault()
{
    const QString text = DefValue.trimmed();
    bool ok = false;
    switch (ParType) {
    case ptDate:
        SetAsDate(DateFromText(text));
        break;
    case ptInteger: {
        const int n = text.toInt(&ok);
        SetAsInteger(ok ? n : 0);
        break;
    }
    case ptFloat: {
        const double x = text.toDouble(&ok);
        SetAsFloat(ok ? x : 0.0);
        break;
    }
    case ptBoolean:
        SetAsBoolean(text == QLatin1String("1"));
        break;
    default:
        SetAsString(DefValue);
        break;
    }
}

// Gives the value in the parameter's own type, not a null variant.
QVariant TXLParamItem::EmptyValue() const
{
    switch (ParType) {
    case ptDate:
        return QVariant::fromValue(TDateTime());
    case ptInteger:
        return 0;
    case ptFloat:
        return 0.0;
    case ptBoolean:
        return false;
    default:
        return QString();
    }
}

// Zero counts as empty for dates and numbers, so an integer parameter cannot carry 0 as a
// filled-in value. A boolean is never empty, as false is an answer too.
bool TXLParamItem::IsEmptyValue() const
{
    if (ParType == ptBoolean)
        return false;
    if (VarIsEmptyOrNull(Value))
        return true;
    switch (ParType) {
    case ptString:
        return AsString().trimmed().isEmpty();
    case ptDate:
        return AsDate().IsZero();
    case ptInteger:
        return AsInteger() == 0;
    case ptFloat:
        // Floats are compared with a tolerance, so a rounding remainder near zero still counts as
        // empty.
        return std::abs(AsFloat()) <= 1e-10;
    default:
        return false;
    }
}

QString TXLParamItem::AsString() const
{
    if (VarIsEmptyOrNull(Value))
        return QString();
    if (VarIsDate(Value)) {
        const TDateTime d = VarToDateTime(Value);
        // Only the day is written; a time of day in the value is dropped.
        return d.IsZero() ? QString() : d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
    }
    return Value.toString();
}

TDateTime TXLParamItem::AsDate() const
{
    if (VarIsEmptyOrNull(Value))
        return TDateTime();
    if (VarIsDate(Value))
        return VarToDateTime(Value);
    // Text is read as day.month.year, which matches what AsString writes; any other kind of value
    // is taken as the number a TDateTime is made from.
    if (Value.metaType().id() == QMetaType::QString)
        return DateFromText(Value.toString());
    return TDateTime(Value.toDouble());
}

double TXLParamItem::AsFloat() const
{
    return VarIsEmptyOrNull(Value) ? 0.0 : VarToNumber(Value);
}

int TXLParamItem::AsInteger() const
{
    return VarIsEmptyOrNull(Value) ? 0 : Value.toInt();
}

bool TXLParamItem::AsBoolean() const
{
    return !VarIsEmptyOrNull(Value) && Value.toBool();
}

// ---- collections

TXLTreeData::TXLTreeData(TItemClass itemClass) : TDataCollection(std::move(itemClass))
{}

// The new ID is one above the highest in memory, so IDs 3 and 7 give 8. It only links items to
// each other until they are saved, when the database gives out its own.
TXLTreeItem* TXLTreeData::AddNew()
{
    int maxId = 0;
    for (int i = 0; i < Count(); ++i)
        maxId = std::max(maxId, Item(i)->ID);
    // The values of the last row must go first: TXLFltData::AddItem takes a filled list for a
    // loaded row and would build a live field from it.
    FieldList.clear();
    auto* item = static_cast<TXLTreeItem*>(AddItem());
    item->ID = maxId + 1;
    // Count() already includes the new item, so the first one gets 0.
    item->SetOrd(Count() - 1);
    return item;
}

TXLTreeItem* TXLTreeData::FindByID(int id) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Item(i)->ID == id)
            return Item(i);
    }
    return nullptr;
}

TXLTreeItem* TXLTreeData::FindByOrd(int ord) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Item(i)->Ord == ord)
            return Item(i);
    }
    return nullptr;
}

// The first match wins and case is ignored, as the tags in the SQL texts may spell a name in
// another case.
TXLTreeItem* TXLTreeData::FindByName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Item(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return Item(i);
    }
    return nullptr;
}

// With "Qry" and "Qry1" taken, the base "Qry" gives "Qry2". Function names are not tested here;
// IsReservedName does that.
QString TXLTreeData::UniqueName(const QString& base) const
{
    QString name = base;
    for (int n = 1; FindByName(name); ++n)
        name = base + QString::number(n);
    return name;
}

// TXLTagResolver::Resolve looks at parameters and filter fields before functions, so an item with
// one of these names would hide the function.
bool TXLTreeData::IsReservedName(const QString& name)
{
    return XLTemplateFunctionNames().contains(name, Qt::CaseInsensitive)
           || XLDataSetFunctionNames().contains(name, Qt::CaseInsensitive);
}

void TXLTreeData::PrepareQuery()
{
    // The order matters for filter fields: TXLFltData::BuildField looks for the parent among the
    // items already loaded, so a group has to come before its fields.
    Query().SetSql({QStringLiteral("SELECT * FROM ") + TableName(), QStringLiteral("WHERE HdrCode=") + SqlInt(HdrCode),
                    QStringLiteral("ORDER BY Ord")});
}

// The pointers still belong to the collection. The stable sort keeps items with an equal Ord in
// their present sequence, so that the order saved is predictable.
std::vector<TXLTreeItem*> TXLTreeData::InOrder() const
{
    std::vector<TXLTreeItem*> items;
    for (int i = 0; i < Count(); ++i)
        items.push_back(Item(i));
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->Ord < b->Ord; });
    return items;
}

// Only clears the report's rows; the derived classes call it first and then insert theirs. On its
// own it would leave the report without them, so it belongs inside a transaction such as that of
// SaveDefinition.
void TXLTreeData::Save()
{
    Query().Close();
    RunQueryLines(&Query(), false,
                  {QStringLiteral("DELETE FROM ") + TableName() + QStringLiteral(" WHERE HdrCode=") + SqlInt(HdrCode)});
}

namespace {

// Runs one INSERT ... RETURNING ID and gives the new ID.
int InsertReturningId(TLwQuery& q, const QStringList& lines)
{
    QStringList sql = lines;
    sql << QStringLiteral("RETURNING ID");
    RunQueryLines(&q, true, sql);
    // The ID is read before Close, while the result row is still there.
    const int id = q.Field(0).AsInteger();
    q.Close();
    return id;
}

QString SqlTextOrNull(const QStringList& lines)
{
    // Text of nothing but blanks is stored as NULL and comes back as no lines.
    const QString text = lines.join(u'\n');
    return text.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(text);
}

} // namespace

TXLQueryData::TXLQueryData() : TXLTreeData([] { return std::make_unique<TXLQueryItem>(); })
{
    // The positions in this list are the indexes that TXLQueryItem::ReadFields uses, so the two
    // change together.
    FieldNames = QStringLiteral("ID;ParentID;Ord;AliasName;RangeName;MasterAlias;MacroBefore;MacroAfter;Disabled;Body");
}

void TXLQueryData::Save()
{
    TXLTreeData::Save();
    // Rows are numbered anew from 0 without gaps: items with Ord 0, 2 and 5 are stored as 0, 1 and
    // 2, while the items in memory keep their Ord.
    int counter = 0;
    for (TXLTreeItem* base : InOrder()) {
        auto* item = static_cast<TXLQueryItem*>(base);
        // ParentID refers to the IDs in memory, but the row needs the ID the database has just
        // given the parent. A parent must therefore come before its children in the order; an item
        // whose parent cannot be found is stored at the top level with 0.
        const TXLTreeItem* parent = item->ParentID ? FindByID(item->ParentID) : nullptr;
        item->NewID = InsertReturningId(
            Query(),
            {QStringLiteral("INSERT INTO XLReportQry (HdrCode, ParentID, Ord, AliasName, RangeName, MasterAlias, "
                            "MacroBefore, MacroAfter, Disabled, Body)"),
             QStringLiteral("VALUES (") + SqlInt(HdrCode) + u',' + SqlInt(parent ? parent->NewID : 0) + u','
                 + SqlInt(counter) + u',' + SqlStr(item->Name) + u',' + SqlStr(item->RangeName) + u','
                 + SqlStr(item->MasterAlias) + u',' + SqlStr(item->MacroBefore) + u',' + SqlStr(item->MacroAfter) + u','
                 + SqlBool(item->Disabled) + u',' + SqlTextOrNull(item->Lines) + u')'});
        ++counter;
    }
}

TXLFltData::TXLFltData()
    : TXLTreeData([] { return std::make_unique<TXLFltItem>(); }), filter_(std::make_unique<TDBFlt>())
{
    FieldNames =
        QStringLiteral("ID;ParentID;Ord;Name;Title;FieldName;FltType;ToSql;Required;RegSection;RegName;Options");
    // The filter asks this for each field it checks, and a required field that is off fails the
    // check with a message. The filter belongs to this collection, so the captured pointer stays
    // valid as long as the filter can call it.
    filter_->OnCheckField = [this](TDBFlt*, TFltField* field, bool& checked, QString& message) {
        const TXLFltItem* item = FindByField(field);
        if (item && item->Required && !field->IsOn()) {
            checked = false;
            message = QStringLiteral("Поле \"") + item->Title + QStringLiteral("\" должно быть включено");
        }
    };
}

TXLFltData::~TXLFltData() = default;

TXLFltItem* TXLFltData::FindByField(const TFltField* field) const
{
    // The test of field in the loop condition keeps nullptr from matching an item that has no live
    // field.
    for (int i = 0; field && i < Count(); ++i) {
        if (Item(i)->Field == field)
            return Item(i);
    }
    return nullptr;
}

bool TXLFltData::Load()
{
    try {
        filter_->SetIdent(QString::number(HdrCode));
        // The items go before the fields, so that no item is left pointing at a deleted field.
        Clear();
        // Deleting a field must also take it out of the filter, since the loop always deletes the
        // first one and ends only when the count reaches 0.
        while (filter_->Count() > 0)
            delete filter_->Fields(0);
        return TXLTreeData::Load();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

TDataItem* TXLFltData::AddItem()
{
    // Read before the item is added. Only an item from a loaded row gets its live field here; one
    // made with AddNew starts without.
    const bool fromRow = !FieldList.isEmpty();
    auto* item = static_cast<TXLFltItem*>(TXLTreeData::AddItem());
    if (fromRow)
        BuildField(*item);
    return item;
}

// Creates the live field in one of two ways: from the registered definition that the row names, or
// from the field type together with the row's options. If neither works, Field stays nullptr and
// the item is kept without a live field.
void TXLFltData::BuildField(TXLFltItem& item)
{
    item.Field = nullptr;
    // The parent is found only if it was loaded earlier; otherwise the field goes to the top level
    // of the filter.
    const TXLFltItem* parent = item.ParentID ? static_cast<const TXLFltItem*>(FindByID(item.ParentID)) : nullptr;
    TFltField* group = parent ? parent->Field : nullptr;
    TDBFlt* filter = filter_.get();
    // The count of fields already in the group is the new field's position, which puts it after
    // them.
    const int position = FltFieldCount(filter, group);
    if (!item.RegName.trimmed().isEmpty()) {
        TFltDefItem* def = FltDefs().FindDef(item.RegSection, item.RegName);
        if (!def)
            return;
        def->CreateField(filter, group, item.FieldName, QString(), item.Title,
                         UniqueComponentName(filter, def->FieldClass), position);
        // CreateField hands over its result through LastField, so it has to be taken before
        // another field is created.
        item.Field = FltDefs().LastField;
        if (item.Field)
            item.Field->ToSQL = item.ToSql;
        return;
    }
    const QString className = XLFltTypeClass(item.FltType);
    if (className.isEmpty())
        return;
    item.Field = AddFltField(className, filter, group, item.FieldName, QString(), item.Title,
                             UniqueComponentName(filter, className), position);
    if (!item.Field)
        return;
    if (item.FltType == kXLFltGroup)
        item.Field->SetVisible(true);
    item.Field->SetFieldName(item.FieldName);
    item.Field->SetTitle(item.Title);
    item.Field->ToSQL = item.ToSql;
    QString dropDown;
    // The drop-down query belongs to the item and not to the field, so it is read here, and only
    // when the field accepted the other options.
    if (DecodeOptions(item) && OptionValue(item.Lines, QStringLiteral("DropDownSQL"), dropDown))
        item.DropDownSQL = FromCommaText(dropDown);
}

// Reads the options in two steps: the state common to all fields, then the keys of the field's own
// kind, and gives the field starting values. EncodeOptions writes the same keys, so a new option
// has to be added to both.
bool TXLFltData::DecodeOptions(TXLFltItem& item)
{
    TFltField* field = item.Field;
    if (!field)
        return false;
    const QStringList& lines = item.Lines;
    try {
        bool partial = false;
        // The qualified name calls the base class version on purpose: an override in the field's
        // class is bypassed, and its own keys are read below.
        if (!field->TFltField::LoadState(lines, partial))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // Options without this key leave the field switched on.
    field->SetIsOn(OptionInt(lines, QStringLiteral("UsrIsOn"), 1) != 0);
    if (auto* numeric = dynamic_cast<TFltNumeric*>(field); numeric && !numeric->IsSimple()) {
        numeric->SetBoundValue(0, 0);
        numeric->SetBoundValue(1, 0);
    }
    const QDate today = Today().ToQDate();
    // Starting dates follow the current day and are not part of the stored options.
    const TDateTime monthStart = TDateTime::FromDate(today.year(), today.month(), 1);
    QString value;
    bool present = false;
    if (auto* s = dynamic_cast<TFltString*>(field)) {
        if (OptionValue(lines, QStringLiteral("EditMask"), value))
            s->EditMask = value;
        const int maxLength = OptionInt(lines, QStringLiteral("MaxLength"), 0, &present);
        if (present)
            s->MaxLength = maxLength;
        if (OptionValue(lines, QStringLiteral("Separator"), value))
            s->SetSeparator(value);
        if (OptionValue(lines, QStringLiteral("ChoiceStrings"), value))
            s->SetChoiceList(FromCommaText(value));
    } else if (auto* period = dynamic_cast<TCustomFltPeriod*>(field)) {
        period->SetDateValue(0, monthStart);
        period->SetDateValue(1, monthStart);
    } else if (auto* date = dynamic_cast<TCustomFltDate*>(field)) {
        const int withTime = OptionInt(lines, QStringLiteral("WithTime"), 0, &present);
        if (present)
            date->WithTime = withTime != 0;
        // A plain date range starts as the whole current month: loaded on 15 February 2024 it runs
        // from the 1st to the 29th. The other date kinds start with today.
        if (dynamic_cast<TFltDate*>(field)) {
            date->SetDateValue(0, monthStart);
            date->SetDateValue(1, TDateTime::FromDate(today.year(), today.month(), today.daysInMonth()));
        } else {
            date->SetDateValue(0, Today());
        }
    } else if (auto* time = dynamic_cast<TCustomFltTime*>(field)) {
        const int withSeconds = OptionInt(lines, QStringLiteral("WithSeconds"), 0, &present);
        if (present)
            time->SetWithSeconds(withSeconds != 0);
        // A single time starts as the present time, a range as the whole day from 00:00 to 23:59.
        if (time->IsSimple()) {
            time->SetTimeValue(0, Now().TimePart());
        } else {
            time->SetTimeValue(0, TDateTime::FromTime(0, 0));
            time->SetTimeValue(1, TDateTime::FromTime(23, 59));
        }
    } else if (auto* real = dynamic_cast<TCustomFltReal*>(field)) {
        const int round = OptionInt(lines, QStringLiteral("Round"), 0, &present);
        if (present)
            real->Round = round;
    } else if (auto* select = dynamic_cast<TFltSelectValue*>(field)) {
        if (OptionValue(lines, QStringLiteral("ChoiceStrings"), value))
            select->SetStrings(FromCommaText(value));
        int sqlType = OptionInt(lines, QStringLiteral("SQLType"), 0, &present);
        if (present) {
            // A number outside 0 to 4 is replaced by 1 before the cast, so the field gets no type
            // beyond that range.
            if (sqlType > 4 || sqlType < 0)
                sqlType = 1;
            select->SetSQLType(TVariantType(sqlType));
        }
    } else if (auto* bits = dynamic_cast<TFltBits*>(field)) {
        if (OptionValue(lines, QStringLiteral("ChoiceStrings"), value)) {
            try {
                // The list may be refused with an exception; the result is then false and
                // BuildField leaves out the drop-down query, but the field itself remains.
                bits->SetChoiceList(FromCommaText(value));
            } catch (const std::exception&) {
                return false;
            }
        }
    } else if (auto* dateList = dynamic_cast<TFltCustomDateList*>(field)) {
        const int withTime = OptionInt(lines, QStringLiteral("WithTime"), 0, &present);
        if (present)
            dateList->WithTime = withTime != 0;
    }
    return true;
}

// The counterpart of DecodeOptions. The live field is what gets edited, so its name, title and SQL
// flag are copied back to the item first. An item without a live field returns early and keeps the
// lines it has.
void TXLFltData::EncodeOptions(TXLFltItem& item)
{
    TFltField* field = item.Field;
    if (!field)
        return;
    item.FieldName = field->FieldName();
    item.Title = field->Title();
    item.ToSql = field->ToSQL;
    QStringList lines;
    // Again the base class version, to write only the common state; the keys of the kind follow
    // below.
    field->TFltField::SaveState(lines);
    lines << QStringLiteral("UsrIsOn=") + (field->IsOn() ? u'1' : u'0');
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (auto* s = dynamic_cast<TFltString*>(field)) {
        // Every option has to fit on one line, so lists are packed as comma text, which
        // DecodeOptions unpacks again.
        lines << QStringLiteral("EditMask=") + s->EditMask
              << QStringLiteral("MaxLength=") + QString::number(s->MaxLength)
              << QStringLiteral("Separator=") + s->Separator()
              << QStringLiteral("ChoiceStrings=") + ToCommaText(s->ChoiceList());
    } else if (dynamic_cast<TCustomFltPeriod*>(field)) {
    } else if (auto* date = dynamic_cast<TCustomFltDate*>(field)) {
        lines << QStringLiteral("WithTime=") + flag(date->WithTime);
    } else if (auto* time = dynamic_cast<TCustomFltTime*>(field)) {
        lines << QStringLiteral("WithSeconds=") + flag(time->WithSeconds());
    } else if (auto* real = dynamic_cast<TCustomFltReal*>(field)) {
        lines << QStringLiteral("Round=") + QString::number(real->Round);
    } else if (auto* select = dynamic_cast<TFltSelectValue*>(field)) {
        lines << QStringLiteral("SQLType=") + QString::number(int(select->SQLType()))
              << QStringLiteral("ChoiceStrings=") + ToCommaText(select->Strings());
    } else if (auto* bits = dynamic_cast<TFltBits*>(field)) {
        lines << QStringLiteral("ChoiceStrings=") + ToCommaText(bits->ChoiceList());
    } else if (auto* dateList = dynamic_cast<TFltCustomDateList*>(field)) {
        lines << QStringLiteral("WithTime=") + flag(dateList->WithTime);
    }
    // The query may span several lines, so it is packed into one as well; a blank one gets no key.
    if (!item.DropDownSQL.join(u'\n').trimmed().isEmpty())
        lines << QStringLiteral("DropDownSQL=") + ToCommaText(item.DropDownSQL);
    item.Lines = lines;
}

void TXLFltData::Save()
{
    TXLTreeData::Save();
    int counter = 0;
    for (TXLTreeItem* base : InOrder()) {
        auto* item = static_cast<TXLFltItem*>(base);
        // Must run before the INSERT is put together, as that takes the name, title and options
        // from the item.
        EncodeOptions(*item);
        // As with the data sources, the parent's NewID comes from an earlier pass of this loop, so
        // groups have to stand before their fields.
        const TXLTreeItem* parent = item->ParentID ? FindByID(item->ParentID) : nullptr;
        item->NewID = InsertReturningId(
            Query(),
            {QStringLiteral("INSERT INTO XLReportFlt (HdrCode, ParentID, Ord, Name, Title, FieldName, FltType, ToSql, "
                            "Required, RegSection, RegName, Options)"),
             QStringLiteral("VALUES (") + SqlInt(HdrCode) + u',' + SqlInt(parent ? parent->NewID : 0) + u','
                 + SqlInt(counter) + u',' + SqlStr(item->Name) + u',' + SqlStr(item->Title) + u','
                 + SqlStr(item->FieldName) + u',' + SqlInt(item->FltType) + u',' + SqlBool(item->ToSql) + u','
                 + SqlBool(item->Required) + u',' + SqlStr(item->RegSection) + u',' + SqlStr(item->RegName) + u','
                 + SqlTextOrNull(item->Lines) + u')'});
        ++counter;
    }
}

TXLParamData::TXLParamData() : TXLTreeData([] { return std::make_unique<TXLParamItem>(); })
{
    // Without ID and ParentID, as parameters form a flat list; TXLParamItem::ReadFields relies on
    // this order.
    FieldNames = QStringLiteral("Ord;Name;ParType;DefValue;FltName;Required");
}

void TXLParamData::Save()
{
    TXLTreeData::Save();
    int counter = 0;
    for (TXLTreeItem* base : InOrder()) {
        auto* item = static_cast<TXLParamItem*>(base);
        // No row refers to a parameter by ID, so none is asked back and NewID stays unused. The
        // default text is stored, not the current Value.
        RunQueryLines(
            &Query(), false,
            {QStringLiteral("INSERT INTO XLReportPar (HdrCode, Ord, Name, ParType, DefValue, FltName, Required)"),
             QStringLiteral("VALUES (") + SqlInt(HdrCode) + u',' + SqlInt(counter) + u',' + SqlStr(item->Name) + u','
                 + SqlInt(item->ParType) + u',' + SqlStr(item->DefValue) + u',' + SqlStr(item->FltName) + u','
                 + SqlBool(item->Required) + u')'});
        ++counter;
    }
}

// ---- entry point parameters

void TXLPointParamItem::Assign(const TXLPointParamItem& source)
{
    // Copies what describes the parameter; its value, record and dataset are left as they are.
    Name = source.Name;
    Kind = source.Kind;
    Description = source.Description;
}

// The sub-name picks a field of a record or a column of a dataset's current row; a plain value
// ignores it and is always found.
QVariant TXLPointParamItem::SubValue(const QString& subName, bool& found) const
{
    found = false;
    switch (Kind) {
    case pkRecord: {
        const TFldRec* field = Rec ? Rec->FindField(subName) : nullptr;
        found = field != nullptr;
        return field ? field->GetValue() : QVariant();
    }
    case pkDataSet: {
        // A closed dataset is treated like one without the column.
        const int column = DataSet && DataSet->Active() ? DataSet->FieldIndex(subName) : -1;
        found = column >= 0;
        return found ? DataSet->Value(column) : QVariant();
    }
    default:
        found = true;
        return Value;
    }
}

QString TXLPointParamItem::SqlValue(const QString& subName) const
{
    bool found = false;
    const QVariant value = SubValue(subName, found);
    if (!found)
        return QString();
    if (Kind == pkValue && AsText && value.metaType().id() == QMetaType::QString) {
        // A list of numbers for IN (...) stays bare; anything else a user
        // could have typed is quoted like any other text.
        static const QRegularExpression numbers(
            QStringLiteral("^\\s*-?\\d+(\\.\\d+)?(\\s*,\\s*-?\\d+(\\.\\d+)?)*\\s*$"));
        // " 1, 2.5,-3 " goes into the SQL as "1, 2.5,-3", while "1;2" does not match and is quoted
        // below.
        if (numbers.match(value.toString()).hasMatch())
            return value.toString().trimmed();
    }
    // The "::" is needed, as this method hides the global function of the same name.
    return ::SqlValue(value);
}

// Each item is allocated by itself, so the reference returned stays valid while more are added.
TXLPointParamItem& TXLPointParamData::Add()
{
    items_.push_back(std::make_unique<TXLPointParamItem>());
    return *items_.back();
}

TXLPointParamItem* TXLPointParamData::FindByName(const QString& name) const
{
    for (const auto& item : items_) {
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

// ---- the object

TXLObject::TXLObject() = default;
TXLObject::~TXLObject() = default;

// Made on first use, with the name of the database that is current at that moment.
TXLHdrRec& TXLObject::Hdr()
{
    if (!hdr_)
        hdr_ = std::make_unique<TXLHdrRec>(GetCurDatabaseName());
    return *hdr_;
}

// Does not create the header record: without one, with an inactive one, or for a missing or null
// column the text is empty, which TXLTagResolver::FilterWhere takes as no condition.
QString TXLObject::HdrText(const QString& column) const
{
    const TFldRec* field = hdr_ && hdr_->Active() ? hdr_->FindField(column) : nullptr;
    return field && !field->IsNull() ? field->GetValue().toString() : QString();
}

// The collections build their SELECT, DELETE and INSERT from their own copy of the ID, so it has
// to be changed through here to keep all of them on the same report. Items already in memory stay.
void TXLObject::SetHdrCode(int id)
{
    hdrCode_ = id;
    Queries.HdrCode = id;
    Filters.HdrCode = id;
    Params.HdrCode = id;
}

bool TXLObject::LoadDefinition()
{
    // Stops at the first failure, so after false the later collections still hold what they had
    // before.
    return Queries.Load() && Filters.Load() && Params.Load();
}

// Writes all three parts or none. The transaction is opened on the connection of the data sources'
// query, so the other two collections have to work on that same connection to be covered by it.
bool TXLObject::SaveDefinition()
{
    TLwVirtualDatabase* db = Queries.Query().Database();
    if (!db) {
        ShowError(QStringLiteral("Нет соединения с базой данных"));
        return false;
    }
    try {
        PgTransaction transaction(db->Connection());
        TLwQuery& q = Queries.Query();
        q.Close();
        // SKIP LOCKED returns at once instead of waiting for another session. An empty result
        // therefore has two meanings: the row is locked, or it no longer exists.
        RunQueryLines(&q, true,
                      {QStringLiteral("SELECT ID FROM XLReportHdr WHERE ID=") + SqlInt(hdrCode_)
                       + QStringLiteral(" FOR UPDATE SKIP LOCKED")});
        const bool locked = !q.IsEmpty();
        q.Close();
        if (!locked) {
            // A plain SELECT is not held up by row locks, so it tells the two cases apart for the
            // message.
            RunQueryLines(&q, true, {QStringLiteral("SELECT 1 FROM XLReportHdr WHERE ID=") + SqlInt(hdrCode_)});
            const bool exists = !q.IsEmpty();
            q.Close();
            // Leaves through the catch below, which shows the text and returns false before
            // anything was deleted.
            throw Exception(exists ? QStringLiteral("Отчет сейчас сохраняет другой пользователь. Определение не "
                                                    "записано, повторите позже.")
                                   : QStringLiteral("Отчет удален другим пользователем. Определение не записано."));
        }
        Queries.Save();
        Filters.Save();
        Params.Save();
        // Until this point the old rows can still come back; a failure in any of the three saves
        // skips it.
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        // Nothing of the save stays: the rows written so far went back with
        // the transaction, and the NewIDs they gave are stale.
        for (int i = 0; i < Queries.Count(); ++i)
            Queries.Item(i)->NewID = 0;
        for (int i = 0; i < Filters.Count(); ++i)
            Filters.Item(i)->NewID = 0;
        ShowQueryError(e);
        return false;
    }
}

// One object for the whole program, made on the first call; every caller works on the same report.
TXLObject& GetXLObject()
{
    static TXLObject object;
    return object;
}
