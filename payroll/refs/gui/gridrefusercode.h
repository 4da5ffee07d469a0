#pragma once

#include "libmain/refs/gui/gridspr.h"

// The list of a book with user codes: the user code is selected, shown
// ("Код") and offered as a sort order; each book keeps its own list
// settings under its number.
class TGridRefUserCode : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridRefUserCode(QWidget* parent = nullptr);

    void SetRef(TCustomRef* book) override;
    QString GetSelectSql() override;
    void GetOrderItems(QStringList& items) override;
    void GetColumnDefs(QStringList& lines) override;
};
