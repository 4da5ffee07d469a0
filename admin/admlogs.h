#pragma once

#include <QString>
#include <QStringList>

// The framework's logs as the administrator reads them: the event log, the
// program starts and the minimum versions.

// ID, LogID, TblName, EventDate, Comm, Usr, UsrName of LwEventLog.
QStringList LwEventsSql(const QString& whereClause, const QString& orderClause);

// The program starts: ID, LastDate, ProgId, VerName, ProgName, UsrName,
// CompName, ProgDate. With last, one row per program, executable and
// computer: its latest start, and of the starts at that moment the one of
// the highest ID (its user and version). The filter applies to the starts
// before they are reduced. hasProgDate: the log has its optional column
// ProgDate (the rows show NULL otherwise).
QStringList LwProgramsSql(bool last, bool hasProgDate, const QString& whereClause, const QString& orderClause);

// The minimum versions: ID, ProgID, EventDate, VerStr (the four parts
// joined by "."; each part whole, however many digits), Comm and CheckP ("*"
// for a mandatory version, "" otherwise and without the column).
QStringList LwVersionsSql(bool hasCheckP, const QString& whereClause, const QString& orderClause);
