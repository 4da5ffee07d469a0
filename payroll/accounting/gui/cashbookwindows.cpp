/*
 * Keeps the receipt and expenditure templates of two cash books together with the entries that use
 * them, in cards for editing and lists for viewing. A card reads the links once it has both its
 * record and its book, turns the numbers typed into template codes in CanSave, and writes those
 * codes in the entry's transaction. CanSave must run before a write, since the write takes the
 * codes it left in chosen_. The card of operations by КБК also refuses a pair of КБК and КОСГУ
 * already in use, checking before the save and again under a table lock. Its budget and the one
 * its list remembers are held outside the windows, in HboBudgetFilter and CBCOperBudget.
 */
#include "payroll/accounting/gui/cashbookwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/gui/pickcbc.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The template of the current chart with the number typed, within the
// templates the look-up offers (HboBudgetFilter); 0 for none.
int TemplateByShifr(TLwQuery& query, const QString& shifr)
{
    QStringList sql{QStringLiteral("SELECT Code FROM buhhoper"), QStringLiteral("WHERE Shifr=") + SqlStr(shifr),
                    QStringLiteral("AND ") + PlanCond(QStringLiteral("Plan_Id"))};
    // With budget 5 a template of budget 5 or of no budget can match, one of budget 7 cannot. With
    // 0 the condition is left out and the budget plays no part.
    if (HboBudgetFilter() != 0)
        sql << QStringLiteral("AND ") + BudgetOrNoneCond(QStringLiteral("BudCode"), HboBudgetFilter());
    // Several templates may share a number and only the first row is read, so the order decides.
    // Rows marked in Del are not excluded, only put last: code 52 with Del null wins over code 40
    // with Del 1, and among equals the lowest code wins.
    sql << QStringLiteral("ORDER BY COALESCE(Del,0), Code");
    RunQueryLines(&query, true, sql);
    const int code = query.IsEmpty() ? 0 : query.ValueAt(0).toInt();
    query.Close();
    return code;
}

// Fills the look-up's key, number and name from a template code, 0 meaning no template. The row is
// found by code alone, without chart or budget, so a link already stored is shown whatever the
// budget filter holds.
void ShowTemplate(TLwQuery& query, TLwFldRefLookup* lookup, int code)
{
    if (code == 0) {
        lookup->ClearKey();
        lookup->setText(QString());
        return;
    }
    lookup->SetKeyValue(code);
    RunQueryLines(&query, true, {QStringLiteral("SELECT Shifr, Name FROM buhhoper WHERE Code=") + SqlInt(code)});
    // A code with no row leaves the number empty, and CanSave reads an empty number as no
    // template.
    lookup->setText(query.IsEmpty() ? QString() : query.ValueAt(0).toString().trimmed());
    if (auto* name = qobject_cast<QLabel*>(lookup->DisplayControl()))
        name->setText(query.IsEmpty() ? QString() : query.ValueAt(1).toString().trimmed());
    query.Close();
}

// The joins of an entry's receipt and expenditure templates of the current
// chart, as the lists show them (HboIName, HboOName).
QStringList TemplateJoins(const QString& codeColumn, const QString& table, const QString& set, const QString& suffix,
                          int direction)
{
    // The suffix keeps the aliases of several templates apart in one query: "I" gives OrtI and
    // HboI, "INds" gives OrtINds and HboINds. The lists' Columns name these aliases, so the two
    // must change together.
    const QString ort = QStringLiteral("Ort") + suffix;
    const QString hbo = QStringLiteral("Hbo") + suffix;
    // Chart, direction and table are tested in the ON clause, not in a WHERE: an entry with no
    // link in the current chart keeps its row and shows an empty name. Code<>0 stops a link
    // holding 0 from picking up a template row numbered 0.
    return {QStringLiteral("LEFT OUTER JOIN buhoperref ") + ort + QStringLiteral(" ON ") + ort
                + QStringLiteral(".FlgDir=") + SqlInt(direction) + QStringLiteral(" AND ") + ort + u'.' + set
                + QStringLiteral("ref_id=") + codeColumn + QStringLiteral(" AND ") + ort + u'.' + set
                + QStringLiteral("table_id=") + SqlStr(table) + QStringLiteral(" AND ")
                + PlanCond(ort + QStringLiteral(".plan_id")),
            QStringLiteral("LEFT OUTER JOIN buhhoper ") + hbo + QStringLiteral(" ON ") + ort + QStringLiteral(".Code=")
                + hbo + QStringLiteral(".Code AND ") + hbo + QStringLiteral(".Code<>0")};
}

