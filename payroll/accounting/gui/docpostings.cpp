/*
 * Shows and edits the accounting postings of one document inside that document's card. Two pairs,
 * the header table and id and the source table and id, say which document it is; the queries, the
 * totals and each new posting are built from them. Defaults for a new posting come from the card's
 * master record, then from preset values. Opening the list also refreshes the totals line, and
 * adding by hand or by template can give a still unnamed document its id. The last class widens
 * the list to everything under one header document.
 */
#include "payroll/accounting/gui/docpostings.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhpostings.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

// The label belongs to the grid panel through its parent. It goes to the top of the panel only
// when the panel's layout is a box layout; with another layout the label still exists and is
// returned, but nothing positions it.
QLabel* AddTotalsLine(TGridTools* list)
{
    auto* line = new QLabel(list->PanelGrid());
    line->setObjectName(QStringLiteral("LTotal"));
    line->setFrameShape(QFrame::Panel);
    line->setFrameShadow(QFrame::Sunken);
    if (auto* layout = qobject_cast<QBoxLayout*>(list->PanelGrid()->layout()))
        layout->insertWidget(0, line);
    return line;
}

// Works on the columns the grid model holds at the moment of the call, so it has to run after they
// are created. Names are matched without regard to case, and a grid lacking some of the three
// columns is simply left as it is there.
void AlignCouColumnsLeft(TGridTools* list)
{
    TLwDBGridModel* model = list->Grid()->GridModel();
    for (int i = 0; i < model->ColumnCount(); ++i)
        for (const char* name : {"DebReg", "CreReg", "Reg"})
            if (model->Column(i)->fieldName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                model->Column(i)->alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

TGridParProv::TGridParProv(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridParProv"));
    SetBaseCaption(QStringLiteral("Проводки"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("KeyProv"));
    TableName = QStringLiteral("BUHPROV");
    DefaultOrderBy = QStringLiteral("Prv.KeyProv");
    lTotal_ = AddTotalsLine(this);
    // The action has no operation code, so its state has to be set separately in UpdateActions. It
    // is inserted before the second tool bar button; with fewer than two buttons value(1) gives
    // null and Qt appends it at the end.
    btnTempl_ = new QAction(QStringLiteral("По шаблону"), this);
    btnTempl_->setObjectName(QStringLiteral("BtnTempl"));
    btnTempl_->setToolTip(QStringLiteral("Добавить проводки по шаблону"));
    // The tool bar's own style: the image of "Добавить" beside the text.
    DMBmp().SetItemImage(btnTempl_, 43);
    // The list does not switch it: the budget and the add right decide
    // (UpdateActions).
    ButtonBar()->insertAction(ButtonBar()->actions().value(1), btnTempl_);
    addAction(btnTempl_);
    connect(btnTempl_, &QAction::triggered, this, [this] {
        if (AddByTemplate()) {
            Reopen();
            DoChange();
        }
    });
    auto* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    nGrouped_ = utils->addAction(QStringLiteral("Показать сгруппированные"));
    nGrouped_->setObjectName(QStringLiteral("nGrouped"));
    SetActionTag(nGrouped_, 2000);
    connect(nGrouped_, &QAction::triggered, this, [this] { ShowGrouped(); });
    Grid()->OnCellStyle = [this](int row, int column, bool current, bool marked, QFont&, QColor& textColor) {
        CellStyle(row, column, current, marked, textColor);
    };
    // Made once: each hooks the account column at every opening.
    const auto side = [this](const char* acc, const char* cbc, const char* cosgu) {
        auto text = std::make_unique<TAccGetText>();
        text->CbcField = QString::fromLatin1(cbc);
        text->CosguField = QString::fromLatin1(cosgu);
        text->SetFieldNames(QString::fromLatin1(acc));
        text->SetDataSet(qSelect());
        return text;
    };
    debText_ = side("Deb", "DebCBC", "DebCOSGU");
    creText_ = side("Cre", "CreCBC", "CreCOSGU");
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpPrint, kOpExport, kOpSort}));
    // The accounting right "Проводки" rules the postings' own operations.
    TActionSet rights = ActionSetOf({kOpPrint, kOpExport, kOpSort, kOpFilter, kOpRefresh});
    // Without a loaded rights object all five editing operations are allowed. Printing, export,
    // sorting, filtering and refreshing are granted in either case.
    rights |= BuhRights() ? BuhRights()->PostingOps : ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy});
    SetRights(rights);
}

