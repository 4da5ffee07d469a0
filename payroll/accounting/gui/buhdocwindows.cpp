/*
 * Provides the windows for accounting documents of the payroll: a list of documents, the document
 * card with its sums and postings, and the card of one sum with the postings of that sum. Keys
 * travel downwards, from the list to the card and from the card to its pages, while the sums page
 * reports a refill back to the card by a signal. Sums are filled from calculation results chosen
 * in a results window, and postings are then generated from the saved document. Month and place of
 * a document are locked while it has sums. Database work that may fail mostly goes through
 * Guarded, which turns an exception into a message.
 */
#include "payroll/accounting/gui/buhdocwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/actionset.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/zpbuhdocs.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/gui/booklookup.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/gridres.h"
#include "payroll/work/wgbkarm.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include <exception>

namespace {

// Null stands both for no record and for no such column. DocInt and DocDate turn it into 0 and an
// empty date, so their callers need not tell the cases apart.
TFldRec* DocField(TTableRec* rec, const char* name)
{
    return rec ? rec->FindField(QString::fromLatin1(name)) : nullptr;
}

int DocInt(TTableRec* rec, const char* name)
{
    const TFldRec* f = DocField(rec, name);
    return f ? f->GetAsInteger() : 0;
}

TDateTime DocDate(TTableRec* rec, const char* name)
{
    const TFldRec* f = DocField(rec, name);
    return f ? f->GetAsDateTime().DatePart() : TDateTime();
}

// A month is held as its first day: 17 March 2024 becomes 1 March 2024. This gives dates within
// one month the same value.
TDateTime MonthStart(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    date.Decode(y, m, d);
    return TDateTime::FromDate(y, m, 1);
}

const QStringList& MonthNames()
{
    static const QStringList names{QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                   QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                   QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                   QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    return names;
}

QAction* AddBarButton(TGridTools* list, const char* name, const QString& caption, const QString& hint)
{
    // The action is a child of the list and is deleted with it. An empty hint falls back to the
    // caption.
    auto* action = new QAction(caption, list);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    list->ButtonBar()->addAction(action);
    list->addAction(action);
    return action;
}

// "Изменил: who dd.mm.yyyy" of a record stamped by UsrCode and ChgDate.
QString ChangedText(TTableRec* rec)
{
    // User code 0 means the record carries no stamp, so there is no name to look up.
    if (!rec || DocInt(rec, "UsrCode") == 0)
        return QString();
    try {
        TLwQuery query(rec->GetDatabase()->DatabaseName());
        return GetUserEmpName(query, 0, DocInt(rec, "UsrCode"), DocField(rec, "ChgDate")->GetAsDateTime());
    } catch (const std::exception&) {
        // The name is only information on the card, so a failed lookup leaves the label empty and
        // does not keep the card from opening.
        return QString();
    }
}

// The code of the user the database's session belongs to.
int SessionUser(TLwVirtualDatabase* database)
{
    // A database object of another class has no user code to give, and 0 is passed on for it.
    const auto* db = dynamic_cast<const TLwDatabase*>(database);
    return db ? db->UserCode() : 0;
}

// Shows a failed statement in the error window; false then.
template <class F>
bool Guarded(F&& run)
{
    // The work may stop halfway, so a variable it sets for the caller needs a sensible value
    // beforehand, as empty and found have below.
    try {
        run();
        return true;
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// --- positions ---

TGridBuhLst::TGridBuhLst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridBuhLst"));
    SetBaseCaption(QStringLiteral("Суммы"));
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("ZpBuhLst");
    DefaultOrderBy = QStringLiteral("Lst.NuCode");
    CardClass = CardClassOf<TFormBuhLst>();
    lStatus_ = AddTotalsLine(this);
    btnGen_ = AddBarButton(this, "BtnGen", QStringLiteral("Заполнить"), QString());
    btnRez_ = AddBarButton(this, "BtnRez", QStringLiteral("Результаты"), QString());
    btnFilMulti_ = AddBarButton(this, "BtnFilMulti", QStringLiteral("По филиалам"),
                                QStringLiteral("Заполнить по распределенным результатам из филиалов"));
    // The branches' distributed results are not kept in this database.
    btnFilMulti_->setVisible(false);
    connect(btnGen_, &QAction::triggered, this, [this] { FillFromResults(); });
    connect(btnRez_, &QAction::triggered, this, [this] { ShowResults(); });
}

// Without a document the master value converts to 0, which FillFromResults takes as nothing to
// fill.
int TGridBuhLst::DocId() const
{
    return GetMasterValue().toInt();
}

TDateTime TGridBuhLst::DocMonth() const
{
    return MonthStart(DocDate(MasterRec(), "CalcMY"));
}

std::unique_ptr<TTableRec> TGridBuhLst::CreateDataRecord()
{
    return std::make_unique<TZpBuhLstRec>(qSelect()->DatabaseName());
}

void TGridBuhLst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Outer joins keep a position in the list even when one of its codes is 0 or no longer in its
    // book; the name is then blank. RefWithC is joined twice because it holds both the category
    // and the group.
    QStringList lines{QStringLiteral("SELECT Lst.Id, Lst.NuCode, nu.Name NuName, Sbd.Name SbdName, Rwc.Name KatName,"
                                     " BSF.Name BudName, Rwc1.Name GrName, Lst.ResSum, Clc.Name ClcName,"
                                     " Lst.ChgDate, Lst.UsrCode"),
                      QStringLiteral("FROM ZpBuhLst Lst"),
                      QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=Lst.NuCode"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Rwc ON Rwc.Code=Lst.Kat"),
                      QStringLiteral("LEFT OUTER JOIN BuhSrcFin BSF ON BSF.Id=Lst.Bud"),
                      QStringLiteral("LEFT OUTER JOIN RefWithC Rwc1 ON Rwc1.Code=Lst.GrpCode"),
                      QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=Lst.ClcID"),
                      QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=Lst.Podr")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridBuhLst::GetWhere()
{
    return QStringLiteral("Lst.HdrCode=") + SqlInt(DocId());
}

void TGridBuhLst::GetColumnDefs(QStringList& lines)
{
    // An entry is caption, query column and width, so "Сумма;ResSum;15" shows ResSum under
    // "Сумма". The column names must match those selected in PrepareQuery.
    lines = QStringList{QStringLiteral("Код Н/У;NuCode;8"),         QStringLiteral("Наименование;NuName;14"),
                        QStringLiteral("Подразделение;SbdName;15"), QStringLiteral("Категория;KatName;15"),
                        QStringLiteral("Бюджет;BudName;15"),        QStringLiteral("Группа;GrName;15"),
                        QStringLiteral("Расчет;ClcName;15"),        QStringLiteral("Сумма;ResSum;15")};
}

void TGridBuhLst::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    qSelect()->SetDisplayFormat(QStringLiteral("ResSum"), QStringLiteral("#,##0.00"));
}

void TGridBuhLst::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    // Runs on each opening of the list, so the Reopen after a refill also renews the totals. If
    // the totals cannot be read, the error is shown and the positions stay open.
    Guarded([this] { lStatus_->setText(BuhDocPositionsStatus(qSelect()->Database()->Connection(), DocId())); });
    lStatus_->setVisible(true);
}

void TGridBuhLst::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // A new or copied position is tied to the document here. The card shows no field for HdrCode,
    // and GetWhere would not find a position with another value.
    if ((code == kOpAdd || code == kOpCopy) && DataRec())
        DataRec()->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(DocId());
}