// Used both for the cards' rows and for the lists' column titles, so that the two read alike.
const QString kInCaption = QStringLiteral("Шаблон приходного ордера");
const QString kOutCaption = QStringLiteral("Шаблон расходного ордера");

} // namespace

// --- the cards ---

TFormCashLinks::TFormCashLinks(const QString& name, QWidget* parent) : TFormBookExtras(name, parent)
{
    eOperIn_ = AddTemplateRow("EOperIn", kInCaption);
    eOperOut_ = AddTemplateRow("EOperOut", kOutCaption);
    LockEnabled = true;
}

// Puts the look-up and its name label in one row. ShowTemplate later finds the label through
// DisplayControl, so the label has to be registered there and not merely placed in the layout.
TLwFldRefLookup* TFormCashLinks::AddTemplateRow(const char* name, const QString& caption)
{
    auto* lookup = new TLwFldRefLookup;
    lookup->setObjectName(QLatin1String(name));
    // An entry may have no template: CanSave turns an empty number into code 0.
    lookup->Required = false;
    QWidget* row = AddRow(name, caption, lookup);
    auto* display = new QLabel(row);
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    // Keeps some room for the name while the label is still empty, in proportion to the dialog's
    // own button.
    display->setMinimumWidth(BtnOk()->sizeHint().width());
    lookup->SetDisplayControl(display);
    row->layout()->addWidget(display);
    return lookup;
}

QString TFormCashLinks::LinkTable() const
{
    return Book ? Book->GetTableName() : QString();
}

// Asks the book for the name of its code column instead of assuming one. Gives 0 when the record,
// the book, the field or its value is absent.
int TFormCashLinks::EntryCode(TTableRec* rec) const
{
    const TFldRec* key = rec && Book ? rec->FindField(Book->ColumnName(QStringLiteral("code"))) : nullptr;
    return key && !key->IsNull() ? int(key->GetAsInteger()) : 0;
}

void TFormCashLinks::BindControls()
{
    TFormBookExtras::BindControls();
    // A card gets its record before its book: the links wait for both.
    if (Book)
        LoadLinks();
}

// Reads the links again after the base setup. LoadLinks may run more than once for a card and
// simply refills both rows.
void TFormCashLinks::SetupControls()
{
    TFormBookExtras::SetupControls();
    LoadLinks();
}

void TFormCashLinks::LoadLinks()
{
    // The look-ups need the template book itself, which is reached through the list the card's
    // book belongs to. It is set only when it differs, so a repeated call leaves a look-up that
    // already has it alone.
    TCustomRef* templates = Book && Book->List() ? Book->List()->RefByNumber(kHboRefNumber) : nullptr;
    for (TLwFldRefLookup* lookup : {eOperIn_, eOperOut_})
        if (templates && lookup->Ref() != templates) {
            lookup->SetRef(templates);
            lookup->SetByShifr(true);
        }
    // Both are needed to name the link: the book gives the table, the record gives the code.
    if (!GetRec() || !Book)
        return;
    TLwQuery query(Book->GetDatabaseName());
    const TOperLinks links = ReadOperLinks(query, LinkTable(), EntryCode(GetRec()), kPlainLinkSet);
    ShowTemplate(query, eOperIn_, links.In);
    ShowTemplate(query, eOperOut_, links.Out);
    // Comes last, when ShowTemplate is done with the query, because a derived card reuses the same
    // one for its own sets.
    LoadMoreLinks(query);
}

bool TFormCashLinks::CanSave()
{
    if (!TFormBookExtras::CanSave())
        return false;
    // In other modes no number is looked up and chosen_ keeps what it had.
    if (!InModeSet(Mode(), TModeSet::Edit) || !Book)
        return true;
    // The templates are taken by the numbers the clerk sees: a number that
    // names no template of the chart is refused, not dropped.
    TLwQuery query(Book->GetDatabaseName());
    for (TLwFldRefLookup* lookup : {eOperIn_, eOperOut_}) {
        const QString shifr = lookup->text().trimmed();
        // The text is what counts, not the look-up's key, so a number typed without choosing from
        // the book is resolved too. An empty text gives 0 without a query; "12" naming the
        // template with code 7 gives 7.
        const int code = shifr.isEmpty() ? 0 : TemplateByShifr(query, shifr);
        if (!shifr.isEmpty() && code == 0) {
            ShowMessage(QStringLiteral("Нет шаблона операций с шифром ") + shifr);
            lookup->setFocus();
            return false;
        }
        (lookup == eOperIn_ ? chosen_.In : chosen_.Out) = code;
    }
    return true;
}