// Defined here and not in the header because TAccGetText is only forward-declared there, and
// unique_ptr needs the complete type to delete it.
TGridParProv::~TGridParProv() = default;

// Whichever table is set first fills both names, and a later call to the other setter changes only
// its own. SetHTable("A") followed by SetTable("B") leaves header A and source B; SetHTable("A")
// alone leaves both at A.
void TGridParProv::SetHTable(const QString& table)
{
    HTableName = table;
    if (SrcTableName.isEmpty())
        SrcTableName = table;
}

void TGridParProv::SetTable(const QString& table)
{
    SrcTableName = table;
    if (HTableName.isEmpty())
        HTableName = table;
}

// HDocId is stored before SetDocId is called, so SetDocId finds it filled and leaves it alone. A
// source id that is already known is kept, which lets the header and the source be different
// documents.
void TGridParProv::SetHDoc(int id)
{
    HDocId = id;
    if (GetDocId() == 0)
        SetDocId(id);
}

// An id set explicitly wins over the master value. While docId_ is 0 the list follows whatever
// document the card stands on.
int TGridParProv::GetDocId() const
{
    return docId_ != 0 ? docId_ : GetMasterValue().toInt();
}

// Keeps docId_, the master value and the key field of the card's record in step. With nothing set
// yet, SetDocId(57) puts 57 in all three and in HDocId as well. If the master value is already 57,
// docId_ stays 0 and the list goes on following the master.
void TGridParProv::SetDocId(int id)
{
    if (id != GetDocId()) {
        docId_ = id;
        SetMasterValue(id);
        if (TTableRec* master = MasterRec())
            if (TFldRec* field = master->FindField(MasterFieldName()))
                field->SetAsInteger(id);
    }
    if (HDocId == 0)
        HDocId = id;
}

TPostingDoc TGridParProv::Doc() const
{
    return TPostingDoc{HTableName, HDocId, SrcTableName, GetDocId()};
}

// Gives an invalid QVariant when there is no master record, the name is empty or the record has no
// such field. Callers that use toInt() therefore get 0, while the КБК getters test isValid() to
// choose their fallback.
QVariant TGridParProv::DocValue(const QString& field) const
{
    TTableRec* rec = MasterRec();
    const TFldRec* f = rec && !field.isEmpty() ? rec->FindField(field) : nullptr;
    return f ? f->GetValue() : QVariant();
}

// DefNum is used only when the field cannot be found. A field that exists but is blank gives an
// empty number, not the default. GetDocDate treats DefDate the same way.
QString TGridParProv::GetDocNum() const
{
    TTableRec* rec = MasterRec();
    const TFldRec* f = rec && !DocNumField.isEmpty() ? rec->FindField(DocNumField) : nullptr;
    return f ? f->GetAsString().trimmed() : DefNum;
}

TDateTime TGridParProv::GetDocDate() const
{
    TTableRec* rec = MasterRec();
    const TFldRec* f = rec && !DocDateField.isEmpty() ? rec->FindField(DocDateField) : nullptr;
    return f ? f->GetAsDateTime() : DefDate;
}

TDateTime TGridParProv::GetDocRegDate() const
{
    TTableRec* rec = MasterRec();
    // The document date stands in only when no registration field name is set. If a name is set
    // but the record lacks that field, the result is DefRegDate and the document date is not
    // tried.
    const QString name = DocRegDateField.isEmpty() ? DocDateField : DocRegDateField;
    const TFldRec* f = rec && !name.isEmpty() ? rec->FindField(name) : nullptr;
    return f ? f->GetAsDateTime() : DefRegDate;
}

Currency TGridParProv::GetDocSum() const
{
    TTableRec* rec = MasterRec();
    const TFldRec* f = rec && !DocSumField.isEmpty() ? rec->FindField(DocSumField) : nullptr;
    return f ? f->GetAsCurrency() : Currency();
}

int TGridParProv::GetReg() const
{
    // A document without a RUZ of its own (0 or none) is the user's.
    const int reg = DocValue(QStringLiteral("Reg")).toInt();
    return reg != 0 ? reg : CurCou();
}

int TGridParProv::GetDocField() const
{
    return DocValue(DocSrcFinField).toInt();
}

int TGridParProv::GetBudCode() const
{
    return DocValue(QStringLiteral("BudCode")).toInt();
}

