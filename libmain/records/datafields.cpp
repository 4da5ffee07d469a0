/*
 * Adds fields to an in-memory dataset from three kinds of description and leaves the making itself
 * to AddField. A record field's class, not its type code, decides what it becomes, and a kind with
 * no counterpart is turned down before the dataset is touched.
 */
#include "libmain/records/datafields.h"

#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "platform/exception.h"

TMTableField* CreateDataField(const TFldRec& field, TMTable& dataset)
{
    TFieldType type = ftUnknown;
    int size = 0;
    if (const auto* text = dynamic_cast<const TFldString*>(&field)) {
        // Only strings carry a size; the other kinds pass 0.
        type = ftString;
        size = text->Size();
    } else if (dynamic_cast<const TFldInteger*>(&field)) {
        type = ftInteger;
    } else if (dynamic_cast<const TFldDateTime*>(&field)) {
        type = ftDateTime;
    } else {
        return nullptr;
    }
    TMTableField* made = dataset.AddField(field.FieldName(), type, size);
    made->SetDisplayLabel(field.DisplayLabel);
    return made;
}

TMTableField* AddCalcField(TMTable& dataset, const QString& name, TFieldType type, int size)
{
    if (type == ftUnknown)
        return nullptr;
    return dataset.AddField(name, type, size, TFieldKind::Calculated);
}

void CreateFieldsFromDefs(TMTable& dataset, const QList<TFieldDef>& defs)
{
    if (dataset.FieldCount() > 0)
        throw Exception(QStringLiteral("Нельзя пересоздать поля в TDataSet!"));
    // Definitions are tried one by one, so a refused one does not stop those after it. An
    // ftUnknown definition is passed over without a try.
    for (const TFieldDef& def : defs) {
        if (def.type == ftUnknown)
            continue;
        try {
            dataset.AddField(def.name, def.type, def.size, TFieldKind::Data, def.required);
        } catch (const Exception&) {
            // A definition the dataset cannot take is left out, as the
            // others still make a usable structure.
        }
    }
}
