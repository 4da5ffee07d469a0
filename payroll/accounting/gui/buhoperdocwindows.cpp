/*
 * Lists the typical-operation documents kept in BuhOperDoc and edits them in a card. TGridBuhDoc
 * builds its query from the filter, the plan and the current budget, and opens TFormBuhDoc as its
 * card. Before an operation the grid fills in a new record's defaults, or turns the operation into
 * viewing when the row belongs to another table. On saving, the card checks the posting date, then
 * writes the record and derives its postings in one transaction; its page shows those postings
 * without editing. The current budget is shared state: the caption, the rows, the Add action and a
 * new record's budget depend on it.
 */
#include "payroll/accounting/gui/buhoperdocwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/actionset.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/buhdocwindows.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/accounting/zpbuhdocs.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/booklookup.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>

#include <exception>

namespace {

// Serves both as the table to edit and as the mark in HTable_Id by which a document entered here
// is told from one made by another document.
const QString kOperDocTable = QStringLiteral("BuhOperDoc");

// A missing record or field reads as 0, so callers need no check of their own.
int OperDocInt(TTableRec* rec, const char* name)
{
    const TFldRec* f = rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
    return f ? f->GetAsInteger() : 0;
}

} // namespace

TFormBuhDoc::TFormBuhDoc(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBuhDoc"));
    SetBaseCaption(QStringLiteral("Документ по типовой операции"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    // Puts the label in the given column and the editor in the next one: columns 0 and 2 therefore
    // give two label and editor pairs per row, filling columns 0 to 3.
    const auto edit = [&](const char* name, const char* field, const QString& caption, int row, int column) {
        grid->addWidget(new QLabel(caption, head), row, column);
        auto* e = new TLwEditCustom(head);
        e->setObjectName(QLatin1String(name));
        e->SetFieldName(QString::fromLatin1(field));
        grid->addWidget(e, row, column + 1);
        return e;
    };
    const auto date = [&](const char* name, const char* field, const QString& caption, int row, int column) {
        grid->addWidget(new QLabel(caption, head), row, column);
        auto* e = new TDateEdit(head);
        e->setObjectName(QLatin1String(name));
        e->SetFieldName(QString::fromLatin1(field));
        e->Required = true;
        grid->addWidget(e, row, column + 1);
        return e;
    };
    eNumDoc_ = edit("ENumDoc", "NumDoc", QStringLiteral("Рег.№"), 0, 0);
    eNumDoc_->setMaxLength(10);
    eDateDoc_ = date("EDateDoc", "DateDoc", QStringLiteral("от"), 0, 2);
    eSumDoc_ = edit("ESumDoc", "SumDoc", QStringLiteral("На сумму"), 1, 0);
    eDateReg_ = date("EDateReg", "DateReg", QStringLiteral("Дата проводок"), 1, 2);
    auto* books = new QWidget(Body());
    books->setObjectName(QStringLiteral("PBooks"));
    auto* bookGrid = new QGridLayout(books);
    int row = 0;
    eDeb_ = AddBookLookup(*books, *bookGrid, row, "EDeb", QStringLiteral("Дебет по умолчанию(ДБ)"), "Deb",
                          kPlanRefNumber, true);
    eCre_ = AddBookLookup(*books, *bookGrid, row, "ECre", QStringLiteral("Кредит по умолчанию(КР)"), "Cre",
                          kPlanRefNumber, true);
    bookGrid->addWidget(new QLabel(QStringLiteral("Комментарий"), books), row, 0);
    eComm_ = new TLwEditCustom(books);
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->SetFieldName(QStringLiteral("Comm"));
    // The comment box spans columns 1 and 2, the latter being the one that stretches; the row then
    // moves on for the lookup that follows.
    bookGrid->addWidget(eComm_, row++, 1, 1, 2);
    eOperCode_ = AddBookLookup(*books, *bookGrid, row, "EOperCode", QStringLiteral("Тип.операция"), "OperCode",
                               kHboRefNumber, false);
    eBudCode_ =
        AddBookLookup(*books, *bookGrid, row, "EBudCode", QStringLiteral("Бюджет"), "BudCode", kBudgetRefNumber, false);
    bookGrid->setColumnStretch(2, 1);
    body->addWidget(head);
    body->addWidget(books);
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TsProv"));
    pages->addTab(sheet, QStringLiteral("Проводки"));
    body->addWidget(pages, 1);
    // The single tab is page 0, the index that PageFormClass and Postings() rely on; a tab
    // inserted before it would shift that index.
    SetPageControl(pages);
    resize(760, 560);
}

// Replaces the inherited condition instead of adding to it: the rows are tied to the document by
// OperDocCode alone, so HDocId 57 selects the postings whose OperDocCode is 57.
QString TGridOperDocProv::GetWhere()
{
    return QStringLiteral("Prv.OperDocCode=") + SqlInt(HDocId);
}

// Null when page 0 has no form or a form of another class, so callers must check the result.
TGridOperDocProv* TFormBuhDoc::Postings()
{
    return qobject_cast<TGridOperDocProv*>(GetPageForm(0));
}

TPageFormClass TFormBuhDoc::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridOperDocProv(owner); };
}