// An absent field falls back to the current КБК of the accounting settings; a field that is
// present but holds an empty string stays empty.
QString TGridParProv::GetKrCbc() const
{
    const QVariant v = DocValue(QStringLiteral("KrCbc"));
    return v.isValid() ? v.toString().trimmed() : BuhValues().BuhCurCbc;
}

QString TGridParProv::GetDbCbc() const
{
    const QVariant v = DocValue(QStringLiteral("DbCbc"));
    return v.isValid() ? v.toString().trimmed() : BuhValues().BuhCurCbc;
}

void TGridParProv::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer joins keep a posting whose account has no match in buhplan: its DebCode or CreCode
    // is then null, which CellStyle and CheckPostings read as an unknown account. An inner join
    // would hide exactly those rows. The account is looked up within the posting's own Plan_Id, as
    // the same path may occur in several plans.
    QStringList lines{QStringLiteral("SELECT Prv.KeyProv,Prv.NumDoc,Prv.DateDoc,Prv.DateReg,"
                                     "Prv.Deb,Deb.Code DebCode,Deb.TypeSub DebTypeSub,"
                                     "Prv.Cre,Cre.Code CreCode,Cre.TypeSub CreTypeSub,"
                                     "Prv.DebCBC,Prv.DebCOSGU,Deb.SrcFin DebSrcFin,"
                                     "Prv.CreCBC,Prv.CreCOSGU,Cre.SrcFin CreSrcFin,Prv.Reg,"
                                     "Prv.SumPrv,Prv.Comm,Prv.Sign,Prv.Value,Prv.ZhoCode,Z.Shifr ZhoShifr"),
                      QStringLiteral("FROM BUHPROV Prv"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Deb ON Deb.Path=Prv.Deb AND Prv.Plan_Id=Deb.Plan_Id"),
                      QStringLiteral("LEFT OUTER JOIN buhplan Cre ON Cre.Path=Prv.Cre AND Prv.Plan_Id=Cre.Plan_Id"),
                      QStringLiteral("LEFT OUTER JOIN BUHZHO Z ON Z.Id=Prv.ZhoCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// The "Prv." prefix must match the alias in PrepareQuery. RefreshTotals uses this same condition,
// so an override changes the rows and the totals together, and has to keep the alias.
QString TGridParProv::GetWhere()
{
    return DocPostingsCond(QStringLiteral("Prv."), Doc());
}

void TGridParProv::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Дата пров.;DateReg;10"), QStringLiteral("Дебет;Deb;12"),
                        QStringLiteral("Кредит;Cre;12"),         QStringLiteral("Сумма;SumPrv;17"),
                        QStringLiteral("Операция;Comm;40"),      QStringLiteral("Зн.;Sign;3"),
                        QStringLiteral("Коэфф.;Value;6"),        ZhoNumCaption() + QStringLiteral(";ZhoShifr;8"),
                        QStringLiteral("Добавил RUZ;Reg;12")};
}

void TGridParProv::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // A null coefficient is shown as empty text, so it is not mistaken for a number. The stored
    // value is unaffected, since only the displayed text is replaced.
    qSelect()->SetOnGetText(QStringLiteral("Value"), [](const TLwField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : FormatDisplayNumber(QStringLiteral("#,##0.###;; "), f.AsFloat());
    });
    qSelect()->SetOnGetText(QStringLiteral("Reg"), [](const TLwField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : FormatCouName(f.AsInteger());
    });
}

// Totals are computed after the base has finished opening, so each Reopen, for example after
// postings were added by template, brings the line up to date.
void TGridParProv::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    RefreshTotals();
}

// Runs its own query and does not add up the loaded rows. The side flags depend on whether DefDeb
// and DefCre are filled: with only DefDeb set, deb is true and cre is false. An error is shown and
// blanks the line but does not leave this method, so the list itself stays open.
void TGridParProv::RefreshTotals()
{
    try {
        auto query = NewBuhQuery();
        const bool deb = !DefDeb.isEmpty();
        const bool cre = !DefCre.isEmpty();
        // The postings the grid shows, whichever condition it has.
        const TDocPostingTotals totals = PostingTotals(*query, GetWhere(), AccountList, deb, cre);
        Total = totals.Total;
        lTotal_->setText(DocTotalsLine(totals, ShowAccountTotal ? AccountList : QString(), deb, cre));
    } catch (const std::exception& e) {
        lTotal_->setText(QString());
        ShowQueryError(e);
    }
}

