#pragma once

#include <QString>
#include <QtGlobal>

class TLwQuery;

// The SQL monitor's hooks that the query wrapper and the query component call
// around every statement. Until the monitor window records statements they do
// nothing; none of them ever throws.

// Switches recording on when the program settings ask for it (the monitor
// window checks this at its first chance); does nothing while no monitor is
// attached.
void AutoOpenSqlMonitor();
// A statement is about to run.
void SqlMonBeforeQuery(const TLwQuery* query);
// The statement failed with the message.
void SqlMonQueryError(const TLwQuery* query, const QString& message);
// The statement has run.
void SqlMonAfterQuery(const TLwQuery* query);

// True while statements are being recorded.
bool SqlMonRecording();

// Statements started through the hooks since the process began, on every
// connection and thread, recorded or not (the cost of an operation in
// statements is read as the difference of two counts).
quint64 SqlMonStatementCount();
