#pragma once

#include "payroll/reports/svoddefs.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>

class TLwQuery;
class TQGroups;

// One run of a summary sheet: the results of the period, one pass per sum
// column, gathered into the base table with the names of everything a
// report can group by, then handed to the query groups.
struct TSvodRunParams {
    int GrpType = 0; // 0 the employee's current attributes, 1 those stored with each result
    int MYType = 0;  // 0 results calculated in the months (CalcMY), 1 results for the months (RepMY)
    TDateTime BegPer;
    TDateTime EndPer;
    // Conditions on the results' query (aliases Res, Nu, Emp, LSHdr, EmpPlc,
    // ResPlc), built by the filter; each may be empty.
    QString FilterSql;
    QString CouWhere;
    // The base-table columns of the attributes the report shows; the fill
    // groups by these only. Empty: every column for FillBase; Run takes the
    // groups' visible attributes.
    QStringList Needed;
};

class TSvodRun {
public:
    // The base table of the run: a temporary table of the connection.
    static const QString kBaseTable; // "SvTmp"

    // Creates the base table and fills it, one pass per column, with the
    // names updated. Throws EQueryException or Exception (a bad code list);
    // the caller drops the table (DropBase) whatever happens.
    static void FillBase(TLwQuery& query, const QList<TSvodLstItem>& columns, const TSvodRunParams& params);
    // The statement of one column's pass (k from 0).
    static QStringList FillStatement(int k, const TSvodLstItem& column, const TSvodRunParams& params);
    static void DropBase(TLwQuery& query);
    // FillBase, then the groups' script opened on query; the base table and
    // the groups' work table are gone afterwards, whether it worked or not.
    static void Run(TLwQuery& query, TQGroups& groups, const QList<TSvodLstItem>& columns,
                    const TSvodRunParams& params);
};

// The calculation places' join under alias on the key: the places book's,
// or the places table when no book is at hand.
QString PlaceJoin(const QString& alias, const QString& key);

// The name of a month as the period edits show it: "Январь" …, or in the
// genitive "Января" ….
QString SvodMonthName(int month, bool genitive);

// The report's caption, lines joined by "\r": the sheet's name; the results
// kind and the period; "с группировкой по: " and the grouping kind; the
// filter's description when there is one; the organisation in parentheses
// when set.
QString SvodReportCaption(const QString& name, const TSvodRunParams& params, const QString& filterText,
                          const QString& organisation);
QString SvodMYTypeText(int myType);   // "В периоде", "За период"
QString SvodGrpTypeText(int grpType); // "Работнику", "Результатам"
