#include "payroll/accounting/reports/bycosgu.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

const QString kByCosguTable = QStringLiteral("RptByCosgu");

namespace {

const QString kCosguSums = QStringLiteral("DebBud,CreBud,DebNoBud,CreNoBud");

QString SumsOfCosguRows()
{
    return QStringLiteral("SUM(DebBud),SUM(CreBud),SUM(DebNoBud),SUM(CreNoBud)");
}

const QString kCosguPostings = QStringLiteral("RptByCosguSums");

// The postings read once, each unfolded into its two sides and summed per
// side, account, КБК, КОСГУ and RUZ of the side as they are spelled (byte
// for byte: the case-blind collation over every posting side costs more
// than the rest of the report), made as a table of their own (see
// RptTempTableAs); a breakdown not asked for is left NULL.
QString CosguPostings(const TAccReportCond& cond, const TByCosguOptions& options)
{
    QString where = QStringLiteral(" WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                    + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"))
                    + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"));
    if (!cond.BaseAcc.trimmed().isEmpty())
        where += QStringLiteral(" AND ") + AccTreeCond(QStringLiteral("S.Acc"), cond.BaseAcc.trimmed());
    if (!options.Cosgu.trimmed().isEmpty())
        where += QStringLiteral(" AND left(COALESCE(S.COSGU,''),") + SqlInt(int(options.Cosgu.trimmed().size()))
                 + QStringLiteral(")=") + SqlStr(options.Cosgu.trimmed());
    if (options.ZhoCode != 0)
        where += QStringLiteral(" AND Prv.ZhoCode=") + SqlInt(options.ZhoCode);
    where += MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, QStringLiteral("S.Reg"));
    // Only the columns the report reads: a chart of old has no КБК or КОСГУ.
    const bool readCosgu = options.ByCosgu || !options.Cosgu.trimmed().isEmpty();
    const auto side = [&](const QString& name) {
        const QString prv = QStringLiteral("Prv.") + name;
        return QStringLiteral("('") + name + QStringLiteral("',") + prv + u',' + prv + QStringLiteral("Reg")
               + (options.ByCbc ? u',' + prv + QStringLiteral("CBC") : QString())
               + (readCosgu ? u',' + prv + QStringLiteral("COSGU") : QString()) + u')';
    };
    return RptTempTableAs(kCosguPostings) + QStringLiteral(" SELECT S.Side,S.Acc COLLATE \"C\" AS Acc,")
           + (options.ByCbc ? QStringLiteral("S.CBC COLLATE \"C\"") : QStringLiteral("NULL::text"))
           + QStringLiteral(" AS CBC,")
           + (options.ByCosgu ? QStringLiteral("S.COSGU COLLATE \"C\"") : QStringLiteral("NULL::text"))
           + QStringLiteral(" AS COSGU,") + (options.ByReg ? QStringLiteral("S.Reg") : QStringLiteral("NULL::int"))
           + QStringLiteral(" AS Reg,SUM(Prv.SumPrv) AS SumPrv FROM BUHPROV Prv CROSS JOIN LATERAL (VALUES ")
           + side(QStringLiteral("Deb")) + u',' + side(QStringLiteral("Cre")) + QStringLiteral(") S(Side,Acc,Reg")
           + (options.ByCbc ? QStringLiteral(",CBC") : QString()) + (readCosgu ? QStringLiteral(",COSGU") : QString())
           + u')' + where + QStringLiteral(" GROUP BY 1,2,3,4,5");
}

