#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TGovXmlDocument;
class TSqlTStrings;

// The quarterly calculation of contributions for the pension fund in its
// XML format 07.00: one file per pack of individual records (section 6)
// and the calculation file (sections 1, 2.1 and 2.5), which lists the pack
// files. Every file is in code page 1251, one element per line, CR LF.

// One pack of the quarter's records, numbered from 1 in pack order.
struct TRsvPack {
    int Id = 0;
    int Number = 0; // the number its file carries: the export's base + Id
    int PackNum = 0;
    int Kvart = 0; // the quarter, 1 … 4
    int PackType = 0;
    int Amount = 0; // records of the pack
    int Reg = 0;
    Currency StrSum, NakSum, DopSum, AllSum, BaseSum, AllSumGod, BaseSumGod;
    QString FileName; // the pack's file, without its folder
};

// The first number of the export: the lowest pack number (0 without packs),
// raised by 25100 when below it. Pack n carries base + n.
int RsvNumberBase(int lowestPackNum);
// "PFR-700-Y-<year>-ORG-<registration number>-DCK-<number>-DPT-000000-DCK-00000.XML".
QString RsvFileName(int year, const QString& regNumber, int number);
// "Руководитель" as surname, name and patronymic: a value with a dot is the
// surname whole; otherwise words separated by blanks.
QStringList SplitRsvManager(const QString& manager);
// The seven enterprise parameters the files need.
const QStringList& RsvParameterNames();

// The packs of the year and quarter of the branch (reg 0: every branch).
// False (shown by the query wrapper) when the statement fails.
bool LoadRsvPacks(int year, int quarter, int reg, QList<TRsvPack>& packs);

// The pack's file: false, with the reasons in errors (duplicate insurance
// numbers, records with missing or invalid fields), when it must not be
// written.
bool BuildRsvPackFile(const TRsvPack& pack, int year, int quarter, int reg, const QDate& fillDate,
                      const TSqlTStrings& pars, const QString& programCaption, TGovXmlDocument& doc,
                      QStringList& errors);
// The calculation file over the packs (their FileName filled) and the line
// lists of the branch. False (shown) when a list cannot be read.
bool BuildRsvMainFile(const QList<TRsvPack>& packs, const QString& fileName, int year, int quarter, int reg,
                      const QDate& fillDate, const TSqlTStrings& pars, const QString& programCaption,
                      TGovXmlDocument& doc);

// The whole export: the parameters are checked, every pack file and then the
// calculation file are offered through the save dialog (the folder
// remembered in the database settings), and the files are written only when
// every one of them was built: otherwise the protocol is shown and nothing
// is left on disk. True when all files were written.
bool ExportRsvXml(int year, int quarter, int reg, const QDate& fillDate, const TSqlTStrings& pars,
                  const QString& programCaption);
