/*
 * Shows and edits the lines of one payroll registry going to the bank, with the small dialogs used
 * to add to it. The registry comes from the grid's master record, and each change to the lines
 * first passes CanChangeLines, which looks at both the hosting card and the registry's closed
 * mark. The work on the database is done by registry functions called with the shared connection
 * and the grid's context_. After a successful change the grid reopens its query and emits
 * linesChanged, so a listener can refresh the total. The context also decides how lines relate to
 * sheets, which shapes the query, the menu and the columns.
 */
#include "payroll/sheets/gui/registries/gridbankexportlst.h"
#include "payroll/sheets/gui/registries/registrygui.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "payroll/work/gui/bookfield.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The card that hosts a page; nullptr when none.
TChildFormAvto* OwnerCard(const QWidget* w)
{
    // The search starts at the parent, so a card passed in as w does not find itself. A null w
    // skips the loop and gives nullptr, which callers take as a grid used outside a card.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* card = qobject_cast<TChildFormAvto*>(p))
            return card;
    return nullptr;
}

} // namespace

TGridBankExportLst::TGridBankExportLst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridBankExportLst"));
    SetKeyFieldName(QStringLiteral("id"));
    TableName = QStringLiteral("ZpBankExportLst");
    // Read once and kept for the life of the grid. It must be set before the menu is built below,
    // because LinkMode decides whether the merge item exists.
    context_ = CurrentRegistryContext();
    TActionSet ops;
    for (int op : {kOpAdd, kOpCopy, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    SetRights(ops);
    SetBaseCaption(QStringLiteral("Работники"));
    // The order uses the alias emp, so PrepareQuery has to keep ZpEmp joined under that name.
    DefaultOrderBy = QStringLiteral("emp.TabNum,emp.FIO");

    QAction* print =
        RegistryToolButton(this, "btnPrint", QStringLiteral("Печать реестра"), QStringLiteral("Печать реестра"), 7);
    connect(print, &QAction::triggered, this, [this] { PrintRegistry(); });
    btnFromVed_ = RegistryToolButton(this, "btnFromVed", QStringLiteral("Из ведомости"),
                                     QStringLiteral("Импорт сумм из ведомостей"), 8);
    connect(btnFromVed_, &QAction::triggered, this, [this] { ImportFromSheets(); });

    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    // Merging is offered in link mode alone, where one line can stand for several sheets. Without
    // it a line holds a single VedCode.
    if (context_.LinkMode) {
        QAction* merge = utils->addAction(QStringLiteral("Объединить повторяющиеся"));
        merge->setObjectName(QStringLiteral("nUnion"));
        connect(merge, &QAction::triggered, this, [this] { MergeLines(); });
        utils->addSeparator();
    }
    QAction* addList = utils->addAction(QStringLiteral("Добавить списком"));
    addList->setObjectName(QStringLiteral("nAddList"));
    connect(addList, &QAction::triggered, this, [this] { AddFromResultsAsked(); });
}

// The master record's Id wins over the plain master value, which serves when there is no record or
// it has no such field. A result of 0 means no registry, and CanChangeLines then refuses changes.
int TGridBankExportLst::RegistryId() const
{
    TTableRec* master = MasterRec();
    const TFldRec* id = master ? master->FindField(QStringLiteral("Id")) : nullptr;
    return id ? id->GetAsInteger() : GetMasterValue().toInt();
}

// Three conditions must hold together: a hosting card, if there is one, is in an edit mode, the
// registry has an id, and it is not closed. A master without an IsClosed field counts as open. The
// methods that change lines ask again themselves, so they do not depend on the state of a button.
bool TGridBankExportLst::CanChangeLines() const
{
    TChildFormAvto* card = OwnerCard(this);
    if (card && !card->InModeSet(card->Mode(), TModeSet::Edit))
        return false;
    TTableRec* master = MasterRec();
    const TFldRec* closed = master ? master->FindField(QStringLiteral("IsClosed")) : nullptr;
    return RegistryId() != 0 && (!closed || closed->GetAsInteger() == 0);
}

// Both modes return columns named VedNum and VedKey, so the rest of the grid need not know the
// mode. In link mode VedKey is the number of linked sheets, otherwise it is the key of the one
// sheet. A line joined to two sheets gives 2, and a line entered by hand gives 0 or, from the
// outer join, NULL.
void TGridBankExportLst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{QStringLiteral("SELECT Lst.id, Lst.EmpCode, emp.FIO, emp.TabNum,")};
    if (context_.LinkMode)
        lines << QStringLiteral(
            "  GetVedNumStr(Lst.ID) VedNum, (SELECT COALESCE(Count(Sv.VedCode),0) FROM SvBExpLstVed Sv"
            " WHERE Sv.LstCode=Lst.ID) VedKey,");
    else
        lines << QStringLiteral("  Ved.VedKey, Ved.VedNum, Lst.VedCode,");
    if (context_.HasEmpAccount)
        lines << QStringLiteral("  emp.Account,");
    lines << QStringLiteral("  Lst.BankSum") << QStringLiteral("FROM ZpBankExportLst Lst")
          << QStringLiteral("JOIN ZpEmp emp on emp.KeyEmp = Lst.EmpCode");
    // The join is an outer one because a line by hand has no sheet, and an inner join would drop
    // it from the list.
    if (!context_.LinkMode)
        lines << QStringLiteral("LEFT OUTER JOIN LSHPVed Ved on Ved.VedKey = Lst.VedCode");
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

// The registry condition comes first and the inherited one is added to it. For registry 7 without
// an inherited condition the result is Lst.HdrCode=7, so lines of other registries stay out.
QString TGridBankExportLst::GetWhere()
{
    QString where = QStringLiteral("Lst.HdrCode=") + SqlInt(RegistryId());
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        where += QStringLiteral(" AND ") + own;
    return where;
}

void TGridBankExportLst::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб. номер;TabNum;15"), QStringLiteral("ФИО;FIO;50")};
    // The same condition adds Account to the query. The two must agree, or the column would name a
    // field that the query does not return.
    if (context_.HasEmpAccount)
        lines << QStringLiteral("Лицевой счет;Account;30");
    lines << QStringLiteral("№ ведомости;VedNum;5") << QStringLiteral("Сумма;BankSum;20");
}

