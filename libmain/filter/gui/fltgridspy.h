#pragma once

#include "libmain/comp/lwspylist.h"

class TFltGrid;

// Alt+I on a focused filter grid (or on its value editor, which holds the
// focus while the user edits) offers "Filter" when the grid's filter
// restricts the rows; the item shows the filter's SQL condition in a
// message box ("Фильтр не выбран" when it has become empty meanwhile).
class TFltGridSpy : public TLwSpy {
    Q_OBJECT

public:
    explicit TFltGridSpy(QObject* parent = nullptr);

    void GetItems(int key, QList<TSpyItem>& items) override;
    void Execute(const QVariant& data) override;

    // The filter grid of the focused control: the control itself or the
    // grid it belongs to; nullptr when none.
    static TFltGrid* GridOf(QWidget* control);
};

// Registers the entry in the program's spy list (under "FltGridSpy").
void InstallFltGridSpy();