TOperLinks TFormCashLinks::ChosenLinks() const
{
    return chosen_;
}

// Only adds statements to the list and runs none, so that a derived card can add its own sets and
// WriteWithLinks sends them all together.
void TFormCashLinks::AppendLinks(QStringList& lines, int mode, int code)
{
    WriteOperLinks(lines, mode, LinkTable(), kPlainLinkSet, ChosenLinks(), code);
}

// Mode 1 inserts, 2 updates and any other value deletes; the same number goes on to AppendLinks,
// so entry and links follow one operation. With no record there is nothing to write and the answer
// is true.
bool TFormCashLinks::WriteWithLinks(TTableRec* rec, int mode)
{
    if (!rec)
        return true;
    try {
        // The entry and its links are one change: a failure of either leaves
        // neither.
        PgTransaction transaction(rec->GetDatabase()->Connection());
        // Has to come before the entry is written: a check made later would find the entry's own
        // new row. Returning here, or after a failed write below, skips Commit.
        if (!CheckInTransaction(rec))
            return false;
        bool written = false;
        if (mode == 1)
            written = TFormBookExtras::InsertRec(rec);
        else if (mode == 2)
            written = TFormBookExtras::UpdateRec(rec);
        else
            written = TFormBookExtras::DeleteRec(rec);
        if (!written)
            return false;
        QStringList lines;
        // The code is read after the entry is written, so a key that the insert puts into the
        // record is the one the links get.
        AppendLinks(lines, mode, EntryCode(rec));
        TLwQuery& query = rec->Query();
        RunQueryLines(&query, false, lines);
        query.Close();
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        // By now the transaction object has been destroyed, so it is no longer open while the
        // message is on the screen.
        ShowQueryError(e);
    }
    return false;
}

bool TFormCashLinks::InsertRec(TTableRec* rec)
{
    return WriteWithLinks(rec, 1);
}

bool TFormCashLinks::UpdateRec(TTableRec* rec)
{
    return WriteWithLinks(rec, 2);
}

bool TFormCashLinks::DeleteRec(TTableRec* rec)
{
    return WriteWithLinks(rec, 3);
}

TFormKasType::TFormKasType(QWidget* parent) : TFormCashLinks(QStringLiteral("FormKasType"), parent)
{
    setWindowTitle(QStringLiteral("Целевое назначение"));
}

// Called from LoadLinks with the entry's record and book at hand. The values stay in vat_ until
// AppendLinks writes them, so they must be read before any save.
void TFormKasType::LoadMoreLinks(TLwQuery& query)
{
    vat_ = ReadOperLinks(query, LinkTable(), EntryCode(GetRec()), kVatLinkSet);
}

void TFormKasType::AppendLinks(QStringList& lines, int mode, int code)
{
    TFormCashLinks::AppendLinks(lines, mode, code);
    // The VAT templates have no controls here: both are written back as they
    // were read, so that saving the purpose loses neither.
    WriteOperLinks(lines, mode, LinkTable(), kVatLinkSet, vat_, code);
}

// The filter's value is remembered before the card changes it, and the destructor puts it back.
TFormCBCOper::TFormCBCOper(QWidget* parent)
    : TFormCashLinks(QStringLiteral("FormCBCOper"), parent), previousBudgetFilter_(HboBudgetFilter())
{
    setWindowTitle(QStringLiteral("Операции по КБК"));
    eCbc_ = AddEdit("ECBC", QStringLiteral("КБК"), QStringLiteral("CBC"));
    eCbc_->Required = true;
    eCbc_->setMaxLength(70);
    auto* pick = new QPushButton(QStringLiteral("..."), eCbc_->parentWidget());
    pick->setObjectName(QStringLiteral("BtnCBC"));
    // The button takes no focus, so pressing it leaves the focus in the КБК edit, and Tab passes
    // it by.
    pick->setFocusPolicy(Qt::NoFocus);
    eCbc_->parentWidget()->layout()->addWidget(pick);
    // PairTaken looks at the record's field, not at the edit, so a code picked from the book is
    // committed at once. A cancelled choice changes nothing.
    connect(pick, &QPushButton::clicked, this, [this] {
        if (PickCbc(eCbc_))
            eCbc_->Commit();
    });
    eCosgu_ = AddLookup("ECOSGU", QStringLiteral("КОСГУ"), QStringLiteral("COSGU"), kCosguRefNumber);
    eCosgu_->Required = true;
    eBudCode_ = AddLookup("EBudCode", QStringLiteral("Бюджет"), QStringLiteral("BudCode"), kBudgetRefNumber);
    // The filter follows the field immediately, so a template number typed after a change of
    // budget is looked up within the new one.
    eBudCode_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { BudgetChanged(); };
}

