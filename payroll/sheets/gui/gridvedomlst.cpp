/*
 * Builds, shows, corrects and saves one transfer list by post, bank or cash. Opening the list
 * fills a work table, by generating it or loading the saved list, then queries that table and
 * copies the rows into rows_, the editable copy the grid shows. A corrected cell goes the other
 * way: into the work table, on to the saved list, and back through a fresh opening. mode_ decides
 * nearly everything: 1 makes a new list, 2 changes a saved one, 3 deletes it. The derived windows
 * supply the SQL, columns, code filters and their own menu items.
 */
#include "payroll/sheets/gui/gridvedomlst.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/util/periods.h"
#include "libmain/util/strutils.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/sheets/gui/formgenplp.h"
#include "payroll/sheets/gui/postprint.h"
#include "payroll/sheets/gui/postregisters.h"
#include "payroll/sheets/zpcorr.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/listfilterfields.h"
#include "payroll/work/zdnrules.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

PgConnection& Connection()
{
    // Asks for the current database on each call, so a current database must exist whenever one of
    // these methods reaches the server.
    return CurDatabase()->Connection();
}

// Controls that a delete leaves read-only.
constexpr int kEditTag = 1024;

// The codes a code field shows, as they are stored: its text is
// "(801)Алименты", or the codes alone.
QString CodesText(TFltNuCode* field)
{
    if (!field->IsOn())
        return QString();
    const QString text = field->GetRowText(0).trimmed();
    // In "(801)Алименты" the closing bracket stands at index 4, so mid(1, 3) gives "801". Text
    // without a leading bracket is taken as bare codes and returned whole.
    if (text.startsWith(u'(') && text.indexOf(u')') > 0)
        return text.mid(1, text.indexOf(u')') - 1).trimmed();
    return text;
}

QString ReadSetting(const QString& key)
{
    TLwSqlIniFile* ini = ProgramSettings();
    // Without program settings the result is simply empty, so the window opens with a blank
    // comment.
    return ini ? ini->ReadString(QStringLiteral("Алименты"), key, QString()) : QString();
}

// What the post and bank lists' queries share after their FROM: the
// employee, the recipient, the subdivision and the category joined, the sum
// condition, the grouping.
void AppendTransferListTail(QStringList& sql, const QString& sumCondition, const QString& groupBy)
{
    // The caller's FROM must name the work table Tmp, since every join hangs on that alias. The
    // joins are outer ones, so total rows and rows whose employee or recipient is not found stay
    // in the list.
    sql << QStringLiteral("LEFT OUTER JOIN ZpEmp emp ON emp.KeyEmp = Tmp.EmpCode")
        << QStringLiteral("LEFT OUTER JOIN ZpCorr Cr ON Cr.KeyCorr=Tmp.PayRec")
        << QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.KeySbd=Tmp.Podr")
        << QStringLiteral("LEFT OUTER JOIN RefWithC Kat ON Kat.Code=emp.Kat");
    if (!sumCondition.isEmpty())
        sql << QStringLiteral("WHERE ") + sumCondition;
    // Every selected column that is not summed has to be in groupBy, or PostgreSQL refuses the
    // query. A column added to a ListSql must therefore be added to its grouping too.
    sql << QStringLiteral("GROUP BY ") + groupBy;
}

} // namespace