void TGridBuhLst::SetUpViewer(TGridRes& viewer, const QString& caption) const
{
    // The document's month of the current place, kept apart from the
    // ordinary results list's layout and filter.
    const TDateTime month = DocMonth();
    viewer.setObjectName(QStringLiteral("GridResProv"));
    viewer.ForChoice = true;
    viewer.SetSubType(QStringLiteral("Prov"));
    viewer.SetPlace(ZpCurrent().CurPlaceCode);
    viewer.SetPeriod(month, month);
    // The dates are shown but cannot be changed, which keeps the choice within the month of the
    // document.
    viewer.EFrom()->setEnabled(false);
    viewer.ETo()->setEnabled(false);
    viewer.SetBaseCaption(caption);
}

// Replaces the positions of a saved document by sums over the results the user picks. The question
// comes only when there are rows to lose, and cancelling either it or the results window leaves
// the table untouched. The answer is true only if the fill went through.
bool TGridBuhLst::FillFromResults()
{
    if (DocId() == 0)
        return false;
    if (HasRows()
        && Dialogs().MessageDlg(QStringLiteral("Все удалить и заполнить заново?"), TMsgDlgType::Confirmation,
                                mbYes | mbNo, QStringLiteral("Заполнение сумм"))
               != mrYes)
        return false;
    TGridRes viewer(this);
    SetUpViewer(viewer, QStringLiteral("Выбор результатов"));
    if (viewer.Execute() == 0)
        return false;
    // The choice is handed on as the SQL condition of the results window, not as a list of rows,
    // so the fill reads the results itself.
    const QString where = viewer.GetWhere();
    const bool done = Guarded([&] {
        FillBuhDocPositions(qSelect()->Database()->Connection(), DocId(), where, SessionUser(qSelect()->Database()),
                            Today());
    });
    // Reopened after a failure too, so the list shows what the table really holds. The signal goes
    // out only on success, as the card reacts to it as to a change.
    Reopen();
    if (done)
        emit PositionsChanged();
    return done;
}

