#pragma once

#include "platform/exception.h"

#include <QString>

class TTableRec;

// A name given to the check that the record lacks.
class EChkUniq : public Exception {
public:
    using Exception::Exception;
};

// Whether a record's values are unique in its table: no other row (the key
// fields differ) has the same values in the compared fields. An empty value
// is compared as NULL, so two rows both without a value count as equal.
class TCheckUniq {
public:
    // Named in the error of an unknown field.
    QString Name;

    // Field names are separated by ";". True without a query when both
    // lists are empty. Throws EChkUniq "<Name>: Поле <field> не найдено."
    // for a field the record lacks, and the query wrapper's error.
    bool Check(TTableRec& rec, const QString& keyFields, const QString& fields);
};

// TCheckUniq::Check with an unnamed check.
bool CheckUnique(TTableRec& rec, const QString& keyFields, const QString& fields);
