#pragma once

#include "libmain/refs/refclass.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QStringList>

#include <functional>

class TTableRec;

// The accounting books' numbers (the workplaces' number 9 is registered
// with the common books).
inline constexpr int kPlanRefNumber = 110;
inline constexpr int kAccGroupRefNumber = 316;
inline constexpr int kZhoRefNumber = 125;
inline constexpr int kHboRefNumber = 126;
inline constexpr int kOrvZhoRefNumber = 127;
inline constexpr int kOrvVedRefNumber = 128;
inline constexpr int kCosguRefNumber = 306;
inline constexpr int kWrpRefNumber = 9;
// The group of the accounting workplaces in wrkplace.
inline const QString kAccountingPlaceGroup = QStringLiteral("СЧЕТА");

// Registers the seven accounting books and attaches the workplaces' class
// to number 9; a second call changes nothing.
void RegisterBuhRefs();

// The behaviour objects the window layer gives the books' lookups (account,
// account group, КОСГУ, journal and workplace editors); each is installed
// by the accounting windows at start.
using TBuhEventerMaker = std::function<QObject*(QObject* editor, TCustomRef* book)>;
enum class TBuhEventerKind { Account, AccGroup, Cosgu, Zho, Wrp };
void SetBuhEventerMaker(TBuhEventerKind kind, TBuhEventerMaker maker);

// Where the chart's choice window starts for a typed text: the level it
// opens inside (ZoomPath, empty: the top), the account it stands on
// (Locate), the start of account numbers it filters on (FilterPath, with
// Filter on) and whether hidden accounts are shown (Full, ShowFull set).
struct TPlanSelectStart {
    QString ZoomPath;
    QString Locate;
    bool Filter = false;
    QString FilterPath;
    bool ShowFull = false;
    bool Full = false;
    // The code of the typed account when it exists (0: none).
    int LocateCode = 0;
    // The condition of the rows the window lists on the column of account
    // numbers: the accounts whose number starts with FilterPath, else the
    // accounts right below ZoomPath (the top level without one).
    QString RowsCond(const QString& pathColumn) const;
    // The typed text placed the window (an empty text or "*" alone do not).
    bool Positioned() const { return Filter || !ZoomPath.isEmpty() || !Locate.isEmpty(); }
};

// The chart of accounts of the current chart: shifr is the full account
// number (Path). Every statement keeps to the current chart; a user of a
// branch never gets the accounts hidden for branches.
class TPlanRefClass : public TRefClass {
public:
    explicit TPlanRefClass(TRefListClass* list);
    // The chart window's expanded or tree form, kept between openings.
    bool Expanded = false;

    void ActiveCond(QString& text) const override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                    QString& where) const override;
    void GetJoinSql(const QString& alias, const QString& column, QString& text) const override;
    QObject* CreateEventer(QObject* editor) override;
    bool Select(QVariant& code, QString& shifrText, TLwMultiSelect* selection, int option, bool full, bool choose,
                QString& nameText) override;

    // Where the choice window opens for the typed text (see TPlanSelectStart).
    TPlanSelectStart SelectStart(const QString& text);
    // The start of the choice running now (the choice window reads it).
    const TPlanSelectStart& CurrentStart() const { return start_; }

private:
    TPlanSelectStart start_;
};

// The account groups of a chart of the 2011 kind; group code in Path.
class TBuhGrpRefClass : public TRefClass {
public:
    explicit TBuhGrpRefClass(TRefListClass* list);
    void GetAllowedActions(TActionSet& actions) const override;
    void ActiveCond(QString& text) const override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void GetJoinSql(const QString& alias, const QString& column, QString& text) const override;
    QObject* CreateEventer(QObject* editor) override;
};

// The КОСГУ codes, common to every chart.
class TCOSGURef : public TRefClass {
public:
    explicit TCOSGURef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void GetJoinSql(const QString& alias, const QString& column, QString& text) const override;
    QObject* CreateEventer(QObject* editor) override;
};