TGridVedomLst::TGridVedomLst(TTransferKind kind, QWidget* parent)
    : TGridPrint(parent), kind_(kind), rows_(std::make_unique<TVedomLstRows>())
{
    // The editable columns come as one string of names separated by semicolons; ApplyEditability
    // and CanEditCell both look names up in the resulting list, ignoring case.
    editable_ = TransferEditableColumns(kind).split(u';');
    SetKeyFieldName(QStringLiteral("ID"));
    TActionSet ops;
    for (int op : {kOpSelect, kOpFilter, kOpSort, kOpPrint, kOpExport})
        ops.set(op);
    SetOperations(ops);
    TActionSet rights = ops;
    rights.set(kOpView);
    SetRights(rights);
    StoreFiltered = false;
    // The columns keep their own widths: names and addresses wrap in them.
    AutoWidthWanted = false;
    SetSubType(TransferKindInfo(kind).Prefix);
    GetFilter()->Title = QStringLiteral("Фильтр ") + Title();

    // The header of the list.
    auto* head = new QWidget(PanelGrid());
    head->setObjectName(QStringLiteral("pHeader"));
    auto* form = new QFormLayout(head);
    eNumVed_ = new TLwEditCustom(head);
    eNumVed_->setObjectName(QStringLiteral("ENumVed"));
    eNumVed_->SetFieldName(QStringLiteral("NumVed"));
    form->addRow(QStringLiteral("Номер"), eNumVed_);
    eName_ = new TLwEditCustom(head);
    eName_->setObjectName(QStringLiteral("eName"));
    eName_->SetFieldName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Наименование"), eName_);
    eCodeType_ = NewBookField(head, "ECodeType", "CodeType", kBankExpRefNumber);
    form->addRow(QStringLiteral("Тип"), eCodeType_);
    eTypeSum_ = new QComboBox(head);
    eTypeSum_->setObjectName(QStringLiteral("eTypeSum"));
    eTypeSum_->addItems({QStringLiteral("Суммарные значения"), QStringLiteral("Сформированние значения"),
                         QStringLiteral("Поправочние значения")});
    form->addRow(QStringLiteral("Тип суммы"), eTypeSum_);
    eComm_ = new QLineEdit(head);
    eComm_->setObjectName(QStringLiteral("EComm"));
    eComm_->setText(QString());
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    // SetListMode finds these controls by the tag. The type field is not among them and is
    // switched there separately.
    for (QWidget* w : {static_cast<QWidget*>(eNumVed_), static_cast<QWidget*>(eName_), static_cast<QWidget*>(eTypeSum_),
                       static_cast<QWidget*>(eComm_)})
        w->setProperty("tag", kEditTag);
    lTitle_ = new QLabel(PanelGrid());
    lTitle_->setObjectName(QStringLiteral("lTitle"));
    // Index 0 and then 1 put the header at the top, the filter caption under it, and whatever the
    // panel already held below both.
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout())) {
        box->insertWidget(0, head);
        box->insertWidget(1, lTitle_);
    }
    // The sum type is part of the query's condition, so changing it reads an open list again.
    // While the list is closed there is nothing to do: the first opening reads the index itself.
    connect(eTypeSum_, &QComboBox::currentIndexChanged, this, [this] {
        if (IsDataSetActive())
            Reopen();
    });

    // "Выбрать" and "Закрыть" stand on the panel below the list, whatever
    // the program's option for list windows.
    if (QWidget* panel = PanelBtn(); panel && panel->isHidden()) {
        panel->setVisible(true);
        // The two buttons are taken off the bar because the panel just shown has them; otherwise
        // they would stand there twice.
        ButtonBar()->removeAction(Button(QStringLiteral("BtnSelect")));
        ButtonBar()->removeAction(Button(QStringLiteral("BtnExit")));
    }

    // The grid shows the copy in rows_, not the query. The query can then be closed after reading,
    // and the cells can be written without touching a cursor on the server.
    SetDataSet(rows_.get());
    // Row, field and value are copied into the delayed call, as the originals are gone by the time
    // it runs. Passing this as the timer's context drops the call if the window is destroyed
    // first.
    rows_->OnWrite = [this](int row, int field, const QVariant& typed) {
        // The grid is inside its write: the list is read again after it.
        QTimer::singleShot(0, this, [this, row, field, typed] { CellWritten(row, field, typed); });
    };
    Grid()->SetAllowEdit(true);
    Grid()->SetMultiSelected(true);
    // The grid's own refusal stands; CanEditCell can only add to it.
    Grid()->OnCanEditShow = [this](bool& enabled) { enabled = enabled && CanEditCell(); };

    // The results of the period, place and branch the list is made of.
    fltRes_ = new TZpResFilter(*GetFilter());
    fltRes_->FltNu()->SetVisible(false);
    // A new list starts from the month being calculated, with the filter already on, so it is not
    // made over all periods unless the user asks for that.
    fltRes_->FltRepMY()->SetDateValue(0, MonthOf(ZpCurrent().CurCalcMY));
    fltRes_->FltRepMY()->SetIsOn(true);
    auto* place = AddListFilterField<TFltIntSimple>(this, "FltPlace", QStringLiteral("Расчетное место"),
                                                    QStringLiteral("res.Place"));
    // Code 0 means no place is chosen, and the filter stays off so that it does not search for
    // place 0.
    if (ZpCurrent().CurPlaceCode != 0) {
        place->SetRowText(0, QString::number(ZpCurrent().CurPlaceCode));
        place->SetIsOn(true);
    }
    if (TFltCou* cou = AddCouBitsFilter(*GetFilter(), QStringLiteral("Plc.Reg")))
        cou->UsrReadOnly = true;
}

