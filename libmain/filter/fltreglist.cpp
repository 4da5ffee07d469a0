/*
 * Keeps the list of filter field kinds, and creates and places fields. RegisterFltFields fills the
 * one shared list; Create looks a class up there and makes the object, and the Add helpers hand it
 * to PlaceFltField, which names it and ties it to a filter or group. The list must be filled
 * before fields are created by class name, as an unknown class gives null. AddFltString and the
 * fallback in AddFltSelect construct their class directly and do not need the list.
 */
#include "libmain/filter/fltreglist.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltspr.h"
#include "libmain/filter/flttime.h"
#include "libmain/util/componentname.h"

#include <algorithm>

namespace {

template <class T>
TFltFieldFactory Factory()
{
    // T must derive from TFltField and accept its owner in the constructor. The lambda captures
    // nothing, so the factory can be stored for as long as the list lives.
    return [](QObject* owner) -> TFltField* { return new T(owner); };
}

} // namespace

void TFltRegList::Add(const QString& caption, const QString& className, TFltFieldFactory create)
{
    TFltRegItem item{caption.isEmpty() ? className : caption, className, std::move(create)};
    // A match is overwritten in place, which keeps its position in the order users see. Appending
    // may move the vector's storage, so a pointer returned by Find must not be kept across a call
    // of Add.
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const TFltRegItem& i) {
        return i.ClassName.compare(className, Qt::CaseInsensitive) == 0;
    });
    if (it != items_.end())
        *it = std::move(item);
    else
        items_.push_back(std::move(item));
}

