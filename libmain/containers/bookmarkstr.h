#pragma once

#include <QString>

class TLwQuery;

// A query's position kept as text, for lists of positions (marked rows) that
// outlive a walk over the rows. The text is the 1-based row number; it stays
// valid until the query is opened again.

// The current position; empty for a closed or empty query.
QString GetBookmarkStr(const TLwQuery& DataSet);
// Moves to the position; false (the position unchanged) when it is not valid.
bool GotoBookmarkStr(TLwQuery& DataSet, const QString& S);
// Text positions hold nothing to release.
inline void FreeBookmarkStr(const TLwQuery&, const QString&)
{}
// Whether the query is open and has the position.
bool BookmarkValidStr(const TLwQuery& DataSet, const QString& S);