TGridVedomLst::~TGridVedomLst()
{
    // rows_ is a member and is destroyed before the base class, which still owns the grid. Giving
    // the grid the query back first keeps it from holding a data set that no longer exists.
    SetDataSet(qSelect());
    // An exception leaving a destructor would end the program, so a failed drop is swallowed.
    try {
        DropWorkTable(Connection(), kind_);
    } catch (const std::exception&) {
        // The session's table goes with the session at the latest.
    }
}

QString TGridVedomLst::Title() const
{
    return TransferKindInfo(kind_).Title;
}

TFltPeriodSimple* TGridVedomLst::FltRepMY() const
{
    return fltRes_->FltRepMY();
}

int TGridVedomLst::HeaderId() const
{
    // Gives 0 when there is no header record or it has no ID field; callers pass the value on as
    // it is.
    TTableRec* master = MasterRec();
    const TFldRec* id = master ? master->FindField(QStringLiteral("ID")) : nullptr;
    return id ? id->GetAsInteger() : 0;
}

// Mode 1 leaves the filter and the controls on, mode 2 takes the filter away, and mode 3 also
// disables the header controls. Setting the mode again is allowed: SetListModified does so when a
// new list gets its first correction.
void TGridVedomLst::SetListMode(int mode)
{
    mode_ = mode;
    SetBaseCaption(AccessKindName(mode) + u' ' + Title());
    TActionSet ops = GetOperations();
    // Only a new list is made under a filter.
    ops.set(kOpFilter, mode == 1);
    SetOperations(ops);
    Filtered = mode == 1;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("tag").toInt() == kEditTag)
            w->setEnabled(mode != 3);
    // The type field carries no tag, so the loop above does not reach it.
    eCodeType_->setEnabled(mode != 3);
    UpdateCaption();
}

void TGridVedomLst::SetListModified(bool on)
{
    modified_ = on;
    // Once corrected, a new list is treated as a saved one. Later openings load it from its
    // header, and the filter is withdrawn because generating again would lose the correction.
    if (on && mode_ == 1)
        SetListMode(2);
}

void TGridVedomLst::SetMasterRecord(TTableRec* rec)
{
    TGridPrint::SetMasterRecord(rec);
    // The header panel is looked up by the object name given in the constructor; SaveList
    // validates the same panel by that name, so the three must agree.
    if (rec)
        ::BindControls(findChild<QWidget*>(QStringLiteral("pHeader")), rec);
    // The comment is not a field of the header record. It comes from the program settings, under a
    // key that depends on the kind of list.
    eComm_->setText(ReadSetting(CommentKey()));
}

QStringList TGridVedomLst::FilterCaptionLines() const
{
    QStringList lines;
    // Each line appears only when its filter is on, and the month also needs a date that is not
    // zero.
    if (fltRes_->FltRepMY()->IsOn() && !fltRes_->FltRepMY()->DateValue(0).IsZero())
        lines << QStringLiteral("Месяц : ") + MonthYearStr(fltRes_->FltRepMY()->DateValue(0)) + QStringLiteral(" г.");
    if (fltRes_->FltBud()->IsOn())
        lines << QStringLiteral("Бюджет : ") + fltRes_->FltBud()->GetSqlCaption();
    if (fltRes_->FltCalc()->IsOn())
        lines << QStringLiteral("Расчет : ") + fltRes_->FltCalc()->GetSqlCaption();
    return lines;
}

void TGridVedomLst::UpdateCaption()
{
    const QStringList lines = FilterCaptionLines();
    setWindowTitle(BaseCaption());
    lTitle_->setText(lines.join(u'\n'));
}

void TGridVedomLst::BindStoredCodes(TFltNuCode* field, const QString& entry)
{
    // The pair is remembered before the settings are read, so AskFilter will still write the codes
    // back even if reading them fails here.
    storedCodes_.append({field, entry});
    QString stored;
    try {
        stored = GetZpRepSection()->GetAlimonySettings().GetValue(entry).trimmed();
    } catch (const std::exception&) {
        return;
    }
    // An empty entry leaves the filter as it was instead of switching it on without codes; equal
    // codes need no change.
    if (stored.isEmpty() || CodesText(field) == stored)
        return;
    field->SetRowText(0, stored);
    field->SetIsOn(true);
}

