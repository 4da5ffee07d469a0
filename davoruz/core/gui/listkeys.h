#pragma once

#include <QList>
#include <QString>

class TGridTools;

// The integer keys (the column named column) of a list's rows, in row
// order: of every row, of the marked rows, of the current row; none while
// the list is closed.
QList<int> AllRowKeys(const TGridTools& list, const QString& column);
QList<int> MarkedRowKeys(const TGridTools& list, const QString& column);
QList<int> CurrentRowKeys(const TGridTools& list, const QString& column);

// What a command over the marked rows says when none is marked; rows names
// them in the genitive plural ("карточек").
QString NothingMarkedMessage(const QString& rows);
