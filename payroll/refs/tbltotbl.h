#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// Links between rows of two tables, kept in TblToTbl: the source table and
// row, the destination table and row. A pair is linked at most once.

// The statement that links the rows unless they are linked already; safe
// when two users link the same pair at once.
QString TblLinkStatement(const QString& srcTable, int srcId, const QString& dstTable, int dstId);
// The statement that removes the link.
QStringList TblUnlinkStatement(const QString& srcTable, int srcId, const QString& dstTable, int dstId);

// A calculation's child (the calculation it links to) and parent (the one
// linking to it), 0 when there is none; when several rows match, the last
// one written wins. Runs on the query, which is closed afterwards in every
// case; throws the query wrapper's error.
bool GetCalcRelations(TLwQuery& query, int calcKey, int& child, int& parent);