bool TGridVedomLst::AskFilter()
{
    // Nothing is stored when the user cancels the filter; the stored codes follow accepted
    // settings only.
    if (!TGridPrint::AskFilter())
        return false;
    try {
        TSqlTStrings& settings = GetZpRepSection()->GetAlimonySettings();
        bool changed = false;
        for (const auto& [field, entry] : storedCodes_) {
            // A filter switched off yields empty text, so accepting it that way also clears its
            // stored entry.
            const QString shown = CodesText(field);
            if (shown != settings.GetValue(entry).trimmed()) {
                settings.SetValue(entry, shown);
                changed = true;
            }
        }
        // Saved once after the loop, and only if an entry differs from what is stored. A failure
        // is shown, but the filter still counts as accepted, since the list itself can be made.
        if (changed)
            settings.Save();
    } catch (const Exception& e) {
        ShowError(e.Message());
    }
    return true;
}

void TGridVedomLst::GenerateList()
{
    // The code and recipient filters are passed as separate conditions next to Where, because the
    // generator applies them to different parts of the list. The pointers are tested since not
    // every window makes all three: the bank and cash window creates just fltCodes_.
    TTransferGenParams p;
    p.Where = GetFilter()->GetSql();
    if (fltCodes_ && fltCodes_->IsOn())
        p.PerevCodes = fltCodes_->GetSql();
    if (fltSbor_ && fltSbor_->IsOn())
        p.SborCodes = fltSbor_->GetSql();
    if (fltPayRec_ && fltPayRec_->IsOn())
        p.PayRec = fltPayRec_->GetSql();
    TNUSection* nu = GetNUSection();
    // The codes for the accrued total and the income tax are taken from the section's settings and
    // not written into the program.
    p.AllNachCode = nu->FieldByName(QStringLiteral("AllNach"))->GetAsInteger();
    p.NalogCode = nu->FieldByName(QStringLiteral("NalogNaDoh"))->GetAsInteger();
    GenerateTransferList(Connection(), kind_, p);
}

void TGridVedomLst::LoadList()
{
    LoadTransferList(Connection(), kind_, HeaderId());
}

void TGridVedomLst::SaveList()
{
    // The header's edits are taken from their controls first.
    if (mode_ != 3 && !ValidateFieldControls(findChild<QWidget*>(QStringLiteral("pHeader"))))
        throw Exception(QStringLiteral("Проверьте заголовок ведомости"));
    const TStatementHeaderEdit edit = HeaderEdit();
    SaveTransferList(Connection(), kind_, HeaderId(), &edit);
    // Set only after the save has succeeded. The header list reads it to decide whether a new
    // header may be deleted when the window is left unconfirmed.
    saved_ = true;
}

TStatementHeaderEdit TGridVedomLst::HeaderEdit() const
{
    TStatementHeaderEdit edit;
    // Without a header record the structure keeps its default values.
    if (TTableRec* master = MasterRec()) {
        edit.NumVed = master->FieldByName(QStringLiteral("NumVed"))->GetAsInteger();
        edit.Name = master->FieldByName(QStringLiteral("Name"))->GetAsString();
        edit.CodeType = master->FieldByName(QStringLiteral("CodeType"))->GetAsInteger();
    }
    return edit;
}

void TGridVedomLst::SetDataSetActive(bool active)
{
    if (!active) {
        rows_->Close();
        return;
    }
    // Opening an open list does nothing, so the work table is not filled twice.
    if (rows_->Active())
        return;
    // A new list is generated once: later openings keep its corrections.
    if (mode_ == 1 && !generated_) {
        GenerateList();
        generated_ = true;
    } else if (mode_ == 2 || mode_ == 3) {
        LoadList();
    }
    // Runs after the work table is filled and before it is queried, so that the marks are in the
    // rows read below.
    MarkPaymentOrders(Connection(), kind_, HeaderId());
    QStringList sql = ListSql(SumTypeCondition(eTypeSum_->currentIndex()));
    const QString order = GetOrderBy();
    // NN goes first whatever order the user picks, which keeps the total rows (NN 2) after the
    // ordinary ones (NN 1). With the order "emp.fio" the clause becomes "ORDER BY Tmp.NN,emp.fio".
    sql << QStringLiteral("ORDER BY Tmp.NN") + (order.isEmpty() ? QString() : u',' + order);
    qSelect()->SetSql(sql);
    RunQuery(qSelect(), true);
    CopyRowsToMTable(*qSelect(), *rows_);
    // The copy must accept writes for corrections to be possible; which cells may really be edited
    // is decided by the columns and CanEditCell.
    rows_->SetReadOnly(false);
    // The names cover both queries: the post list has the first four, the bank and cash list has
    // SumAlim. A name the current list lacks is skipped.
    for (const char* money : {"AllNach", "NalogNaDoh", "PostPerev", "PostSbor", "SumAlim"})
        if (rows_->FieldIndex(QString::fromLatin1(money)) >= 0)
            rows_->SetDisplayFormat(QString::fromLatin1(money), GetMoneyFormat());
    CloseQuery(qSelect());
    // The column settings are applied at every opening, once the rows are in place.
    ApplyEditability();
    UpdateCaption();
    UpdateActions(true);
    // The menu bar's items that want rows were set when the window opened,
    // before its list was made: they follow the rows now.
    UpdateMenus();
}

