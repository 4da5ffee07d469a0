/*
 * Holds the state that the accounting section shares across the program: the current chart of
 * accounts, which optional tables and columns the database has, the accounts used in reports, the
 * user's rights and the working values kept in settings. All of it lives in function-local
 * statics, filled on first use or by the section's Init and Load. Init creates the rights and
 * reads the settings, which choose the chart. The chart's kind, the journal code and the report
 * accounts are looked up by that chart, so it has to be set before them. Posting dates are checked
 * against the stored balances and the closing date of the budget.
 */
#include "payroll/accounting/buhsection.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/books/budgetref.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldsrec.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <memory>

namespace {

const QString kBuh = QStringLiteral("buh");
// Part of the lookup key in the rights tree, as are the Russian right and element names below: a
// changed letter makes the right count as absent.
const QString kRightsGroup = QStringLiteral("Бухгалтерские проводки");

// The columns of BuhSetAnIspBud, in the order the statement reads them.
const char* const kReportColumns[] = {
    "Acc201_01",   "Acc201_34",   "Acc304_04",  "Acc304_04_5", "Acc304_04_3", "Acc304_04_7", "Acc304_05",
    "Acc304_05_1", "Acc304_05_2", "Acc304_06",  "Acc501_03",   "Acc501_05",   "Acc502_01",   "Acc502_12",
    "Acc502_17",   "Acc401",      "Acc40101",   "Acc106",      "Acc503_03",   "Acc503_05",   "Acc210_2",
    "Acc_999",     "SpisAcc_999", "Acc_501_12", "Acc_503_12",  "Acc_503_14",  "Acc_501_14",  "Acc_304_izv",
    "Acc304_062",  "AccZabDT",    "AccZabDTR",  "AccZabKT"};

// Where the administrator keeps the row: no window of Wagebook edits it.
const QString kReportAccountsWhere =
    QStringLiteral("\nСчета для отчетов задает администратор: строка таблицы BuhSetAnIspBud для плана счетов,"
                   " в программе администратора \"Утилиты\" > \"Выполнение запросов\".");

// The chart and its kind change together through SetBuhCurrentPlan; Kind stays 0 for a chart
// without a row in BuhPlanCfg.
struct TPlanState {
    QString Plan;
    int Kind = 0;
};

TPlanState& PlanState()
{
    static TPlanState state;
    return state;
}

TBuhSchema& Schema()
{
    static TBuhSchema schema;
    return schema;
}

// Cache of one chart's row. Plan tells which chart the values belong to, and Loaded separates
// "read, no row found" from "not read yet".
struct TReportAccounts {
    bool Loaded = false;
    QString Plan;
    QMap<QString, QString> Values; // column name in lower case → value
};

TReportAccounts& ReportAccounts()
{
    static TReportAccounts accounts;
    return accounts;
}

// Freed when the section closes (while the rights tree it listens to is
// still there), never by the program's static destruction.
TBuhRights*& RightsHolder()
{
    static TBuhRights* rights = nullptr;
    return rights;
}

// Asks the database that BuhDatabaseName gives at the moment of the call, so answers cached from
// it hold for that database until ResetBuhSchema.
bool Has(const char* table, const char* column)
{
    return ColumnExists(BuhDatabaseName(), QString::fromLatin1(table), QString::fromLatin1(column));
}

bool TableThere(const char* table)
{
    return TableExists(QString::fromLatin1(table), BuhDatabaseName());
}

// Fills the general part of the schema once. The journal columns and the path width have their own
// marks and are read separately when first needed.
void ReadSchema()
{
    TBuhSchema& s = Schema();
    if (s.Read)
        return;
    s.HasDel = Has("buhplan", "Del");
    s.HasRptDel = Has("buhplan", "RptDel");
    s.HasCouDel = Has("buhplan", "CouDel");
    s.HasPlanCfg = TableThere("BuhPlanCfg");
    s.HasPlanHst = TableThere("BuhPlanHst");
    s.HasAccGrp = TableThere("BuhAccGrp");
    s.HasGrp = TableThere("BuhGrp");
    s.HasCbc = Has("buhost", "CBC");
    s.HasCosgu = Has("buhost", "COSGU");
    // Set last: if a lookup above throws, the next call reads everything again instead of trusting
    // a half-filled record.
    s.Read = true;
}

IniFile* Settings()
{
    return ProgramSettings();
}

// Gives the default also when there is no settings store at all, so callers need no check of their
// own.
QString ReadBuh(const QString& key, const QString& def = QString())
{
    IniFile* ini = Settings();
    return ini ? ini->ReadString(kBuh, key, def) : def;
}

void WriteBuh(const QString& key, const QString& value)
{
    if (IniFile* ini = Settings())
        ini->WriteString(kBuh, key, value);
}

// Gives null both for a missing right and for one of another kind; the readers below then leave
// their target value untouched.
template <class Right>
Right* RightOfKind(const TUsrRights& rights, const QString& name)
{
    return dynamic_cast<Right*>(rights.FindRight(kRightsGroup, name));
}

// The card modes of a set right's elements.
void ReadOps(const TUsrRights& rights, const QString& name, TActionSet& ops)
{
    const auto* right = RightOfKind<TSetOfRight>(rights, name);
    if (!right)
        return;
    // Cleared only after the right is found, so an absent right keeps the set the constructor
    // gave, while a found one replaces it completely.
    ops.reset();
    // Names and action numbers pair up by position. "Добавление" stands twice because one element
    // grants two actions, 1 and 8; both lists must keep the same length and order.
    AddNamedActions(right, ops,
                    {QStringLiteral("Просмотр"), QStringLiteral("Добавление"), QStringLiteral("Добавление"),
                     QStringLiteral("Изменение"), QStringLiteral("Удаление")},
                    {4, 1, 8, 2, 3});
}

void ReadElement(const TUsrRights& rights, const QString& name, const QString& element, bool& value)
{
    if (const auto* right = RightOfKind<TSetOfRight>(rights, name))
        value = right->IsValue(element);
}

void ReadGroupValue(const TUsrRights& rights, const QString& name, bool& value)
{
    if (const auto* right = RightOfKind<TRGroupRight>(rights, name))
        value = right->GetAsBoolean();
}

} // namespace

