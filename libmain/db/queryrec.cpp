/*
 * Hands out one static record; the end of a nested context empties it, restoring nothing.
 */
#include "libmain/db/queryrec.h"

TQueryRec& QueryRec()
{
    static TQueryRec rec;
    return rec;
}

TQueryContext::TQueryContext(const QString& kind, const QString& name, const QString& action)
{
    QueryRec() = TQueryRec{kind, name, action};
}

TQueryContext::~TQueryContext()
{
    QueryRec().Clear();
}