void TGridBuhLst::ShowResults()
{
    if (!HasRows())
        return;
    if (!RereadRecord())
        ShowMessage(QStringLiteral("Не могу прочитать запись"));
    TTableRec* row = DataRec();
    TGridRes viewer(this);
    SetUpViewer(viewer, QStringLiteral("Просмотр результатов"));
    // The results the position sums: its code, category, budget,
    // subdivision and group.
    QStringList cond;
    // A result may hold NULL where the position holds 0. COALESCE(res.Kat,0)=0 matches such a
    // result, whereas a plain res.Kat=0 would drop it and the results shown would not add up to
    // the position.
    for (const char* column : {"NuCode", "Kat", "Bud", "Podr", "GrpCode"})
        cond << QStringLiteral("COALESCE(res.") + QLatin1String(column) + QStringLiteral(",0)=")
                    + SqlInt(DocInt(row, column));
    viewer.ExtraWhere = cond.join(QStringLiteral(" AND "));
    viewer.Execute();
}

// --- the position card ---

TFormBuhLst::TFormBuhLst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBuhLst"));
    SetBaseCaption(QStringLiteral("Позиции бухгалтерских документов"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    int row = 0;
    eNuCode_ = AddBookLookup(*head, *grid, row, "ENuCode", QStringLiteral("Код Н/У"), "NuCode", TNURef::kNumber, false);
    AddBookLookup(*head, *grid, row, "EGrpCode", QStringLiteral("Группа"), "GrpCode", kZpGroupsRefNumber, false);
    eBud_ = AddBookLookup(*head, *grid, row, "EBud", QStringLiteral("Бюджет"), "Bud", kBudgetRefNumber, false);
    AddBookLookup(*head, *grid, row, "EPodr", QStringLiteral("Подразделение"), "Podr", kSbdRefNumber, false);
    AddBookLookup(*head, *grid, row, "EKat", QStringLiteral("Категория"), "Kat", kKatRefNumber, false);
    grid->addWidget(new QLabel(QStringLiteral("Сумма"), head), row, 0);
    eResSum_ = new TLwEditCustom(head);
    eResSum_->setObjectName(QStringLiteral("EResSum"));
    eResSum_->SetFieldName(QStringLiteral("ResSum"));
    eResSum_->Required = true;
    grid->addWidget(eResSum_, row++, 1);
    AddBookLookup(*head, *grid, row, "EClcID", QStringLiteral("Расчет"), "ClcID", kZpCalcsRefNumber, false);
    grid->setColumnStretch(2, 1);
    body->addWidget(head);
    auto* pages = new QTabWidget(Body());
    pages->setObjectName(QStringLiteral("PageControl"));
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QStringLiteral("TsProv"));
    pages->addTab(sheet, QStringLiteral("Проводки"));
    body->addWidget(pages, 1);
    SetPageControl(pages);
    lChanged_ = new QLabel(Body());
    lChanged_->setObjectName(QStringLiteral("LChanged"));
    body->addWidget(lChanged_);
    // A new budget is the budget of the postings added next.
    eBud_->OnUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) {
        if (TGridParProv* postings = Postings())
            postings->UpdateMenus();
    };
    resize(760, 520);
}

