/*
 * Builds and runs the query that turns each IncReTax row of a card into two lines, told apart by
 * Dir. One shared list of column names drives both the SELECT and the reader, so a change to it
 * reaches the statement and the lines read from it together.
 */
#include "davoruz/cards/retax.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

const QStringList& ReTaxFigureColumns()
{
    static const QStringList columns{QStringLiteral("Income"),  QStringLiteral("Deduct"), QStringLiteral("TaxBase"),
                                     QStringLiteral("TaxCalc"), QStringLiteral("Tax"),    QStringLiteral("DutyOrg"),
                                     QStringLiteral("DutyMen"), QStringLiteral("Exact")};
    return columns;
}

QStringList ReTaxListSql(int cardKey)
{
    QStringList figures;
    // Both %1 take the same name, so Tax gives "CASE d.Dir WHEN 0 THEN t.Tax ELSE t.ReTax END AS
    // Tax": a listed name needs both columns in the table.
    for (const QString& column : ReTaxFigureColumns())
        figures << QStringLiteral("CASE d.Dir WHEN 0 THEN t.%1 ELSE t.Re%1 END AS %1").arg(column);
    // The cross join with 0 and 1 doubles each row. The outer join keeps a row whose card is
    // absent, but its results label is then NULL, as i.iYear is.
    return {QStringLiteral("SELECT t.i_Key, d.Dir,"),
            QStringLiteral(" CASE d.Dir WHEN 0 THEN 'Отражено в налоговой карточке за '||t.iYear||' год'"),
            QStringLiteral(" ELSE 'Результаты перерасчета за '||i.iYear||' год' END AS SDir,"),
            QStringLiteral(" t.iYear, ") + figures.join(QStringLiteral(", ")),
            QStringLiteral("FROM IncReTax t LEFT OUTER JOIN IncCards i ON t.CardCode=i.CardKey"),
            QStringLiteral("CROSS JOIN (VALUES (0), (1)) AS d (Dir)"),
            QStringLiteral("WHERE t.CardCode=") + SqlInt(cardKey),
            QStringLiteral("ORDER BY t.iYear, t.i_Key, d.Dir")};
}

QList<TReTaxLine> ReadReTaxLines(int cardKey)
{
    TLwQuery query;
    query.SetSql(ReTaxListSql(cardKey));
    RunQuery(&query, true);
    QList<TReTaxLine> lines;
    for (; !query.Eof(); query.Next()) {
        TReTaxLine line;
        line.Key = query.FieldByName(QStringLiteral("i_Key")).AsInteger();
        line.Dir = query.FieldByName(QStringLiteral("Dir")).AsInteger();
        line.Year = query.FieldByName(QStringLiteral("iYear")).AsInteger();
        line.Label = query.FieldByName(QStringLiteral("SDir")).AsString();
        // Read by alias, so Figures[4] is Tax on either line: t.Tax at Dir 0, t.ReTax at Dir 1.
        for (const QString& column : ReTaxFigureColumns())
            line.Figures << query.FieldByName(column).AsCurrency();
        lines << line;
    }
    query.Close();
    return lines;
}

TIncReTaxRec::TIncReTaxRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("IncReTax"), QStringLiteral("i_Key"))
{}
