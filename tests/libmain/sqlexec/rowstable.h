#pragma once

#include "libmain/memtable/mtable.h"
#include "libmain/memtable/mtablefield.h"
#include "platform/variant.h"

#include <QList>
#include <QPair>
#include <QVariant>

// An in-memory table of the given fields (text fields 40 wide) and rows
// (each a list of values in field order; a null value leaves the field
// empty), open on its first row.
inline void FillRowsTable(TMTable& t, const QList<QPair<QString, TFieldType>>& fields, const QList<QVariantList>& rows)
{
    for (const auto& [name, type] : fields)
        t.AddField(name, type, type == ftString ? 40 : 0);
    t.Open();
    for (const QVariantList& row : rows) {
        t.Append();
        for (int c = 0; c < row.size(); ++c)
            if (!VarIsEmptyOrNull(row[c]))
                t.Field(c)->SetValue(row[c]);
        t.Post();
    }
}