// The page is made as TGridAllLstProv but used here through TGridParProv. The cast gives null when
// there is no such page form, so callers must check the answer.
TGridParProv* TFormBuhLst::Postings()
{
    return qobject_cast<TGridParProv*>(GetPageForm(0));
}

// Returns a function that makes the page, not the page itself, so the caller decides when it is
// created and who owns it. Null means the index has no page.
TPageFormClass TFormBuhLst::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridAllLstProv(owner); };
}

void TFormBuhLst::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    auto* postings = qobject_cast<TGridParProv*>(form);
    if (!postings)
        return;
    TTableRec* rec = GetRec();
    // Both levels are set: the document by HdrCode and the position by its own Id. This ties the
    // page to one position, while the document card names only the document.
    postings->SetHTable(kBuhDocTable);
    postings->SetHDoc(DocInt(rec, "HdrCode"));
    postings->SetTable(kBuhDocLineTable);
    postings->SetDocId(DocInt(rec, "Id"));
    postings->DocSumField = QStringLiteral("ResSum");
    lChanged_->setText(ChangedText(rec));
}

// The flag has to be set before the base class writes the row, since it asks the record to stamp
// user and time with that write. Here and in UpdateRec it is set without comparing values.
bool TFormBuhLst::InsertRec(TTableRec* rec)
{
    if (auto* stamped = dynamic_cast<TZpBuhLstRec*>(rec))
        stamped->Stamping = true;
    return TChildFormAvto::InsertRec(rec);
}

bool TFormBuhLst::UpdateRec(TTableRec* rec)
{
    if (auto* stamped = dynamic_cast<TZpBuhLstRec*>(rec))
        stamped->Stamping = true;
    return TChildFormAvto::UpdateRec(rec);
}

// --- the document card ---