void TGridParProv::CellStyle(int row, int column, bool current, bool marked, QColor& textColor) const
{
    // The current row and marked rows keep the grid's own colours, so the text stays readable on
    // their background.
    if (current || marked || !HasRows())
        return;
    const TLwDBGridColumn* col = Grid()->GridModel()->Column(column);
    if (!col)
        return;
    const bool debit = col->fieldName.compare(QStringLiteral("Deb"), Qt::CaseInsensitive) == 0;
    if (!debit && col->fieldName.compare(QStringLiteral("Cre"), Qt::CaseInsensitive) != 0)
        return;
    const TLwDataSet* data = GetDataSet();
    // Reads by the row being painted, not by the dataset's current record, and picks the Deb or
    // Cre variant of the field. For the credit column, value("SrcFin") reads CreSrcFin.
    const auto value = [&](const char* field) {
        return data->RowValue(row, data->FieldIndex((debit ? QStringLiteral("Deb") : QStringLiteral("Cre"))
                                                    + QString::fromLatin1(field)));
    };
    // Red marks an account missing from the chart or one with a nonzero TypeSub, and is tested
    // first, so it hides the green. Green marks an account whose source of financing differs from
    // the document's: a document with 2 and an account with 4 gives green, while a document with 0
    // never does.
    if (value("Code").isNull() || value("TypeSub").toInt() != 0)
        textColor = QColor(255, 0, 0);
    else if (GetDocField() != 0 && value("SrcFin").toInt() != GetDocField())
        textColor = QColor(0, 0x80, 0);
}

// Can only narrow what the base decided: an action the base has switched off returns early and is
// not enabled again. Changing and deleting depend on the user's right to the branch in the current
// row's Reg, so the answer can differ from row to row.
void TGridParProv::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    const int op = TagOperation(ActionTag(action));
    if (op == kOpAdd)
        enabled = GetBudCode() != 0;
    if (action == nGrouped_)
        enabled = HasRows();
    if ((op == kOpChange || op == kOpDelete) && HasRows())
        enabled = HasCouRight(GetDataSet()->FieldValue(QStringLiteral("Reg")).toInt());
}

void TGridParProv::UpdateActions(bool enabled)
{
    // The base call comes first, because the state of the add action is read right after it.
    TGridTools::UpdateActions(enabled);
    // "По шаблону" goes with the add right and the document's budget.
    const QAction* add = FindActionByOperation(kOpAdd);
    btnTempl_->setEnabled(enabled && add && add->isVisible() && add->isEnabled());
}

std::unique_ptr<TTableRec> TGridParProv::CreateDataRecord()
{
    return std::make_unique<TProvRec>();
}

// Fills the record of a new posting before its card opens. Setting code to kOpNone cancels the
// operation, and RunCard checks for that value too.
void TGridParProv::BeforeOperation(int& code, QVariant& key)
{
    // The owning card checks its own fields before its document changes.
    if ((code == kOpAdd || code == kOpChange || code == kOpCopy) && !HostCanClose()) {
        code = kOpNone;
        return;
    }
    // The row count and the current row's values are taken before the base call, which prepares
    // the new record; the dataset still stands on the row the clerk was on.
    const bool hadRows = HasRows();
    QString deb, cre, comm;
    if (hadRows && code == kOpAdd && CopyFromCurrent) {
        deb = GetDataSet()->FieldValue(QStringLiteral("Deb")).toString().trimmed();
        cre = GetDataSet()->FieldValue(QStringLiteral("Cre")).toString().trimmed();
        comm = GetDataSet()->FieldValue(QStringLiteral("Comm")).toString().trimmed();
    }
    // The base receives code by reference and may change it, so the code is tested again
    // afterwards and not assumed to be the one passed in.
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    const auto set = [rec](const char* field, const QVariant& value) {
        rec->FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    };
    set("Reg", SrcTableName.compare(QStringLiteral("BUHUNIDOC"), Qt::CaseInsensitive) == 0 ? GetReg() : CurCou());
    // For a copy only the branch is replaced; its other fields stay as the base call left them.
    if (code != kOpAdd)
        return;
    set("NumDoc", GetDocNum());
    rec->FieldByName(QStringLiteral("DateDoc"))->SetAsDateTime(GetDocDate());
    rec->FieldByName(QStringLiteral("DateReg"))->SetAsDateTime(GetDocDate());
    set("HTable_Id", HTableName);
    set("HDoc_Id", HDocId);
    set("Table_Id", SrcTableName);
    set("Doc_Id", GetDocId());
    set("BudCode", GetBudCode());
    // Crosswise: the debit КБК is the document's credit one.
    set("DebCBC", GetKrCbc());
    set("CreCBC", GetDbCbc());
    set("DebReg", GetReg());
    set("CreReg", GetReg());
    set("ZhoCode", BuhValues().BuhZhoCode);
    // With an empty list, a document of 1500 proposes a posting of 1500 on the default accounts.
    // Later postings get no sum from here, since the document's sum was already offered once; they
    // repeat the accounts and comment of the current row, or just the default accounts when
    // CopyFromCurrent is off.
    if (!hadRows) {
        rec->FieldByName(QStringLiteral("SumPrv"))->SetAsCurrency(GetDocSum());
        set("Deb", DefDeb);
        set("Cre", DefCre);
    } else if (CopyFromCurrent) {
        set("Deb", deb);
        set("Cre", cre);
        set("Comm", comm);
    } else {
        set("Deb", DefDeb);
        set("Cre", DefCre);
    }
}

