#pragma once

#include "davoruz/xml/ndfl2import.h"
#include "davoruz/xml/pfrpackxml.h"
#include "platform/currency.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct TXmlNode;

// Packs of individual records made elsewhere, read back from the pension
// fund's 07.00 file into the record tables under the pack number the clerk
// gives: the quarterly records (SZV-6-1/6-2) with their insurance periods,
// the current form (SZV-6-4) with its periods and month lines. The whole
// file is one transaction: a Cancel at a duplicate question, or a failed
// write, leaves every record as it was. A record keeps its number in the
// pack: the file numbers it one above (the inventory is the pack's first
// document), the import takes that back.

// The reason the file's name (without folder) is not one of a pension-fund
// file; empty when it is.
QString CheckPfrImportName(const QString& fileName);
// The reason the loaded file is not a pension-fund file of that name; empty
// when it is.
QString CheckPfrImportRoot(const TXmlNode& root, const QString& fileName);

struct TPfrImportPeriod {
    QDate Beg;
    QDate End;
    QString Code;
};
struct TPfrImportMonth {
    int Month = 0;
    Currency AllSum;
    Currency BaseSum;
};

// What one record element says, with its problems.
struct TPfrImportRecord {
    int Position = 0;
    int Num = 0;
    int Year = 0;
    int Kvart = 0; // from 0
    QString StNom, Family, Name, Patronymic;
    bool HasAddress = false;
    QString Address;
    Currency StrSum, NakSum, AllSum, BaseSum;
    QDate Beg, End;
    QList<TPfrImportPeriod> Periods;
    // Whether the periods are stored as rows of their own (a record of
    // SZV-6-2 carries its one period in its own dates).
    bool PeriodRows = false;
    QList<TPfrImportMonth> Months;
    // The protocol block of the record (header first); empty when every
    // check passed.
    QStringList Protocol;
    // A check the record cannot be stored without failed.
    bool Fatal = false;
};

// The element's record with its checks; widths holds the widths of the
// text columns by lower-case name (a longer value is refused, never cut).
TPfrImportRecord ReadPfrPackRecord(TPfrPackForm form, const TXmlNode& element, int position,
                                   const QHash<QString, int>& widths);

struct TPfrImportResult {
    bool Cancelled = false;
    int Imported = 0;
    int Failed = 0;
    QStringList Errors;
    QStringList Info;
};

// Imports the file's records of the form into pack. Every duplicate question
// comes first, before the year's packs are locked and anything is written;
// Cancel at one writes nothing and answers Cancelled. A name or format that
// is wrong, a file that cannot be read, another clerk working on the year's
// packs, packs that changed between the questions and the writing: throws
// Exception with the message and writes nothing.
TPfrImportResult ImportPfrPackFile(TPfrPackForm form, const QString& path, int pack, const TDuplicateQuestion& ask);

// "Пачки за <year> год сейчас меняет пользователь <holder>. Повторите позже."
QString PfrPacksBusy(int year, const QString& holder);

// The clerk's road: the open dialog (its folder remembered in the database
// settings), the import with the question "Дублирование записей", then the
// messages and the protocols. True when no record failed.
bool ImportPackXml(int pack);
bool ImportPackXml4(int pack);
