#pragma once

#include "platform/exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class IniFile;
class QObject;
class TSetOrder;

// A malformed line of a sort order's Fields.
class EOrderErr : public Exception {
public:
    using Exception::Exception;
};

// Removes trailing blanks; a text longer than 5 characters that ends with
// " DESC" (any case) loses it (and the blanks before it) and sets desc, else
// desc is false.
void SplitDesc(QString& fieldName, bool& desc);

// One sort choice of a list.
class TOrderItem {
public:
    explicit TOrderItem(TSetOrder* order) : Order(order) {}

    bool Used = false; // takes part in the current order
    TSetOrder* Order;
    QString Caption;
    QString FieldName; // the ORDER BY expression, possibly qualified
    bool Desc = false;

    int GetIndex() const;
    // Moves the item to newIndex of its order's items (clamped to the list).
    void SetIndex(int newIndex);
};

// The sort choices a list window offers, which of them the user switched on,
// in which order and which descending; gives the ORDER BY list and keeps the
// user's choice in section "Sort tables" of the per-user settings file.
//
// The per-user settings are reached through UserSettingsAccessor, which the
// settings layer installs (until then, and when it answers nullptr, automatic
// saving and loading do nothing); SaveToIni and LoadFromIni take the file
// directly.
class TSetOrder {
public:
    // ownerClassName: the class of the window the order sits on ("TFormEmp"),
    // empty for none; name: the component's name.
    explicit TSetOrder(const QString& ownerClassName = QString(), const QString& name = QString());
    // The owner's class is read when the key is needed: an order made in a
    // base class's constructor still keys on the class the owner ends up
    // being. The owner outlives the order.
    TSetOrder(const QObject* owner, const QString& name);
    TSetOrder(const TSetOrder&) = delete;
    TSetOrder& operator=(const TSetOrder&) = delete;
    ~TSetOrder();

    static inline std::function<IniFile*()> UserSettingsAccessor;

    QString OwnerClassName() const;
    const QString& Name() const { return name_; }

    // One line per choice, "Caption;FieldName[;Other]"; a field name ending in
    // " DESC" makes the choice descending by default. Lines are kept without
    // trailing blanks, empty ones dropped. Rebuilds the items (see
    // RebuildItems), so a malformed line throws EOrderErr.
    const QStringList& Fields() const { return fields_; }
    void SetFields(const QStringList& lines);
    // While the component is being read from its form, rebuilding waits;
    // Loaded ends that state and rebuilds.
    void BeginLoading() { loading_ = true; }
    void Loaded();
    // Items from Fields, none used; throws EOrderErr "Ош. в элементе <n>.
    // Формат:"Caption;FieldName[;Other]"" (n 0-based) for a line without a
    // field name, keeping the items made before it.
    void RebuildItems();

    int Count() const { return static_cast<int>(items_.size()); }
    TOrderItem* GetItem(int index) const { return items_.at(index).get(); }

    bool AutoSave = false;
    const QString& SubType() const { return subType_; }
    // Nothing when value equals the current SubType ignoring case. Otherwise,
    // with AutoSave and a current SubType, the order is first saved under the
    // current key; then the order counts as not loaded for the new key.
    void SetSubType(const QString& value);
    bool IsSubTypeStored() const { return !subType_.isEmpty(); }
    // Whether the saved order was read or written for the current SubType.
    bool IsOrderLoaded() const { return loaded_; }

    // The used items' field names, each followed by " DESC" when descending,
    // joined by sep; items without a field name are skipped.
    QString GetOrderText(const QString& sep) const;
    // Marks the items named in text (split by sep; no more tokens than items
    // are considered) used, in the text's order and with its DESC flags;
    // names the order lacks are skipped; the others follow, unused, in their
    // previous order with their flags unchanged.
    void SetOrderText(const QString& text, const QString& sep);
    QString GetIniText() const { return GetOrderText(QStringLiteral(";")); }
    void SetIniText(const QString& text) { SetOrderText(text, QStringLiteral(";")); }
    // The ORDER BY list ("," separated); with AutoSave the saved order is
    // read first, once per SubType.
    QString GetOrderBy();
    // Owner class without its leading "T" (or "NoOwner") + "." + Name, and
    // "_" + SubType when there is one.
    QString GetIniKey() const;
    void SaveToIni(IniFile& ini);
    // Reads the saved order (default: the current one) and applies it.
    void LoadFromIni(IniFile& ini);

private:
    friend class TOrderItem;
    QString ownerClassName_;
    const QObject* owner_ = nullptr;
    QString name_;
    QStringList fields_;
    std::vector<std::unique_ptr<TOrderItem>> items_;
    QString subType_;
    bool loaded_ = false;
    bool loading_ = false;
};

inline constexpr const char* kSortTablesSection = "Sort tables";
