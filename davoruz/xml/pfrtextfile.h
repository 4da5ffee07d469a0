#pragma once

#include "davoruz/xml/pfrpackxml.h"
#include "platform/currency.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class TSqlTStrings;

// The pension fund's older exchange format 04.00: one text file per pack,
// a line per record of comma-separated fields, text fields in double
// quotes (a quote inside doubled), every line in capitals, code page 866,
// CR LF. The quarterly records also give the payments statement of the
// period under pack number 1.

// A pack as the pack list shows it.
struct TPfrTextPack {
    int PackNum = 0;
    int Amount = 0;
    int Periods = 0; // insurance periods of its records
    Currency StrSum, NakSum, DopSum;
};

struct TPfrTextJob {
    TPfrPackForm Form = TPfrPackForm::Quarterly;
    int Year = 0;
    // The condition on the records "s" the list shows (year, period and
    // branch): a file holds exactly the records its list row counts.
    QString Where;
    QList<TPfrTextPack> Packs;
    QDate FillDate;
    QString ProgramName;
};

struct TPfrTextFile {
    QString Name;
    QByteArray Bytes;
};

// The enterprise code padded with "0" to six characters, the pack in five
// digits at least, a point after the eighth character: 00012300.002.
QString PfrTextFileName(const QString& enterpriseCode, int pack);

// "Невозможно создать файл. …" naming the parameters the file needs, when
// one of them is empty; else empty.
QString CheckPfrTextParameters(const TSqlTStrings& pars);

// Every file of the job, in pack order, the statement last (quarterly
// records only). False with the reason, and no file, when a pack number
// stands in more than one row of the list, when a pack would take the
// statement's name, or when a text cannot be written in code page 866.
bool BuildPfrTextFiles(const TPfrTextJob& job, const TSqlTStrings& pars, QList<TPfrTextFile>& files, QString& error);

// The clerk's road after the fill date: the folder (offered from the
// database settings), the files built, then written; nothing is written
// when one of them cannot be built. False when nothing was written.
bool SavePfrTextFiles(const TPfrTextJob& job, const TSqlTStrings& pars);
