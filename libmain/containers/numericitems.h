#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

// A named numeric value bound to a component (for example the label of a
// printed form that shows a total). The component is not owned; the pointer
// turns null when the component is destroyed.
class TNumericItem {
public:
    QString Name;
    double Value = 0;
    QPointer<QObject> Component;
};

// An owning collection of TNumericItem.
class TNumericItems {
public:
    int Count() const { return int(items_.size()); }
    TNumericItem* Add();
    // Item Index; the list index error outside 0..Count-1.
    TNumericItem* GetItem(int Index) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TNumericItem>> items_;
};

// Every item's Value := 0.
void ResetNumericItems(TNumericItems& Items);
// The first item whose Name equals Name without regard to case, or nullptr.
TNumericItem* FindNumericItem(const TNumericItems& Items, const QString& Name);
// The first item bound to Component, or nullptr.
TNumericItem* FindNumericItemByComponent(const TNumericItems& Items, const QObject* Component);
// Item Index (checked as TNumericItems::GetItem).
TNumericItem* GetNumericItem(const TNumericItems& Items, int Index);