void TGridVedomLst::ApplyEditability()
{
    TLwDBGridModel* model = Grid()->GridModel();
    for (int i = 0; i < model->ColumnCount(); ++i) {
        TLwDBGridColumn* column = model->Column(i);
        // A field name may carry a prefix: "Tmp.PostPerev" is cut to "PostPerev" before the
        // lookup, and a name without a dot stays whole.
        const QString name = column->fieldName.section(u'.', -1);
        column->readOnly = !editable_.contains(name, Qt::CaseInsensitive);
        column->wordWrap = true;
    }
}

bool TGridVedomLst::CanEditCell() const
{
    // Index 2 of the sum type box is the corrected values; in the other two views the cells are
    // for reading, as they are in a list being deleted.
    if (mode_ == 3 || eTypeSum_->currentIndex() != 2 || !HasRows())
        return false;
    const int field = Grid()->SelectedField();
    if (field < 0 || !editable_.contains(rows_->FieldName(field), Qt::CaseInsensitive))
        return false;
    const int nn = rows_->FieldIndex(QStringLiteral("NN"));
    // Ordinary rows have NN 1. Total rows have NN 2 and are worked out from the others, so they
    // can't be typed over.
    return nn >= 0 && rows_->RowValue(rows_->CurrentRow(), nn).toInt() == 1;
}

// Runs from the event loop after the grid has finished its write. The order matters: the
// correction goes into the work table, the mode turns to 2, the table is saved, and only then is
// the list opened again, which in mode 2 loads the saved list.
void TGridVedomLst::CellWritten(int row, int field, const QVariant& typed)
{
    const int idField = rows_->FieldIndex(QStringLiteral("ID"));
    if (idField < 0) {
        ShowMessage(QStringLiteral("Ошибка сохранения значения"));
        return;
    }
    // The key is taken while the old rows are still loaded. Reopening may change the order, so the
    // row is found again by ID and not by its number.
    const int id = rows_->RowValue(row, idField).toInt();
    try {
        WriteCorrection(Connection(), kind_, rows_->FieldName(field), id, typed.toString());
    } catch (const std::exception&) {
        // A value that could not be written leaves the mode, the saved list and the exit button as
        // they were.
        ShowMessage(QStringLiteral("Ошибка сохранения значения"));
        return;
    }
    SetListModified(true);
    Button(QStringLiteral("BtnExit"))->setEnabled(false);
    try {
        SaveList();
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    Reopen();
    rows_->Locate(QStringLiteral("ID"), id, 0);
}

void TGridVedomLst::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridPrint::ActionStateChanging(action, enabled);
    // UpdateActions works the button states out anew, so disabling BtnExit once in CellWritten
    // would not last without this.
    if (modified_ && action == Button(QStringLiteral("BtnExit")))
        enabled = false;
}

void TGridVedomLst::reject()
{
    // Once corrected, the list is left only through "Выбрать".
    if (modified_)
        return;
    TGridPrint::reject();
}