TFormCBCOper::~TFormCBCOper()
{
    HboBudgetFilter() = previousBudgetFilter_;
}

// The record's budget becomes the filter only after the links are shown. The order does no harm,
// because ShowTemplate does not use the filter.
void TFormCBCOper::SetupControls()
{
    TFormCashLinks::SetupControls();
    BudgetChanged();
}

// A missing record or field, or a null budget, gives 0, which lifts the budget condition in
// TemplateByShifr.
void TFormCBCOper::BudgetChanged()
{
    const TFldRec* budget = GetRec() ? GetRec()->FindField(QStringLiteral("BudCode")) : nullptr;
    HboBudgetFilter() = budget && !budget->IsNull() ? int(budget->GetAsInteger()) : 0;
}

// Shows the message itself and returns true when the pair is in use. The entry's own code is
// passed along so that saving entry 12 with its pair unchanged does not clash with itself; an
// entry being added passes 0, having no row yet. Without either field there is no pair to check.
bool TFormCBCOper::PairTaken(TLwQuery& query, TTableRec* rec)
{
    const TFldRec* cbc = rec->FindField(QStringLiteral("CBC"));
    const TFldRec* cosgu = rec->FindField(QStringLiteral("COSGU"));
    if (!cbc || !cosgu
        || !CbcCosguPairTaken(query, cbc->GetAsString().trimmed(), cosgu->GetAsString().trimmed(),
                              InModeSet(Mode(), TModeSet::Add) ? 0 : EntryCode(rec)))
        return false;
    ShowMessage(QStringLiteral("Данная комбинация КБК и КОСГУ уже используется"));
    eCbc_->setFocus();
    return true;
}

bool TFormCBCOper::CanSave()
{
    if (!TFormCashLinks::CanSave())
        return false;
    if (!InModeSet(Mode(), TModeSet::Edit) || !GetRec())
        return true;
    TLwQuery query(Book->GetDatabaseName());
    // An early answer, before any transaction is opened. Another clerk may still take the pair
    // after it, which is why CheckInTransaction asks again.
    return !PairTaken(query, GetRec());
}

bool TFormCBCOper::CheckInTransaction(TTableRec* rec)
{
    // Deleting an entry cannot create a second pair, so it needs neither the check nor the lock.
    if (InModeSet(Mode(), TModeSet::Delete))
        return true;
    // Two clerks saving the same pair at once: the second waits for the
    // first one's transaction and then sees its row.
    TLwQuery& query = rec->Query();
    // This lock mode conflicts with itself and with the locks of writers, but not with plain
    // SELECTs, so lists can still be read meanwhile. It is held until the transaction ends, and
    // must be taken before the pair is looked up.
    RunQueryLines(&query, false, {QStringLiteral("LOCK TABLE KassCBCOper IN SHARE ROW EXCLUSIVE MODE")});
    return !PairTaken(query, rec);
}

// --- the lists ---

TGridKasType::TGridKasType(QWidget* parent) : TGridBookExtras(QStringLiteral("GridKasType"), parent)
{
    Columns = {
        {kInCaption, QString(), QStringLiteral("HboI.Name HboIName"), QStringLiteral("HboIName"), 15},
        {kOutCaption, QString(), QStringLiteral("HboO.Name HboOName"), QStringLiteral("HboOName"), 15},
        {QStringLiteral("Шаблон НДС приходного ордера"), QString(), QStringLiteral("HboINds.Name HboINdsName"),
         QStringLiteral("HboINdsName"), 15},
    };
}

// The joins depend on the book's table and code column, so they are built here and not in the
// constructor. Direction 0 is the receipt template and 1 the expenditure one; the VAT set is
// joined for receipts only, as its single column needs.
void TGridKasType::SetRef(TCustomRef* book)
{
    TGridBookExtras::SetRef(book);
    if (!book)
        return;
    const QString code = book->AliasPrefix() + book->ColumnName(QStringLiteral("code"));
    const QString table = book->GetTableName();
    Joins = TemplateJoins(code, table, kPlainLinkSet, QStringLiteral("I"), 0)
            + TemplateJoins(code, table, kPlainLinkSet, QStringLiteral("O"), 1)
            + TemplateJoins(code, table, kVatLinkSet, QStringLiteral("INds"), 0);
}