TFormDoc::TFormDoc(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDoc"));
    SetBaseCaption(QStringLiteral("Документ"));
    auto* body = new QVBoxLayout(Body());
    auto* head = new QWidget(Body());
    head->setObjectName(QStringLiteral("PHeader"));
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(4, 4, 4, 0);
    grid->addWidget(new QLabel(QStringLiteral("Номер документа"), head), 0, 0);
    auto* numberRow = new QHBoxLayout;
    eNumDoc_ = new TLwEditCustom(head);
    eNumDoc_->setObjectName(QStringLiteral("ENumDoc"));
    eNumDoc_->SetFieldName(QStringLiteral("NumDoc"));
    btnNum_ = new QPushButton(QStringLiteral("..."), head);
    btnNum_->setObjectName(QStringLiteral("BtnNum"));
    btnNum_->setToolTip(QStringLiteral("Следующий номер"));
    btnNum_->setFixedWidth(28);
    // In a Qt dialog an auto-default button can be pressed by Enter. Without this, Enter in a
    // field could replace the number the user typed.
    btnNum_->setAutoDefault(false);
    connect(btnNum_, &QPushButton::clicked, this, &TFormDoc::ProposeNumber);
    numberRow->addWidget(eNumDoc_);
    numberRow->addWidget(btnNum_);
    grid->addLayout(numberRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("от"), head), 0, 2);
    eDateReg_ = new TDateEdit(head);
    eDateReg_->setObjectName(QStringLiteral("EDateReg"));
    eDateReg_->SetFieldName(QStringLiteral("DateReg"));
    eDateReg_->Required = true;
    grid->addWidget(eDateReg_, 0, 3);
    int row = 1;
    ePlace_ =
        AddBookLookup(*head, *grid, row, "EPlace", QStringLiteral("Расч. место"), "Place", kZpPlaceRefNumber, false);
    grid->addWidget(new QLabel(QStringLiteral("Расч. период"), head), row, 0);
    eCalcMY_ = new TMonthYearEdit(head);
    eCalcMY_->setObjectName(QStringLiteral("ECalcMY"));
    eCalcMY_->SetFldRecName(QStringLiteral("CalcMY"));
    // The control edits a month but the field holds a full date. Day 1 agrees with what MonthStart
    // gives elsewhere.
    eCalcMY_->SetDefaultDay(1);
    eCalcMY_->setMinimumWidth(170);
    grid->addWidget(eCalcMY_, row++, 1);
    grid->setColumnStretch(2, 1);
    body->addWidget(head);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    // The tabs must be added in the order of PageSums and PagePostings, because those values serve
    // as tab indexes in PageFormClass, CreatePostings and AfterCloseQuery.
    for (const auto& [name, caption] :
         {std::pair{"TsSums", QStringLiteral("Суммы")}, std::pair{"TsProv", QStringLiteral("Проводки")}}) {
        auto* sheet = new QWidget(pages_);
        sheet->setObjectName(QLatin1String(name));
        pages_->addTab(sheet, caption);
    }
    body->addWidget(pages_, 1);
    SetPageControl(pages_);
    lChanged_ = new QLabel(Body());
    lChanged_->setObjectName(QStringLiteral("LChanged"));
    body->addWidget(lChanged_);

    auto* buttons = qobject_cast<QHBoxLayout*>(PanelBtn()->layout());
    btnProv_ = new QPushButton(QStringLiteral("Проводки"), PanelBtn());
    btnProv_->setObjectName(QStringLiteral("BtnProv"));
    btnProv_->setToolTip(QStringLiteral("Создать проводки"));
    btnProv_->setAutoDefault(false);
    // Placed before the last two items of the button panel: with four items there, the new button
    // goes to index 2. If the panel has a layout of another kind, the button is still made but not
    // laid out.
    if (buttons)
        buttons->insertWidget(buttons->count() - 2, btnProv_);
    btnProv_->setVisible(ZpRights().Value(TZpRights::PostingsGeneration));
    connect(btnProv_, &QPushButton::clicked, this, &TFormDoc::CreatePostings);
    resize(900, 600);
}

int TFormDoc::Key() const
{
    return DocInt(GetRec(), "Id");
}

TGridBuhLst* TFormDoc::Sums()
{
    return qobject_cast<TGridBuhLst*>(GetPageForm(PageSums));
}

TGridAllLstProv* TFormDoc::Postings()
{
    return qobject_cast<TGridAllLstProv*>(GetPageForm(PagePostings));
}

TPageFormClass TFormDoc::PageFormClass(int index) const
{
    switch (index) {
    case PageSums:
        return [](QWidget* owner) -> QWidget* { return new TGridBuhLst(owner); };
    case PagePostings:
        return [](QWidget* owner) -> QWidget* { return new TGridAllLstProv(owner); };
    default:
        return nullptr;
    }
}

void TFormDoc::SetupPageCard(QWidget* form, int index)
{
    TChildFormAvto::SetupPageCard(form, index);
    if (auto* sums = qobject_cast<TGridBuhLst*>(form)) {
        // This setup may run again for the same page. The unique connection keeps one refill from
        // being handled several times; it works with a member function as the slot and would not
        // with a lambda.
        connect(sums, &TGridBuhLst::PositionsChanged, this, &TFormDoc::PositionsChanged, Qt::UniqueConnection);
    } else if (auto* postings = qobject_cast<TGridAllLstProv*>(form)) {
        postings->SetHTable(kBuhDocTable);
        postings->SetHDoc(Key());
        // The line kind and key are cleared, so the page is tied to the document alone and not to
        // one of its positions.
        postings->SetTable(QString());
        postings->SetDocId(0);
        postings->DocNumField = QStringLiteral("NumDoc");
        postings->DocDateField = QStringLiteral("DateReg");
    }
}

