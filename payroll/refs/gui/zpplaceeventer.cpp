/*
 * Adapts place look-ups by putting the branch column first in the drop-down and adding the branch
 * condition to the query. SetControl prepares the control, and Sql then extends the query parts
 * the base class has filled.
 */
#include "payroll/refs/gui/zpplaceeventer.h"

#include "libmain/comp/lwflddblookup.h"
#include "payroll/refs/zpplace.h"

TZpPlaceEventer::TZpPlaceEventer(QObject* owner) : TLwFldRefEventer(owner)
{}

void TZpPlaceEventer::SetControl(QObject* control)
{
    TLwFldRefEventer::SetControl(control);
    HookSql = true;
    if (auto* lookup = qobject_cast<TLwFldDBLookupCustom*>(control)) {
        // The check keeps a repeated call from adding the column twice.
        const QString columns = lookup->DropDownFieldNames();
        if (!columns.startsWith(QStringLiteral("Reg;"), Qt::CaseInsensitive))
            lookup->SetDropDownFieldNames(QStringLiteral("Reg;") + columns);
    }
}

void TZpPlaceEventer::Sql(const QString& part, QString& text)
{
    TLwFldRefEventer::Sql(part, text);
    if (part.compare(QStringLiteral("WHERE"), Qt::CaseInsensitive) == 0) {
        const QString cond = PlaceBranchCond(AliasPrefix);
        // The brackets keep an OR in the existing text from escaping the branch condition.
        if (!cond.isEmpty())
            text = text.trimmed().isEmpty() ? cond : QStringLiteral("(%1) AND %2").arg(text, cond);
    } else if (part.compare(QStringLiteral("SELECT"), Qt::CaseInsensitive) == 0) {
        text += (text.trimmed().isEmpty() ? QString() : QStringLiteral(",")) + AliasPrefix + QStringLiteral("Reg");
    }
}
