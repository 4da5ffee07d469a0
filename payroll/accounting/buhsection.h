#pragma once

#include "libmain/arm/armsection.h"
#include "libmain/rights/actionset.h"
#include "platform/datetime.h"
#include "platform/exception.h"

#include <QMap>
#include <QString>

class TFldsRec;
class TTableIdItem;
class TUsrRights;

// The error kind of the accounting part's own checks.
class EBuhException : public Exception {
public:
    using Exception::Exception;
};

// The workstation's accounting values: program-wide, as every accounting
// window and report reads them. The [buh] ones are kept in the workstation's
// settings by LoadBuhSettings and SaveBuhSettings.
struct TBuhValues {
    QString BuhBaseAcc;    // [buh] curbaseacc
    QString BuhRepBaseAcc; // copy of BuhBaseAcc taken at Init; the reports use it
    int BuhZhoCode = 0;    // current journal (BUHZHO.Id), [buh] CurZhoCode
    bool BuhShowSum = false;
    QString BuhCurCbc;
    int BuhCurReg = 0;
    QString BuhCurRegName;
    QString BuhCurPathCbc;
    TDateTime BuhDateBeg;
    TDateTime BuhDateEnd;
    TDateTime BuhDocDate;
    int BuhHboCode = 0;
    QString BuhSectionPlace;
    QString BuhSectionLogin;
};
TBuhValues& BuhValues();

// The workplace code and login the postings lists and reports work under
// (at most 8 characters each).
void SetSectionPlace(const QString& place);
void SetSectionLogin(const QString& login);
QString GetSectionPlace();
QString GetSectionLogin();

// Which optional columns and tables the accounting database has; read on
// first use, kept until ResetBuhSchema (a new connection, tests).
struct TBuhSchema {
    bool Read = false;
    bool HasDel = false, HasRptDel = false, HasCouDel = false;
    bool HasPlanCfg = false, HasPlanHst = false, HasAccGrp = false, HasGrp = false;
    bool HasCbc = false, HasCosgu = false;
    bool ZhoRead = false;
    bool ZhoHasKind = false, ZhoHasPath = false, ZhoHasAcc = false;
    int PathWidth = 0;
};
const TBuhSchema& BuhSchema();
const TBuhSchema& BuhZhoSchema();
void ResetBuhSchema();
// The declared width of buhplan.Path.
int PathWidth();

// The database every accounting query and record binds to: that of the
// workstation's section "Бухгалтерия", else the program's current database.
QString BuhDatabaseName();

// The chart of accounts all accounting work uses, and its kind (BuhPlanCfg;
// 2011 = the chart of 2011 with account groups; 0 unknown).
QString BuhCurrentPlan();
// The current chart as an SQL text literal, for the statements that select by it.
QString BuhCurrentPlanSql();
int BuhPlanKind();
// Stores a chart that differs (case ignored) from the current one; then the
// kind is read again (0 for an empty chart; kept without BuhPlanCfg). An
// equal chart changes nothing.
void SetBuhCurrentPlan(const QString& plan);

// The accounting rights of the group "Бухгалтерские проводки", read again
// whenever the user's rights are loaded or changed. A right absent from the
// user's tree, or of another kind, leaves its field as it is.
class TBuhRights {
public:
    TBuhRights();
    virtual ~TBuhRights();
    TBuhRights(const TBuhRights&) = delete;
    TBuhRights& operator=(const TBuhRights&) = delete;

    TActionSet PlanOps;
    bool ChangeBalances = false;
    bool Reorganize = true;
    bool ChangePlan = true;
    bool Archive = true;
    TActionSet PostingOps;
    bool OtherUsers = true;
    bool OtherPlaces = true;
    bool Workplace = true;

    virtual void RightsChanged(TUsrRights& rights);

private:
    TUsrRights* notified_ = nullptr;
};
// The program's accounting rights; null until the section's first Init.
TBuhRights* BuhRights();
// Frees the rights object (the section's close, tests).
void FreeBuhRights();

// The workstation section "Бухгалтерия": names the accounting database, holds
// the current chart and the workstation's accounting settings, and answers
// the closed-period question before a posting is written.
class TBuhSection : public TCustomArmSection {
public:
    static inline const QString kName = QStringLiteral("Бухгалтерия");

