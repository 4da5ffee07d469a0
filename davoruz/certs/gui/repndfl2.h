#pragma once

#include "davoruz/certs/ndfl2form.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include <QList>

#include <functional>
#include <set>

class QObject;
class TRepMenuItem;

namespace davoruz {

// The Excel form of an income certificate in one edition: the template of
// the edition's report definition filled with the certificate DocKey.
class TRepNDFL2 : public TXLObjectSimple {
public:
    explicit TRepNDFL2(TNdfl2Edition edition);

    int DocKey = 0;

    bool Print(bool toPrinter, bool showDialog) override;

private:
    TNdfl2Edition edition_;
};

// The edition's report item (its kinds as given), or nullptr when the
// database keeps no spreadsheet templates.
TRepMenuItem* AddNdfl2ReportItem(QObject* owner, TNdfl2Edition edition, const std::set<int>& kinds,
                                 const std::function<void(int kind)>& onKind);
// What an item's kind does with the certificates given: print (1, 3, 5)
// each of them or preview (2) the first, "Нет шаблона" without a template;
// 6 the print settings, 7 the template. The 2013 and 2015 editions first
// make their definition from the edition before when they have none.
void RunNdfl2Report(TNdfl2Edition edition, int kind, const QList<int>& keys);

} // namespace davoruz