TBuhValues& BuhValues()
{
    static TBuhValues values = [] {
        TBuhValues v;
        // Runs once, at the first use of the values: the document date starts as that day and does
        // not move on by itself when the program runs past midnight.
        v.BuhDocDate = Today();
        return v;
    }();
    return values;
}

void SetSectionPlace(const QString& place)
{
    // Cut to 8 characters, as the login and the chart code are: "ACCOUNTING" is kept as
    // "ACCOUNTI". Compare with the cut value, not with the full name.
    BuhValues().BuhSectionPlace = place.left(8);
}

void SetSectionLogin(const QString& login)
{
    BuhValues().BuhSectionLogin = login.left(8);
}

QString GetSectionPlace()
{
    return BuhValues().BuhSectionPlace;
}

QString GetSectionLogin()
{
    return BuhValues().BuhSectionLogin;
}

const TBuhSchema& BuhSchema()
{
    ReadSchema();
    return Schema();
}

// Reads the BUHZHO columns on first request only, under its own ZhoRead mark; the other fields of
// the returned record may still be unread, so use BuhSchema for those.
const TBuhSchema& BuhZhoSchema()
{
    TBuhSchema& s = Schema();
    if (!s.ZhoRead) {
        s.ZhoHasKind = Has("BUHZHO", "Kind");
        s.ZhoHasPath = Has("BUHZHO", "Path");
        s.ZhoHasAcc = Has("BUHZHO", "Acc");
        s.ZhoRead = true;
    }
    return s;
}

// Overwrites the record in place. A reference taken earlier from BuhSchema stays valid but shows
// the defaults until BuhSchema is called again.
void ResetBuhSchema()
{
    Schema() = TBuhSchema();
}

int PathWidth()
{
    TBuhSchema& s = Schema();
    if (s.PathWidth <= 0) {
        TLwQuery query(BuhDatabaseName());
        // The condition is never true: no rows are fetched, and only the column's description is
        // needed for its width. The width is then cached with the schema.
        RunQueryLines(&query, true, {QStringLiteral("SELECT Path FROM buhplan WHERE 1=0")});
        s.PathWidth = query.Field(0).Width();
        query.Close();
    }
    return s.PathWidth;
}

