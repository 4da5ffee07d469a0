/*
 * Gives the accounting books (chart of accounts, account groups, КОСГУ, journals, journal-orders
 * and statements, templates, workplaces) their columns, SQL conditions, records and duplicate
 * checks. RegisterBuhRefs ties each class to a book number, after which the accessors such as
 * PlanRef find the book by that number. Most books extend the base ActiveCond with the current
 * chart, so their rows change when ApplyBuhIniValues switches it. Two choices hand data to their
 * windows through shared state that lasts for one call: TPlanRefClass::Select through start_, and
 * SelectOperationTemplate through TemplateChoice. The rest computes template amounts and reads or
 * stores the workstation's settings.
 */
#include "payroll/accounting/buhrefs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/refs/coubranches.h"

#include <QMap>

#include <cfenv>
#include <cmath>

namespace {

// The map is built on the first call, so a maker can be installed at any point of the program's
// start, before any book exists.
QMap<TBuhEventerKind, TBuhEventerMaker>& EventerMakers()
{
    static QMap<TBuhEventerKind, TBuhEventerMaker> makers;
    return makers;
}

QObject* MakeEventer(TBuhEventerKind kind, QObject* editor, TCustomRef* book)
{
    const auto found = EventerMakers().constFind(kind);
    // Gives nullptr both when no maker was installed for the kind and when an empty function was;
    // calling an empty std::function would throw.
    return found != EventerMakers().constEnd() && *found ? (*found)(editor, book) : nullptr;
}

// "<prefix>Plan_id=<current chart>".
QString ChartCond(const TCustomRef& book)
{
    return PlanCond(book.AliasPrefix() + QStringLiteral("Plan_Id"));
}

// Turns a table alias into a column prefix: "A" gives "A.", and an empty alias gives nothing, so
// the column stays unqualified.
QString Joined(const QString& alias)
{
    return alias.isEmpty() ? QString() : alias + u'.';
}

// The cast yields nullptr when the number has no book or its book is of another class, so callers
// test one result for both cases.
template <class T>
T* BookOf(int number)
{
    return dynamic_cast<T*>(RefByNumber(number));
}

// Tolerates a null record and a column the record lacks; both read as an empty text.
QString RecText(TTableRec* rec, const QString& column)
{
    const TFldRec* f = rec ? rec->FindField(column) : nullptr;
    return f ? f->GetAsString() : QString();
}

// "<column><>key" for a stored record, "<column> IS NOT NULL" for a new one.
QString OtherRowCond(TTableRec* rec, const QString& column)
{
    // A stored record with key 12 gives "Id<>12", so saving it again does not count the record as
    // its own duplicate. The record itself must not be null; the ValueExists methods test that
    // first.
    const TFldRec* f = rec->FindField(column);
    if (f && !f->IsNull())
        return column + QStringLiteral("<>") + f->GetSqlValue();
    // Every stored row has a key, so a new record is compared with all of them.
    return column + QStringLiteral(" IS NOT NULL");
}

// The key, the shifr and the name of a book with their captions.
void MapRoles(TCustomRef& book, const QString& code, const QString& shifr, const QString& shifrCaption,
              const QString& name, const QString& nameCaption)
{
    // Runs after the base SetupColumns in each book. The roles "code", "shifr" and "name" are the
    // common names by which generic code reaches the book's real columns.
    book.MapColumn(QStringLiteral("code"), code);
    book.MapColumn(QStringLiteral("shifr"), shifr);
    book.SetColumnCaption(QStringLiteral("shifr"), shifrCaption);
    book.MapColumn(QStringLiteral("name"), name);
    book.SetColumnCaption(QStringLiteral("name"), nameCaption);
}

// Expects a statement whose first column is a count. It runs on the record's own query and closes
// it again, so the query must not hold rows that are still needed.
bool CountAbove0(TTableRec* rec, const QStringList& sql)
{
    TLwQuery& query = rec->Query();
    RunQueryLines(&query, true, sql);
    const bool found = !query.IsEmpty() && query.ValueAt(0).toLongLong() > 0;
    query.Close();
    return found;
}

} // namespace

