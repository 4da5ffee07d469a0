#pragma once

#include "libmain/filter/fltfield.h"

#include <vector>

// A set of checked codes. The choice list holds one item per line
// "name;code"; the rows whose column equals one of the checked codes
// (AsList) or has one of their bits set (a bit mask) are selected.
class TFltBits : public TFltField {
public:
    struct Item {
        int code = 0;
        bool checked = false;
    };

    explicit TFltBits(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltBits"); }

    // Codes compared one by one; off: OR-ed into a bit mask.
    bool AsList = true;
    // Not 0: the column is masked with it first.
    int Mask = 0;
    // A NULL counts as 0 when the code 0 is checked.
    bool IsNull = true;

    // Parses every line; throws EFltError naming the zero-based line that
    // has no ";" or no integer code after it, and then keeps the old items.
    void SetChoiceList(const QStringList& list) override;

    int ItemCount() const { return static_cast<int>(items_.size()); }
    Item GetItem(int index) const { return items_.at(static_cast<size_t>(index)); }
    // The first item with the code takes the flag; the field is on while an
    // item is checked.
    void SetItemChecked(int code, bool checked);
    // Throws EFltError when no item has the code.
    Item& FindItem(int code);
    QString GetItemName(int index) const;
    QString GetItemCodeText(int index) const;

    int RowCount() const override { return ItemCount(); }
    bool GetChecked(int row) const override;
    QString GetRowTitle(int row) const override;
    QString GetRowText(int row) const override;
    void SetChecked(int row, bool on) override;
    void SetRowText(int row, const QString& text) override;
    bool HasPickList(int row) const override;
    void SetIsOn(bool on) override;
    QString GetCondition() override;
    bool SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines, bool& partial) override;

private:
    bool AnyChecked() const;
    // The item shown on detail row (1-based).
    Item* RowItem(int row);
    const Item* RowItem(int row) const;

    std::vector<Item> items_;
    std::vector<int> order_;
};