// The section's own database wins; without an arm, without the section or with no name set there,
// the current database is used.
QString BuhDatabaseName()
{
    if (TVirtualArm* arm = Arm()) {
        if (TCustomArmSection* section = arm->FindSection(TBuhSection::kName)) {
            const QString name = section->GetDatabaseName();
            if (!name.isEmpty())
                return name;
        }
    }
    return GetCurDatabaseName();
}

QString BuhCurrentPlan()
{
    return PlanState().Plan;
}

QString BuhCurrentPlanSql()
{
    return SqlStr(BuhCurrentPlan());
}

int BuhPlanKind()
{
    return PlanState().Kind;
}

// Makes the chart current and looks up its kind. The same chart in another letter case returns at
// once, so a changed Kind in BuhPlanCfg is not noticed while the chart stays the same.
void SetBuhCurrentPlan(const QString& plan)
{
    TPlanState& state = PlanState();
    if (plan.compare(state.Plan, Qt::CaseInsensitive) == 0)
        return;
    // Stored before the query, which searches by the cut code: "ПЛАН2011Г" becomes "ПЛАН2011" both
    // here and in the WHERE.
    state.Plan = plan.left(8);
    if (plan.isEmpty()) {
        state.Kind = 0;
        return;
    }
    if (!BuhSchema().HasPlanCfg)
        return;
    TLwQuery query(BuhDatabaseName());
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Kind FROM BuhPlanCfg WHERE Plan_Id=") + SqlStr(state.Plan)
                   + QStringLiteral(" LIMIT 1")});
    state.Kind = query.IsEmpty() ? 0 : query.Field(0).AsInteger();
    query.Close();
}

TBuhRights::TBuhRights()
{
    // Full sets until the rights tree reports; RightsChanged then replaces them with what the user
    // has. Set before AddNotify, so that they cannot overwrite a notification.
    PlanOps = ActionSetOf({1, 2, 3, 4, 8});
    PostingOps = ActionSetOf({1, 2, 3, 4, 8});
    notified_ = CurrentRights();
    if (notified_)
        notified_->AddNotify(&TBuhRights::RightsChanged, this);
}

TBuhRights::~TBuhRights()
{
    // The tree it listens to may have gone with its connection.
    if (notified_ && notified_ == CurrentRights())
        notified_->RemoveNotify(&TBuhRights::RightsChanged, this);
}

// Called by the rights tree through AddNotify. Each reader changes its field only if the right is
// found, so a right missing from the tree keeps its previous value.
void TBuhRights::RightsChanged(TUsrRights& rights)
{
    const QString plan = QStringLiteral("План счетов");
    const QString filter = QStringLiteral("Фильтр проводок");
    ReadOps(rights, plan, PlanOps);
    ReadElement(rights, QStringLiteral("Изменение остатков по счетам"), QStringLiteral("Изменение"), ChangeBalances);
    ReadElement(rights, plan, QStringLiteral("Реорганизация"), Reorganize);
    ReadElement(rights, plan, QStringLiteral("Смена"), ChangePlan);
    ReadGroupValue(rights, QStringLiteral("Архив"), Archive);
    ReadOps(rights, QStringLiteral("Проводки"), PostingOps);
    ReadElement(rights, filter, QStringLiteral("Прочие пользователи"), OtherUsers);
    ReadElement(rights, filter, QStringLiteral("Прочие места"), OtherPlaces);
    ReadGroupValue(rights, QStringLiteral("Рабочее место"), Workplace);
}

TBuhRights* BuhRights()
{
    return RightsHolder();
}

void FreeBuhRights()
{
    delete RightsHolder();
    RightsHolder() = nullptr;
}

// Prepares the section; false means it must not open. The settings window is offered through
// ShowIniBuh, if one is set, only when the settings give no chart.
bool TBuhSection::Init()
{
    if (!TCustomArmSection::Init())
        return false;
    // Created only if absent, so a repeated Init does not register a second listener with the
    // rights tree.
    if (!RightsHolder())
        RightsHolder() = new TBuhRights();
    if (!LoadBuhSettings() && !(ShowIniBuh && ShowIniBuh()))
        return false;
    SetSectionPlace(GetCurPlace());
    SetSectionLogin(CurLoginName());
    TBuhValues& v = BuhValues();
    // Must follow LoadBuhSettings, which reads BuhBaseAcc; the report account starts equal to it.
    // The period starts as the whole current month.
    v.BuhRepBaseAcc = v.BuhBaseAcc;
    v.BuhDateBeg = FirstDayOfMonth(Today());
    v.BuhDateEnd = LastDayOfMonth(Today());
    return true;
}