void SetBuhEventerMaker(TBuhEventerKind kind, TBuhEventerMaker maker)
{
    // A second maker for the same kind replaces the first.
    EventerMakers()[kind] = std::move(maker);
}

// A chart of kind 2011 in a database that lacks either of the two schema parts counts as one
// without groups, and AccGroupRef then gives nullptr.
bool BuhIs2011Plan()
{
    return BuhPlanKind() == 2011 && BuhSchema().HasAccGrp && BuhSchema().HasGrp;
}

// --- chart of accounts ---

TPlanRefClass::TPlanRefClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridPlan");
    CardFormClass = QStringLiteral("TFormPlan");
    MultiSelect = true;
    Alias = QStringLiteral("Acc");
}

TTableRec* TPlanRefClass::CreateRec()
{
    return new TPlanRec(GetDatabaseName());
}

void TPlanRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapRoles(*this, QStringLiteral("Code"), QStringLiteral("Path"), QStringLiteral("Счет"), QStringLiteral("Name"),
             QStringLiteral("Наименование"));
    // Without a Del column the role is mapped to an empty name, so no statement is built on a
    // column the table does not have.
    MapColumn(QStringLiteral("del"), BuhSchema().HasDel ? QStringLiteral("Del") : QString());
}

void TPlanRefClass::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    // The list, the lookups and the duplicate check keep to the chart.
    AppendAnd(text, ChartCond(*this));
    // The head office sees the accounts hidden for branches; any other CurCou() gets the extra
    // condition. COALESCE makes an account whose CouDel was never filled count as visible.
    const bool head = BuhSchema().HasCouDel && CurCou() == GetHeadCouCode();
    if (BuhSchema().HasCouDel && !head)
        AppendAnd(text, QStringLiteral("COALESCE(") + AliasPrefix() + QStringLiteral("CouDel,0)=0"));
}

void TPlanRefClass::SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                               QString& where) const
{
    TRefClass::SearchCond(byShifr, text, withDeleted, singleValue, where);
    // The same account number can stand in several charts, so a search by number or name is held
    // to the current one here as well.
    const QString chart = QStringLiteral("plan_id=") + SqlStr(BuhCurrentPlan());
    AppendAnd(where, AliasPrefix() + chart);
}

// Joins by account number, since the joined column holds a Path and not a code. The chart
// condition belongs to ON: without it a row would be repeated for every chart having the number,
// and in WHERE it would drop the rows without an account. For alias "A" and column "p.Deb" the
// join reads "ON p.Deb=A.Path AND" plus the condition on A.Plan_Id.
void TPlanRefClass::GetJoinSql(const QString& alias, const QString& column, QString& text) const
{
    const QString p = Joined(alias);
    text = QStringLiteral("LEFT OUTER JOIN buhplan") + (alias.isEmpty() ? QString() : u' ' + alias)
           + QStringLiteral(" ON ") + column + u'=' + p + QStringLiteral("Path AND ")
           + PlanCond(p + QStringLiteral("Plan_Id"));
}

QObject* TPlanRefClass::CreateEventer(QObject* editor)
{
    return MakeEventer(TBuhEventerKind::Account, editor, this);
}

// Works out the opening level from the last dot, then refines it. "20.1" gives ZoomPath "20" and
// Locate "20.1"; if 20.1 exists and has sub-accounts, ZoomPath becomes "20.1" itself.
TPlanSelectStart TPlanRefClass::SelectStart(const QString& text)
{
    TPlanSelectStart start;
    // A text with a comma names several accounts and has no single place to open at, so it gets
    // the default start, as an empty text does.
    if (text.isEmpty() || text.contains(u','))
        return start;
    const int dot = text.lastIndexOf(u'.');
    start.ZoomPath = dot < 0 ? QString() : text.left(dot);
    // A successful LocateShifr leaves the found account in Rec, and the field reads below depend
    // on that.
    if (!text.contains(u'*') && LocateShifr(text, true)) {
        start.LocateCode = Rec->FieldByName(QStringLiteral("Code"))->GetAsInteger();
        if (TFldRec* sub = Rec->FindField(QStringLiteral("TypeSub")); sub && sub->GetAsInteger() != 0)
            start.ZoomPath = text;
        if (BuhSchema().HasDel) {
            // For an existing account the typed number decides whether hidden accounts are shown:
            // Full is on for an account marked in Del, which would otherwise be missing from the
            // list, and off for an unmarked one.
            start.ShowFull = true;
            const TFldRec* del = Rec->FindField(QStringLiteral("Del"));
            start.Full = del && del->GetAsInteger() != 0;
        }
    }
    const int star = text.indexOf(u'*');
    // Whatever follows the first star is ignored. A lone "*" leaves Filter off and ZoomPath empty,
    // which lists the top level.
    if (star >= 0) {
        // "20*" filters; "20.1*" opens inside 20 and filters on 20.1.
        const QString before = text.left(star);
        if (!before.isEmpty()) {
            start.Filter = true;
            start.FilterPath = before;
        }
        const int lastDot = before.lastIndexOf(u'.');
        start.ZoomPath = lastDot < 0 ? QString() : before.left(lastDot);
    } else {
        start.Locate = text;
    }
    return start;
}