const TFltRegItem* TFltRegList::Find(const QString& className) const
{
    for (const TFltRegItem& item : items_) {
        if (item.ClassName.compare(className, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

TFltField* TFltRegList::Create(const QString& className, QObject* owner) const
{
    const TFltRegItem* item = Find(className);
    if (!item || !item->Create)
        return nullptr;
    TFltField* field = item->Create(owner);
    // The name is built from the object's own ClassName, not from the requested text, which may
    // differ in case. Without an owner there is nothing to be unique within, so no name is given.
    if (owner && field->Name().isEmpty())
        field->SetName(UniqueComponentName(owner, field->ClassName()));
    return field;
}

TFltRegList& FltRegList()
{
    // The list is created by the first call and is empty until something is added. Nothing here
    // locks it against changes from several threads.
    static TFltRegList list;
    return list;
}

void RegisterFltFields()
{
    // The order of these calls is the order of the list. An empty caption is replaced by the class
    // name, so TFltLast appears as "TFltLast".
    TFltRegList& list = FltRegList();
    list.Add(QStringLiteral("Дата (диапазон)"), QStringLiteral("TFltDate"), Factory<TFltDate>());
    list.Add(QStringLiteral("Дата (простая)"), QStringLiteral("TFltDateSimple"), Factory<TFltDateSimple>());
    list.Add(QStringLiteral("Набор"), QStringLiteral("TFltBits"), Factory<TFltBits>());
    list.Add(QStringLiteral("Вещественное (диапазон)"), QStringLiteral("TFltReal"), Factory<TFltReal>());
    list.Add(QStringLiteral("Вещественное (простое)"), QStringLiteral("TFltRealSimple"), Factory<TFltRealSimple>());
    list.Add(QStringLiteral("Целое (диапазон)"), QStringLiteral("TFltInteger"), Factory<TFltInteger>());
    list.Add(QStringLiteral("Целое (простое)"), QStringLiteral("TFltIntSimple"), Factory<TFltIntSimple>());
    list.Add(QStringLiteral("Строка"), QStringLiteral("TFltString"), Factory<TFltString>());
    list.Add(QStringLiteral("Логическое"), QStringLiteral("TFltBoolean"), Factory<TFltBoolean>());
    list.Add(QStringLiteral("Ссылка"), QStringLiteral("TFltSelect"), Factory<TFltSelect>());
    list.Add(QStringLiteral("Составное"), QStringLiteral("TFltLook"), Factory<TFltLook>());
    list.Add(QString(), QStringLiteral("TFltSelectValue"), Factory<TFltSelectValue>());
    list.Add(QStringLiteral("Время (диапазон)"), QStringLiteral("TFltTime"), Factory<TFltTime>());
    list.Add(QStringLiteral("Время (простое)"), QStringLiteral("TFltTimeSimple"), Factory<TFltTimeSimple>());
    list.Add(QStringLiteral("Период (диапазон)"), QStringLiteral("TFltPeriod"), Factory<TFltPeriod>());
    list.Add(QStringLiteral("Период (простой)"), QStringLiteral("TFltPeriodSimple"), Factory<TFltPeriodSimple>());
    list.Add(QStringLiteral("Проставленное значение"), QStringLiteral("TFltExist"), Factory<TFltExist>());
    list.Add(QStringLiteral("Справочник и наименование"), QStringLiteral("TFltSpr"), Factory<TFltSpr>());
    list.Add(QString(), QStringLiteral("TFltLast"), Factory<TFltLast>());
    list.Add(QString(), QStringLiteral("TFltDateList"), Factory<TFltDateList>());
    list.Add(QString(), QStringLiteral("TFltDateListSimple"), Factory<TFltDateListSimple>());
}

TFltField* PlaceFltField(TFltField* field, TDBFlt* filter, TFltField* group, const QString& fieldName,
                         const QString& prefix, const QString& title, const QString& name, int position)
{
    // A given name wins. Otherwise a name is made just for a field that has none, so one already
    // assigned by Create stays.
    if (!name.isEmpty())
        field->SetName(name);
    else if (field->Name().isEmpty() && field->parent())
        field->SetName(UniqueComponentName(field->parent(), field->ClassName()));
    field->SetTitle(title);
    field->SetFieldName(fieldName);
    field->SetPrefix(prefix);
    field->SetFilter(filter);
    if (group)
        field->SetParentField(group);
    // The position refers to the list the field now belongs to, so it is set after the filter and
    // the group. A position of -1 becomes 0, the first place.
    field->SetIndex(std::max(position, 0));
    return field;
}

TFltField* AddFltField(const QString& className, TDBFlt* filter, TFltField* group, const QString& fieldName,
                       const QString& prefix, const QString& title, const QString& name, int position)
{
    TFltField* field = FltRegList().Create(className, filter);
    if (!field)
        return nullptr;
    return PlaceFltField(field, filter, group, fieldName, prefix, title, name, position);
}

TFltString* AddFltString(TDBFlt* filter, TFltField* group, int position, TFltStrOptions options,
                         const QString& fieldName, const QString& prefix, const QString& title, const QString& name)
{
    auto* field = new TFltString(filter);
    PlaceFltField(field, filter, group, fieldName, prefix, title, name, position);
    field->SetOptions(options | fsoAstAsLike);
    field->SetIsOn(false);
    return field;
}

TFltSelect* AddFltSelect(TDBFlt* filter, TFltField* group, int position, const QString& className, bool multiSelect,
                         int refNumber, const QString& fieldName, const QString& prefix, const QString& title,
                         const QString& name)
{
    const QString caption = multiSelect ? title + QStringLiteral("...") : title;
    TFltField* created = className.isEmpty() ? nullptr : FltRegList().Create(className, filter);
    auto* field = dynamic_cast<TFltSelect*>(created);
    // The cast yields null both for an unregistered class and for one that is not a TFltSelect. An
    // object of the wrong class is deleted, deleting null does nothing, and a plain TFltSelect
    // takes its place, so the caller does not get null.
    if (!field) {
        delete created;
        field = new TFltSelect(filter);
    }
    PlaceFltField(field, filter, group, fieldName, prefix, caption, name, position);
    // This passes the title through TFltSelect::SetTitle, which strips trailing dots before it
    // adds "...", so the dots put on the caption above do not double.
    field->SetMultiSelected(multiSelect);
    field->SetSprNum(refNumber);
    return field;
}

int FltFieldCount(TDBFlt* filter, TFltField* group)
{
    // The group takes precedence even when a filter is given too; with neither the count is 0.
    if (group)
        return group->SubCount();
    return filter ? filter->Count() : 0;
}