std::unique_ptr<TTableRec> TGridBankExportLst::CreateDataRecord()
{
    return std::make_unique<TZpBankExportLstRec>(qSelect()->DatabaseName());
}

QDialog* TGridBankExportLst::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormBankExportLst();
}

// The lines are reloaded after an accepted card alone. Cancelling, or a null card, returns false
// and leaves the grid as it was.
bool TGridBankExportLst::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    const bool done = card && RunModal(*card) == QDialog::Accepted;
    if (done)
        Changed();
    return done;
}

void TGridBankExportLst::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec)
        return;
    // GetWhere selects by HdrCode, so a new line without it would not show up in this registry.
    if (code == kOpAdd)
        rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(RegistryId());
    // A copy is a line by hand: were it to keep the sheet, the sheet's sum
    // would be paid twice.
    if (code == kOpCopy) {
        rec->FieldByName(QStringLiteral("VedCode"))->SetAsInteger(0);
        rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(RegistryId());
    }
}

// A nonzero VedKey means the line came from a sheet, whether the column holds a key or a count.
// NULL converts to 0 and so reads as a line by hand, as does an empty or closed dataset.
bool TGridBankExportLst::CurrentFromSheets() const
{
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    const int column = ds->FieldIndex(QStringLiteral("VedKey"));
    return column >= 0 && ds->RowValue(ds->CurrentRow(), column).toInt() != 0;
}