void TFormBuhDoc::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    if (auto* postings = qobject_cast<TGridParProv*>(form)) {
        postings->SetHTable(kOperDocTable);
        // The page is tied to the document by the Code of the card's record, or by 0 when there is
        // no record.
        postings->SetHDoc(OperDocInt(GetRec(), "Code"));
        // These name fields of BuhOperDoc, so they must follow any renaming there.
        postings->DocNumField = QStringLiteral("NumDoc");
        postings->DocDateField = QStringLiteral("DateDoc");
        postings->DocSumField = QStringLiteral("SumDoc");
    }
}

// The base call fills the set first and the editing operations are then taken out; in the reverse
// order the base could put them back. The result stays that of the base.
bool TFormBuhDoc::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    const bool edit = TChildFormAvto::GetPageActions(form, index, ops, rec, mode);
    // The template makes the postings; the page only shows them.
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
        ops.reset(op);
    return edit;
}

void TFormBuhDoc::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    // Done after the base call so that the mode cannot enable the editor again. The budget of a
    // new document comes from the list, in BeforeOperation.
    eBudCode_->setEnabled(false);
}

// The base checks come first, and the posting date is tested only in the editing modes. The date
// is read from the record, not from the editor; a record without the DateReg field passes an empty
// date to the check.
bool TFormBuhDoc::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const TFldRec* dateReg = rec->FindField(QStringLiteral("DateReg"));
    if (!CheckPostingDate(OperDocInt(rec, "BudCode"), QStringLiteral("Дата документа"),
                          dateReg ? dateReg->GetAsDateTime() : TDateTime())) {
        // The cursor goes to the editor of DateReg, the field that was tested, so the user can
        // correct it at once.
        eDateReg_->setFocus();
        return false;
    }
    return true;
}

// Writes the document and its postings together, or neither. The record must exist and have a
// database, since both are used before the try block. A failure by exception is shown to the user
// and returned as false, just like a write refused by the base class.
bool TFormBuhDoc::WriteWithPostings(TTableRec* rec, bool insert)
{
    PgConnection& connection = rec->GetDatabase()->Connection();
    try {
        // Opened on the record's own connection, so that the record and the postings share the
        // transaction. Being declared inside the try block, it has ended before the error message
        // appears and is not held open while the user reads it.
        PgTransaction transaction(connection);
        const bool done = insert ? TChildFormAvto::InsertRec(rec) : TChildFormAvto::UpdateRec(rec);
        if (!done)
            return false;
        // Must follow the write: the postings are derived from the stored row, found by its Code.
        // With Code 57 the condition selects document 57 and leaves the others alone.
        DeriveOperDocPostings(connection, QStringLiteral("Doc.Code=") + SqlInt(OperDocInt(rec, "Code")), CurCou());
        transaction.Commit();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool TFormBuhDoc::InsertRec(TTableRec* rec)
{
    return WriteWithPostings(rec, true);
}

bool TFormBuhDoc::UpdateRec(TTableRec* rec)
{
    return WriteWithPostings(rec, false);
}

TGridBuhDoc::TGridBuhDoc(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridBuhDoc"));
    RenewCaption();
    SetKeyFieldName(QStringLiteral("Code"));
    TableName = kOperDocTable;
    // The Bod prefix here and in the filter fields below is the table alias set in PrepareQuery;
    // changing it there means changing it in all these places.
    DefaultOrderBy = QStringLiteral("Bod.DateDoc,Bod.NumDoc");
    CardClass = CardClassOf<TFormBuhDoc>();
    DocLocking = true;
    // The list asks its filter before it first opens.
    Filtered = true;

    nBud_ = MenuBar()->addAction(QStringLiteral("Бюджет"));
    nBud_->setObjectName(QStringLiteral("NBud"));
    connect(nBud_, &QAction::triggered, this, [this] { ChangeBudget(); });

    TDBFlt& filter = *GetFilter();
    // Created before the user filter, which takes it as its date field.
    fltDateReg_ = AddFltPrvDateReg(filter, QStringLiteral("Bod.DateReg"));
    AddFltPrvPlace(filter, QStringLiteral("Bod.Place"));
    TFltPrvShuser* user = AddFltPrvShuser(filter, QStringLiteral("Bod.Shuser"));
    user->DateField = fltDateReg_;
    user->SourceTable = kOperDocTable;
    AddFltPrvDateDoc(filter, QStringLiteral("Bod.DateDoc"))->SetTitle(QStringLiteral("Дата док-та"));
    AddFltPrvNumDoc(filter, QStringLiteral("Bod.NumDoc"))->SetTitle(QStringLiteral("№ док-та"));
    // The current field count is passed as the position, so these fields follow those already
    // added and the order of the calls matters.
    AddFltString(&filter, nullptr, FltFieldCount(&filter, nullptr), TFltStrOptions(fsoUpCase) | fsoSubMStr,
                 QStringLiteral("Comm"), QStringLiteral("Bod"), QStringLiteral("Комментарий"),
                 QStringLiteral("FltComm"));
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("Bod.Deb"), QString(),
                    QStringLiteral("Дебет"), QStringLiteral("FltDeb"));
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("Bod.Cre"), QString(),
                    QStringLiteral("Кредит"), QStringLiteral("FltCre"));
    AddFltHbo(filter, QStringLiteral("Bod.OperCode"));
}

