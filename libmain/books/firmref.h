#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/sprref.h"

inline constexpr int kFirmRefNumber = 1;

// One row of the legal entities' table Firm. A new row starts active.
class TFirmRec : public TTableRec {
public:
    explicit TFirmRec(const QString& databaseName);
};

// The legal entities (book 1, table Firm): the organisation's own
// requisites and every counterparty other parts point to by firm code. A
// grouped book; many columns of the table are optional, and the windows
// offer only what the table has.
class TFirmRefClass : public TGrpRefClass {
public:
    explicit TFirmRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The head and accountant attributes of one firm, with whether the table
// keeps each of them.
struct TFirmAttr {
    int Code = 0;
    QString Post;
    QString FIO;
    QString BuhDol;
    QString BuhFIO;
    QString KasFIO;
    bool HasPost = false;
    bool HasFIO = false;
    bool HasBuhDol = false;
    bool HasBuhFIO = false;
    bool HasKasFIO = false;
};

TCustomRef* FirmRef();

// The current firm ("Реквизиты по умолчанию"), 0 for none; kept in the
// database settings under boot/CurFirmCode.
int CurFirmCode();
// A new non-zero code takes the firm's head and chief accountant into the
// workstation where the firm names them. The firm itself is never written
// here: only its card saves it.
void SetCurFirmCode(int code);
// Reads the stored code and makes it current; whether it is non-zero.
bool LoadCurFirmCode();
void SaveCurFirmCode();

// Fills attr from the firm's row: a stored non-empty value replaces what
// attr holds, an empty one leaves it. False for code 0 or a missing row.
bool LoadFirmAttrs(TFirmAttr& attr, int code);
// The firm's attributes into the workstation (see SetCurFirmCode).
void ApplyFirmToWorkstation(int code);

// "Юр.лицо", "ПБОЮЛ", "Частное лицо" for 0, 1, 2; empty otherwise.
QString FirmKindName(int kind);
// Whether the database has the bank table LwBank (asked when the firm book
// is made).
bool BankTableExists();

// Registers the legal entities and their neighbouring books (countries,
// railways, banks, treasury bodies, budget recipients) with their classes.
void RegisterFirmRefs();
