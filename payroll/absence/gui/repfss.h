#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "payroll/absence/fssapplication.h"

// "Заявление на выдачу пособия" of one registry record: the boxed form of the
// spreadsheet template of that name, one character a cell. A person without
// a tax card of the record's year gets no application; the clerk is told so.
class TRepFss : public TXLObjectSimple {
public:
    TRepFss();

    int Key = 0;
    // The enterprise's values; the running program's settings by default.
    TFssApplicationOrg Org = TFssApplicationOrg::Current();

    bool Print(bool toPrinter, bool showDialog) override;
};

// What a report item does with the kind for the report of the key: 1 and 2
// print or show ("Нет шаблона" without a template), 6 and 7 the settings
// and the template editor.
bool RunFssApplication(int key, int kind);