// Reads the journal code and the sum display mode. The current chart must already be chosen,
// because the saved code is translated to it.
bool TBuhSection::Load()
{
    if (!TCustomArmSection::Load())
        return false;
    TBuhValues& v = BuhValues();
    bool ok = false;
    const int zho = ReadBuh(QStringLiteral("CurZhoCode"), QString::number(v.BuhZhoCode)).trimmed().toInt(&ok);
    // Text that is not a number leaves the code as it was.
    if (ok)
        v.BuhZhoCode = zho;
    MapZhoToPlan();
    v.BuhShowSum = ReadBuh(QStringLiteral("BuhGridProvShowSum"), QStringLiteral("0")).trimmed().toInt() != 0;
    return true;
}

void TBuhSection::Close()
{
    FreeBuhRights();
    TCustomArmSection::Close();
}

// Writes only the journal code; the chart and the other choices are written by SaveBuhSettings,
// and the sum mode by SaveBuhShowSum.
void TBuhSection::Save()
{
    TCustomArmSection::Save();
    WriteBuh(QStringLiteral("CurZhoCode"), QString::number(BuhValues().BuhZhoCode));
}

bool TBuhSection::OwnsRefNumber(int number) const
{
    switch (number) {
    case 110:
    case 117:
    case 125:
    case 126:
    case 127:
    case 128:
    case 135:
        return true;
    default:
        return false;
    }
}

bool TBuhSection::IsHeadCouDel() const
{
    return HasCouDel() && CurCou() == GetHeadCouCode();
}

// Kind 2011 alone is not enough: both account group tables must exist too.
bool TBuhSection::Is2011Plan() const
{
    return BuhPlanKind() == 2011 && HasAccGrp() && HasGrp();
}

TDateTime TBuhSection::ClosedPeriodEnd(int budget) const
{
    // The leading :: selects the free function; without it the method would call itself without
    // end. The same holds for CheckPostingDate below.
    return ::ClosedPeriodEnd(budget);
}

bool TBuhSection::CheckPostingDate(int budget, const QString& what, TDateTime date) const
{
    return ::CheckPostingDate(budget, what, date);
}

// May be called repeatedly: the section is registered only if its name is not there yet.
void RegisterBuhSection()
{
    if (!FindRegSection(TBuhSection::kName))
        RegisterArmSection<TBuhSection>(TBuhSection::kName, TBuhSection::kName);
}

// Never returns null: a missing arm, a missing section or one of another class throws.
TBuhSection* GetBuhSection()
{
    TVirtualArm* arm = Arm();
    auto* section = arm ? dynamic_cast<TBuhSection*>(arm->SectionByName(TBuhSection::kName)) : nullptr;
    if (!section)
        throw Exception(QStringLiteral("Секция ") + TBuhSection::kName + QStringLiteral(" не найдена"));
    return section;
}

// The date of the last stored balances, or 1 January of the current year when there is no such
// date or no balances on it. It is the same for every budget.
TDateTime ClosedPeriodDate()
{
    auto query = NewBuhQuery();
    const TDateTime last = LastOstDate(*query);
    if (last.IsZero() || !OstDateExists(*query, last))
        return FirstDayOfYear(Today());
    return last;
}

// Gives the first day on which postings are allowed: the later of the balances date and the day
// after DateClose. Balances of 1 March with DateClose 31 March give 1 April; with DateClose 15
// February they give 1 March.
TDateTime ClosedPeriodEnd(int budget)
{
    TDateTime end = ClosedPeriodDate();
    if (!Has("BuhSrcFin", "DateClose"))
        return end;
    auto query = NewBuhQuery();
    QString sql = QStringLiteral("SELECT MAX(DateClose) FROM BuhSrcFin");
    // Budget 0 means no filter, so the latest closing date among all budgets counts.
    if (budget != 0)
        sql += QStringLiteral(" WHERE Id=") + SqlInt(budget);
    RunQueryLines(query.get(), true, {sql});
    const TDateTime closed = query->IsEmpty() ? TDateTime() : query->Field(0).AsDateTime().DatePart();
    query->Close();
    if (!closed.IsZero() && closed + 1 > end)
        end = closed + 1;
    return end;
}

