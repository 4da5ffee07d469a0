#pragma once

#include "libmain/forms/custommainform.h"

// The income program's main window: the framework's menus and the common
// reference books.
class TDavoruzMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    using TCustomMainForm::TCustomMainForm;

    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;
};
