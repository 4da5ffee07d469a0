#pragma once

#include "libmain/records/stamprec.h"

#include <QString>

// The record of table ZpSLst (one dated version of a summation list), keyed
// by ID, on the given connection (empty: the current database). While
// Stamping is on its writes stamp ChgDate and UsrCode.
class TZpSLstRec : public TLogRecCustom {
public:
    explicit TZpSLstRec(const QString& databaseName = QString());
};
