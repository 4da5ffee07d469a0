#pragma once

#include "libmain/forms/gridmtmark.h"

class TSetOrder;

// "Сортировка": the sort items of a list's order, with "Вкл" and
// "Обратная" check marks, in their order. Applying writes the choice back:
// the ticked items first, in the order shown, then the others, switched off.
class TGridOrderBy : public TGridMTMark {
    Q_OBJECT

public:
    explicit TGridOrderBy(QWidget* parent = nullptr);

    TSetOrder* Order() const { return order_; }
    // Also empties the table.
    void SetOrder(TSetOrder* order);
    TMTableField* DescField() const { return desc_; }

    void LoadRows() override;
    void AcceptMarks() override;
    void ToggleMark(int field) override;
    bool IsMarkField(int field) const override;

private:
    // Every item's caption whole: the window widens to its columns, never
    // past the screen.
    void WidenToColumns();

    TSetOrder* order_ = nullptr;
    TMTableField* desc_ = nullptr;
};
