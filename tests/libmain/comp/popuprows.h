#pragma once

#include "libmain/comp/lwflddblookup.h"

#include <QAbstractItemModel>
#include <QStringList>

// The texts of the first column of a dataset lookup's pop-up list, as the
// user sees them.
inline QStringList PopupRows(const TLwFldDBLookupCustom* lookup)
{
    QStringList rows;
    const QAbstractItemModel* m = lookup->PopupList()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString();
    return rows;
}
