/*
 * Keeps two parameter records for the whole run and hands them out by reference, so a caller's
 * changes stay until the reset.
 */
#include "davoruz/certs/newdocsparams.h"
#include "libmain/util/dates.h"

#include <QDate>

namespace {

TNewDocsParams StartParams(bool createEmpty)
{
    TNewDocsParams params;
    params.DateReg = Today();
    params.CreateEmpty = createEmpty;
    params.SetInn = true;
    return params;
}

} // namespace

TNewDocsParams& CardCertificateParams()
{
    // Built on the first call, which also fixes DateReg until it is changed or reset.
    static TNewDocsParams params = StartParams(true);
    return params;
}

TNewDocsParams& PlacesCertificateParams()
{
    static TNewDocsParams params = StartParams(false);
    return params;
}

void ResetCertificateParams()
{
    CardCertificateParams() = StartParams(true);
    PlacesCertificateParams() = StartParams(false);
}
