#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The lines of a text, whatever its line ends (CR LF, LF or CR).
QStringList SplitSqlLines(const QString& text);

// A script cut into batches at its "GO" lines. A line that reads "GO" (any
// case, blanks after it allowed; a leading blank keeps it part of the batch)
// ends the batch before it, but only where the line begins outside quoted
// text ('…', E'…', "…"), a dollar-quoted body and a block comment: a "GO"
// line inside a literal is the literal's text, never a cut, so no value of a
// script can end its statement and run as one of its own. Every line loses
// its trailing blanks except one that goes on inside a literal. Trailing
// empty lines of a batch are dropped, and batches left empty are dropped.
// Each element of lines is one line, even when it holds line breaks.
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
