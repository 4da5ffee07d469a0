#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

class PgConnection;

// A registry as its files and prints read it: the header, its bank and
// salary agreement, and the number and sum of all its lines.
struct TRegistryFileHeader {
    int Id = 0;
    QString RegNum;
    TDateTime RegDate;
    QString Comm;
    QString PPNum;
    TDateTime PPDate;
    bool IsClosed = false;
    int SavesCount = 0;
    Currency RSum;
    int RecCount = 0;
    QString BnkName;
    QString BnkShifr;
    QString BnkRegNum;
    TDateTime BnkRegDate;
};

// One registry line with its employee.
struct TRegistryLine {
    QString TabNum;
    QString FIO;
    QString Account;
    Currency BankSum;
};

// The header of registry id; with lock its row stays locked against other
// changes until the caller's transaction ends. Throws Exception when there
// is no such registry ("Реестр не найден").
TRegistryFileHeader LoadRegistryHeader(PgConnection& connection, int id, bool lock = false);

// The lines of registry id in the order given: an ORDER BY list of the
// registry line columns (emp.TabNum, emp.FIO, emp.Account, Lst.BankSum,
// each optionally DESC); anything else falls back to the default order.
QList<TRegistryLine> LoadRegistryLines(PgConnection& connection, int id, const QString& orderBy = QString());

// The order the registry lines list was last sorted by, without the sheet
// number (GetBankExportOrder), as LoadRegistryLines takes it.
QString RegistryLinesOrderBy();
// The order as LoadRegistryLines takes it: only the known columns pass.
QString SafeRegistryOrder(const QString& orderBy);

// The organisation's requisites the files and prints need (the branch's
// "ZpMainPars").
struct TOrgRequisites {
    QString Name;         // "Название организации"
    QString ShortName;    // "Короткое название организации"
    QString Account;      // "Расчетный счет"
    QString Inn;          // "ИНН"
    QString Kpp;          // "КПП"
    QString Ogrn;         // "ОГРН"
    QString FinInstitute; // "№ финансового института"
    QString ClientUnk;    // "УНК клиента в Бисквите"

    // Read from the organisation's settings list held by the program;
    // empty values when it is not loaded.
    static TOrgRequisites Current();
};

// "ddmmyy" and "ddmmyyyy" of a date; empty for no date.
QString DateDdMmYy(TDateTime date);
QString DateDdMmYyyy(TDateTime date);
// The text trimmed and padded on the left with "0" to width characters; a
// longer text is kept whole.
QString ZeroPadded(const QString& text, int width);
// The name with its extension made exactly ".txt" (or ext): "реестр.TXT"
// becomes "реестр.txt", "r7" becomes "r7.txt".
QString WithExtension(const QString& fileName, const QString& ext);