QString TPlanSelectStart::RowsCond(const QString& pathColumn) const
{
    // Matches by the beginning of the number and not by level: "20" lists 20 and 20.1 but also
    // 201. The typed text is escaped first, so that the added % is the one wildcard.
    if (Filter)
        return pathColumn + SqlLikeTail(SqlEscapeLike(FilterPath) + u'%');
    // The search for "." needs a deterministic collation.
    const QString plain = pathColumn + QStringLiteral("::text COLLATE \"C\"");
    // An account of the top level is one without a dot in its number.
    if (ZoomPath.isEmpty())
        return QStringLiteral("strpos(") + plain + QStringLiteral(",'.')=0");
    // Lists the direct children alone. For ZoomPath "20" the head is "20." with length 3: 20.1
    // starts with it and has no dot from position 4 on, 20.1.5 has one there, and 20 itself does
    // not start with "20.".
    const QString head = SqlStr(ZoomPath + u'.');
    return QStringLiteral("left(") + pathColumn + QStringLiteral(",length(") + head + QStringLiteral("))=") + head
           + QStringLiteral(" AND strpos(substr(") + plain + QStringLiteral(",length(") + head
           + QStringLiteral(")+1),'.')=0");
}

bool TPlanRefClass::Select(QVariant& code, QString& shifrText, TLwMultiSelect* selection, int option, bool full,
                           bool choose, QString& nameText)
{
    // Has to be set before the base Select runs, because the choice window reads it through
    // CurrentStart during that call.
    start_ = SelectStart(shifrText);
    struct Reset {
        TPlanSelectStart& start;
        // Runs on every way out, an exception included, so a later opening of the window does not
        // start from an old text.
        ~Reset() { start = TPlanSelectStart(); }
    } reset{start_};
    // The typed account's own state overrides the caller's wish about hidden accounts.
    if (start_.ShowFull)
        full = start_.Full;
    if (start_.LocateCode != 0)
        code = start_.LocateCode;
    if (!TRefClass::Select(code, shifrText, selection, option, full, choose, nameText))
        return false;
    // The code and name are read again by the chosen number. When that text is not one existing
    // account, the code is 0 and the name empty, yet the choice still counts as made.
    if (choose) {
        const QString chosen = shifrText;
        code = 0;
        nameText.clear();
        if (LocateShifr(chosen, true)) {
            code = Rec->FieldByName(QStringLiteral("Code"))->GetAsInteger();
            nameText = RecText(Rec.get(), QStringLiteral("Name"));
        }
    }
    return true;
}

// --- account groups ---

TBuhGrpRefClass::TBuhGrpRefClass(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormRef");
    ListFormClass = QStringLiteral("TGridBuhGrp");
    MultiSelect = true;
}

void TBuhGrpRefClass::GetAllowedActions(TActionSet& actions) const
{
    // Groups are edited with the rights of the chart.
    if (TPlanRefClass* plan = PlanRef())
        plan->GetAllowedActions(actions);
    else
        TRefClass::GetAllowedActions(actions);
}

void TBuhGrpRefClass::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    AppendAnd(text, ChartCond(*this));
}