void TFormDoc::AfterRecAssigned()
{
    TChildFormAvto::AfterRecAssigned();
    TTableRec* rec = GetRec();
    // Number and date as last stored are kept apart from the record, whose fields the user edits.
    // UpdateRec hands both the old and the new values to SaveBuhDocHeader.
    readNumber_ = DocInt(rec, "NumDoc");
    readDate_ = DocDate(rec, "DateReg");
    lChanged_->setText(ChangedText(rec));
}

void TFormDoc::FormShow()
{
    TChildFormAvto::FormShow();
    LockMonthAndPlace();
}

void TFormDoc::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    if (btnProv_)
        btnProv_->setEnabled(InModeSet(Mode(), TModeSet::Edit) && Key() != 0);
}

// Month and place may change only while the document has no positions, because the results are
// chosen for the document's month and a later change would leave sums of another month. Outside
// the editing modes, or before the first save, the fields are left as they are.
void TFormDoc::LockMonthAndPlace()
{
    if (!InModeSet(Mode(), TModeSet::Edit) || Key() == 0)
        return;
    // Starts as true, so a failed query leaves both fields open for editing. Otherwise one row is
    // enough to decide: a single position gives a row count of 1 and locks them.
    bool empty = true;
    Guarded([&] {
        empty = GetRec()
                    ->GetDatabase()
                    ->Connection()
                    .Exec(QStringLiteral("SELECT 1 FROM ZpBuhLst WHERE HdrCode=") + SqlInt(Key())
                          + QStringLiteral(" LIMIT 1"))
                    .RowCount()
                == 0;
    });
    eCalcMY_->setEnabled(empty);
    ePlace_->setEnabled(empty);
}

void TFormDoc::PositionsChanged()
{
    // A refill may have brought the first positions or removed the last ones, so the lock is
    // worked out again and can go either way.
    LockMonthAndPlace();
    PagePosted();
}

void TFormDoc::ProposeNumber()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return;
    const int number = ProposeBuhDocNumber(rec->GetDatabase()->Connection(), Key(), DocDate(rec, "DateReg"));
    // The number goes into the record first and the edit then takes it from there. Nothing is
    // written to the document until the card is saved.
    DocField(rec, "NumDoc")->SetAsInteger(number);
    eNumDoc_->SyncText();
}

bool TFormDoc::InsertRec(TTableRec* rec)
{
    if (auto* stamped = dynamic_cast<TZpBuhHdrRec*>(rec))
        stamped->Stamping = true;
    if (!TChildFormAvto::InsertRec(rec))
        return false;
    // After the insert the stored number and date are the ones just written. Without this, the
    // next update of the open card would pass on outdated values as the old ones.
    readNumber_ = DocInt(rec, "NumDoc");
    readDate_ = DocDate(rec, "DateReg");
    return true;
}

// Does not call the base class: the header is written by SaveBuhDocHeader, which gets the old
// number and date next to the new ones. Having no record counts as success, since there is nothing
// to save.
bool TFormDoc::UpdateRec(TTableRec* rec)
{
    if (!rec)
        return true;
    TBuhDocHeader header;
    header.Id = DocInt(rec, "Id");
    header.NumDoc = DocInt(rec, "NumDoc");
    header.DateReg = DocDate(rec, "DateReg");
    // The month is cut to its first day again before saving, whatever day the record holds.
    header.CalcMY = MonthStart(DocDate(rec, "CalcMY"));
    header.Place = DocInt(rec, "Place");
    bool saved = false;
    if (!Guarded([&] {
            saved = SaveBuhDocHeader(rec->GetDatabase()->Connection(), header, readNumber_, readDate_,
                                     SessionUser(rec->GetDatabase()));
        }))
        return false;
    // An exception has already been shown by Guarded; this is the other failure, where the
    // statement ran but the document is gone. Both leave readNumber_ and readDate_ alone, so a
    // retry compares with the same values.
    if (!saved) {
        ShowMessage(QStringLiteral("Документ не найден"));
        return false;
    }
    readNumber_ = header.NumDoc;
    readDate_ = header.DateReg;
    return true;
}

