#pragma once

#include "libmain/print/engine/prform.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

class TSqlTStrings;

namespace davoruz {

// "РЕЕСТР": the register a packet goes to the tax office with; one line per
// certificate in the order of their numbers, the totals and the
// signatures. The year is the packet list's, the date of presentation the
// one the clerk typed.
class TpReestrForm : public TPrDetailForm {
public:
    TpReestrForm(const QList<int>& keys, int packet, int year, TDateTime presented, const TSqlTStrings& pars);
    ~TpReestrForm() override;

protected:
    void BeforePrint() override;

private:
    struct Labels;
    std::unique_ptr<Labels> labels_;
    QList<int> keys_;
    int packet_;
    int year_;
    TDateTime presented_;
    QString gni_;
};

// What the summary certificate's dialog gives its pages.
struct TSummaryHeading {
    QString Number;
    QString Date; // as typed; empty prints blanks to fill in by hand
    QString Boss;
    QString Accountant;
};

// The summary certificate (Форма 2-НДФЛ (ОП)) of the certificates, as four
// pages of one document: title and incomes, standard deductions in two
// columns, the totals by rate, the tax transferred with the signatures.
// True when all four were recorded.
bool PrintSummaryCertificate(const QList<int>& keys, const TSummaryHeading& heading, const TSqlTStrings& pars,
                             bool preview);

} // namespace davoruz
