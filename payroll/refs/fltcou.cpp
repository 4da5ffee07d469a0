#include "payroll/refs/fltcou.h"

#include "libmain/filter/dbflt.h"
#include "payroll/refs/coubranches.h"

#include <QRegularExpression>

QString TFltCou::GetCondition()
{
    QString condition = TFltBits::GetCondition();
    if (CurCou() == kRegionHeadCou) {
        // "=20" only as the whole code: never the start of "=201".
        static const QRegularExpression city(QStringLiteral("=20(?![0-9])"));
        condition.replace(city, QStringLiteral(" BETWEEN 1 AND 20"));
    }
    return condition;
}

TFltCou* AddCouBitsFilter(TDBFlt& filter, const QString& column, TFltField* parent)
{
    const int cur = CurCou();
    if (cur != GetHeadCouCode())
        return nullptr;
    auto* field = new TFltCou(&filter);
    field->SetName(QStringLiteral("FltCou"));
    field->SetTitle(QStringLiteral("RUZ"));
    field->SetFieldName(column);
    if (parent)
        field->SetParentField(parent);
    else
        field->SetFilter(&filter);
    QStringList lines;
    const int first = cur <= kCityHeadCou ? 1 : kCityHeadCou;
    const int last = cur <= kCityHeadCou ? kCityHeadCou : kLastCou;
    for (int code = first; code <= last; ++code)
        if (!GetCouName(code).isEmpty())
            lines.append(QStringLiteral("%1 - %2;%1").arg(code).arg(GetCouName(code)));
    field->SetChoiceList(lines);
    field->SetItemChecked(cur, true);
    return field;
}