// Deletion is handled here in place of the inherited way, because removing a line taken from a
// sheet also affects the other sums of that sheet. The question names the sheet in that case and
// is a plain one otherwise. Declining returns false before the database is touched.
bool TGridBankExportLst::DoOperation(int code, QVariant& key)
{
    if (code != kOpDelete)
        return TGridTools::DoOperation(code, key);
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    const int line = ds->RowValue(ds->CurrentRow(), ds->FieldIndex(QStringLiteral("id"))).toInt();
    if (CurrentFromSheets()) {
        const QString number = ds->RowValue(ds->CurrentRow(), ds->FieldIndex(QStringLiteral("VedNum"))).toString();
        if (Dialogs().MessageDlg(
                QStringLiteral("Данная запись добавлена по ведомости № ") + number
                    + QStringLiteral("\r\nБудут удалены все суммы по данной ведомости.\r\nПродолжить?"),
                TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление строк реестра"))
            != mrYes)
            return false;
    } else if (!Confirm(QStringLiteral("Удалить запись?"))) {
        return false;
    }
    // A refusal comes back as Done false with a message, a failure as an exception. Both are shown
    // and return false without reloading the grid.
    try {
        const TSheetResult r = DeleteRegistryLine(*RegistryConnection(), line, context_);
        if (!r.Done) {
            ShowMessage(r.Message);
            return false;
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    Changed();
    return true;
}

void TGridBankExportLst::ActionStateChanging(QAction* action, bool& enabled)
{
    // The inherited decision is taken first, and the code below can turn an action off but does
    // not turn one back on.
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    if ((op == kOpAdd || op == kOpCopy || op == kOpChange || op == kOpDelete) && !CanChangeLines())
        enabled = false;
    // The import button is set directly whichever action is being asked about, so it follows the
    // card's mode and the closed mark.
    btnFromVed_->setEnabled(CanChangeLines());
    // The sum of such a line belongs to its sheet, so editing is off while deletion stays
    // possible.
    if (op == kOpChange && CurrentFromSheets())
        enabled = false;
}

// The query is reopened before the signal, so a directly connected slot finds the new rows already
// loaded.
void TGridBankExportLst::Changed()
{
    Reopen();
    emit linesChanged();
}

void TGridBankExportLst::ImportFromSheets()
{
    if (!CanChangeLines())
        return;
    TTableRec* master = MasterRec();
    // A budget of 0 means no restriction by budget in the chooser. It results from a missing
    // master, a context without budgets or a record without the field.
    const int budget = master && context_.HasBud && master->FindField(QStringLiteral("Bud"))
                           ? master->FieldByName(QStringLiteral("Bud"))->GetAsInteger()
                           : 0;
    const int place = master && master->FindField(QStringLiteral("Place"))
                          ? master->FieldByName(QStringLiteral("Place"))->GetAsInteger()
                          : ZpCurrent().CurPlaceCode;
    // The date the sheets are closed with is the one the card shows now.
    if (TChildFormAvto* card = OwnerCard(this); card && !card->SaveNow())
        return;
    TBankSheetChooser chooser(place, budget, this);
    if (RunModal(chooser) != QDialog::Accepted)
        return;
    // An empty list is possible even after OK, when no open sheet was found or the query failed.
    const QList<int> sheets = chooser.Chosen();
    if (sheets.isEmpty())
        return;
    try {
        // The import can be partly successful, so errors and accepted sheets are handled
        // separately. With three sheets chosen and one refused, the message is shown and the grid
        // is still reloaded. The master is read again before Changed, so listeners see the header
        // as stored.
        const TImportResult r = ImportSheets(*RegistryConnection(), RegistryId(), sheets, context_);
        if (!r.Errors.isEmpty())
            ShowMessage(r.ErrorText());
        if (r.Accepted > 0) {
            if (master)
                master->Read();
            Changed();
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TGridBankExportLst::AddFromResultsAsked()
{
    if (!CanChangeLines())
        return;
    TBankListParams params(this);
    if (RunModal(params) != QDialog::Accepted)
        return;
    try {
        const TAddResult r = AddFromResults(*RegistryConnection(), RegistryId(), ZpCurrent().CurPlaceCode,
                                            params.Month(), params.Code(), context_);
        // Skipped employees do not undo the rest. The message gives their number and the lines are
        // reloaded afterwards.
        if (r.Skipped > 0)
            ShowMessage(QStringLiteral("Не добавлены работники, которым суммы за этот месяц уже выплачены по ведомости"
                                       " или реестру: ")
                        + QString::number(r.Skipped));
        Changed();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TGridBankExportLst::MergeLines()
{
    if (!CanChangeLines())
        return;
    try {
        MergeRegistryLines(*RegistryConnection(), RegistryId(), context_);
        Changed();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TGridBankExportLst::PrintRegistry()
{
    TChildFormAvto* card = OwnerCard(this);
    // Pending edits are saved first, so the printout is made from stored data. If saving fails,
    // nothing is printed. A card that is merely being viewed is not saved.
    if (card && card->InModeSet(card->Mode(), TModeSet::Edit) && !card->SaveNow())
        return;
    // The action is looked up by name at the moment of printing. An empty result means nothing is
    // registered under it, and calling it would throw.
    const TBankExportAction print = FindBankExportAction(QStringLiteral("nPrintReestr"));
    if (!print) {
        ShowMessage(QStringLiteral("Печать реестра недоступна"));
        return;
    }
    print({RegistryId(), {}, this});
}

TFormBankExportLst::TFormBankExportLst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBankExportLst"));
    auto* form = new QFormLayout(Body());
    eEmpCode_ = NewBookField(Body(), "eEmpCode", "EmpCode", 226);
    eEmpCode_->Required = true;
    form->addRow(QStringLiteral("Работник"), eEmpCode_);
    auto* sum = new TLwEditCustom(Body());
    sum->setObjectName(QStringLiteral("eBankSum"));
    sum->SetFieldName(QStringLiteral("BankSum"));
    form->addRow(QStringLiteral("Сумма"), sum);
    lAccount_ = new QLabel(QStringLiteral("Лицевой счет"), Body());
    eAccount_ = new QLabel(Body());
    eAccount_->setObjectName(QStringLiteral("eAccount"));
    form->addRow(lAccount_, eAccount_);
    const bool accounts = CurrentRegistryContext().HasEmpAccount;
    lAccount_->setVisible(accounts);
    eAccount_->setVisible(accounts);
    connect(eEmpCode_, &QLineEdit::editingFinished, this, [this] { ShowAccount(); });
}

// The leading colons pick the free function. Without them the name would resolve to this method,
// which takes no arguments. The account is shown after binding because it depends on the employee
// in the record.
void TFormBankExportLst::BindControls()
{
    ::BindControls(Body(), GetRec());
    ShowAccount();
}

void TFormBankExportLst::ShowAccount()
{
    if (!eAccount_->isVisible() || !GetRec())
        return;
    const int emp = GetRec()->FieldByName(QStringLiteral("EmpCode"))->GetAsInteger();
    try {
        const PgResult r = RegistryConnection()->Exec(
            QStringLiteral("SELECT COALESCE(Account,'') FROM ZpEmp WHERE KeyEmp=") + SqlInt(emp));
        // An employee code that matches nobody, such as 0 in a new line, gives no rows and an
        // empty label.
        eAccount_->setText(r.RowCount() > 0 ? r.TextAt(0, 0) : QString());
    } catch (const std::exception&) {
        eAccount_->clear();
    }
}

TBankSheetChooser::TBankSheetChooser(int place, int budget, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankSheetChooser"));
    setWindowTitle(QStringLiteral("Выбор ведомостей"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lbSheets"));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Open sheets only: a closed one has been paid.
    QString sql = QStringLiteral("SELECT VedKey, btrim(COALESCE(VedNum,'')), to_char(VedDate,'DD.MM.YYYY'),"
                                 " COALESCE(SalSum,0), COALESCE(Comm,'') FROM LSHPVed WHERE ClsDate IS NULL AND Place=")
                  + SqlInt(place);
    // A registry without a budget is offered the open sheets of the place whatever their budget.
    if (budget != 0)
        sql += QStringLiteral(" AND Bud=") + SqlInt(budget);
    sql += QStringLiteral(" ORDER BY VedDate, VedKey");
    try {
        const PgResult r = RegistryConnection()->Exec(sql);
        for (int i = 0; i < r.RowCount(); ++i) {
            // All four values go into one arg call, so a percent sign inside a number or comment
            // is not taken for a placeholder. Trimming removes the space left at the end by an
            // empty comment.
            auto* item =
                new QListWidgetItem(QStringLiteral("№ %1 от %2 на сумму %3 %4")
                                        .arg(r.TextAt(i, 1), r.TextAt(i, 2),
                                             RegistryMoneyText(Currency::Parse(r.TextAt(i, 3))), r.TextAt(i, 4))
                                        .trimmed(),
                                    list_);
            // The sheet key travels with the item, and Chosen returns it without parsing the
            // visible text.
            item->setData(Qt::UserRole, r.TextAt(i, 0).toInt());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Chosen falls back on the current row, so pressing OK with nothing ticked takes the first
    // sheet unless another row was selected.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    resize(480, 320);
}

QList<int> TBankSheetChooser::Chosen() const
{
    QList<int> keys;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            keys << list_->item(i)->data(Qt::UserRole).toInt();
    if (keys.isEmpty() && list_->currentItem())
        keys << list_->currentItem()->data(Qt::UserRole).toInt();
    return keys;
}

TBankListParams::TBankListParams(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankListParams"));
    setWindowTitle(QStringLiteral("Определяем параметры списка"));
    auto* form = new QFormLayout(this);
    eMonth_ = new TDateEdit(this);
    eMonth_->setObjectName(QStringLiteral("FltRepMY"));
    // A zero calculation month means none is set, and today's date is offered.
    eMonth_->SetDate(ZpCurrent().CurCalcMY.Value() != 0 ? ZpCurrent().CurCalcMY : Today());
    form->addRow(QStringLiteral("Отчетный период"), eMonth_);
    eCode_ = new QLineEdit(this);
    eCode_->setObjectName(QStringLiteral("FltNu"));
    form->addRow(QStringLiteral("Коды НУ"), eCode_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Confirm(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The day is dropped: the 17th of a month gives the 1st of the same month.
TDateTime TBankListParams::Month() const
{
    const QDate d = eMonth_->Date().ToQDate();
    return TDateTime::FromDate(d.year(), d.month(), 1);
}

// Text that is not one whole number gives 0, which Confirm rejects. "12" gives 12, while "12,13"
// gives 0.
int TBankListParams::Code() const
{
    return eCode_->text().trimmed().toInt();
}

// OK leads here and not straight to accept, so a caller that sees Accepted has a positive code and
// a date that is set.
void TBankListParams::Confirm()
{
    // Without a code every result of the month would be paid out.
    if (Code() <= 0) {
        ShowMessage(QStringLiteral("Укажите код Н/У"));
        eCode_->setFocus();
        return;
    }
    if (eMonth_->Date().Value() == 0) {
        ShowMessage(QStringLiteral("Укажите отчетный период"));
        return;
    }
    accept();
}