// The account rows (NN 1): both sides' sums per account, КБК, КОСГУ and
// RUZ, grouped in the columns' collation and split by the source of the
// side's account (only source 1 is budget money); a breakdown not asked
// for leaves its column NULL.
QString CosguAccountRows(const TAccReportCond& cond, const TByCosguOptions& options)
{
    const QString cbc = options.ByCbc ? QStringLiteral("COALESCE(P.CBC COLLATE ci,'')") : QStringLiteral("NULL");
    const QString cosgu = options.ByCosgu ? QStringLiteral("COALESCE(P.COSGU COLLATE ci,'')") : QStringLiteral("NULL");
    const QString reg = options.ByReg ? QStringLiteral("COALESCE(P.Reg,0)") : QStringLiteral("NULL::int");
    QString where = QStringLiteral(" WHERE TRUE") + RptDelCond(QStringLiteral("Acc"));
    if (const QString src = SrcFinSql(cond.SrcFin, QStringLiteral("Acc.SrcFin")); !src.isEmpty())
        where += QStringLiteral(" AND ") + src;
    const auto sum = [](const char* side, bool budget) {
        return QStringLiteral("COALESCE(SUM(P.SumPrv) FILTER (WHERE P.Side='%1' AND COALESCE(Acc.SrcFin,0)%2),0)")
            .arg(QLatin1String(side), budget ? QStringLiteral("=1") : QStringLiteral("<>1"));
    };
    return QStringLiteral("INSERT INTO ") + kByCosguTable + QStringLiteral("(NN,IsAcc,Acc,CBC,COSGU,") + kCosguSums
           + QStringLiteral(",Reg) SELECT 1,1,COALESCE(P.Acc COLLATE ci,''),") + cbc + u',' + cosgu + u','
           + sum("Deb", true) + u',' + sum("Cre", true) + u',' + sum("Deb", false) + u',' + sum("Cre", false) + u','
           + reg + QStringLiteral(" FROM ") + kCosguPostings
           + QStringLiteral(" P LEFT OUTER JOIN buhplan Acc ON Acc.Path=(P.Acc COLLATE ci) AND Acc.Plan_Id=")
           + SqlStr(cond.Plan) + where + QStringLiteral(" GROUP BY COALESCE(P.Acc COLLATE ci,'')")
           + (options.ByCbc ? u',' + cbc : QString()) + (options.ByCosgu ? u',' + cosgu : QString())
           + (options.ByReg ? u',' + reg : QString());
}

// The breakdown totals (NN 2) over the account rows, grouped by the listed
// columns, each flagged; rows without the single grouping value are left out.
QString CosguBreakdown(const QStringList& columns, const QString& notNull)
{
    QStringList flags;
    QStringList values;
    for (const QString& c : columns) {
        flags << QStringLiteral("Is")
                     + (c == QLatin1String("CBC")     ? QStringLiteral("Cbc")
                        : c == QLatin1String("COSGU") ? QStringLiteral("Cosgu")
                                                      : QStringLiteral("Reg"));
        values << QStringLiteral("1");
    }
    return QStringLiteral("INSERT INTO ") + kByCosguTable + QStringLiteral("(NN,IsAcc,") + flags.join(u',') + u','
           + columns.join(u',') + u',' + kCosguSums + QStringLiteral(") SELECT 2,0,") + values.join(u',') + u','
           + columns.join(u',') + u',' + SumsOfCosguRows() + QStringLiteral(" FROM ") + kByCosguTable
           + QStringLiteral(" WHERE NN=1")
           + (notNull.isEmpty() ? QString() : QStringLiteral(" AND ") + notNull + QStringLiteral(" IS NOT NULL"))
           + QStringLiteral(" GROUP BY ") + columns.join(u',');
}

} // namespace