void TGridVedomLst::DoExtraEvent()
{
    // Cleared first and set again only after the save or delete has gone through, so an earlier
    // success can't hide a failure now. The base class is called in both cases, after the error
    // has been shown.
    confirmed_ = false;
    try {
        if (mode_ == 3)
            DeleteTransferList(Connection(), kind_, HeaderId());
        else
            SaveList();
        confirmed_ = true;
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    TGridPrint::DoExtraEvent();
}

void TGridVedomLst::GetColumnDefs(QStringList& lines)
{
    // The base window has no columns of its own; the derived windows fill the list.
    lines.clear();
}

void TGridVedomLst::StoreComment()
{
    // Written to the same section and key that SetMasterRecord reads, so the comment returns the
    // next time a list of this kind is opened. BeforePrint calls this, so the comment used for
    // printing is the one kept.
    const QString comment = eComm_->text().trimmed();
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteString(QStringLiteral("Алименты"), CommentKey(), comment);
}

void TGridVedomLst::BeforePrint()
{
    StoreComment();
}

// --- by post ---

TGridAlimToPost::TGridAlimToPost(QWidget* parent) : TGridVedomLst(TTransferKind::Post, parent)
{
    setObjectName(QStringLiteral("GridAlimToPost"));
    DefaultOrderBy = QStringLiteral("emp.fio");
    fltCodes_ = AddNuCodeFilter(*GetFilter(), nullptr, QStringLiteral("FltPostPerev"), 0, QString(),
                                QStringLiteral("res.NuCode"), QStringLiteral("Почтовый перевод"));
    fltSbor_ = AddNuCodeFilter(*GetFilter(), nullptr, QStringLiteral("FltPostSbor"), 0, QString(),
                               QStringLiteral("res.NuCode"), QStringLiteral("Почтовый сбор"));
    // Both code filters, and the recipient filter below, stay out of the common SQL: GenerateList
    // hands them over one by one, and they would otherwise also narrow the shared condition.
    fltCodes_->ToSQL = false;
    fltSbor_->ToSQL = false;
    fltPayRec_ =
        AddFltSelect(GetFilter(), nullptr, FltFieldCount(GetFilter(), nullptr), QString(), true, kZpCorrRefNumber,
                     QStringLiteral("Zdn.PayRec"), QString(), QStringLiteral("Истец"), QStringLiteral("FltPayRec"));
    fltPayRec_->ToSQL = false;
    // Must follow the creation of the filters, because the stored codes are put into them at once.
    BindStoredCodes(fltCodes_, QStringLiteral("Отч_ПочтПерев"));
    BindStoredCodes(fltSbor_, QStringLiteral("Отч_ПочтСбор"));

    QAction* prints = MenuItem(QStringLiteral("nPrints"));
    if (QMenu* menu = prints ? prints->menu() : nullptr) {
        menu->addSeparator();
        // Makes one report item and puts it into the print menu. The item number is copied into
        // the callback, and the kind clicked is added when it runs. Kind 6, the settings, is
        // offered for the postal forms but not for the registers.
        const auto add = [this, menu](int what, const QString& name, const char* objectName,
                                      const std::set<int>& kinds) {
            TRepMenuItem* item = RepCfgList().AddReportMenuItem(
                this, name, [this, what](TRepMenuItem& clicked) { RunPostItem(what, clicked.Kind); }, kinds);
            item->setObjectName(QString::fromLatin1(objectName));
            DMBmp().SetItemImage(item, 7);
            menu->addAction(item);
            return item;
        };
        postItem_ = add(0, QStringLiteral("Почтовые переводы"), "NPostForms", {1, 2, 6});
        postNewItem_ = add(1, QStringLiteral("Почтовые переводы(ф.112эю)"), "NPostFormsNew", {1, 2, 6});
        registerItem_ = add(2, QStringLiteral("Реестр"), "NReestr", {1, 2});
        register2014Item_ = add(3, QStringLiteral("Реестр 2014"), "NReestr2014", {1, 2});
    }
}

QList<TPerLstSource> TGridAlimToPost::MarkedPerLstRows()
{
    QList<TPerLstSource> rows;
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return rows;
    TLwDBGridView* grid = Grid();
    const TBookmark stood = ds->GetBookmark();
    // With no marks the current row is marked and stays so, which shows the user what was printed.
    if (grid->Bookmarks().Items().isEmpty())
        grid->Bookmarks().SetCurrentRowSelected(true);
    // Marks are turned into row numbers in a first pass, which has to move the cursor. The values
    // are then read by row number without moving it, and the saved bookmark puts it back at the
    // end.
    QList<int> marked;
    for (int mark : grid->Bookmarks().Items()) {
        ds->GotoBookmark(TBookmark(mark));
        marked << ds->CurrentRow();
    }
    // A column missing from the data gives an invalid value, which turns into 0 or empty text in
    // the row being filled.
    const auto value = [ds](int row, const char* name) {
        const int field = ds->FieldIndex(QString::fromLatin1(name));
        return field < 0 ? QVariant() : ds->RowValue(row, field);
    };
    // Takes a Currency value as it is and otherwise tries to read the text; what can't be read
    // becomes a zero sum, so one odd cell does not stop the printing.
    const auto money = [&value](int row, const char* name) {
        const QVariant v = value(row, name);
        if (VarHolds<Currency>(v))
            return v.value<Currency>();
        Currency c;
        return Currency::TryParse(v.toString(), c) ? c : Currency();
    };
    for (int row : marked) {
        TPerLstSource r;
        r.NN = value(row, "NN").toInt();
        r.EmpCode = value(row, "EmpCode").toInt();
        r.Podr = value(row, "Podr").toInt();
        r.NameRec = value(row, "NameRec").toString();
        r.Address = value(row, "Address").toString();
        r.AllNach = money(row, "AllNach");
        r.PostPerev = money(row, "PostPerev");
        r.NalogNaDoh = money(row, "NalogNaDoh");
        r.PostSbor = money(row, "PostSbor");
        rows << r;
    }
    ds->GotoBookmark(stood);
    return rows;
}

void TGridAlimToPost::RunPostItem(int what, int kind)
{
    try {
        // Settings are opened before the rows are gathered, so they work on an empty list and
        // leave the marks untouched.
        if (kind == 6) {
            ShowTransferSettings(this);
            return;
        }
        const bool preview = kind == 2;
        const QList<TPerLstSource> rows = MarkedPerLstRows();
        // Items 0 and 1 are the postal forms, 2 and 3 the registers. For example, item 1 with kind
        // 2 previews the new forms, while item 3 with kind 1 prints the 2014 register without
        // preview. If the month filter is off, the forms get an empty date.
        if (what <= 1)
            PrintPostForms(what == 0, rows, FltRepMY()->IsOn() ? FltRepMY()->DateValue(0) : TDateTime(), preview);
        else
            PrintPostRegister(what == 3, rows, preview);
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

QStringList TGridAlimToPost::ListSql(const QString& sumCondition) const
{
    // Total rows get the caption 'ВСЕГО' and no employee. The E'' string makes PostgreSQL read \n
    // as a line break, so the name and the subdivision stand on two lines of one cell; COALESCE is
    // needed because joining text with a null would give null for the whole cell.
    QStringList sql{
        QStringLiteral("SELECT Tmp.ID, Tmp.NN, Cr.MainSpr, Cr.MainCode, Tmp.EmpCode, Tmp.Podr,"),
        QStringLiteral(" CASE WHEN Tmp.NN=2 THEN 'ВСЕГО' ELSE Cr.Name END NameRec,"),
        QStringLiteral(
            " CASE WHEN Tmp.NN=2 THEN '' ELSE COALESCE(emp.fio,'') || E'\\n' || COALESCE(Sbd.name,'') END fio,"),
        QStringLiteral(" Tmp.Address, Sbd.name SbdName, Kat.Name KatName, Tmp.AllNach, Tmp.NalogNaDoh,"),
        QStringLiteral(" SUM(Tmp.PostPerev) PostPerev, SUM(Tmp.PostSbor) PostSbor, '' Comm"),
        QStringLiteral("FROM TmpZpAlimToPost Tmp"),
    };
    // The columns used inside the CASE expressions, such as Cr.Name and emp.fio, are grouped by
    // themselves, which lets PostgreSQL accept the expressions built on them.
    AppendTransferListTail(
        sql, sumCondition,
        QStringLiteral("Tmp.ID, Tmp.NN, Cr.MainSpr, Cr.MainCode, Tmp.EmpCode, Tmp.Podr, Cr.Name, emp.fio,"
                       " Tmp.Address, Sbd.name, Kat.Name, Tmp.AllNach, Tmp.NalogNaDoh"));
    return sql;
}

void TGridAlimToPost::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Истец;NameRec;20"),
                        QStringLiteral("Ф.И.О. у кого удержано. Подразделение;fio;20"),
                        QStringLiteral("Адрес;Address;30"),
                        QStringLiteral("Категория;KatName;10"),
                        QStringLiteral("Итого начислено;AllNach;12"),
                        QStringLiteral("Налог на доходы;NalogNaDoh;12"),
                        QStringLiteral("Почтовый перевод;PostPerev;12"),
                        QStringLiteral("Почтовый сбор;PostSbor;12"),
                        QStringLiteral("Примечание;Comm;20")};
}

// --- bank and cash ---

TGridAlimToBank::TGridAlimToBank(TTransferKind kind, QWidget* parent) : TGridVedomLst(kind, parent)
{
    setObjectName(QStringLiteral("GridAlimToBank"));
    DefaultOrderBy = QStringLiteral("ShifrRec");
    fltCodes_ = AddNuCodeFilter(*GetFilter(), nullptr, QStringLiteral("FltBank"), 0, QString(),
                                QStringLiteral("res.NuCode"), QStringLiteral("Денежное довольствие"));
    fltCodes_->ToSQL = false;
    // Cash and bank share this window but keep their codes under different entries, so choosing
    // codes for one does not change the other.
    BindStoredCodes(fltCodes_, kind == TTransferKind::Cash ? QStringLiteral("Отч_Касса") : QStringLiteral("Отч_Банк"));

    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    QAction* gen = utils->addAction(QStringLiteral("Генерация платежных поручений"));
    gen->setObjectName(QStringLiteral("nGenPay"));
    // The list is read again only when the generation reports success, so that the payment order
    // marks in the first column are brought up to date.
    connect(gen, &QAction::triggered, this, [this] {
        if (RunPlpGeneration())
            Reopen();
    });
}

QString TGridAlimToBank::CommentKey() const
{
    // Stored comments are found by these exact strings, spelling included; changing a letter would
    // cut the window off from the comments already saved.
    return Kind() == TTransferKind::Cash ? QStringLiteral("КомметарийКассы") : QStringLiteral("КомметарийБанка");
}

QStringList TGridAlimToBank::ListSql(const QString& sumCondition) const
{
    // A row without a recipient gets KeyCorr 0 instead of null. The star in StrIsPL appears for a
    // nonzero IsPL, and a null counts as zero.
    QStringList sql{
        QStringLiteral("SELECT Tmp.ID, Tmp.NN, Cr.MainSpr, Cr.MainCode, COALESCE(Cr.KeyCorr,0) KeyCorr,"),
        QStringLiteral(" CASE WHEN Tmp.NN=2 THEN 'ВСЕГО' ELSE Cr.Name END NameRec, Cr.Shifr ShifrRec,"),
        QStringLiteral(" CASE WHEN COALESCE(Tmp.IsPL,0)=0 THEN '' ELSE '*' END StrIsPL,"),
        QStringLiteral(" Tmp.EmpCode, emp.fio, Sbd.name SbdName, Kat.Name KatName, SUM(Tmp.SumAlim) SumAlim, '' Comm"),
        QStringLiteral("FROM TmpZpAlimToBank Tmp"),
    };
    AppendTransferListTail(sql, sumCondition,
                           QStringLiteral("Tmp.ID, Tmp.NN, Cr.MainSpr, Cr.MainCode, Cr.KeyCorr, Cr.Shifr, Cr.Name,"
                                          " Tmp.EmpCode, emp.fio, Tmp.IsPL, Sbd.name, Kat.Name"));
    return sql;
}

void TGridAlimToBank::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("ПЛ;StrIsPL;3"),
                        QStringLiteral("Ф.И.О. у кого удержано;fio;20"),
                        QStringLiteral("Истец Шифр;ShifrRec;7"),
                        QStringLiteral("Истец ФИО;NameRec;20"),
                        QStringLiteral("Подразделение;SbdName;30"),
                        QStringLiteral("Категория;KatName;10"),
                        QStringLiteral("Перечисленная сумма;SumAlim;12"),
                        QStringLiteral("Примечание;Comm;20")};
}

