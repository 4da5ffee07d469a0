#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include <QList>

#include <functional>

class QObject;
class TRepMenuItem;

namespace davoruz {

// "Карточка ЕСН-2011": the Excel form of one unified-social-tax card, the
// template of that name of the income program filled with the card CardKey
// (the values of BuildEsnCard2011Form).
class TRepCardESN2011 : public TXLObjectSimple {
public:
    TRepCardESN2011();

    int CardKey = 0;

    bool Print(bool toPrinter, bool showDialog) override;
};

// The form's report item (print, show, print the selected, print all,
// settings, template), or nullptr when the database keeps no spreadsheet
// templates.
TRepMenuItem* AddEsnCard2011ReportItem(QObject* owner, const std::function<void(int kind)>& onKind);
// What an item's kind does with the cards given: prints each (1, 3, 5) or
// shows the first (2), "Нет шаблона" without a template; 6 the print
// settings, 7 the template.
void RunEsnCard2011Report(int kind, const QList<int>& cardKeys);

} // namespace davoruz
