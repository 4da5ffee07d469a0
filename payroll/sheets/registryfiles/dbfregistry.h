#pragma once

#include "payroll/sheets/registryfiles/registrydata.h"
#include "platform/dbfwriter.h"

// The bank's code of an identity document kind ("21" → "8"); empty for any
// kind the bank does not know.
QString PassCode(const QString& kindCode);
// The non-empty parts joined by ", ".
QString JoinAddressParts(const QStringList& parts);
// The words of a full name between single blanks (two blanks in a row give
// an empty word).
QStringList FioWordsBySingleBlank(const QString& fio);

// "IMPORT.DBF": one record per line of the registry (in order of personnel
// number and name) with the person's document, birth date and address from
// the latest tax card up to the registry's year. Dates that are missing stay
// blank.
TDbfWriter BuildImportDbf(PgConnection& connection, const TRegistryFileHeader& header);
// The sheet-shaped table of the savings bank: header rows 1-6, one row per
// line, the total row.
TDbfWriter BuildSberDbf(const TRegistryFileHeader& header, const TOrgRequisites& org,
                        const QList<TRegistryLine>& lines);
// INN_institute_client_ddmmyyyy_NNN.dbf
QString SberDbfFileName(const TRegistryFileHeader& header, const TOrgRequisites& org);

// The two exports, each written whole or not at all; "Экспорт завершен"
// when done, preceded by a warning naming the values that were cut to their
// fields; errors are shown and leave no file. "Для банка" refuses an open
// registry.
bool ExportImportDbf(PgConnection& connection, int registryId, const QString& fileName);
bool ExportSberDbf(PgConnection& connection, int registryId, const QString& fileName, const TOrgRequisites& org);