// Builds the postings of a saved document anew after a check of the posting date and a
// confirmation. Each refusal returns before the database is touched, so declining keeps the
// existing postings.
bool TFormDoc::CreatePostings()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit) || Key() == 0)
        return false;
    const TDateTime month = MonthStart(eCalcMY_->GetDate());
    if (!CheckPostingDate(0, QStringLiteral("Дата регистрации"), month))
        return false;
    if (Dialogs().MessageDlg(QStringLiteral("Пересоздать проводки?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Создание проводок"))
        != mrYes)
        return false;
    TBuhDocPosting args;
    args.Id = Key();
    args.PlanId = BuhCurrentPlan();
    args.WrkPlace = GetCurPlace();
    args.Login = CurLoginName();
    TWgbkArm* arm = GetWgbkArm();
    // Place 0 is passed unless the workstation object exists and its configuration has a place for
    // postings; only then is the current place handed on.
    args.CalcPlace = arm && arm->HasCfgProvPlace() ? ZpCurrent().CurPlaceCode : 0;
    args.Reg = CurCou();
    bool found = true;
    if (!Guarded([&] { MakeBuhDocOperations(rec->GetDatabase()->Connection(), args, &found); }))
        return false;
    if (!found) {
        ShowMessage(QStringLiteral("Документ не найден"));
        return false;
    }
    // Selecting a tab that is already current does nothing in Qt, so an open postings page has to
    // be refreshed explicitly, or it would go on showing the old postings.
    if (pages_->currentIndex() != PagePostings)
        pages_->setCurrentIndex(PagePostings);
    else
        RefreshPage(PagePostings);
    SetPosted(true);
    return true;
}

// Checks the postings before an edited document is closed. It steps in only when the base class
// agreed to close and the document is saved. Kind 0 lets the card close; otherwise the card stays
// open on the postings page with the change of a posting started.
void TFormDoc::AfterCloseQuery(bool& canClose)
{
    TChildFormAvto::AfterCloseQuery(canClose);
    if (!canClose || !InModeSet(Mode(), TModeSet::Edit) || Key() == 0)
        return;
    TGridAllLstProv* postings = Postings();
    if (!postings)
        return;
    bool debit = false;
    const int kind = postings->CheckPostings(debit);
    if (kind == 0)
        return;
    const QString side = debit ? QStringLiteral("Неправильный дебет.") : QStringLiteral("Неправильный кредит.");
    // A mismatch of financing source is the one finding the user may accept: any answer but yes
    // lets the card close. The other kinds give no choice. Kind 2 on the debit side, for example,
    // reads "Неправильный дебет. (У счета есть субсчета)".
    if (kind == 1) {
        if (Dialogs().MessageDlg(QStringLiteral("Ист.финансирования документа и счета не совпадают! Отредактируем?"),
                                 TMsgDlgType::Confirmation, mbYes | mbNo, side)
            != mrYes)
            return;
    } else {
        ShowMessage(side + QStringLiteral(" (")
                    + (kind == 2 ? QStringLiteral("У счета есть субсчета") : QStringLiteral("Нет счета в плане счетов"))
                    + QStringLiteral(")"));
    }
    canClose = false;
    pages_->setCurrentIndex(PagePostings);
    postings->RunAction(kOpChange, false);
}

// --- the documents list ---

