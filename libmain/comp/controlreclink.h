#pragma once

#include "libmain/records/reclink.h"
#include "libmain/records/recsource.h"

#include <functional>

class QObject;
class TFldRec;
class TTableRec;

// What a bound control hears from its record: the sender, the record, the
// field and the field's name (the record and field are nullptr while the
// control is unbound).
using TUpdateEvent = std::function<void(QObject* sender, TTableRec* rec, TFldRec* field, const QString& fieldName)>;

// The record link of a bound control. A control is bound either through a
// shared record source (DataSource) or to a record set from code; in the
// second case the link follows the record through a source of its own, so it
// hears of every field change and is unbound when the record goes.
// OnDataChange fires when the record, the bound field or its value changed.
class TControlRecLink : public TFieldRecLink {
public:
    TControlRecLink();
    ~TControlRecLink() override;

    // A record from code; ignored while a DataSource is set (the source's
    // record counts then).
    void SetTableRecord(TTableRec* rec);
    // The shared source (nullptr: back to the record set from code).
    TRecSource* DataSource() const;
    void SetDataSource(TRecSource* source);

private:
    TRecSource own_;
};
