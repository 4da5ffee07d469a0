#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TGovXmlDocument;
class TSqlTStrings;
class TXmlElement;

// The pension fund's exchange file of format 07.00: one file per pack of
// individual records, an envelope ФайлПФР holding the pack's inventory and
// one element per record. Three forms share it: the quarterly records
// (SZV-6-1 with insurance periods, SZV-6-2 without), the yearly statement of
// payments (SZV-6-3) and the current quarterly form (SZV-6-4). Only records
// of the initial pack type go into a file.

enum class TPfrPackForm { Quarterly, Yearly, Current };

// The tables a form's records, periods and month lines live in (an empty
// name: the form has none).
struct TPfrPackTables {
    QString Records;
    QString Periods;
    QString Months;
};
TPfrPackTables PfrPackTables(TPfrPackForm form);

// The pack as the pack list shows it: its number, branch, count and totals.
struct TPfrPackRow {
    int PackNum = 0;
    int Amount = 0;
    int Reg = 0;
    Currency StrSum, NakSum, AllSum, BaseSum;
};

// "PFR-700-Y-<year>-ORG-<registration number>-DCK-<pack, five digits at
// least>-DPT-000000-DCK-00000.XML".
QString PfrPackFileName(int year, const QString& regNumber, int pack);

// The enterprise parameters the file cannot do without, and a taxpayer
// number with its reason code of 19 characters together at least. False
// with the lines for the protocol.
bool CheckPfrPackParameters(const TSqlTStrings& pars, QStringList& protocol);

// The envelope's file name and header, as every 07.00 file of the pension
// fund opens.
void AddPfrFileHeader(TXmlElement& root, const QString& fileName, const QString& programCaption);

// The lines of a record that lacks its year, number or a part of the name:
// the record's header ("ИС : №…") and one "Не заполнен "…"" per gap; empty
// when nothing is missing.
QStringList PfrRecordGaps(int num, int year, int pack, const QDate& fillDate, const QString& family,
                          const QString& name, const QString& patronymic);

// The parts of an address text of ten comma-separated fields (country,
// postcode, region, district, city, locality, street, house, building,
// flat) as the file writes them.
struct TPfrAddress {
    bool Foreign = false;
    QString Index;
    // Region, district, city, locality, street: name and abbreviation each.
    QString Names[5];
    QString Abbrs[5];
    // House, building, flat: abbreviation and number each.
    QString NumberAbbrs[3];
    QString Numbers[3];
};
TPfrAddress ParsePfrAddress(const QString& text);

// Fills АдресЗЛ from the address text; false when the postcode or the
// region is missing ("Не заполнен индекс", "Не заполнен регион" added to the
// protocol). A foreign address leaves the element empty and is complete.
bool AddPfrAddress(TXmlElement& address, const QString& text, QStringList& protocol);

// One insurance period of a record; a special-condition code makes it a
// privileged one.
struct TPfrStagPeriod {
    QDate Beg;
    QDate End;
    QString CodUsl;
};
// The record's СтажевыйПериод elements, numbered from 1; a record without
// periods of its own has one, from beg to end.
void AddPfrPeriods(TXmlElement& record, const QList<TPfrStagPeriod>& periods, const QDate& beg, const QDate& end);

// What one file is made of.
struct TPfrPackJob {
    TPfrPackForm Form = TPfrPackForm::Quarterly;
    int Year = 0;
    int Quarter = 0; // from 0; not used by the yearly statement
    // The branch chosen in the list; 0 takes the pack row's.
    int Reg = 0;
    TPfrPackRow Row;
    QDate FillDate;
    QString FileName; // the file's name without its folder
    QString ProgramCaption;
};

// The document of the pack: false, with the failed records in the protocol,
// when the file must not be written.
bool BuildPfrPackXml(const TPfrPackJob& job, const TSqlTStrings& pars, TGovXmlDocument& doc, QStringList& protocol);

// The clerk's road for one pack: the parameters, the proposed name, the save
// dialog (its folder remembered in the database settings), the document and
// the file, written whole or not at all. False when nothing was written (a
// missing parameter, a cancelled dialog, a failed record: the protocol is
// shown). The fill date is asked by the caller. Database errors throw.
bool SavePackXml(int year, int quarter, int reg, const TPfrPackRow& row, const QDate& fillDate,
                 const TSqlTStrings& pars, const QString& programCaption);
bool SavePackXml3(int year, int reg, const TPfrPackRow& row, const QDate& fillDate, const TSqlTStrings& pars,
                  const QString& programCaption);
bool SavePackXml4(int year, int quarter, int reg, const TPfrPackRow& row, const QDate& fillDate,
                  const TSqlTStrings& pars, const QString& programCaption);

// The settings section and keys of the folders the pack files go to and come
// from.
inline const QString kPfrFileSection = QStringLiteral("PFRFile_SaveDir");
inline const QString kPfrFileSaveDirKey = QStringLiteral("SaveDir");
inline const QString kPfrFileImportDirKey = QStringLiteral("ImportDir");
inline const QString kParPfrRegNumber = QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)");
inline const QString kParShortName = QStringLiteral("Название краткое");
inline const QString kParPfrRegion = QStringLiteral("Код региона для экспорта в ПФ");
inline const QString kParPfrDistrict = QStringLiteral("Код района для экспорта в ПФ");
inline const QString kParPfrEnterprise = QStringLiteral("Код предприятия для экспорта в ПФ");
