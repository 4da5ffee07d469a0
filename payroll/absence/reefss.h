#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

class TTableRec;

// The social-insurance registry (ZpReeFss): one row per benefit case that
// goes to the fund. Its code lists, the values a new row starts with, and
// the earnings basis filled from the employee and the person's latest
// certificate of average earnings.

// The benefit kind's name ("НЕ ВЫБРАНО", "Нетрудоспособность", …); empty for
// an unknown code.
QString BenefitKindName(int code);
// "Черновик", "Экспортирован", "Возврат"; empty for any other status.
QString ReeStatusName(int code);

// The drop-down lists of the registry's coded columns, each entry
// "<text>;<code>" (text codes keep their leading zeros).
enum class TReeFssList {
    BenefitKind,   // Doc_Type
    Status,        // Status
    CalcCondition, // Calc_condition1
    RecalcReason,  // Recalc_Reason_Code
    Reason,        // Reason1, Reason3
    Treatment,     // Reason2
    Relation,      // SERV1_RELATION_CODE
    MseResult,     // Mse_result
    RefType,       // REF_TYPE
    Owner,         // Owner_Flag
    CalcMethod,    // Calc_Method
    PaymentType,   // Payment_Type
};
QStringList ReeFssChoiceList(TReeFssList list);

// What a new row takes from where it is made: the employee whose card hosts
// the registry (0 in the main list), the current calculation month and the
// server's date.
struct TReeFssNewRow {
    int MainSpr = 0;
    int MainCode = 0;
    int EmpCode = 0;
    TDateTime CalcMY;
    TDateTime Today;
};
// The values of a new row: mode 1 (add) gives the person, the month, the
// flags and coefficients; modes 1 and 8 (add as a copy) the submission date;
// a copy also starts as a draft of the current month without the export's
// number and the fund's errors, the rest copied.
void SetReeFssDefaults(TTableRec& rec, int mode, const TReeFssNewRow& row);

// What the filling needs of the workstation.
struct TReeFssFillContext {
    bool HasEmpAccount = false;   // ZpEmp has the account columns
    bool HasSeveralBanks = false; // the banks reference has several banks
    QString SavedBic;             // the last BIC and bank name typed on a record
    QString SavedBankName;
};
// Fills the record from its employee (EmpCode) and the person's newest
// certificate of average earnings issued in or after the record's year:
// dismissal date, account and bank, the two years (replaced years flagged
// when the earlier one is more than two years back), the earnings of each
// year with the previous employer's, the average daily earnings (the
// maternity one for the kinds 2, 4 and 5, with the days counted) and the
// average earnings with each year capped. False when there is no employee
// (nothing changed) or no certificate (only the employee's part filled).
bool FillReeFssFromEmployee(TTableRec& rec, const TReeFssFillContext& context);
// The choice of the benefit kind: the kind is set and the record filled; the
// message for the clerk when the filling found no employee or certificate
// ("Нет справки для начисления больничных"), else empty.
QString ChooseReeFssBenefitKind(TTableRec& rec, int kind, const TReeFssFillContext& context);
