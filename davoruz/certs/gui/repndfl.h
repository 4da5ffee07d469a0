#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include <functional>

class QObject;
class QWidget;
class TRepMenuItem;

namespace davoruz {

// "Форма 6-НДФЛ": the return of a period, year and RUZ filled into the
// template of that name: one parameter per box of the form's fields, and
// the payment lines in "Lst" (range "Lst_range") when there are any.
class TRepNdfl : public TXLObjectSimple {
public:
    TRepNdfl();

    int Period = 0;
    int Year = 0;
    int Reg = 0;

    bool Print(bool toPrinter, bool showDialog) override;
};

// The report item of a tool bar (print, preview, settings, template), or
// nullptr when the database keeps no spreadsheet templates.
TRepMenuItem* AddNdfl6ReportItem(QObject* owner, const std::function<void(int kind)>& onKind);
// What the item's kind does: print and preview ask the period first
// ("Нет шаблона" without a template), settings and the template editor
// work on the report.
void RunNdfl6Report(int kind, QWidget* parent);

} // namespace davoruz
