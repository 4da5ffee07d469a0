/*
 * Builds one SQL condition out of the sub-fields of a group, and shows, saves and loads the group.
 * GetCondition collects the SQL of the sub-fields that are on, joins it as WithOR says and either
 * applies it to the query itself or wraps it in a sub-select. The row text, the caption and the
 * switch walk the same subs_ list, so what the group shows follows the sub-fields.
 */
#include "libmain/filter/fltlook.h"

#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"

TFltLook::TFltLook(QObject* owner) : TFltField(owner)
{
    kind_ = fkGroup;
    canZoom_ = true;
    visible_ = false;
}

void TFltLook::SetRelTab(const QString& table)
{
    relTab_ = table;
    Repaint();
}

QString TFltLook::GetRowText(int row) const
{
    if (row != 0 || !IsOn() || subs_.empty())
        return QString();
    QString titles;
    for (const TFltField* sub : subs_) {
        if (sub->IsOn())
            AppendSep(titles, QStringLiteral(";"), sub->Title());
    }
    return (GetInverted() ? QStringLiteral("исключая [") : QStringLiteral("[")) + titles + u']';
}

// Two sub-conditions A and B with WithOR off give ((A AND B)) for the query itself, or (column IN
// (SELECT DISTINCT RelFld FROM table WHERE A AND B)) through the sub-select. When no sub-field
// yields SQL the result is empty, because a WHERE with nothing after it would not parse.
QString TFltLook::GetCondition()
{
    QString joined;
    const QString joiner = WithOR ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    for (TFltField* sub : subs_) {
        if (!sub->IsOn() || !sub->ToSQL)
            continue;
        const QString c = sub->GetSql();
        if (!c.trimmed().isEmpty())
            AppendSep(joined, joiner, c);
    }
    if (joined.isEmpty())
        return QString();
    if (SelectInJoin)
        return QStringLiteral("((") + joined + QStringLiteral("))");
    return QStringLiteral("(%1 IN (SELECT DISTINCT %2 FROM %3 WHERE %4))")
        .arg(GetQualifiedName(), RelFld, relTab_, joined);
}

void TFltLook::SetIsOn(bool on)
{
    // A group is on through its sub-fields: switching it on by itself has
    // nothing to switch.
    if (on == IsOn() || on)
        return;
    for (TFltField* sub : subs_) {
        if (sub->UsrEdit())
            sub->SetIsOn(false);
    }
    isOn_ = false;
    Changed();
}

QString TFltLook::GetCaptionText()
{
    QString text;
    for (TFltField* sub : subs_) {
        if (!sub->IsOn())
            continue;
        const QString caption = sub->GetSqlCaption();
        if (!caption.isEmpty())
            AppendSep(text, QStringLiteral(";"), sub->Title() + QStringLiteral(": ") + caption);
    }
    return u'{' + text + u'}';
}

bool TFltLook::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    if (SaveWithOR)
        lines << QStringLiteral("WithOR=") + StateBool(WithOR);
    return true;
}

bool TFltLook::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    // A group that does not save WithOR must not be reported as partly loaded for lacking the key.
    if (!SaveWithOR)
        return true;
    QString value;
    if (FindStateValue(lines, QStringLiteral("WithOR"), value))
        WithOR = StateStrToInt(value) != 0;
    else
        partial = true;
    return true;
}

QString TFltLook::GetAllFixSQL()
{
    QString sql = TFltField::GetAllFixSQL();
    for (TFltField* sub : subs_)
        AppendAnd(sql, sub->GetAllFixSQL());
    return sql;
}