QList<TPaymentOrderRow> TGridAlimToBank::TakeMarkedRows()
{
    QList<TPaymentOrderRow> rows;
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return rows;
    const int id = ds->FieldIndex(QStringLiteral("ID"));
    const int corr = ds->FieldIndex(QStringLiteral("KeyCorr"));
    const int sum = ds->FieldIndex(QStringLiteral("SumAlim"));
    // All three fields are needed for a payment order, so if one is missing nothing is returned
    // and the marks are left in place.
    if (id < 0 || corr < 0 || sum < 0)
        return rows;
    TLwDBGridView* grid = Grid();
    QList<int> taken;
    for (int mark : grid->Bookmarks().Items()) {
        ds->GotoBookmark(TBookmark(mark));
        taken << ds->CurrentRow();
    }
    // With no marks the current row is taken, without being marked as the post list does.
    if (taken.isEmpty())
        taken << ds->CurrentRow();
    for (int row : taken) {
        TPaymentOrderRow r;
        r.PositionId = ds->RowValue(row, id).toInt();
        r.KeyCorr = ds->RowValue(row, corr).toInt();
        const QVariant amount = ds->RowValue(row, sum);
        // A sum that is not held as Currency is converted from a double with rounding.
        r.Sum = VarHolds<Currency>(amount) ? amount.value<Currency>() : Currency::FromDoubleRounded(amount.toDouble());
        rows << r;
    }
    // The marks are used up by this call: a second call without new marks returns just the current
    // row.
    grid->Bookmarks().Clear();
    return rows;
}

bool TGridAlimToBank::RunPlpGeneration()
{
    TFormGenPlp form(this);
    // The form has to be tied to this list before it runs. Its result tells the menu item whether
    // the list needs reading again.
    form.Bind(this);
    return form.Run();
}
