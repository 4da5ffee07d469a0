/*
 * Adjusts reference look-ups for the subdivision and budget books when an eventer is attached to
 * its control. RegisterBookEventers stores a maker per kind, and each maker creates the eventer
 * with the editor as its owner.
 */
#include "libmain/books/gui/bookeventers.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/refeventers.h"

#include <QLabel>

void TLwFldSbdEventer::SetControl(QObject* control)
{
    TLwFldRefEventer::SetControl(control);
    if (auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control)) {
        lookup->SetFilterFromLeft();
        lookup->AutoShow = true;
    }
}

void TLwFldBudEventer::SetControl(QObject* control)
{
    TLwFldSbdEventer::SetControl(control);
    // A look-up without a QLabel as its label control is left unchanged.
    if (auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control))
        if (auto* label = qobject_cast<QLabel*>(lookup->LabelControl()))
            label->setText(QStringLiteral("Бюджет"));
}

void RegisterBookEventers()
{
    SetRefEventerMaker(kSbdEventerKind, [](QObject* editor) -> QObject* { return new TLwFldSbdEventer(editor); });
    SetRefEventerMaker(kBudEventerKind, [](QObject* editor) -> QObject* { return new TLwFldBudEventer(editor); });
}
