/*
 * Copies a dataset into a table in two passes: columns become fields while the table is closed,
 * then rows are appended through those fields by position.
 */
#include "libmain/sqlexec/resultcopy.h"

#include "libmain/data/dataset.h"
#include "libmain/memtable/mtable.h"
#include "platform/variant.h"

#include <QSet>

#include <algorithm>

namespace {

TFieldType HeldType(TFieldType t)
{
    switch (t) {
    case ftUnknown:
    case ftWideString:
    case ftVariant:
        return ftString;
    default:
        return t;
    }
}

} // namespace

void CopyRowsToMTable(const TLwDataSet& rows, TMTable& table)
{
    table.Close();
    table.SetReadOnly(false);
    table.ClearFields();
    QSet<QString> used;
    QList<TFieldType> types;
    for (int c = 0; c < rows.FieldCount(); ++c) {
        const QString label = rows.FieldLabel(c);
        QString name = rows.FieldName(c);
        // Names are compared in capitals, so columns ID, id and ID_2 become ID, id_2 and ID_2_2.
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = rows.FieldName(c) + QStringLiteral("_%1").arg(n);
        used.insert(name.toUpper());
        const TFieldType source = rows.FieldDataType(c);
        const TFieldType type = HeldType(source);
        // The width of text is the server's declared one; unbounded text keeps all.
        const int size = type == ftString || type == ftFixedChar ? std::max(0, rows.FieldSize(c)) : 0;
        // The declared size is passed on only when the kind is unchanged; a kind turned into text
        // gets 0.
        TMTableField* field = table.AddField(name, type, source == type ? size : 0);
        field->SetDisplayLabel(label);
        types.append(source);
    }
    table.Open();
    for (int r = 0; r < rows.RowCount(); ++r) {
        table.Append();
        for (int c = 0; c < rows.FieldCount(); ++c) {
            // A kind that HeldType changes is copied as the dataset's text, with null tested first
            // so that it does not turn into an empty string.
            const QVariant v = HeldType(types.at(c)) == types.at(c)    ? rows.RowValue(r, c)
                               : VarIsEmptyOrNull(rows.RowValue(r, c)) ? QVariant()
                                                                       : QVariant(rows.RowText(r, c));
            // A null is not assigned at all.
            if (!VarIsEmptyOrNull(v))
                table.Field(c)->SetValue(v);
        }
        table.Post();
    }
    table.First();
    table.SetReadOnly(true);
}
