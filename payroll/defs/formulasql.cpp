/*
 * Supplies the SQL pieces that turn a formula's selector codes into names. Outer joins keep
 * formulas whose selectors are empty. Both functions rely on the aliases k, g, VO, c and p, so the
 * calling query must not give them to other tables.
 */
#include "payroll/defs/formulasql.h"

QStringList FormulaSelectorJoins(const QString& alias)
{
    return {QStringLiteral("LEFT OUTER JOIN RefWithC k ON k.Code=%1.Kat").arg(alias),
            QStringLiteral("LEFT OUTER JOIN RefWithC g ON g.Code=%1.GrpCode").arg(alias),
            QStringLiteral("LEFT OUTER JOIN RefWithC VO ON VO.Code=%1.VidOpl").arg(alias),
            QStringLiteral("LEFT OUTER JOIN ZpCalcs  c ON c.ID  =%1.ClcID").arg(alias),
            QStringLiteral("LEFT OUTER JOIN subdivision p ON p.KeySbd=%1.Podr").arg(alias)};
}

QString FormulaSelectorNameColumns()
{
    return QStringLiteral("COALESCE(k.Name,'все') nKat,COALESCE(c.Name,'все') nClc,COALESCE(p.Name,'все') nPodr,"
                          "COALESCE(g.Name,'все') nGrp,COALESCE(VO.Name,'все') nVidOpl");
}
