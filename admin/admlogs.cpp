/*
 * Builds the SELECT texts for three log tables as lists of lines and runs nothing itself. The
 * event and version queries hand their filter and order to WithClauses; the program query places
 * both by hand, because its filter belongs inside a subselect and its order outside. A column the
 * log may lack is replaced by a constant of the same name, so the reader meets the same columns
 * either way.
 */
#include "admin/admlogs.h"

#include "admin/admsql.h"

QStringList LwEventsSql(const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT"), QStringLiteral("ID,LogID,TblName,EventDate,Comm,Usr,UsrName"),
                        QStringLiteral("FROM LwEventLog")},
                       whereClause, orderClause);
}

QStringList LwProgramsSql(bool last, bool hasProgDate, const QString& whereClause, const QString& orderClause)
{
    // The cast keeps ProgDate a timestamp column even when it holds nothing but NULL.
    const QString progDate = hasProgDate ? QStringLiteral("ProgDate") : QStringLiteral("NULL::timestamp ProgDate");
    QStringList lines{QStringLiteral("SELECT * FROM (")};
    if (last)
        lines << QStringLiteral("SELECT DISTINCT ON (ProgId,ProgName,CompName)");
    else
        lines << QStringLiteral("SELECT");
    lines << QStringLiteral("ID,LastDate,ProgId,VerName,ProgName,UsrName,CompName,") + progDate
          << QStringLiteral("FROM LwProgramLog");
    if (!whereClause.isEmpty())
        lines << whereClause;
    // DISTINCT ON keeps the first row of each group, so the sort must begin with its three
    // columns. Of two starts at one moment with ID 4 and 9, ID DESC puts 9 first and 4 is dropped.
    if (last)
        lines << QStringLiteral("ORDER BY ProgId,ProgName,CompName,LastDate DESC,ID DESC");
    lines << QStringLiteral(") Prg");
    if (!orderClause.isEmpty())
        lines << orderClause;
    return lines;
}

QStringList LwVersionsSql(bool hasCheckP, const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT"), QStringLiteral("ID,ProgID,EventDate,"),
                        QStringLiteral("concat_ws('.',MajorVersion,MinorVersion,Release,Build) VerStr,"),
                        QStringLiteral("Comm")
                            + (hasCheckP ? QStringLiteral(",CASE WHEN COALESCE(CheckP,0)=0 THEN '' ELSE '*' END CheckP")
                                         : QStringLiteral(",'' CheckP")),
                        QStringLiteral("FROM LwVersionLog")},
                       whereClause, orderClause);
}
