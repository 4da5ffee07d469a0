/*
 * Builds the result filter fields and turns a code field into plain text and back. ReportCodesText
 * and SetReportCodes are a pair: the text one returns is what the other accepts and compares with.
 */
#include "payroll/reports/gui/repcodefields.h"

#include "libmain/filter/dbflt.h"

#include <QRegularExpression>

TResCommonFilter::TResCommonFilter(TDBFlt& filter) : TZpCommonFilter(filter)
{
    SetTitle(QStringLiteral("Результат"));
    AddCommonFields();
    SetVisible(true);
    Rename(QStringLiteral("FltResult"));
    SetPrefix(QStringLiteral("Res"));
}

TFltNuCode* AddReportCodes(TDBFlt& filter, const QString& name, const QString& title)
{
    TFltNuCode* field = AddNuCodeFilter(filter, nullptr, name, 0, QString(), QStringLiteral("Res.NuCode"), title);
    field->ToSQL = false;
    return field;
}

QString ReportCondOf(TFltField* field)
{
    return field && field->IsOn() ? field->GetCondition() : QString();
}

QString ReportCodesText(TFltSelect* field)
{
    if (!field || !field->IsOn())
        return QString();
    // The condition names the codes chosen, single or many, as integers.
    QString cond = field->GetCondition();
    // The field name goes first, because digits in it would otherwise be collected as codes.
    cond.remove(field->GetQualifiedName(), Qt::CaseInsensitive);
    QStringList codes;
    static const QRegularExpression number(QStringLiteral("\\d+"));
    for (const QRegularExpressionMatch& m : number.globalMatch(cond))
        codes << m.captured();
    return codes.join(u',');
}

void SetReportCodes(TFltSelect* field, const QString& codes)
{
    // The comparison is textual: "1, 20" differs from a held "1,20" and is written again.
    if (ReportCodesText(field) == codes.trimmed())
        return;
    field->SetRowText(0, codes.trimmed());
    field->SetIsOn(!codes.trimmed().isEmpty());
}
