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