TGridCBCoper::TGridCBCoper(QWidget* parent) : TGridBookExtras(QStringLiteral("GridCBCoper"), parent)
{
    Columns = {
        {QStringLiteral("КБК"), QStringLiteral("CBC"), QString(), QString(), 23},
        {QStringLiteral("КОСГУ"), QStringLiteral("COSGU"), QString(), QString(), 8},
        {kInCaption, QString(), QStringLiteral("HboI.Name HboIName"), QStringLiteral("HboIName"), 15},
        {kOutCaption, QString(), QStringLiteral("HboO.Name HboOName"), QStringLiteral("HboOName"), 15},
    };
}

void TGridCBCoper::SetRef(TCustomRef* book)
{
    TGridBookExtras::SetRef(book);
    if (!book)
        return;
    // The joins are appended below, so those of an earlier book must go first.
    Joins.clear();
    // The budget's column and its join are added as a pair, and only when the budgets book can be
    // reached; the column would otherwise name an alias that the query lacks.
    if (TCustomRef* budgets = book->List() ? book->List()->RefByNumber(kBudgetRefNumber) : nullptr) {
        QString name;
        budgets->NameSelectItem(QStringLiteral("Bud"), name);
        Columns.append({QStringLiteral("Бюджет"), QString(), name, QStringLiteral("BudName"), 15});
        QString join;
        budgets->GetJoinSql(QStringLiteral("Bud"), book->AliasPrefix() + QStringLiteral("BudCode"), join);
        Joins << join;
    }
    const QString code = book->AliasPrefix() + book->ColumnName(QStringLiteral("code"));
    Joins << TemplateJoins(code, book->GetTableName(), kPlainLinkSet, QStringLiteral("I"), 0)
          << TemplateJoins(code, book->GetTableName(), kPlainLinkSet, QStringLiteral("O"), 1);
}

void TGridCBCoper::CheckEmptyFilter()
{
    // Taken before the base call, which may itself add items. The budget is added only to a filter
    // that started out empty, so a repeated call does not add it twice.
    const bool empty = GetFilter()->Count() == 0;
    TGridBookExtras::CheckEmptyFilter();
    if (!empty || !GetRef())
        return;
    fltBudget_ = AddFltBudget(*GetFilter(), nullptr, GetRef()->AliasPrefix() + QStringLiteral("BudCode"));
    if (!fltBudget_)
        return;
    // The book's own condition keeps the list to the remembered budget.
    fltBudget_->ToSQL = false;
    fltBudget_->CanRestored = false;
    // One choice only, because the remembered budget is a single number.
    fltBudget_->SetMultiSelected(false);
    if (CBCOperBudget() != 0)
        fltBudget_->SetValue(CBCOperBudget());
}

bool TGridCBCoper::ShowSettings(int page)
{
    if (!TGridBookExtras::ShowSettings(page))
        return false;
    // The choice must be stored before Reopen, since the list's condition uses the remembered
    // budget. Choosing budget 3 stores 3; switching the filter off stores 0, no budget. Settings
    // closed without OK leave it as it was.
    if (fltBudget_)
        CBCOperBudget() = fltBudget_->IsOn() ? fltBudget_->SelectedCode().toInt() : 0;
    Reopen();
    return true;
}

// Code 1 is the adding of an entry: its record gets the remembered budget before the card opens.
// With none remembered the field is left as the base made it.
void TGridCBCoper::BeforeOperation(int& code, QVariant& key)
{
    TGridBookExtras::BeforeOperation(code, key);
    if (code != 1 || !DataRec())
        return;
    if (TFldRec* budget = DataRec()->FindField(QStringLiteral("BudCode")); budget && CBCOperBudget() != 0)
        budget->SetAsInteger(CBCOperBudget());
}

// The books' classes are registered first, then their windows. The windows are found by these
// strings, not by the C++ class names, so renaming a class must leave the strings alone.
void RegisterCashBookWindows()
{
    RegisterCashBooks();
    RegisterRefListClass(QStringLiteral("TGridKasType"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridKasType(owner); });
    RegisterRefCardClass(QStringLiteral("TFormKasType"),
                         [](QWidget* owner) -> TFormRef* { return new TFormKasType(owner); });
    RegisterRefListClass(QStringLiteral("TGridCBCoper"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridCBCoper(owner); });
    RegisterRefCardClass(QStringLiteral("TFormCBCOper"),
                         [](QWidget* owner) -> TFormRef* { return new TFormCBCOper(owner); });
}
