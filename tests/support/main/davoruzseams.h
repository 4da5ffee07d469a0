#pragma once

#include "davoruz/cards/gui/cardform.h"
#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/core/incarm.h"
#include "tests/support/programseams.h"

// The seams Davoruz's own parts fill at its start, beside the framework's:
// the place chooser of the start and what the tax cards reach in the
// certificates above them.
inline TProgramSeams DavoruzSeams()
{
    return {
        SeamOf(QStringLiteral("the income place's chooser (IncPlaceChooser)"), IncPlaceChooser()),
        SeamOf(QStringLiteral("CardListHooks().CreateCertificate"), CardListHooks().CreateCertificate),
        SeamOf(QStringLiteral("CardListHooks().CreateCertificates"), CardListHooks().CreateCertificates),
        SeamOf(QStringLiteral("CardListHooks().ChangeCards"), CardListHooks().ChangeCards),
        SeamOf(QStringLiteral("CardFormHooks().CertificatePage"), CardFormHooks().CertificatePage),
    };
}
