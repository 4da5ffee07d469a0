#pragma once

#include <QString>

class TLwQuery;

// The short names the formulas read share one space: characteristics (kind
// 0), summation lists (1), grade tables (2) and task parameters (3) may not
// take a name another kind or a built-in function has.

// The refusal of a new short name of the kind (ownId: a characteristic's own
// ID), empty when the name may be used: the rules of identifiers, the
// built-in functions and the other kinds' short names, read through query.
// An empty name is refused as not beginning with a letter.
QString ShortNameRefusal(TLwQuery& query, int ownId, const QString& name, int kind);
// Shows the refusal (or the query's error) in a message box; true when the
// name may be used.
bool CheckShortName(TLwQuery& query, int ownId, const QString& name, int kind);
