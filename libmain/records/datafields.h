#pragma once

#include "libmain/memtable/mtablefield.h"
#include "libmain/util/fieldtype.h"

#include <QList>
#include <QString>

class TFldRec;
class TMTable;

// Fields of an in-memory dataset made from other descriptions: from a
// record's field objects, as calculated fields, from field definitions. The
// dataset must be closed (its own error, EMTableError, otherwise).

// The dataset field of a record field: an integer field for an integer
// field object, a string field of its size for a string one (a GUID one
// too), a date-time
// field for a date one, with the field's name and label; nullptr (nothing
// made) for the other kinds.
TMTableField* CreateDataField(const TFldRec& field, TMTable& dataset);

// A calculated field of the type and size; nullptr for ftUnknown. A field
// that cannot be made (a taken name) leaves nothing behind and its error
// passes on.
TMTableField* AddCalcField(TMTable& dataset, const QString& name, TFieldType type, int size = 0);

// One data field per definition whose type makes a field; a definition that
// cannot be made is skipped. A dataset that has fields already throws
// Exception "Нельзя пересоздать поля в TDataSet!".
void CreateFieldsFromDefs(TMTable& dataset, const QList<TFieldDef>& defs);