    bool Init() override;
    bool Load() override;
    void Save() override;
    // Frees the accounting rights.
    void Close() override;
    bool OwnsRefNumber(int number) const override;

    QString GetCurrentPlan() const { return BuhCurrentPlan(); }
    void SetCurrentPlan(const QString& plan) { SetBuhCurrentPlan(plan); }

    bool HasCbc() const { return BuhSchema().HasCbc; }
    bool HasCosgu() const { return BuhSchema().HasCosgu; }
    bool HasDel() const { return BuhSchema().HasDel; }
    bool HasRptDel() const { return BuhSchema().HasRptDel; }
    bool HasCouDel() const { return BuhSchema().HasCouDel; }
    bool HasPlanCfg() const { return BuhSchema().HasPlanCfg; }
    bool HasAccGrp() const { return BuhSchema().HasAccGrp; }
    bool HasGrp() const { return BuhSchema().HasGrp; }
    bool IsHeadCouDel() const;
    bool Is2011Plan() const;

    TDateTime ClosedPeriodEnd(int budget) const;
    bool CheckPostingDate(int budget, const QString& what, TDateTime date) const;

    // The kinds of source documents (BuhTableIds): FindTableId answers
    // nullptr for an unknown kind; AddTableId throws for a kind already there.
    TTableIdItem* FindTableId(const QString& tableId) const;
    int TableIdCount() const;
    TTableIdItem* TableIdItem(int index) const;
    void AddTableId(const QString& tableId, const QString& tableName, const QString& headId, const QString& caption);

    // Shown when no chart could be chosen at the start; the accounting
    // settings window installs it. False (or none installed) fails the start.
    static inline bool (*ShowIniBuh)() = nullptr;
};

// Registers the section class under "Бухгалтерия" once per program run.
void RegisterBuhSection();
// The workstation's accounting section; throws when there is none.
TBuhSection* GetBuhSection();

// The first day open for postings of the current chart: the date of the
// latest stored balances, else 1 January of the current year.
TDateTime ClosedPeriodDate();
// ClosedPeriodDate, or the day after the budget's closing date (the latest of
// all budgets for 0) when that is later.
TDateTime ClosedPeriodEnd(int budget);
// False when the date lies before ClosedPeriodEnd(budget); then, when what
// is not empty, the message what + " меньше даты" + line break +
// "последнего закрытого периода проводок".
bool CheckPostingDate(int budget, const QString& what, TDateTime date);

// Settings of the workstation ([buh] and [Type budget]).
bool SelectStartPlan();
bool LoadBuhSettings();
void SaveBuhSettings();
// "Всегда показывать сумму" of the postings list, kept in [buh]
// BuhGridProvShowSum and in BuhValues().
void SaveBuhShowSum(bool on);
// The journal follows the chart by its Shifr: BuhZhoCode becomes the journal
// of the current chart with the Shifr of the journal it names (0 when none).
void MapZhoToPlan();

// The accounts of the budget-use reports, one row per chart in
// BuhSetAnIspBud; read once per chart. Without a row the message "Нет
// настройки счетов для отчетов для плана счетов <plan>" followed by a line
// that says where the administrator sets them, and every value reads
// "Пустой".
void LoadReportAccounts();
// Forgets the values read (a new connection, tests).
void ResetReportAccounts();
QString ReportAccount(const QString& column);
QString Acc40101();
QString Acc106();
QString Acc201_34();
QString Acc304_04();
QString Acc_304_izv();
QString Acc304_04_3();
QString Acc304_04_7();
QString Acc304_05();
QString Acc304_06();
QString Acc304_062();
QString Acc210_2();
QString SpisAcc_999();

// 1 "Касса", 2 "Банк", 3 "Подотчет", anything else empty.
QString CashKindName(int kind);
// An empty text reads "Пустой".
QString EmptyText(const QString& text);
inline const QString kPrefixMask = QStringLiteral("%.");
inline const QString kSubMask = QStringLiteral(".%");
// The record has both UserID and ChgDate; the record has ExeId.
bool HasChangeStamp(const TFldsRec& rec);
bool HasExeId(const TFldsRec& rec);
// "Журналы операций" and "№ Ж/О".
QString ZhoListCaption();
QString ZhoNumCaption();
