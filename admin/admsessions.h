#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// Who works on the server: the programs of the suite as their sessions
// registered (LwProcInfo, live processes only), and every client connection
// of the server.

// The running programs: ID (the server process), LoginTime, SpId, DbName,
// ProgID, loginame, HostName, VerName, ProgDate.
QStringList RunProgramsSql(const QString& whereClause, const QString& orderClause);

// The client connections: spid, Loginame, Login_time, Last_batch,
// Program_name, Hostname, dbname (server tasks are left out).
QStringList ConnectionsSql(const QString& whereClause, const QString& orderClause);

// Ends the connection of the server process (administrators only; the server
// refuses anyone else, and a process that is not a client connection).
// Throws the query's error.
void EndConnection(TLwQuery& query, int pid);