void BuildByCosgu(TLwQuery& query, const TAccReportCond& cond, const TByCosguOptions& options)
{
    // The account, КБК and КОСГУ compare without regard to case, as the
    // chart's do: the sides folded together and the breakdowns are grouped
    // by them, and an account spelled one way on the debit and another on
    // the credit is one row.
    QStringList lines;
    lines << RptTempTable(kByCosguTable,
                          QStringLiteral("IsAll smallint NULL,IsAcc smallint NULL,IsCbc smallint NULL,IsCosgu smallint "
                                         "NULL,IsReg smallint NULL,Reg int NULL,NN smallint NULL,Acc varchar(")
                              + QString::number(qMax(PathWidth(), 1))
                              + QStringLiteral(") COLLATE ci NULL,CBC varchar(20) COLLATE ci NULL,"
                                               "COSGU varchar(3) COLLATE ci NULL,SrcFin int NULL,"
                                               "DebBud numeric(19,4) NULL,CreBud numeric(19,4) NULL,"
                                               "DebNoBud numeric(19,4) NULL,CreNoBud numeric(19,4) NULL"))
                 + u';';
    lines << CosguPostings(cond, options) + u';';
    lines << CosguAccountRows(cond, options) + u';';
    const bool cbc = options.ByCbc;
    const bool cosgu = options.ByCosgu;
    if (cbc)
        lines << CosguBreakdown({QStringLiteral("CBC")}, QStringLiteral("CBC")) + u';';
    if (options.ByReg) {
        if (cosgu && cbc)
            lines << CosguBreakdown({QStringLiteral("CBC"), QStringLiteral("COSGU"), QStringLiteral("Reg")}, QString())
                         + u';';
        else if (cosgu)
            lines << CosguBreakdown({QStringLiteral("COSGU"), QStringLiteral("Reg")}, QStringLiteral("COSGU")) + u';';
        else if (cbc)
            lines << CosguBreakdown({QStringLiteral("CBC"), QStringLiteral("Reg")}, QString()) + u';';
        else
            lines << CosguBreakdown({QStringLiteral("Reg")}, QStringLiteral("Reg")) + u';';
    }
    if (cosgu && cbc)
        lines << CosguBreakdown({QStringLiteral("CBC"), QStringLiteral("COSGU")}, QString()) + u';';
    else if (cosgu)
        lines << CosguBreakdown({QStringLiteral("COSGU")}, QStringLiteral("COSGU")) + u';';
    lines << QStringLiteral("INSERT INTO ") + kByCosguTable + QStringLiteral("(NN,IsAll,IsAcc,") + kCosguSums
                 + QStringLiteral(") SELECT 3,1,0,") + SumsOfCosguRows() + QStringLiteral(" FROM ") + kByCosguTable
                 + QStringLiteral(" WHERE NN=1;");
    if (!options.ByAcc)
        lines << QStringLiteral("DELETE FROM ") + kByCosguTable + QStringLiteral(" WHERE IsAcc<>0;");
    RptRunLines(query, lines);
}

QStringList ByCosguSelect()
{
    return {QStringLiteral("SELECT IsCbc,IsCosgu,CBC,IsAll,IsAcc,NN,Acc,COSGU,SrcFin,") + kCosguSums
                + QStringLiteral(",IsReg,Reg"),
            QStringLiteral("FROM ") + kByCosguTable,
            QStringLiteral("ORDER BY IsAll NULLS FIRST,CBC NULLS FIRST,COSGU NULLS FIRST,Reg NULLS FIRST,"
                           "IsAcc NULLS FIRST,Acc NULLS FIRST")};
}

QString ByCosguRowText(const TByCosguRow& row)
{
    if (row.IsAll)
        return QStringLiteral("ВСЕГО");
    if (row.IsReg)
        return QStringLiteral("  ") + FormatCouName(row.Reg);
    if (row.IsCbc && row.IsCosgu)
        return AccFullNumber(row.Cbc, QString(), row.Cosgu);
    if (row.IsCbc)
        return row.Cbc;
    if (row.IsCosgu)
        return row.Cosgu;
    return QStringLiteral("   ") + AccFullNumber(QString(), row.Acc, QString());
}

TByCosguDrill ByCosguDrillFor(const QString& field, int nn, const TByCosguRow& row, const QSet<int>& reportSrcFin,
                              const TByCosguOptions& options)
{
    TByCosguDrill drill;
    // Field names come as the server spells them (lower case).
    const QString f = field.toLower();
    const bool sum = f == QLatin1String("debbud") || f == QLatin1String("crebud") || f == QLatin1String("debnobud")
                     || f == QLatin1String("crenobud");
    if (!sum || (nn != 1 && nn != 2))
        return drill;
    drill.Valid = true;
    drill.Debit = f.startsWith(u'd');
    drill.SrcFin = f.mid(3, 2) == QLatin1String("no") ? QSet<int>{0, 2, 3} : QSet<int>{1};
    if (!reportSrcFin.isEmpty())
        drill.SrcFin &= reportSrcFin;
    if (options.ByAcc && row.IsAcc)
        drill.Acc = row.Acc;
    drill.Cbc = row.Cbc.trimmed();
    // An account row carries its КОСГУ when the report is broken down by
    // КОСГУ; a breakdown row when it is a КОСГУ row. Both sides alike.
    drill.ByCosgu = row.IsAcc ? row.HasCosgu : row.IsCosgu;
    drill.Cosgu = row.Cosgu.trimmed();
    drill.Reg = row.Reg;
    return drill;
}
