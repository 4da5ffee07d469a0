/*
 * Turns lines of text into sort choices, and the user's selection among them into an ORDER BY list
 * and back. An item's position in items_ is its sort priority: SetOrderText moves the named items
 * to the front, and GetOrderText reads the used ones from first to last. With AutoSave, GetOrderBy
 * loads the saved text before it answers, and a change of subtype first saves the selection under
 * the old key. Rebuilding the items discards the selection.
 */
#include "libmain/db/sortorder.h"

#include "libmain/util/strutils.h"
#include "platform/inifile.h"

#include <QObject>

#include <algorithm>

namespace {

QString TrimTrailingSpace(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

IniFile* UserSettingsFile()
{
    return TSetOrder::UserSettingsAccessor ? TSetOrder::UserSettingsAccessor() : nullptr;
}

} // namespace

void SplitDesc(QString& fieldName, bool& desc)
{
    fieldName = TrimTrailingSpace(fieldName);
    // The 5 is the length of " DESC". "Name  desc " is trimmed to 10 characters, cut to "Name "
    // and trimmed again to "Name", with desc true.
    desc = fieldName.size() > 5 && fieldName.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive);
    if (desc)
        fieldName = TrimTrailingSpace(fieldName.left(fieldName.size() - 5));
}

int TOrderItem::GetIndex() const
{
    const auto& items = Order->items_;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return static_cast<int>(i);
    // The item is not in its order's list; SetIndex then does nothing.
    return -1;
}

void TOrderItem::SetIndex(int newIndex)
{
    auto& items = Order->items_;
    int from = GetIndex();
    if (from < 0 || items.empty())
        return;
    int to = std::clamp(newIndex, 0, static_cast<int>(items.size()) - 1);
    // Rotating shifts the items in between by one and keeps their relative order. With A B C D,
    // moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
    else if (to < from)
        std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
}

TSetOrder::TSetOrder(const QString& ownerClassName, const QString& name) : ownerClassName_(ownerClassName), name_(name)
{}

TSetOrder::TSetOrder(const QObject* owner, const QString& name) : owner_(owner), name_(name)
{}

TSetOrder::~TSetOrder() = default;

QString TSetOrder::OwnerClassName() const
{
    return owner_ ? QString::fromLatin1(owner_->metaObject()->className()) : ownerClassName_;
}

void TSetOrder::SetFields(const QStringList& lines)
{
    fields_.clear();
    for (const QString& line : lines) {
        QString kept = TrimTrailingSpace(line);
        if (!kept.isEmpty())
            fields_ << kept;
    }
    RebuildItems();
}

void TSetOrder::Loaded()
{
    // Must be cleared first, because RebuildItems returns at once while it is set.
    loading_ = false;
    RebuildItems();
}

void TSetOrder::RebuildItems()
{
    if (loading_)
        return;
    // Destroys the old items, so pointers obtained from GetItem before a rebuild must not be used
    // after it.
    items_.clear();
    for (int i = 0; i < fields_.size(); ++i) {
        const QString& line = fields_.at(i);
        auto item = std::make_unique<TOrderItem>(this);
        qsizetype p = line.indexOf(u';');
        if (p >= 0) {
            item->Caption = line.left(p);
            // Takes only the part up to the next semicolon: "Name;LastName DESC;x" gives the
            // caption "Name", the field "LastName" and Desc true. A line without a semicolon
            // leaves the field name empty and so ends in the exception below.
            item->FieldName = line.mid(p + 1).section(u';', 0, 0);
            SplitDesc(item->FieldName, item->Desc);
        }
        if (item->FieldName.isEmpty())
            throw EOrderErr(QStringLiteral("Ош. в элементе %1. Формат:\"Caption;FieldName[;Other]\"").arg(i));
        items_.push_back(std::move(item));
    }
}

void TSetOrder::SetSubType(const QString& value)
{
    if (value.compare(subType_, Qt::CaseInsensitive) == 0)
        return;
    // Saving has to precede the assignment of subType_, since GetIniKey builds the key from it.
    if (AutoSave && !subType_.isEmpty())
        if (IniFile* ini = UserSettingsFile())
            SaveToIni(*ini);
    subType_ = value;
    loaded_ = false;
}

QString TSetOrder::GetOrderText(const QString& sep) const
{
    QStringList parts;
    for (const auto& item : items_) {
        if (!item->Used || item->FieldName.isEmpty())
            continue;
        parts << (item->Desc ? item->FieldName + QStringLiteral(" DESC") : item->FieldName);
    }
    return parts.join(sep);
}

void TSetOrder::SetOrderText(const QString& text, const QString& sep)
{
    for (auto& item : items_)
        item->Used = false;
    QStringList tokens;
    SplitToStrings(text, tokens, sep);
    // Unknown names count towards this limit too: with three items, a fourth name is ignored even
    // if the first matched nothing.
    const int n = std::min(static_cast<int>(tokens.size()), Count());
    // The number of items placed so far and the position of the next one. With items A B C, the
    // text "C DESC;A" moves C to 0 and A to 1, giving C A B with B unused.
    int p = 0;
    for (int t = 0; t < n; ++t) {
        QString name = tokens.at(t);
        bool desc = false;
        SplitDesc(name, desc);
        // Only the items not yet placed are candidates: a name given twice
        // must not pull an already placed item out of its position.
        for (int i = p; i < Count(); ++i) {
            TOrderItem* item = items_[i].get();
            if (item->FieldName.compare(name, Qt::CaseInsensitive) == 0) {
                item->Used = true;
                item->Desc = desc;
                item->SetIndex(p++);
                break;
            }
        }
    }
}

QString TSetOrder::GetOrderBy()
{
    if (AutoSave && !loaded_)
        if (IniFile* ini = UserSettingsFile())
            LoadFromIni(*ini);
    return GetOrderText(QStringLiteral(","));
}

QString TSetOrder::GetIniKey() const
{
    const QString ownerClass = OwnerClassName();
    QString owner = ownerClass.isEmpty() ? QStringLiteral("NoOwner") : ownerClass;
    if (!ownerClass.isEmpty() && owner.startsWith(u'T'))
        owner.remove(0, 1);
    // Class "TFormEmp", name "Order" and subtype "2" give "FormEmp.Order_2".
    QString key = owner + u'.' + name_;
    if (!subType_.isEmpty())
        key += u'_' + subType_;
    return key;
}

void TSetOrder::SaveToIni(IniFile& ini)
{
    // A saved selection counts as loaded, so that the next GetOrderBy does not read the file over
    // it.
    loaded_ = true;
    ini.WriteString(QString::fromLatin1(kSortTablesSection), GetIniKey(), GetIniText());
}

void TSetOrder::LoadFromIni(IniFile& ini)
{
    loaded_ = true;
    SetIniText(ini.ReadString(QString::fromLatin1(kSortTablesSection), GetIniKey(), GetIniText()));
}