// The dialog passed in is not used: EditPosting runs the card for the record itself. The result
// tells the list whether anything was changed.
bool TGridParProv::RunCard(int code, QDialog* card)
{
    Q_UNUSED(card);
    auto* rec = dynamic_cast<TProvRec*>(DataRec());
    if (!rec || code == kOpNone)
        return false;
    // Several marked postings go in one statement, after the list's question;
    // none while one of them lies in the closed period.
    if (code == kOpDelete && Grid()->Marks().size() > 1) {
        // All marked dates are checked before the delete statement is issued, so one refused
        // posting leaves the whole selection in place. A single mark does not come here and goes
        // through EditPosting.
        TLwDataSet* data = GetDataSet();
        const int dateReg = data->FieldIndex(QStringLiteral("DateReg"));
        for (int mark : Grid()->Marks())
            if (const int row = data->BookmarkRow(mark); row >= 0)
                if (!CheckPostingDate(GetBudCode(), QStringLiteral("Дата регистрации"),
                                      data->RowValue(row, dateReg).value<TDateTime>()))
                    return false;
        auto query = NewBuhQuery();
        return DeleteMarked(query.get());
    }
    const bool ok = EditPosting(code, *rec, false, AllCou);
    // After a successful add or change the record holds the Doc_Id it was written with, which an
    // operation without an id can take over. A deleted posting has nothing to pass on.
    if (ok && code != kOpDelete)
        TookDocument(rec->FieldByName(QStringLiteral("Doc_Id"))->GetAsInteger());
    return ok;
}

void TGridParProv::TookDocument(int docId)
{
    // The first posting of a new operation names the operation.
    if (SrcTableName.isEmpty() && GetDocId() == 0 && docId != 0)
        SetDocId(docId);
}

