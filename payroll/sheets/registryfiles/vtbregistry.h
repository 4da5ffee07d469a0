#pragma once

#include "payroll/sheets/registryfiles/textregistry.h"

// The semicolon-separated registry of the bank with START and END lines,
// in code page 1251:
//   START;<date ddmmyyyy>;<number>;CREDIT;<organisation>
//   <account>;<sum 0,00>          one per line with an account
//   END;<count>;<total>;RUR
TBuiltRegistry BuildVtb24Lines(const TRegistryFileHeader& header, const QString& orgName,
                               const QList<TRegistryLine>& lines);
// Adds the sums of the lines between START and END (after the first ";",
// up to two characters past the first ","); throws Exception when one is
// not a number.
bool CheckVtb24FileSum(const QStringList& lines, Currency expected);
// INN_institute_client_ddmmyyyy_NNN.txt
QString Vtb24FileName(const TRegistryFileHeader& header, const TOrgRequisites& org);
// The save of the file (any registry) with its read-back check, counter
// and log, as SaveRegistryFile does it.
bool SaveVtb24File(PgConnection& connection, int registryId, const QString& fileName, const TOrgRequisites& org);
