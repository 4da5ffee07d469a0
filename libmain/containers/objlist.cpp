/*
 * Raises the shared list index error with the rejected index in its text.
 */
#include "libmain/containers/objlist.h"

#include "platform/exception.h"

void RaiseListIndexError(int Index)
{
    throw Exception(QStringLiteral("Индекс списка вне границ (%1)").arg(Index));
}