TTableRec* TBuhGrpRefClass::CreateRec()
{
    // The record comes in an owning pointer; release() hands it over to the caller, and without it
    // the record would be destroyed on return.
    return AddLookupRec<TTableRec>(GetDatabaseName(), QStringLiteral("BuhGrp"), QStringLiteral("Id"),
                                   QStringLiteral("Id"))
        .release();
}

void TBuhGrpRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    // Init gives every book its default first.
    SetAllowDuplicates(false);
    MapRoles(*this, QStringLiteral("Id"), QStringLiteral("Path"), QStringLiteral("Счет"), QStringLiteral("Name"),
             QStringLiteral("Наименование"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

// Joins by Path within the current chart, for the same reasons as the chart of accounts.
void TBuhGrpRefClass::GetJoinSql(const QString& alias, const QString& column, QString& text) const
{
    const QString p = Joined(alias);
    text = QStringLiteral("LEFT OUTER JOIN BuhGrp") + (alias.isEmpty() ? QString() : u' ' + alias)
           + QStringLiteral(" ON ") + column + u'=' + p + QStringLiteral("Path AND ")
           + PlanCond(p + QStringLiteral("Plan_Id"));
}

QObject* TBuhGrpRefClass::CreateEventer(QObject* editor)
{
    return MakeEventer(TBuhEventerKind::AccGroup, editor, this);
}

// --- КОСГУ ---

TCOSGURef::TCOSGURef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormRef");
    ListFormClass = QStringLiteral("TGridSpr");
    MultiSelect = true;
}

TTableRec* TCOSGURef::CreateRec()
{
    return new TBuhCOSGURec(GetDatabaseName());
}

void TCOSGURef::SetupColumns()
{
    TRefClass::SetupColumns();
    // Init gives every book its default first.
    SetAllowDuplicates(false);
    MapRoles(*this, QStringLiteral("Id"), QStringLiteral("shifr"), QStringLiteral("КОСГУ"), QStringLiteral("name"),
             QStringLiteral("Наименование"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

void TCOSGURef::GetJoinSql(const QString& alias, const QString& column, QString& text) const
{
    // The codes are common to all charts, so the join has no chart condition. The column comes
    // from the "shifr" role, which SetupColumns must have mapped before.
    text = QStringLiteral("LEFT OUTER JOIN ") + GetTableName() + (alias.isEmpty() ? QString() : u' ' + alias)
           + QStringLiteral(" ON ") + column + u'=' + Joined(alias) + ColumnName(QStringLiteral("shifr"));
}

QObject* TCOSGURef::CreateEventer(QObject* editor)
{
    return MakeEventer(TBuhEventerKind::Cosgu, editor, this);
}

// --- journals ---

TZhoRefClass::TZhoRefClass(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormZho");
    ListFormClass = QStringLiteral("TGridZho_");
    MultiSelect = true;
}

QString TZhoRefClass::GetListCaption() const
{
    return ZhoListCaption();
}

void TZhoRefClass::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    AppendAnd(text, ChartCond(*this));
}

TTableRec* TZhoRefClass::CreateRec()
{
    return new TZhoRec;
}

void TZhoRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    // Init gives every book its default first.
    SetAllowDuplicates(false);
    MapRoles(*this, QStringLiteral("Id"), QStringLiteral("shifr"), ZhoNumCaption(), QStringLiteral("name"),
             QStringLiteral("Наименование"));
}

// Looks for another journal with the same number in the current chart. It answers false at once
// when duplicates are allowed; SetupColumns forbids them.
bool TZhoRefClass::ValueExists(TTableRec* rec)
{
    if (!rec || AllowDuplicates())
        return false;
    // A record without the field gives "Shifr=NULL", which SQL does not take as true for any row,
    // so no duplicate is found.
    const TFldRec* shifr = rec->FindField(QStringLiteral("Shifr"));
    return CountAbove0(rec, {QStringLiteral("SELECT COUNT(*) FROM ") + GetTableName(),
                             QStringLiteral("WHERE Shifr=") + (shifr ? shifr->GetSqlValue() : QStringLiteral("NULL")),
                             QStringLiteral("AND ") + PlanCond(QStringLiteral("Plan_Id")),
                             QStringLiteral("AND ") + OtherRowCond(rec, QStringLiteral("Id"))});
}

QObject* TZhoRefClass::CreateEventer(QObject* editor)
{
    return MakeEventer(TBuhEventerKind::Zho, editor, this);
}

// --- journal-orders and statements ---

TOrvRefClass::TOrvRefClass(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormOrv");
    ListFormClass = QStringLiteral("TGridOrvRef");
    MultiSelect = true;
}

TCustomRef* TOrvRefClass::SetRefNumber(int number)
{
    TRefClass::SetRefNumber(number);
    return this;
}

int TOrvRefClass::GetKind() const
{
    // Computed from the number at each call, so it follows SetRefNumber without a field of its
    // own. Any number except that of the statements counts as journal-orders.
    return Number == kOrvVedRefNumber ? 0 : 1;
}

void TOrvRefClass::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    // Both books read one table; Type separates them and Place keeps each workstation place to its
    // own rows.
    AppendAnd(text, AliasPrefix() + QStringLiteral("Type=") + SqlInt(GetKind()));
    AppendAnd(text, AliasPrefix() + QStringLiteral("Place=") + SqlStr(GetCurPlace()));
}

TTableRec* TOrvRefClass::CreateRec()
{
    return new TOrvRec(GetDatabaseName());
}

void TOrvRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapRoles(*this, QStringLiteral("code"), QStringLiteral("shifr"), QStringLiteral("Шифр"), QStringLiteral("name"),
             QStringLiteral("Наименование"));
}

