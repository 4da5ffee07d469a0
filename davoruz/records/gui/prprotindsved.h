#pragma once

#include "davoruz/records/indsvedops.h"
#include "libmain/print/engine/prform.h"

#include <QDate>

class TprLabel;

namespace davoruz {

// "Протокол формирования пачки ПФР": one page on one pack of quarterly
// records: its sums, the youngest and the oldest person (true ages; people
// without a birth date are named apart, never counted), the records lacking
// an insurance number, an identity document or an address, and how many
// records are corrective.
class TPrProtIndSved : public TPrTitleForm {
public:
    TPrProtIndSved();

    // Reads the pack's figures (today's date for the ages and the heading).
    void FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today);
    // The printed lines, as label text pairs (fixed text, value).
    QList<QPair<QString, QString>> Lines() const;

private:
    TprLabel* AddLine(const QString& fixed);
    QList<QPair<TprLabel*, TprLabel*>> lines_;
    int top_ = 40;
};

// Fills and shows the protocol in the print preview; a failure is shown.
bool ShowIndSvedProtocol(int year, int quarter, int reg, int pack);

} // namespace davoruz
