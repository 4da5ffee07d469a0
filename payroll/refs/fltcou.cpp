/*
 * Builds two kinds of branch field for a filter: a check list of codes for a head branch, and a
 * look-up into the branch book, which is either limited by the user's rights list or preset to his
 * branch. The check list widens its own condition when the region head turns it into SQL.
 */
#include "payroll/refs/fltcou.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"

#include <QRegularExpression>

QString TFltCou::GetCondition()
{
    QString condition = TFltBits::GetCondition();
    if (CurCou() == kRegionHeadCou) {
        // "=20" only as the whole code: never the start of "=201".
        static const QRegularExpression city(QStringLiteral("=20(?![0-9])"));
        // "Reg=20 OR Reg=35" becomes "Reg BETWEEN 1 AND 20 OR Reg=35"; the AND belongs to BETWEEN,
        // so no brackets are needed.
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
    // Codes without a name are left out, so gaps in the numbering give no blank choices.
    for (int code = first; code <= last; ++code)
        if (!GetCouName(code).isEmpty())
            lines.append(QStringLiteral("%1 - %2;%1").arg(code).arg(GetCouName(code)));
    // The choices go in first, because the next call checks one of them by its code.
    field->SetChoiceList(lines);
    field->SetItemChecked(cur, true);
    return field;
}

TFltSelect* AddCouFilter(TDBFlt& filter, const QString& column, TFltField* parent, const QString& name,
                         const QString& titleSuffix)
{
    const TCustomRef* book = RefByNumber(kCouRefNumber);
    // If the book is not found, several codes may be chosen.
    const bool many = !book || book->MultiSelect;
    TFltSelect* field = AddFltSelect(&filter, parent, FltFieldCount(&filter, parent), QString(), many, kCouRefNumber,
                                     column, QString(), QStringLiteral("RUZ") + titleSuffix, name);
    if (GetCouRightsKind() == 1) {
        QStringList codes;
        const TIntArray& listed = GetCouRightsList();
        for (int i = 0; i < listed.Count(); ++i)
            codes << QString::number(listed[i]);
        // Codes 5 and 7 give "Id IN (5,7)". An empty rights list gives "Id IN (0)", since empty
        // brackets are not valid in standard SQL.
        field->SelectWhere =
            QStringLiteral("Id IN (") + (codes.isEmpty() ? QStringLiteral("0") : codes.join(u',')) + u')';
    } else {
        // The preset holds even when the user's branch has no row in the
        // book yet: the list is limited to his branch, not emptied.
        const int cou = CurCou();
        const QString name = GetCouName(cou);
        field->AddValue(cou, name.isEmpty() ? QString::number(cou) : name);
    }
    // The two heads skip this block, so their field keeps the settings it was created with.
    if (CurCou() != kCityHeadCou && CurCou() != kRegionHeadCou) {
        field->UsrReadOnly = !AllCouVisible();
        field->CanRestored = false;
    }
    return field;
}