// The budget is tested here as well as in the button state, so a direct call also writes nothing
// without one. The chosen template is remembered even if the postings are then cancelled or fail.
bool TGridParProv::AddByTemplate()
{
    if (GetBudCode() == 0)
        return false;
    int code = LastTemplate;
    TDateTime date = GetDocDate();
    // The document's sum is proposed only for an empty list, as for postings added by hand, so
    // that a second template does not offer the same amount again.
    Currency sum = HasRows() ? Currency() : GetDocSum();
    if (!SelectOperationTemplate(code, true, date, true, sum))
        return false;
    LastTemplate = code;
    TTemplatePosting args;
    args.NumDoc = GetDocNum();
    args.HTableId = HTableName;
    args.HDocId = HDocId;
    args.DateDoc = GetDocDate();
    args.DateReg = date;
    args.TableId = SrcTableName;
    args.DocId = GetDocId();
    args.Sum = sum;
    args.TemplateCode = code;
    args.BudCode = GetBudCode();
    args.Reg = GetReg();
    args.CheckAccounts = true;
    const bool allCou = AllCou;
    int first = 0;
    try {
        // Called back for a posting that needs completing. The card's modes must be set before
        // InitCard, which prepares it for the record. Both an EAbort from InitCard and a cancelled
        // card are reported as false.
        first = ApplyTemplateToDoc(args, [allCou](TProvRec& rec) {
            // The card checks the posting the clerk completes; it is
            // written with the others afterwards.
            TFormProv card;
            card.DocMode = true;
            card.AllCouMode = allCou;
            card.DbBound = false;
            try {
                card.InitCard(kOpAdd, &rec);
            } catch (const EAbort&) {
                return false;
            }
            return RunModal(card) == QDialog::Accepted;
        });
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (first == 0)
        return false;
    // The first posting is read back from the database to learn which Doc_Id it received; for a
    // new operation the id passed in args was still 0.
    TProvRec written;
    if (written.ReadByKey(first))
        TookDocument(written.FieldByName(QStringLiteral("Doc_Id"))->GetAsInteger());
    // Sets the key to the first new posting before the caller reopens the list, so the list can
    // return to it.
    SetKeyValue(first);
    return true;
}

// Selects by Doc() and not by GetWhere(), so a descendant that widens the list does not widen this
// total. Errors are not caught here and reach the caller.
Currency TGridParProv::GetPostingsTotal()
{
    auto query = NewBuhQuery();
    return DocPostingTotals(*query, Doc(), AccountList, !DefDeb.isEmpty(), !DefCre.isEmpty()).AccountTotal;
}

void TGridParProv::DeleteDocPostings()
{
    auto query = NewBuhQuery();
    ::DeleteDocPostings(*query, Doc());
}

// The leading :: on the inner call picks the free function of the same name; without it the method
// would be meant. The key is read before Reopen, while the dataset still holds the current row.
void TGridParProv::UpdateDocPostings(const QString& numDoc, TDateTime newDate)
{
    auto query = NewBuhQuery();
    ::UpdateDocPostings(*query, Doc(), numDoc, newDate);
    SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

// Gathers the facts of all loaded rows and leaves the verdict to CheckPostingRows, which also sets
// debit and row. A third posting whose credit account has no match in buhplan arrives there with
// CreKnown false. An empty list returns 0 with debit true.
int TGridParProv::CheckPostings(bool& debit)
{
    debit = true;
    if (!HasRows())
        return 0;
    TLwDataSet* data = GetDataSet();
    QList<TPostingRowFacts> rows;
    const auto at = [data](int row, const char* field) {
        return data->RowValue(row, data->FieldIndex(QString::fromLatin1(field)));
    };
    for (int row = 0; row < data->RowCount(); ++row) {
        TPostingRowFacts facts;
        facts.DebKnown = !at(row, "DebCode").isNull();
        facts.DebHasSub = at(row, "DebTypeSub").toInt() != 0;
        facts.DebSrcFin = at(row, "DebSrcFin").toInt();
        facts.CreKnown = !at(row, "CreCode").isNull();
        facts.CreHasSub = at(row, "CreTypeSub").toInt() != 0;
        facts.CreSrcFin = at(row, "CreSrcFin").toInt();
        rows << facts;
    }
    // Stays -1 when no row is at fault, and then the list keeps its position.
    int row = -1;
    const int code = CheckPostingRows(rows, GetDocField(), debit, row);
    if (row >= 0)
        data->Locate(QStringLiteral("KeyProv"), at(row, "KeyProv"), 0);
    return code;
}

// The condition is built with an empty prefix because this query gives BUHPROV no alias. It covers
// the postings of Doc() and sums them per pair of accounts: two postings of 100 and 250 on the
// same debit and credit become one line of 350.
void TGridParProv::ShowGrouped()
{
    TLwQuery query(BuhDatabaseName());
    query.SetSql({QStringLiteral("SELECT Deb \"Дебет\", Cre \"Кредит\", SUM(SumPrv) \"Сумма\" FROM BUHPROV"),
                  QStringLiteral("WHERE ") + DocPostingsCond(QString(), Doc()),
                  QStringLiteral("GROUP BY Deb,Cre ORDER BY Deb,Cre")});
    ShowQueryReport(&query, QStringLiteral("Группировка проводок"));
}

// Leaves out the source table and id, so postings made by different parts of one header document
// appear together. The totals line follows, as it uses the same condition.
QString TGridAllLstProv::GetWhere()
{
    return QStringLiteral("Prv.HTable_Id=") + SqlStr(HTableName) + QStringLiteral(" AND Prv.HDoc_ID=") + SqlInt(HDocId);
}

// Reads "Bud" where the base class reads "BudCode". Without a record or that field the result is
// 0, which disables both adding by hand and adding by template.
int TGridAllLstProv::GetBudCode() const
{
    const TFldRec* bud = MasterRec() ? MasterRec()->FindField(QStringLiteral("Bud")) : nullptr;
    return bud ? bud->GetAsInteger() : 0;
}
