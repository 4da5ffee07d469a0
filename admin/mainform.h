#pragma once

#include "libmain/forms/custommainform.h"

// The administrator program's main window: the framework's menus and the common
// reference books.
class TGatehouseMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    using TCustomMainForm::TCustomMainForm;

    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;
};
