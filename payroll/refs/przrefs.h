#pragma once

#include "libmain/db/quickfilter.h"
#include "libmain/records/stamprec.h"
#include "libmain/refs/refclass.h"
#include "platform/datetime.h"

// Additional characteristics: the definitions (ZpDefPrz) that users make and
// their dated values (ZpValPrz) for the organisation, subdivisions or
// employees. Four books over the definitions: all of them, and those of one
// holder kind each.

inline constexpr int kPrzRefNumber = 230;
inline constexpr int kPlntPrzRefNumber = 231;
inline constexpr int kSbdPrzRefNumber = 232;
inline constexpr int kEmpPrzRefNumber = 233;
// The users' own books are numbered from here on by their user code.
inline constexpr int kUserBookBase = 2050;
// The book that lists the users' own books.
inline constexpr int kUserBooksRefNumber = 248;
// The simple employee list the employee characteristics are held by.
inline constexpr int kEmpListRefNumber = 226;

// A book of definitions; Kind 0 lists all, 1..3 those of one holder kind.
class TPrzRef : public TRefClass {
public:
    explicit TPrzRef(TRefListClass* list);

    int Kind = 0;

    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void SetName(const QString& name) override;
    void ActiveCond(QString& text) const override;
    // The calculator's check of a characteristic code, then the task
    // parameters' names: true (and the refusal shown) when the code may not
    // be used.
    bool ValueExists(TTableRec* rec) override;
    // The refusal of the code for the definition ownId; empty when it may
    // be used.
    static QString CodeRefusal(int ownId, const QString& code);
};

// A dated value, stamped with the user and time of its change.
class TValPrzRec : public TLogRecCustom {
public:
    explicit TValPrzRec(const QString& databaseName);
};

// What a value shows, by its type (Fmt): a number with two decimals (zero
// empty), a date, "Да"/"Нет", the text, the length of service up to ymdDate
// ("снята" when its start is empty), "Name (UsrCode)" of a reference entry,
// or a plain number.
struct TPrzValue {
    int Fmt = 0;
    double NumVal = 0;
    TDateTime DateVal;
    QString StrVal;
    int IntVal = 0;
    QString RefName;
    QString UsrCode;
    TDateTime YMDDate;
};
QString PrzValueText(const TPrzValue& value);

// Shows the type name in place of the number in a "Fmt" column.
class TZpPrzFmtGetText : public TFieldGetText {
protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// Shows a value by PrzValueText from the fields Fmt, NumVal, DateVal, StrVal,
// IntVal, RefName, UsrCode and YMDDate of the same row (each may be missing).
class TZpPrzValGetText : public TFieldGetText {
protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// Shows the holder's name: SbdName for subdivisions (Spr 2), EmpName for
// employees (Spr 3), else nothing.
class TZpPrzRecNameGetText : public TFieldGetText {
protected:
    void DoGetText(const TLwField& field, QString& text, bool displayText) override;
};

// The books of the current list; the per-kind ones get their kind on every call.
TPrzRef* GetPrzRef();
TPrzRef* GetPlntPrzRef();
TPrzRef* GetSbdPrzRef();
TPrzRef* GetEmpPrzRef();
// The book of a holder kind; any other kind gives book 230.
TPrzRef* GetPrzRefBySpr(int kind);
// "Подразделение" (2), "Работник" (3), else "Принадлежность".
QString GetPrzSprCaption(int kind);
// The book the holders of a kind come from: subdivisions (2), the employee
// list (3), else 0.
int GetPrzSprRefNumber(int kind);

// Registers the four books with their class.
void RegisterPrzRefs();
