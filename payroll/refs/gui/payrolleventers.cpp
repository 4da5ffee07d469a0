/*
 * Adapts the reference look-ups of grade tables and employees, and registers a maker for each
 * kind. SetControl adjusts the attached editor, and Sql extends the query of its list. For
 * employees by name the two belong together: the drop-down shows TabNum, and the SELECT part has
 * to supply it.
 */
#include "payroll/refs/gui/payrolleventers.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refeventers.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zptabref.h"

namespace {

const QString kTabNum = QStringLiteral("TabNum");

} // namespace

void TLwFldTabEventer::SetControl(QObject* control)
{
    TLwFldRefEventer::SetControl(control);
    if (auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control)) {
        lookup->SetLookupMode(true);
        lookup->AutoShow = true;
    }
}

void TSimpleEmpByNameEventer::SetControl(QObject* control)
{
    TLwFldEmpEventer::SetControl(control);
    if (auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control)) {
        const QString names = lookup->DropDownFieldNames();
        // The test ignores case and prevents a second column when the control is set again: Name
        // becomes TabNum;Name and then stays so.
        if (!names.split(u';').contains(kTabNum, Qt::CaseInsensitive))
            lookup->SetDropDownFieldNames(kTabNum + u';' + names);
    }
}

void TSimpleEmpByNameEventer::Sql(const QString& part, QString& text)
{
    TLwFldEmpEventer::Sql(part, text);
    if (part.compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) != 0)
        return;
    auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(Control());
    // The column needs the prefix of the book, so without a book the inherited text is kept.
    if (lookup && lookup->Ref())
        text += u',' + lookup->Ref()->AliasPrefix() + kTabNum;
}

void RegisterPayrollEventers()
{
    SetRefEventerMaker(kTabEventerKind, [](QObject* editor) -> QObject* { return new TLwFldTabEventer(editor); });
    SetRefEventerMaker(kSimpleEmpEventerKind, [](QObject* editor) -> QObject* { return new TLwFldEmpEventer(editor); });
    SetRefEventerMaker(kSimpleEmpByNameEventerKind,
                       [](QObject* editor) -> QObject* { return new TSimpleEmpByNameEventer(editor); });
}