// Budget code 0 means that none is chosen. The brackets are left out then, and also when the
// budget's name is blank.
void TGridBuhDoc::RenewCaption()
{
    const QString name = CurBudCode() != 0 ? CurBudName().trimmed() : QString();
    SetBaseCaption(QStringLiteral("Документы типовых операций")
                   + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + QStringLiteral(")")));
    setWindowTitle(BaseCaption());
}

void TGridBuhDoc::ChangeBudget()
{
    if (!ChangeBudgetDialog())
        return;
    RenewCaption();
    // The key of the current row is stored before reopening, while the old rows can still be read;
    // an empty list has no key to keep.
    if (HasRows())
        SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

std::unique_ptr<TTableRec> TGridBuhDoc::CreateDataRecord()
{
    return std::make_unique<TBODTableRec>(qSelect()->DatabaseName());
}

void TGridBuhDoc::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer join keeps documents whose OperCode has no match in buhhoper; their HboName is
    // null. HTable_Id is not among the grid's columns but must stay selected, because
    // BeforeOperation reads it from the row.
    QStringList lines{QStringLiteral("SELECT Bod.Code, Bod.Place, Bod.Shuser, Bod.NumDoc, Bod.DateDoc, Bod.DateReg,"
                                     " Bod.SumDoc, Bod.Comm, Bod.Deb, Bod.Cre, Bod.OperCode, Hbo.Name HboName,"
                                     " Bod.Doc_Id, Bod.Table_Id, Bod.HDoc_Id, Bod.HTable_Id"),
                      QStringLiteral("FROM BuhOperDoc Bod"),
                      QStringLiteral("LEFT OUTER JOIN buhhoper Hbo ON Bod.OperCode=Hbo.Code")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// Joins the inherited condition, if there is one, with the plan and the budget. With budget 3 the
// list is limited to BudCode 3 within the plan; with 0 the budget condition is dropped and the
// documents of all the plan's budgets appear.
QString TGridBuhDoc::GetWhere()
{
    QStringList parts;
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    parts << PlanCond(QStringLiteral("Bod.Plan_Id"));
    if (CurBudCode() != 0)
        parts << QStringLiteral("Bod.BudCode=") + SqlInt(CurBudCode());
    return parts.join(QStringLiteral(" AND "));
}

void TGridBuhDoc::GetColumnDefs(QStringList& lines)
{
    // The middle part of each entry is a field name or alias from the SELECT in PrepareQuery, so
    // the two lists must be changed together.
    lines = QStringList{QStringLiteral("Дата док.;DateDoc;10"),  QStringLiteral("№ док-та;NumDoc;10"),
                        QStringLiteral("Дата пров.;DateReg;10"), QStringLiteral("Дебет;Deb;10"),
                        QStringLiteral("Кредит;Cre;10"),         QStringLiteral("Сумма;SumDoc;12"),
                        QStringLiteral("Комментарий;Comm;30"),   QStringLiteral("Типовая операция;HboName;20"),
                        QStringLiteral("АРМ;Place;8"),           QStringLiteral("Польз-ль;Shuser;8")};
}

void TGridBuhDoc::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    qSelect()->SetDisplayFormat(QStringLiteral("SumDoc"), QStringLiteral("#,##0.00"));
}

// Runs after the base and can only disable: an action the base has turned off stays off.
void TGridBuhDoc::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    // A new document belongs to the chosen budget.
    if (TagOperation(ActionTag(action)) == kOpAdd && CurBudCode() == 0)
        enabled = false;
}

void TGridBuhDoc::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec)
        return;
    if (code == kOpAdd) {
        rec->FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(Today());
        rec->FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(Today());
        // Marks the document as entered here; without this value the test below would open it for
        // viewing only.
        rec->FieldByName(QStringLiteral("HTable_Id"))->SetAsString(kOperDocTable);
        rec->FieldByName(QStringLiteral("Table_Id"))->SetAsString(kOperDocTable);
        // The list's budget is copied because the card keeps its budget editor disabled.
        rec->FieldByName(QStringLiteral("BudCode"))->SetAsInteger(CurBudCode());
        return;
    }
    // Another document made it: it changes only there.
    const QString head = GetDataSet()->FieldValue(QStringLiteral("HTable_Id")).toString().trimmed();
    // The owner is taken from the list's current row and compared without regard to case or outer
    // spaces. For a foreign or empty owner, changing, deleting or copying becomes viewing, since
    // code is passed by reference.
    if (code != kOpView && head.compare(kOperDocTable, Qt::CaseInsensitive) != 0)
        code = kOpView;
}

void RegisterBuhOperDocCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBuhOperDocs"), [](QWidget* main) {
        // Each call of the command builds a new list. The set names the operations offered;
        // copying is not among them.
        RunAccountingList(new TGridBuhDoc(main),
                          ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort}));
    });
}
