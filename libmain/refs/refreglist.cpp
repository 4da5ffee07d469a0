/*
 * Keeps the book descriptions in registration order and finds them by scanning the list.
 * Registration refuses zero and repeated numbers but does not check names, so a lookup by name
 * returns the earliest match. Attaching a class is a separate step that needs the description to
 * exist already.
 */
#include "libmain/refs/refreglist.h"

#include "libmain/refs/reflist.h"
#include "platform/exception.h"

namespace {

// A registered book is made in the list of a connection (reflist.cpp).
[[maybe_unused]] const bool g_refListsOfRegistry = AttachRefListsToConnections();

} // namespace

TRefRegItem* TRefRegList::Register(int number, const QString& name, const QString& caption)
{
    if (number == 0 || FindByNumber(number))
        throw Exception(QStringLiteral("Ошибка регистрации описания справочника с номером: %1!").arg(number));
    auto item = std::make_shared<TRefRegItem>();
    item->Number = number;
    item->Name = name;
    item->Caption = caption;
    items_.append(item);
    // The list holds shared pointers, so this address survives later registrations, but not
    // Unregister.
    return item.get();
}

void TRefRegList::SetRefClass(const TRefClassFactory& refClass, int number)
{
    TRefRegItem* item = FindByNumber(number);
    if (!item)
        throw Exception(QStringLiteral("Описание справочника с номером: %1\r не найдено!").arg(number));
    item->RefClass = refClass;
}

TRefRegItem* TRefRegList::FindByNumber(int number) const
{
    for (const auto& item : items_)
        if (item->Number == number)
            return item.get();
    return nullptr;
}

TRefRegItem* TRefRegList::FindByName(const QString& name) const
{
    for (const auto& item : items_)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TRefRegItem* TRefRegList::ItemByNumber(int number) const
{
    TRefRegItem* item = FindByNumber(number);
    if (!item)
        throw Exception(QStringLiteral("Справочник с номером %1 не зарегистрирован").arg(number));
    return item;
}

void TRefRegList::Unregister(int number)
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i]->Number == number) {
            items_.removeAt(i);
            // Numbers are unique, so one removal is enough; an unknown number changes nothing.
            return;
        }
}

TRefRegList& RefRegList()
{
    // Being local, it is ready even for another unit's static initialiser, whatever order those
    // run in.
    static TRefRegList list;
    return list;
}