TGridDoc::TGridDoc(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDoc"));
    SetBaseCaption(QStringLiteral("Бухгалтерские документы"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("ZpBuhHdr");
    DefaultOrderBy = QStringLiteral("DC.DateReg,DC.NumDoc");
    CardClass = CardClassOf<TFormDoc>();
    // A second clerk opening the same document is told who holds it.
    DocLocking = true;

    TDBFlt& filter = *GetFilter();
    AddFltString(&filter, nullptr, FltFieldCount(&filter, nullptr), TFltStrOptions(), QStringLiteral("NumDoc"),
                 QStringLiteral("DC"), QStringLiteral("Номер документа"), QStringLiteral("FltNumCode"))
        ->IsNumeric = true;
    auto* dateReg = new TFltDate(&filter);
    PlaceFltField(dateReg, &filter, nullptr, QStringLiteral("DateReg"), QStringLiteral("DC"),
                  QStringLiteral("Дата регистрации"), QStringLiteral("FltDateReg"), FltFieldCount(&filter, nullptr));
    dateReg->SetZoomed(true);
    auto* month = new TFltPeriodSimple(&filter);
    PlaceFltField(month, &filter, nullptr, QStringLiteral("CalcMY"), QStringLiteral("DC"), QStringLiteral("Период"),
                  QStringLiteral("FltDateCalcMy"), FltFieldCount(&filter, nullptr));
    month->SetZoomed(true);
    AddPlaceFilter(filter, nullptr, QStringLiteral("FltPlace"), true, QStringLiteral("DC.Place"));
}

std::unique_ptr<TTableRec> TGridDoc::CreateDataRecord()
{
    return std::make_unique<TZpBuhHdrRec>(qSelect()->DatabaseName());
}

void TGridDoc::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT DC.Id, DC.DateReg, DC.CalcMY, DC.NumDoc, DC.UsrCode, DC.ChgDate,"
                                     " Plc.Name PlcName"),
                      QStringLiteral("FROM ZpBuhHdr DC"),
                      QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=DC.Place")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridDoc::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Период;CalcMY;15"), QStringLiteral("№ Документа;NumDoc;15"),
                        QStringLiteral("Дата рег.;DateReg;15"), QStringLiteral("Расч.место;PlcName;30")};
}

void TGridDoc::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    qSelect()->SetOnGetText(QStringLiteral("CalcMY"), [](const TLwField& field, QString& text, bool displayText) {
        int y = 0, m = 0, d = 0;
        field.AsDateTime().Decode(y, m, d);
        // Only the displayed text is replaced: 1 March 2024 becomes "Март 2024". An empty date
        // keeps its default text, and the range check also protects the index m - 1.
        if (displayText && !field.AsDateTime().IsZero() && m >= 1 && m <= 12)
            text = MonthNames().at(m - 1) + u' ' + QString::number(y);
    });
}

void TGridDoc::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec)
        return;
    // A new document starts with the current payroll month, the current place and today's date. A
    // copy keeps the values of its source except the number, which is set to 0 so that two
    // documents do not share it.
    if (code == kOpAdd) {
        const TZpCurrentState& current = ZpCurrent();
        rec->FieldByName(QStringLiteral("CalcMY"))->SetAsDateTime(MonthStart(current.CurCalcMY));
        rec->FieldByName(QStringLiteral("Place"))->SetAsInteger(current.CurPlaceCode);
        rec->FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(Today());
    } else if (code == kOpCopy) {
        rec->FieldByName(QStringLiteral("NumDoc"))->SetAsInteger(0);
    }
}

// Takes over the list, so the caller must not use the pointer afterwards. Operations and rights
// are set before Execute because the list is shown there.
void RunAccountingList(TGridTools* list, const TActionSet& operations)
{
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->SetOperations(operations);
    list->SetRights(operations);
    list->Execute();
    // Deletion on close covers only a list that was shown. One that Execute left hidden would
    // never be closed by the user and is deleted here.
    if (!list->isVisible())
        delete list;
}

void RegisterBuhDocCommands()
{
    RegisterPayrollCommand(QStringLiteral("nDocs"), [](QWidget* main) {
        // Each run of the command makes a new list with the main window as parent.
        // RunAccountingList then sees to its deletion, so no pointer is kept here.
        RunAccountingList(new TGridDoc(main), ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpFilter,
                                                           kOpSort, kOpRefresh}));
    });
}