// The journals of operations of the current chart; numbers unique per chart.
class TZhoRefClass : public TRefClass {
public:
    explicit TZhoRefClass(TRefListClass* list);
    QString GetListCaption() const override;
    void ActiveCond(QString& text) const override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    bool ValueExists(TTableRec* rec) override;
    QObject* CreateEventer(QObject* editor) override;
};

// The remembered settings of the journal-order report window.
class TOrvFlt {
public:
    int Detail = 0;
    int OrvCode = 0;
    int ZhoCode = 0;
    QString Filter;
    void Assign(const TOrvFlt& other) { *this = other; }
};

// Journal-orders (127, Kind 1) and statements (128, Kind 0), each of the
// workstation's place.
class TOrvRefClass : public TRefClass {
public:
    explicit TOrvRefClass(TRefListClass* list);
    TOrvFlt Flt;
    // 1 journal-orders, 0 statements: follows the book's number.
    int GetKind() const;

    void ActiveCond(QString& text) const override;
    TCustomRef* SetRefNumber(int number) override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The operation templates of the current chart.
class THboRefClass : public TRefClass {
public:
    explicit THboRefClass(TRefListClass* list);
    void ActiveCond(QString& text) const override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    // The distinct template numbers of the chart (only those not marked
    // deleted when activeOnly).
    QStringList ShifrList(bool activeOnly) const;
    bool HasSrcFin() const;
};

// A row of wrkplace.
class TRecPlc : public TTableRec {
public:
    explicit TRecPlc(const QString& databaseName = QString());
};

// The accounting workplaces: the rows of wrkplace of the group "СЧЕТА"; a
// code is unique within the group.
class TWrpRefClass : public TRefClass {
public:
    explicit TWrpRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    bool ValueExists(TTableRec* rec) override;
    QObject* CreateEventer(QObject* editor) override;
};

// A budget that keeps the templates' lists and look-ups to the templates of
// that budget and of none (0: no limit); set while a card needs it.
int& HboBudgetFilter();
// "(COALESCE(column,0)=0 OR column=budget)": rows of the budget or of none.
QString BudgetOrNoneCond(const QString& column, int budget);

// The books of the accounting section's database; nullptr without one.
TPlanRefClass* PlanRef();
// nullptr unless the current chart is of the 2011 kind with account groups.
TCustomRef* AccGroupRef();
TCustomRef* CosguRef();
TCustomRef* ZhoRef();
THboRefClass* HboRef();
TOrvRefClass* OrvZhoRef();
TOrvRefClass* OrvVedRef();
TCustomRef* WrpRef();

// The current chart's kind has account groups (2011) and their tables exist.
bool BuhIs2011Plan();

// The template choice of the posting windows: the template list shows and
// checks a date and a sum when asked and writes them back here.
struct TTemplateChoice {
    bool AskDate = false;
    TDateTime Date;
    bool AskSum = false;
    Currency Sum;
};
TTemplateChoice& TemplateChoice();
// Chooses a template starting at code; on a choice code, date and sum take
// the chosen values. The questions are cleared afterwards.
bool SelectOperationTemplate(int& code, bool askDate, TDateTime& date, bool askSum, Currency& sum);

// The amount of a template line: "*" base × factor, "/" base ÷ factor (0 for
// factor 0), "%" base × factor ÷ 100, anything else the base; rounded to
// four decimals, halves to even.
Currency TemplateLineSum(const QString& sign, double factor, Currency baseSum);

// What the accounting settings window edits.
struct TBuhIniValues {
    QString Plan;
    QString Place;
    QString BaseAcc;
    QString Cbc;
};
// The workstation's current values.
TBuhIniValues CurrentBuhIniValues();
// Takes the chosen values: the chart (read anew, so that its kind is
// read again), the workplace ([boot] place too), the base account and the
// КБК are stored, and the current journal follows the chart.
void ApplyBuhIniValues(const TBuhIniValues& values);
// The charts of the accounts table, in order.
QStringList BuhPlanIds();
