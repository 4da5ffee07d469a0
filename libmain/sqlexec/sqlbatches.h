#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The lines of a text, whatever its line ends (CR LF, LF or CR).
QStringList SplitSqlLines(const QString& text);

// A script cut into batches at its "GO" lines. Every line loses its trailing
// blanks; a line that then reads "GO" (any case; a leading blank keeps it
// part of the batch) ends the batch before it. Trailing empty lines of a
// batch are dropped, and batches left empty are dropped.
QList<QStringList> SplitSqlBatches(const QStringList& lines);

// The statements of a batch, cut at the semicolons that stand outside
// quoted text ('…', E'…', "…"), dollar-quoted bodies ($tag$…$tag$) and
// comments (-- to the line end, /* … */ nested). Each piece keeps its text
// without the semicolon; pieces of blanks alone are dropped.
QStringList SplitSqlStatements(const QString& text);
// True when the statement begins a transaction or ends one (BEGIN, START,
// COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE TRANSACTION),
// leading comments and blanks aside.
bool IsTransactionStatement(const QString& statement);
// The statement's first word in capitals ("SELECT", "LOCK", ...), leading
// comments and blanks aside; empty when it begins with no word.
QString SqlStatementFirstWord(const QString& statement);
