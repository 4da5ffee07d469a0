#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include <memory>

class TLwQuery;

// "Печать справки о ср.дн.": a certificate of average daily earnings filled
// into the spreadsheet template of that name: "Hdr" the certificate with the
// person's name and personnel number (of the main employee card), "Lst"
// (Lst_range) the amount lines, "Mat" (Mat_range) the unworked-day lines.
class TRepSrFoCalcBol : public TXLObjectSimple {
public:
    TRepSrFoCalcBol();
    ~TRepSrFoCalcBol() override;

    int Key = 0;

    bool Print(bool toPrinter, bool showDialog) override;

private:
    std::unique_ptr<TLwQuery> hdr_, lst_, mat_;
};

// The report by the output kind for the certificate of the key (see
// RunXLSimpleReport); database errors are shown.
bool RunSumFoBolReport(int key, int kind);