// --- operation templates ---

THboRefClass::THboRefClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridHbo");
    CardFormClass = QStringLiteral("TFormHbo");
}

void THboRefClass::ActiveCond(QString& text) const
{
    // Assigns instead of appending: the base condition is not called here, and whatever text held
    // before is replaced.
    text = ChartCond(*this);
    if (HboBudgetFilter() != 0)
        AppendAnd(text, BudgetOrNoneCond(AliasPrefix() + QStringLiteral("BudCode"), HboBudgetFilter()));
}

QString BudgetOrNoneCond(const QString& column, int budget)
{
    // The outer brackets keep the OR together when the condition is joined to others by AND.
    // Budget 5 gives "(COALESCE(BudCode,0)=0 OR BudCode=5)".
    return QStringLiteral("(COALESCE(") + column + QStringLiteral(",0)=0 OR ") + column + u'=' + SqlInt(budget) + u')';
}

int& HboBudgetFilter()
{
    // One value for the whole program. It stays in force until it is set back to 0, so code that
    // sets it for a card has to reset it.
    static int budget = 0;
    return budget;
}

TTableRec* THboRefClass::CreateRec()
{
    return new THboRec(GetDatabaseName());
}

void THboRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    MapRoles(*this, QStringLiteral("code"), QStringLiteral("shifr"), QStringLiteral("Шифр"), QStringLiteral("name"),
             QStringLiteral("Наименование"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
}

QStringList THboRefClass::ShifrList(bool activeOnly) const
{
    // Borrows the book's own query when there is one and a local query otherwise. The borrowed
    // query is left closed, so rows read from it earlier are gone.
    TLwQuery* query = DataSet();
    TLwQuery own;
    TLwQuery& q = query ? *query : own;
    own.SetDatabaseName(GetDatabaseName());
    // The condition is written out here and not taken from ActiveCond, so the budget filter has no
    // effect on this list.
    QString sql = QStringLiteral("SELECT DISTINCT shifr FROM ") + GetTableName() + QStringLiteral(" WHERE ")
                  + PlanCond(QStringLiteral("plan_id"));
    if (activeOnly)
        sql += QStringLiteral(" AND COALESCE(Del,0)=0");
    RunQueryLines(&q, true, {sql + QStringLiteral(" ORDER BY shifr")});
    QStringList out;
    for (int row = 0; row < q.RowCount(); ++row)
        out << q.RowText(row, 0);
    q.Close();
    return out;
}

bool THboRefClass::HasSrcFin() const
{
    // Also false while the book has no record yet.
    return Rec && Rec->FindField(QStringLiteral("SrcFin"));
}

// --- workplaces ---

TRecPlc::TRecPlc(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("wrkplace"), QStringLiteral("keyplc"), QStringLiteral("keyplc"))
{}

TWrpRefClass::TWrpRefClass(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridWrp");
    CardFormClass = QStringLiteral("TFormRef");
    MultiSelect = true;
}

TTableRec* TWrpRefClass::CreateRec()
{
    return new TRecPlc(GetDatabaseName());
}

void TWrpRefClass::SetupColumns()
{
    TRefClass::SetupColumns();
    // Init gives every book its default first.
    SetAllowDuplicates(false);
    MapRoles(*this, QStringLiteral("keyplc"), QStringLiteral("place"), QStringLiteral("Место"), QStringLiteral("name"),
             QStringLiteral("Назначение"));
    // Keeps the book to the accounting group of the table. ValueExists writes its own statement
    // and therefore repeats the group.
    FixedWhere = QStringLiteral("GrpPlace=") + SqlStr(kAccountingPlaceGroup);
}

bool TWrpRefClass::ValueExists(TTableRec* rec)
{
    if (!rec || AllowDuplicates())
        return false;
    // A new record may not have its group filled in yet; it is then checked within the accounting
    // group.
    QString group = RecText(rec, QStringLiteral("GrpPlace"));
    if (group.isEmpty())
        group = kAccountingPlaceGroup;
    return CountAbove0(rec, {QStringLiteral("SELECT COUNT(Place) FROM ") + GetTableName(),
                             QStringLiteral("WHERE Place=") + SqlStr(RecText(rec, QStringLiteral("place"))),
                             QStringLiteral("AND GrpPlace=") + SqlStr(group),
                             QStringLiteral("AND ") + OtherRowCond(rec, QStringLiteral("keyplc"))});
}

QObject* TWrpRefClass::CreateEventer(QObject* editor)
{
    return MakeEventer(TBuhEventerKind::Wrp, editor, this);
}

// --- registration and accessors ---

void RegisterBuhRefs()
{
    struct Book {
        int number;
        const char16_t* name;
        const char16_t* caption;
        TRefClassFactory factory;
    };
    // Numbers 127 and 128 share one class, which tells them apart by the number in GetKind.
    const Book books[] = {
        {kPlanRefNumber, u"buhplan", u"План счетов", RefClassOf<TPlanRefClass>()},
        {kAccGroupRefNumber, u"316", u"Группы счетов", RefClassOf<TBuhGrpRefClass>()},
        {kZhoRefNumber, u"BUHZHO", u"Журналы операций", RefClassOf<TZhoRefClass>()},
        {kHboRefNumber, u"BuhHOper", u"Шаблоны операций", RefClassOf<THboRefClass>()},
        {kOrvZhoRefNumber, u"OrvZho", u"Журналы-ордера", RefClassOf<TOrvRefClass>()},
        {kOrvVedRefNumber, u"OrvVed", u"Ведомости", RefClassOf<TOrvRefClass>()},
        {kCosguRefNumber, u"COSGU", u"КОСГУ", RefClassOf<TCOSGURef>()},
    };
    TRefRegList& registry = RefRegList();
    for (const Book& b : books) {
        // A number that is already registered keeps its name and caption; the class is attached in
        // either case.
        if (!registry.FindByNumber(b.number))
            registry.Register(b.number, QString::fromUtf16(b.name), QString::fromUtf16(b.caption));
        registry.SetRefClass(b.factory, b.number);
    }
    // Stands outside the table because the number belongs to the common books and is normally
    // registered there; it is added here for a program that has not done so.
    if (!registry.FindByNumber(kWrpRefNumber))
        registry.Register(kWrpRefNumber, QStringLiteral("WrkPlace"), QStringLiteral("Рабочие места"));
    registry.SetRefClass(RefClassOf<TWrpRefClass>(), kWrpRefNumber);
}

TPlanRefClass* PlanRef()
{
    return BookOf<TPlanRefClass>(kPlanRefNumber);
}

// The current chart is tested on each call, so the answer can change after the chart is switched
// and should not be kept.
TCustomRef* AccGroupRef()
{
    return BuhIs2011Plan() ? RefByNumber(kAccGroupRefNumber) : nullptr;
}

TCustomRef* CosguRef()
{
    return RefByNumber(kCosguRefNumber);
}

TCustomRef* ZhoRef()
{
    return RefByNumber(kZhoRefNumber);
}

THboRefClass* HboRef()
{
    return BookOf<THboRefClass>(kHboRefNumber);
}

TOrvRefClass* OrvZhoRef()
{
    return BookOf<TOrvRefClass>(kOrvZhoRefNumber);
}

TOrvRefClass* OrvVedRef()
{
    return BookOf<TOrvRefClass>(kOrvVedRefNumber);
}

TCustomRef* WrpRef()
{
    return RefByNumber(kWrpRefNumber);
}

// --- templates ---

TTemplateChoice& TemplateChoice()
{
    static TTemplateChoice choice;
    return choice;
}

// Puts the questions and the starting values into the shared state, lets the list window change
// them there, and reads them back after a choice.
bool SelectOperationTemplate(int& code, bool askDate, TDateTime& date, bool askSum, Currency& sum)
{
    TTemplateChoice& state = TemplateChoice();
    state = TTemplateChoice{askDate, date, askSum, sum};
    struct Clear {
        TTemplateChoice& state;
        // Clears the questions alone, on every way out, so that the list opened later for another
        // purpose does not ask for a date or a sum.
        ~Clear()
        {
            state.AskDate = false;
            state.AskSum = false;
        }
    } clear{state};
    THboRefClass* book = HboRef();
    if (!book)
        return false;
    QVariant chosen = code;
    QString text;
    const bool ok = book->SelectRecord(chosen, text, false, true);
    // Taken back whatever the result, while date and sum change on a choice only. A variant
    // without a number becomes 0.
    code = chosen.toInt();
    if (ok) {
        date = state.Date;
        sum = state.Sum;
    }
    return ok;
}

Currency TemplateLineSum(const QString& sign, double factor, Currency baseSum)
{
    // Calculates on the raw integer, which counts ten-thousandths, so rounding to a whole number
    // rounds the amount to four decimals. A base of 10 is raw 100000; "%" with factor 13 gives
    // 13000, that is 1.3.
    const long double raw = static_cast<long double>(baseSum.Raw());
    long double result = raw;
    // The first character alone decides; an empty sign reads as a space and leaves the base as it
    // is.
    const char16_t first = sign.isEmpty() ? u' ' : char16_t(sign.at(0).unicode());
    switch (first) {
    case u'*':
        result = raw * factor;
        break;
    case u'/':
        result = factor == 0 ? 0.0L : raw / factor;
        break;
    case u'%':
        result = raw * factor / 100.0L;
        break;
    default:
        break;
    }
    // The rounding mode is the default one, to nearest with halves to even.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(result);
    std::fesetround(mode);
    // The cast does not check the range: the rounded value has to fit 64 bits.
    return Currency::FromRaw(static_cast<std::int64_t>(rounded));
}

// --- settings ---

TBuhIniValues CurrentBuhIniValues()
{
    return {BuhCurrentPlan(), GetCurPlace(), BuhValues().BuhBaseAcc, BuhValues().BuhCurCbc};
}

void ApplyBuhIniValues(const TBuhIniValues& values)
{
    // Setting an empty chart first makes the next call a real change even when the same chart was
    // chosen, so the chart's kind is read again.
    SetBuhCurrentPlan(QString());
    SetBuhCurrentPlan(values.Plan);
    SetCurPlace(values.Place);
    SetSectionPlace(values.Place);
    BuhValues().BuhBaseAcc = values.BaseAcc;
    BuhValues().BuhCurCbc = values.Cbc;
    // Saves what was put into the shared values just above, so it has to follow those assignments.
    SaveBuhSettings();
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteString(QStringLiteral("boot"), QStringLiteral("place"), values.Place);
    // Comes last because it works from the chart set at the beginning.
    MapZhoToPlan();
}

QStringList BuhPlanIds()
{
    auto query = NewBuhQuery();
    // The list comes from the accounts themselves, so a chart without a single account does not
    // appear in it.
    RunQueryLines(query.get(), true, {QStringLiteral("SELECT DISTINCT Plan_Id FROM buhplan ORDER BY Plan_Id")});
    QStringList out;
    for (int row = 0; row < query->RowCount(); ++row)
        out << query->RowText(row, 0);
    query->Close();
    return out;
}
