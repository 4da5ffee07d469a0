#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/refclass.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QString>

class PgConnection;

inline constexpr int kLsRefNumber = 261;

// One payment sheet's header (LSHPVed, key VedKey): the month (VedPer, its
// first day), calculation, place and budget it pays, its totals and, once
// paid, its closing date.
class TLsHTable : public TTableRec {
public:
    explicit TLsHTable(const QString& databaseName);
};

// One line of a sheet (LSLPVed, key ikey): an employee's sum to pay, paid
// and left unpaid (deponent).
class TLsLTable : public TTableRec {
public:
    explicit TLsLTable(const QString& databaseName);
};

// A payment order by which the income tax of a sheet was paid (LSLPlp).
class TLsLPlpTable : public TTableRec {
public:
    explicit TLsLPlpTable(const QString& databaseName);
};

// The payment sheets' book (number 261, "LSVed", alias Hdr): code VedNum
// ("Номер"), name Comm ("Комментарий").
class TLsRef : public TRefClass {
public:
    explicit TLsRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The book of the current database; nullptr without one.
TLsRef* GetLsRef();
void RegisterLsRef();

// The next registration number for a sheet of the year of date (today
// when date is 0) among the places of branch ruz: the number of the sheet
// created last in that year whose number is digits only, plus one; "1"
// when there is none or the look-up fails. ownKey (0 for a new sheet) does
// not count.
QString NextSheetNumber(PgConnection& connection, int ruz, int ownKey, TDateTime date);
// Whether another sheet of the same year and branch has this number.
bool SheetNumberExists(PgConnection& connection, int ruz, int ownKey, const QString& number, TDateTime date);
// The numbers of count new sheets of the year of date and branch ruz, to be
// written in this order, taken under a lock of the year's numbering that
// holds to the end of the caller's transaction (so two clerks never get one
// number): given (trimmed) for the first when not empty, else the next
// number; each further one the number NextSheetNumber would answer once the
// sheets before it were written. A number another sheet of the year already
// holds is skipped for the next free one, so no two sheets of a year share
// a number. Cut to the column's ten characters.
// Throws Exception "Ведомость с номером <n> уже существует" when given is
// taken.
QStringList TakeSheetNumbers(PgConnection& connection, int ruz, const QString& given, TDateTime date, int count);

// What a new header holds; VedNum empty takes the next number.
struct TSheetHeader {
    QString VedNum;
    TDateTime VedDate;
    TDateTime VedPer;
    int ClcID = 0;
    int Place = 0;
    int Bud = 0;
    int SbdSrc = 0;
    int SbdCode = 0;
    int BankId = 0; // 0: none
    int KasCode = 0;
    int BuhCode = 0;
    QString Comm;
    TDateTime BegDate;
    TDateTime EndDate;
};
// Writes a new header and answers its key. The number is taken, or a given
// one checked, under a lock of the year's numbering inside the caller's
// transaction (or one of its own), so two clerks never get one number.
// Throws Exception "Ведомость с номером <n> уже существует" for a
// duplicate.
int InsertSheetHeader(PgConnection& connection, int ruz, const TSheetHeader& header);

// The header's SalSum, PaySum and DepSum from its lines (NULL sums are 0),
// in memory; the caller saves.
void RecalcSheetTotals(TTableRec& header);