// The boundary day itself is accepted: with 1 April as the end, 31 March is refused and 1 April
// passes. An empty "what" makes the check silent.
bool CheckPostingDate(int budget, const QString& what, TDateTime date)
{
    if (date.DatePart() >= ClosedPeriodEnd(budget))
        return true;
    if (!what.isEmpty())
        ShowMessage(what + QStringLiteral(" меньше даты\nпоследнего закрытого периода проводок"));
    return false;
}

// Takes the chart saved in settings, else the one with the newest balances, else "ПЛАН". A chart
// found without the settings is written back, so the next start finds it there.
bool SelectStartPlan()
{
    SetBuhCurrentPlan(ReadBuh(QStringLiteral("plan")).trimmed());
    if (!BuhCurrentPlan().isEmpty())
        return true;
    auto query = NewBuhQuery();
    // DateClose is selected only for sorting, since a DISTINCT query may need its sort columns in
    // the list. On equal dates the greater Plan_Id wins.
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT DISTINCT DateClose,Plan_Id FROM buhost"),
                   QStringLiteral("ORDER BY DateClose DESC,Plan_Id DESC LIMIT 1")});
    QString plan = query->IsEmpty() ? QString() : query->FieldByName(QStringLiteral("Plan_Id")).AsString().trimmed();
    query->Close();
    if (plan.isEmpty())
        plan = QStringLiteral("ПЛАН");
    SetBuhCurrentPlan(plan);
    WriteBuh(QStringLiteral("plan"), BuhCurrentPlan());
    return !BuhCurrentPlan().isEmpty();
}

// Chooses the chart first, then reads the rest. The result tells only whether a chart was chosen;
// a budget code that is not an integer throws, with the chart and base account already set.
bool LoadBuhSettings()
{
    const bool chosen = SelectStartPlan();
    TBuhValues& v = BuhValues();
    v.BuhBaseAcc = ReadBuh(QStringLiteral("curbaseacc"));
    const QString budget =
        Settings() ? Settings()->ReadString(QStringLiteral("Type budget"), QStringLiteral("Code"), QStringLiteral("0"))
                   : QStringLiteral("0");
    bool ok = false;
    const int code = budget.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Настройка рабочего места [Type budget] Code (код текущего бюджета) "
                                       "содержит «%1», а не целое число. Исправьте ее в настройках.")
                            .arg(budget));
    SetCurBudCode(code);
    v.BuhCurCbc = ReadBuh(QStringLiteral("CurCBC"));
    // Unlike the budget code, text that is not a number quietly becomes 0 here.
    v.BuhCurReg = ReadBuh(QStringLiteral("CurReg"), QStringLiteral("0")).trimmed().toInt();
    v.BuhCurRegName = ReadBuh(QStringLiteral("CurRegName"));
    v.BuhCurPathCbc = ReadBuh(QStringLiteral("CurPathCbc"));
    return chosen;
}

void SaveBuhSettings()
{
    const TBuhValues& v = BuhValues();
    WriteBuh(QStringLiteral("plan"), BuhCurrentPlan());
    WriteBuh(QStringLiteral("curbaseacc"), v.BuhBaseAcc);
    WriteBuh(QStringLiteral("CurCBC"), v.BuhCurCbc);
    WriteBuh(QStringLiteral("CurReg"), QString::number(v.BuhCurReg));
    WriteBuh(QStringLiteral("CurRegName"), v.BuhCurRegName);
    WriteBuh(QStringLiteral("CurPathCbc"), v.BuhCurPathCbc);
}

// Written to settings at once, without waiting for the section's Save.
void SaveBuhShowSum(bool on)
{
    BuhValues().BuhShowSum = on;
    WriteBuh(QStringLiteral("BuhGridProvShowSum"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// Replaces the journal code by that of the journal with the same Shifr in the current chart. If Id
// 12 has Shifr "4" and the current chart holds "4" under Id 31, the code becomes 31; without a
// match it becomes 0, meaning no journal.
void MapZhoToPlan()
{
    TBuhValues& v = BuhValues();
    if (v.BuhZhoCode == 0)
        return;
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT Dst.Id FROM BUHZHO Dst, BUHZHO Src WHERE Src.Id=") + SqlInt(v.BuhZhoCode)
                   + QStringLiteral(" AND Src.Shifr=Dst.Shifr AND Dst.Plan_Id=") + SqlStr(BuhCurrentPlan())
                   + QStringLiteral(" ORDER BY Dst.Id LIMIT 1")});
    v.BuhZhoCode = query->IsEmpty() ? 0 : query->Field(0).AsInteger();
    query->Close();
}

// Reads the row once per chart. A change of chart is noticed by comparing codes, so the next
// request reloads by itself; ResetReportAccounts is needed only after the row itself was edited.
void LoadReportAccounts()
{
    TReportAccounts& accounts = ReportAccounts();
    const QString plan = BuhCurrentPlan();
    if (accounts.Loaded && accounts.Plan.compare(plan, Qt::CaseInsensitive) == 0)
        return;
    QStringList columns;
    for (const char* c : kReportColumns)
        columns << QString::fromLatin1(c);
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT ") + columns.join(u',')
                   + QStringLiteral(" FROM BuhSetAnIspBud WHERE Plan_Id=") + SqlStr(plan)});
    const bool found = !query->IsEmpty();
    accounts.Values.clear();
    // Every column gets an entry even when the row is missing, so a blank or absent account reads
    // as "Пустой", never as an empty text.
    for (const QString& c : columns)
        accounts.Values.insert(c.toLower(), EmptyText(found ? query->FieldByName(c).AsString().trimmed() : QString()));
    query->Close();
    accounts.Plan = plan;
    // A missing row counts as loaded too, so the message below appears once per chart and not at
    // every request.
    accounts.Loaded = true;
    // No window of the programs writes the row: the message says where the
    // administrator sets it.
    if (!found)
        ShowMessage(QStringLiteral("Нет настройки счетов для отчетов для плана счетов ") + plan + kReportAccountsWhere);
}

void ResetReportAccounts()
{
    ReportAccounts() = TReportAccounts();
}

// The letter case of the column does not matter. A name outside kReportColumns gives "Пустой"
// without an error, so a new account has to be added to that list first.
QString ReportAccount(const QString& column)
{
    LoadReportAccounts();
    return ReportAccounts().Values.value(column.toLower(), EmptyText(QString()));
}

// Like the accessors below, may query the database and show the message about missing settings if
// it is the first request for the chart.
QString Acc40101()
{
    return ReportAccount(QStringLiteral("Acc40101"));
}
QString Acc106()
{
    return ReportAccount(QStringLiteral("Acc106"));
}
QString Acc201_34()
{
    return ReportAccount(QStringLiteral("Acc201_34"));
}
QString Acc304_04()
{
    return ReportAccount(QStringLiteral("Acc304_04"));
}
QString Acc_304_izv()
{
    return ReportAccount(QStringLiteral("Acc_304_izv"));
}
QString Acc304_04_3()
{
    return ReportAccount(QStringLiteral("Acc304_04_3"));
}
QString Acc304_04_7()
{
    return ReportAccount(QStringLiteral("Acc304_04_7"));
}
QString Acc304_05()
{
    return ReportAccount(QStringLiteral("Acc304_05"));
}
QString Acc304_06()
{
    return ReportAccount(QStringLiteral("Acc304_06"));
}
QString Acc304_062()
{
    return ReportAccount(QStringLiteral("Acc304_062"));
}
QString Acc210_2()
{
    return ReportAccount(QStringLiteral("Acc210_2"));
}
QString SpisAcc_999()
{
    return ReportAccount(QStringLiteral("SpisAcc_999"));
}

// Kinds other than 1 to 3 give an empty name.
QString CashKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Касса");
    case 2:
        return QStringLiteral("Банк");
    case 3:
        return QStringLiteral("Подотчет");
    default:
        return QString();
    }
}

QString EmptyText(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Пустой") : text;
}

// True only when both fields are present; a record with just one of them does not count as
// stamped.
bool HasChangeStamp(const TFldsRec& rec)
{
    return rec.FindField(QStringLiteral("UserID")) && rec.FindField(QStringLiteral("ChgDate"));
}

bool HasExeId(const TFldsRec& rec)
{
    return rec.FindField(QStringLiteral("ExeId")) != nullptr;
}

QString ZhoListCaption()
{
    return QStringLiteral("Журналы операций");
}

QString ZhoNumCaption()
{
    return QStringLiteral("№ Ж/О");
}
