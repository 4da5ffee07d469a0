/*
 * Shows the list of bank payment registries, with its filters, menus and exports, and the card
 * that edits one registry. Opening the list goes through PrepareQuery, which runs the fill
 * statements before the select is set, and DoAfterOpen, which runs the matching drop. Adding
 * writes the header row first and then edits it as a change, with newRegistry_ telling the other
 * steps and the card that the row is new. Menu commands meet in RunExport, which hands the current
 * row to an action found by name. Closing and the button states follow the current row's ID and
 * IsClosed.
 */
#include "payroll/sheets/gui/registries/gridbankexporthdr.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/sheets/gui/registries/begridstyle.h"
#include "payroll/sheets/gui/registries/gridbankexportlst.h"
#include "payroll/sheets/gui/registries/reestrsaveevents.h"
#include "payroll/sheets/gui/registries/registrygui.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "payroll/sheets/registries/registrylistsql.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/listfilterfields.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCommSection = QStringLiteral("FormBankExport");
const QString kCommKey = QStringLiteral("CommItem");
// The limit holds both when the remembered comments are read and when they are written back, so
// neither the drop-down nor the stored line grows past 32 entries.
constexpr int kMaxComments = 32;
// Gives RunExport the spelling of the request's keys: a column answered as regnum is passed on as
// RegNum. A mixed-case column added to the list needs an entry here, or the exports receive it in
// the server's spelling.
const QStringList kListFields{QStringLiteral("ID"),       QStringLiteral("RegNum"),     QStringLiteral("TypeCode"),
                              QStringLiteral("VedPer"),   QStringLiteral("RegDate"),    QStringLiteral("TypeName"),
                              QStringLiteral("Comm"),     QStringLiteral("PPNum"),      QStringLiteral("PPDate"),
                              QStringLiteral("IsClosed"), QStringLiteral("SavesCount"), QStringLiteral("RegName"),
                              QStringLiteral("RSum"),     QStringLiteral("RecCount"),   QStringLiteral("BnkName"),
                              QStringLiteral("BnkShifr"), QStringLiteral("BnkRegNum"),  QStringLiteral("BnkRegDate")};

// Moves a date to the first of its month, so the 17th of March becomes the 1st of March. A zero
// date comes back as it is, and callers test the result for zero.
TDateTime MonthStart(TDateTime d)
{
    if (d.Value() == 0)
        return d;
    const QDate q = d.ToQDate();
    return TDateTime::FromDate(q.year(), q.month(), 1);
}

// The period filter, the list column and the card's field are offered only where the header table
// has VedPer. A check that fails counts as no column, so the windows open without the period
// instead of not opening.
bool HasVedPer()
{
    try {
        return ColumnExists(QString(), QStringLiteral("ZpBankExportHdr"), QStringLiteral("VedPer"));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TGridBankExportHdr::TGridBankExportHdr(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridBankExportHdr"));
    setWindowTitle(QStringLiteral("Реестр перечислений в банк"));
    SetBaseCaption(QStringLiteral("Реестр перечислений в банк"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpBankExportHdr");
    // Read before anything else is set up, because the rights, the branch limits and the
    // visibility of the commands below are all taken from it.
    context_ = CurrentRegistryContext();
    hasVedPer_ = HasVedPer();
    DefaultOrderBy = QStringLiteral("be.RegNum,be.RegDate,TypeName");

    // The five record operations are all offered, but each gets its right only if the user's card
    // actions grant it. Filtering and sorting change no data and are granted to everyone.
    const TActionSet granted = context_.Sheet.CardActions;
    TActionSet ops;
    for (int op : {kOpAdd, kOpCopy, kOpChange, kOpView, kOpDelete, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    TActionSet rights;
    for (int op : {kOpAdd, kOpCopy, kOpChange, kOpView, kOpDelete})
        if (granted.test(size_t(op)))
            rights.set(op);
    rights.set(kOpFilter);
    rights.set(kOpSort);
    SetRights(rights);

    AddListFilterField<TFltIntSimple>(this, "Flttype", QStringLiteral("Тип"), QStringLiteral("be.TypeCode"));
    AddListFilterField<TFltDate>(this, "FltPeriod", QStringLiteral("Дата"), QStringLiteral("be.RegDate"));
    auto* state = AddListFilterField<TFltSelectValue>(this, "FltIsClosed", QStringLiteral("Состояние"),
                                                      QStringLiteral("be.IsClosed"));
    state->SetStrings({QStringLiteral("Открыт=0"), QStringLiteral("Закрыт=1")});
    if (hasVedPer_) {
        auto* period =
            AddListFilterField<TFltPeriod>(this, "FltVedPer", QStringLiteral("Период"), QStringLiteral("be.VedPer"));
        const TDateTime month = MonthStart(ZpCurrent().CurCalcMY);
        // Both bounds get the first day of the calculation month, the form in which periods are
        // written for new registries, so the list opens on that one month. Without a calculation
        // month the bounds are left alone.
        if (month.Value() != 0) {
            period->SetBoundValue(0, month.Value());
            period->SetBoundValue(1, month.Value());
        }
    }
    // Other places' registries are looked into from the head branch only.
    if (context_.HeadRuz) {
        auto* place = AddListFilterField<TFltIntSimple>(this, "FltPlace", QStringLiteral("Расч. место"),
                                                        QStringLiteral("Emp.Place"));
        // The current place is only filled in; the filter itself stays off, so the list opens with
        // every place and turning the filter on narrows it to this one.
        if (ZpCurrent().CurPlaceCode != 0)
            place->SetRowText(0, QString::number(ZpCurrent().CurPlaceCode));
        place->SetIsOn(false);
    }
    // Kept in a member because PrepareQuery reads its two bounds itself.
    fltBankSum_ =
        AddListFilterField<TFltReal>(this, "FltBankSum", QStringLiteral("Сумма"), QStringLiteral("sum(bel.BankSum)"));
    // The sum is a condition on the groups, not on the rows.
    fltBankSum_->ToSQL = false;

    // Decides once whether the close, save and export setup commands are shown. UpdateCloseButton
    // separately enables the first two according to the current row.
    const bool canChange = granted.test(2);
    btnCloseBE_ =
        RegistryToolButton(this, "btnCloseBE", QStringLiteral("Закрыть реестр"), QStringLiteral("Закрыть реестр"), 73);
    connect(btnCloseBE_, &QAction::triggered, this, [this] { CloseOrOpen(); });
    btnCloseBE_->setVisible(canChange);
    btnSave_ =
        RegistryToolButton(this, "btnSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить реестр в файл"), 49);
    connect(btnSave_, &QAction::triggered, this, [this] { RunExport(QStringLiteral("btnSave"), true); });
    btnSave_->setVisible(canChange && context_.HasEmpAccount);
    btnForBank_ = RegistryToolButton(this, "btnForBank", QStringLiteral("Для банка"),
                                     QStringLiteral("Экспортировать в программу подготовки данных для банка"), 62);
    connect(btnForBank_, &QAction::triggered, this, [this] { RunExport(QStringLiteral("btnForBank"), true); });

    // A menu that already exists under this name is reused, so the window doesn't get a second one
    // with the same caption; the setup menu below is found the same way.
    QMenu* prints = MenuItem(QStringLiteral("nPrints")) ? MenuItem(QStringLiteral("nPrints"))->menu() : nullptr;
    if (!prints)
        prints = MenuBar()->addMenu(QStringLiteral("Печать"));
    AddExportItem(prints, "nPrintReestr", QStringLiteral("Печать реестра"), false);
    // The registries printed from the users' spreadsheet templates, where
    // the database keeps such templates.
    const bool spreadsheets = HasXLReportTables();
    AddReportItem(prints, "nPrintReestrExcel", QStringLiteral("Печать реестра (Excel)"),
                  QStringLiteral("Реестр для зачисления денежных средств"), {1, 2, 6, 7})
        ->setVisible(spreadsheets);
    AddExportItem(prints, "nPrReeKosel", QStringLiteral("Печать реестра с начальником ОК"), false)
        ->setVisible(!context_.HasEmpAccount);
    TRepMenuItem* alfa = AddReportItem(prints, "nPrintReestrAlfa", QStringLiteral("Реестр для АЛЬФА-Банка"),
                                       QStringLiteral("Реестр для АЛЬФА-Банка"), {1, 7});
    alfa->setVisible(spreadsheets);
    // The handler is built under the same name as the alfa item's, so a click that reaches it ends
    // in the same action, which can tell the two apart by the kind and report name of the item
    // clicked.
    RepCfgList()
        .AddKindItem(alfa, QStringLiteral("Реестр для АЛЬФА-Банка (дополнительный)"),
                     ReportHandler(QStringLiteral("nPrintReestrAlfa")), 7)
        ->setText(QStringLiteral("Редакция шаблона файла (дополнительный)"));

    QMenu* setup = MenuItem(QStringLiteral("nSetup")) ? MenuItem(QStringLiteral("nSetup"))->menu() : nullptr;
    if (!setup)
        setup = MenuBar()->addMenu(QStringLiteral("Настройка"));
    QAction* states = setup->addAction(QStringLiteral("Выделение состояний"));
    states->setObjectName(QStringLiteral("TBItem2"));
    connect(states, &QAction::triggered, this, [this] {
        // New colours change no data, so repainting the visible rows is enough and the list is not
        // reopened.
        if (GetBEGridStyle().Configure())
            Grid()->viewport()->update();
    });
    AddExportItem(setup, "NExportOptionsMI", QStringLiteral("Настройка сохранения..."), false)
        ->setVisible(context_.HasEmpAccount && canChange);

    QMenu* utils = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils->menuAction()->setObjectName(QStringLiteral("nUtils"));
    QAction* history = utils->addAction(QStringLiteral("История сохранений"));
    history->setObjectName(QStringLiteral("TBItem1"));
    connect(history, &QAction::triggered, this, [this] { ShowSaveHistory(); });
    AddExportItem(utils, "nExpXML", QStringLiteral("Экспорт в XML"), true);
    AddExportItem(utils, "nExpSB", QStringLiteral("Экспорт в DBF для СберБанка"), true);
    AddExportItem(utils, "TBItem3", QStringLiteral("Экспорт в TXT для банка Москвы"), true);
    QAction* vtb = AddExportItem(utils, "nExpVTB24", QStringLiteral("Экспорт для ВТБ24"), true);
    vtb->setToolTip(QStringLiteral("Сохранить реестр в файл для ВТБ24"));
    vtb->setVisible(context_.HasEmpAccount);

    // Loaded before it is attached, so that the grid starts with the loaded look.
    GetBEGridStyle().Load();
    GetBEGridStyle().Attach(Grid());
    // Another row may be in the other state, so captions and enabling are worked out again on each
    // move.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateCloseButton(); });
}

// The item's name does double duty: it is the object name and the key by which RunExport finds the
// action, so renaming an item here cuts it off from its action. With needsRows the command does
// nothing on an empty list; printing the registry and the export setup are started even then.
QAction* TGridBankExportHdr::AddExportItem(QMenu* menu, const char* name, const QString& caption, bool needsRows)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    const QString key = QString::fromLatin1(name);
    connect(item, &QAction::triggered, this, [this, key, needsRows] { RunExport(key, needsRows); });
    return item;
}

// Kind and report name are read from the item clicked, not from the one the handler was made for,
// so one handler can serve several variants of a report. As needsRows is false, the action also
// runs on an empty list, with a RegistryId of 0.
std::function<void(TRepMenuItem&)> TGridBankExportHdr::ReportHandler(const QString& name)
{
    return [this, name](TRepMenuItem& clicked) { RunExport(name, false, clicked.Kind, clicked.ReportName); };
}

// As with AddExportItem, the name is both the object name and the action's key. The item is
// returned so that the caller can hide it or hang further kinds on it.
TRepMenuItem* TGridBankExportHdr::AddReportItem(QMenu* menu, const char* name, const QString& caption,
                                                const QString& report, const std::set<int>& kinds)
{
    const QString key = QString::fromLatin1(name);
    TRepMenuItem* item = RepCfgList().AddReportMenuItem(this, report, ReportHandler(key), kinds);
    item->setObjectName(key);
    item->setText(caption);
    menu->addAction(item);
    return item;
}

// The filter, the sum condition, the order and the two layout flags must all be set before
// FillStatements is called, since both it and Select build their text from the same object. The
// fill runs at once on the registry connection, which DoAfterOpen uses again for the drop; the
// select is only handed to the query here.
void TGridBankExportHdr::PrepareQuery()
{
    TGridTools::PrepareQuery();
    TRegistryListSql sql;
    sql.Where = GetWhere();
    if (fltBankSum_ && fltBankSum_->IsOn()) {
        const QVariant low = fltBankSum_->BoundValue(0);
        const QVariant high = fltBankSum_->BoundValue(1);
        // A bound takes part only when it is switched on and holds a valid value. With just the
        // lower one set to 1000 the call receives true, 1000, false, 0, so an empty upper bound is
        // marked as absent and not taken for a limit of zero.
        sql.Having = RegistrySumHaving(fltBankSum_->GetByIndex(0) && low.isValid(), low.toDouble(),
                                       fltBankSum_->GetByIndex(1) && high.isValid(), high.toDouble());
    }
    sql.OrderBy = GetOrderBy();
    sql.HasVedPer = hasVedPer_;
    sql.SeveralBanks = context_.SeveralBanks;
    if (PgConnection* c = RegistryConnection())
        for (const QString& statement : sql.FillStatements())
            c->Exec(statement);
    qSelect()->SetSql(QStringList{sql.Select()});
}

// The filled data is needed only until the query is open. The buttons are set here as well, so
// that they fit the first row or an empty result without waiting for a move in the grid.
void TGridBankExportHdr::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    try {
        if (PgConnection* c = RegistryConnection())
            c->Exec(TRegistryListSql::DropStatement());
    } catch (const std::exception&) {
        // The next opening drops it first anyway.
    }
    UpdateCloseButton();
}

void TGridBankExportHdr::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    // Changes only the text shown: a March period appears as 03 and the year, while a request for
    // the raw text still gets the full date. A zero month keeps the text it had.
    if (auto* query = dynamic_cast<TLwQuery*>(dataSet))
        query->SetOnGetText(QStringLiteral("VedPer"), [](const TLwField& field, QString& text, bool displayText) {
            const TDateTime month = field.AsDateTime();
            if (displayText && !month.IsZero())
                text = month.ToQDate().toString(QStringLiteral("MM.yyyy"));
        });
}

// Joins the user's own filters with the branch limit: a filter A and branch 5 give "A AND
// Plc.Reg=5", and the head branch without filters gets an empty text. The limit is added here and
// not as a filter field, so it can't be switched off in the window.
QString TGridBankExportHdr::GetWhere()
{
    QStringList parts;
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    // A clerk outside the head branch sees his own branch's rows only.
    if (!context_.HeadRuz)
        parts << QStringLiteral("Plc.Reg=") + SqlInt(context_.UserRuz);
    return parts.join(QStringLiteral(" AND "));
}

// Each line reads caption;field;width. The period and bank columns follow the same flags that
// PrepareQuery passes to the list query, so the grid and the select must be changed together.
void TGridBankExportHdr::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер;RegNum;10"), QStringLiteral("Дата;RegDate;10")};
    if (hasVedPer_)
        lines << QStringLiteral("Период;VedPer;10");
    lines << QStringLiteral("Тип;TypeName;15") << QStringLiteral("Комментарий;Comm;30")
          << QStringLiteral("Сумма;RSum;12") << QStringLiteral("Кол-во записей;RecCount;10")
          << QStringLiteral("Кол-во сохранений;SavesCount;10");
    if (context_.UserRuz == 20)
        lines << QStringLiteral("RUZ;RegName;15");
    if (context_.SeveralBanks)
        lines << QStringLiteral("Банк;BnkName;15");
}

std::unique_ptr<TTableRec> TGridBankExportHdr::CreateDataRecord()
{
    return std::make_unique<TZpBankExportHdrRec>(qSelect()->DatabaseName());
}

// One card serves every operation, so the code isn't looked at; what differs between them is set
// later, in InitCardForm.
QDialog* TGridBankExportHdr::CreateCardForm(int code)
{
    Q_UNUSED(code);
    return new TFormBankExport();
}

// A missing card, or one closed in any way other than accepted, reads as not done.
bool TGridBankExportHdr::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

// The flag is set before the base initialises the card, so the title and the mode sets already
// know that the registry is new.
void TGridBankExportHdr::InitCardForm(int code, QDialog* card)
{
    if (auto* form = qobject_cast<TFormBankExport*>(card))
        form->SetNewRegistry(newRegistry_ != 0);
    TGridTools::InitCardForm(code, card);
}

// Gives 0 when the list is closed or empty, and callers take 0 for "no registry". The value comes
// from the row under the cursor, so it must be read before a Reopen.
int TGridBankExportHdr::CurrentId() const
{
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return ds->RowValue(ds->CurrentRow(), ds->FieldIndex(QStringLiteral("ID"))).toInt();
}

// Also false when there is no row, so a caller that must tell an open registry from an empty list
// has to check CurrentId too, as UpdateCloseButton does.
bool TGridBankExportHdr::CurrentClosed() const
{
    TLwDataSet* ds = GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    return ds->RowValue(ds->CurrentRow(), ds->FieldIndex(QStringLiteral("IsClosed"))).toInt() != 0;
}

// Runs after the base has had its say: code is passed by reference, and kOpNone from the base ends
// the matter here. Changing code in this method changes the operation that follows.
void TGridBankExportHdr::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || code == kOpNone)
        return;
    if (code == kOpCopy) {
        // A copy is a registry of its own: it takes the next number and starts open with no saves.
        // Otherwise a copy of a closed registry would be closed from the start and carry the other
        // one's save count.
        rec->FieldByName(QStringLiteral("RegNum"))->SetAsString(NextRegistryNumber(*RegistryConnection()));
        rec->FieldByName(QStringLiteral("IsClosed"))->SetAsInteger(0);
        rec->FieldByName(QStringLiteral("SavesCount"))->SetAsInteger(0);
    }
    // A registry being added is also edited as a change, so newRegistry_ spares it this check. For
    // an existing one with people of another RUZ the operation is turned into a view after the
    // message.
    if (code == kOpChange && newRegistry_ == 0 && RegistryHasOtherRuz(*RegistryConnection(), key.toInt(), context_)) {
        ShowMessage(QStringLiteral("В реестре есть люди из других RUZ. Только просмотр."));
        code = kOpView;
    }
}

// Adding and deleting are carried out here in full and report errors in a message; the other
// operations go to the base. The caller's key is set only when an added registry was confirmed, so
// after a cancel it keeps its old value.
bool TGridBankExportHdr::DoOperation(int code, QVariant& key)
{
    if (code == kOpAdd) {
        // The header is written at once, so that lines can be taken into a
        // registry the card has not saved yet; a cancelled card gives them
        // back and removes it.
        TRegistryHeader header;
        header.RegDate = Today();
        header.VedPer = MonthStart(ZpCurrent().CurCalcMY);
        header.Place = ZpCurrent().CurPlaceCode;
        header.UsrCode = context_.Sheet.UserCode;
        int id = 0;
        try {
            id = InsertRegistry(*RegistryConnection(), header, hasVedPer_);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
            return false;
        }
        // Non-zero only while the card of the new registry runs, because BeforeOperation and
        // InitCardForm read it. Each way out must clear it, or the next ordinary change would skip
        // the RUZ check and open with the title of an addition.
        newRegistry_ = id;
        QVariant newKey = id;
        bool done = false;
        try {
            // The row exists already, so the base is asked for a change and not an addition. If
            // the insert gave 57, the card opens on 57; a cancel then removes 57 and the method
            // returns false.
            done = TGridTools::DoOperation(kOpChange, newKey);
        } catch (...) {
            // An exception undoes the addition just as a cancel does, and is then passed on to the
            // caller.
            newRegistry_ = 0;
            DeleteRegistry(*RegistryConnection(), id, context_);
            throw;
        }
        newRegistry_ = 0;
        if (!done) {
            // The removal can be refused without an exception, and the reason is then shown. The
            // list is reopened in either case, so it shows what is really stored.
            const TSheetResult removed = DeleteRegistry(*RegistryConnection(), id, context_);
            if (!removed.Done && !removed.Message.isEmpty())
                ShowMessage(removed.Message);
        }
        Reopen();
        if (done)
            key = id;
        return done;
    }
    if (code == kOpDelete) {
        // The registry deleted is the one under the cursor; the key passed in isn't used.
        const int id = CurrentId();
        if (id == 0 || !Confirm(QStringLiteral("Удалить запись?")))
            return false;
        try {
            const TSheetResult r = DeleteRegistry(*RegistryConnection(), id, context_);
            // A message may come with a successful deletion too, so it is shown before Done is
            // looked at.
            if (!r.Message.isEmpty())
                ShowMessage(r.Message);
            if (!r.Done)
                return false;
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
            return false;
        }
        Reopen();
        return true;
    }
    // A cancelled operation leaves the list unread, with its rows and cursor as they were.
    const bool done = TGridTools::DoOperation(code, key);
    if (done)
        Reopen();
    return done;
}

// Only takes permission away: change and delete are switched off on a closed registry, while
// viewing and copying stay as the base decided. To change a closed registry the user must open it
// first.
void TGridBankExportHdr::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    const int op = TagOperation(ActionTag(action));
    if ((op == kOpChange || op == kOpDelete) && CurrentClosed())
        enabled = false;
}

// The button is named after what it will do, so a closed registry offers opening. Saving and the
// bank export need a closed registry, and saving also needs the right tested here; an open or
// missing row disables both.
void TGridBankExportHdr::UpdateCloseButton()
{
    const bool closed = CurrentClosed();
    const QString text = closed ? QStringLiteral("Открыть реестр") : QStringLiteral("Закрыть реестр");
    btnCloseBE_->setText(text);
    btnCloseBE_->setToolTip(text);
    const bool rows = CurrentId() != 0;
    btnCloseBE_->setEnabled(rows);
    btnSave_->setEnabled(rows && closed && context_.Sheet.CardActions.test(2));
    btnForBank_->setEnabled(rows && closed);
    // Change and delete depend on the same closed state through ActionStateChanging, so they are
    // refreshed together with the buttons.
    UpdateActions(true);
}

void TGridBankExportHdr::CloseOrOpen()
{
    const int id = CurrentId();
    if (id == 0)
        return;
    // The state is read once, before the question, so the answer is applied to the direction the
    // question named.
    const bool closed = CurrentClosed();
    const int answer =
        closed ? Dialogs().MessageDlg(QStringLiteral("Вы действительно хотите открыть этот реестр?"),
                                      TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Открытие реестра"))
               : Dialogs().MessageDlg(QStringLiteral("Вы действительно хотите закрыть этот реестр?"),
                                      TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Закрытие реестра"));
    if (answer != mrYes)
        return;
    try {
        const TSheetResult r = SetRegistryClosed(*RegistryConnection(), id, !closed, context_);
        if (!r.Done)
            ShowMessage(r.Message);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // Reopened even after a refusal or an error, since the stored state may differ from the one on
    // screen. Reopening can lose the place, so the cursor is put back on the same registry before
    // the button is renamed for it.
    Reopen();
    SetKeyValue(id);
    LocateKey();
    UpdateCloseButton();
}

// The common end of the toolbar buttons and menu items. An unknown name gives a message; a command
// that needs a row returns silently without one. Errors thrown by the action are shown here, so
// actions need not catch them.
void TGridBankExportHdr::RunExport(const QString& name, bool needsRows, int kind, const QString& reportName)
{
    const TBankExportAction action = FindBankExportAction(name);
    if (!action) {
        ShowMessage(QStringLiteral("Этот формат выгрузки недоступен"));
        return;
    }
    TBankExportRequest request;
    request.Window = this;
    request.Kind = kind;
    request.ReportName = reportName;
    request.RegistryId = CurrentId();
    if (needsRows && request.RegistryId == 0)
        return;
    // Copies all columns of the current row into the request, so an action can read the registry's
    // particulars without going to the grid. On an empty list the row stays empty, which actions
    // started without needsRows must allow for.
    if (TLwDataSet* ds = GetDataSet(); ds && ds->Active() && !ds->IsEmpty())
        for (int i = 0; i < ds->FieldCount(); ++i) {
            // The server answers the names in lower case; the exports read
            // them as the list query spells them.
            QString name = ds->FieldName(i);
            // A name that isn't in the list goes through as the server gave it.
            for (const QString& known : kListFields)
                if (known.compare(name, Qt::CaseInsensitive) == 0)
                    name = known;
            request.Row.insert(name, ds->RowValue(ds->CurrentRow(), i));
        }
    try {
        // Only a true result rereads the list; the cursor then returns to the registry the action
        // was run for.
        if (action(request)) {
            const int id = request.RegistryId;
            Reopen();
            SetKeyValue(id);
            LocateKey();
        }
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TGridBankExportHdr::ShowSaveHistory()
{
    // Made for each call and gone when closed; Execute runs it modally.
    TReestrSaveEventsGrid history(this);
    history.Execute();
}

// Builds the card. Most editors carry the name of their record field, and ::BindControls fills
// them by it. The comment box and the sum label are plain Qt widgets without a field, so
// BindControls, ShowSum and CanSave serve them by hand.
TFormBankExport::TFormBankExport(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBankExport"));
    hasVedPer_ = HasVedPer();
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    eRegDate_ = new TDateEdit(Body());
    eRegDate_->setObjectName(QStringLiteral("eRegDate"));
    eRegDate_->SetFieldName(QStringLiteral("RegDate"));
    // Entering and leaving this field drives the period through eventFilter, DateEntered and
    // DateLeft.
    eRegDate_->installEventFilter(this);
    form->addRow(QStringLiteral("Дата"), eRegDate_);
    auto* number = new TLwEditCustom(Body());
    number->setObjectName(QStringLiteral("eRegNum"));
    number->SetFieldName(QStringLiteral("RegNum"));
    form->addRow(QStringLiteral("Номер"), number);
    eVedPer_ = new TMonthYearEdit(Body());
    eVedPer_->setObjectName(QStringLiteral("eVedPer"));
    eVedPer_->SetFldRecName(QStringLiteral("VedPer"));
    eVedPer_->Required = true;
    auto* lVedPer = new QLabel(QStringLiteral("Период"), Body());
    form->addRow(lVedPer, eVedPer_);
    // The period editor is made even without the column and merely hidden, label included, so the
    // code that uses eVedPer_ always finds it.
    lVedPer->setVisible(hasVedPer_);
    eVedPer_->setVisible(hasVedPer_);
    form->addRow(QStringLiteral("Тип"), NewBookField(Body(), "eTypeCode", "TypeCode", 250));
    eBud_ = NewBookField(Body(), "eBud", "Bud", 31);
    form->addRow(QStringLiteral("Бюджет"), eBud_);
    eComm_ = new QComboBox(Body());
    eComm_->setObjectName(QStringLiteral("eComm"));
    eComm_->setEditable(true);
    eComm_->addItems(RememberedComments());
    // The same length is cut in CanSave; the two must be changed together.
    eComm_->lineEdit()->setMaxLength(255);
    form->addRow(QStringLiteral("Комментарий"), eComm_);
    // Label and field share one widget, so the whole bank row is hidden at once where there is a
    // single bank.
    pBank_ = new QWidget(Body());
    pBank_->setObjectName(QStringLiteral("pBank"));
    auto* bankRow = new QHBoxLayout(pBank_);
    bankRow->setContentsMargins(0, 0, 0, 0);
    bankRow->addWidget(new QLabel(QStringLiteral("Банк"), pBank_));
    bankRow->addWidget(NewBookField(pBank_, "eBankId", "BankId", 3017), 1);
    form->addRow(pBank_);
    pBank_->setVisible(CurrentRegistryContext().SeveralBanks);
    auto* ppNum = new TLwEditCustom(Body());
    ppNum->setObjectName(QStringLiteral("ePPNum"));
    ppNum->SetFieldName(QStringLiteral("PPNum"));
    form->addRow(QStringLiteral("Плат.пор. №"), ppNum);
    auto* ppDate = new TDateEdit(Body());
    ppDate->setObjectName(QStringLiteral("ePPDate"));
    ppDate->SetFieldName(QStringLiteral("PPDate"));
    form->addRow(QStringLiteral("Дата"), ppDate);
    form->addRow(QStringLiteral("Расч. место"), NewBookField(Body(), "ePlace", "Place", 229));
    lSum_ = new QLabel(Body());
    lSum_->setObjectName(QStringLiteral("lSum"));
    form->addRow(QStringLiteral("Сумма по реестру"), lSum_);
    layout->addLayout(form);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    // The page starts empty; its list of lines comes from PageFormClass, which knows it by its
    // index, 0.
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("TabEmps"));
    pages_->addTab(page, QStringLiteral("Работники"));
    layout->addWidget(pages_, 1);
    SetPageControl(pages_);
    resize(760, 600);
}

// The title is built anew from the base caption, so repeated calls don't pile up the suffix and
// switching the flag off removes it.
void TFormBankExport::SetNewRegistry(bool on)
{
    newRegistry_ = on;
    setWindowTitle(GetBaseCaption() + (on ? QStringLiteral(" (Добавление)") : QString()));
}

// The set is recognised by its contents: one that holds adding, viewing and copying together. Only
// for a new registry is changing added to it; any other set, and any set of an existing registry,
// comes back as it was.
TActionSet TFormBankExport::AdjustModeSet(const TActionSet& set) const
{
    TActionSet adjusted = set;
    // The cancel set: a new registry shown for change may still be given up.
    if (newRegistry_ && set.test(kOpAdd) && set.test(kOpView) && set.test(kOpCopy))
        adjusted.set(kOpChange);
    return adjusted;
}

// The comments are kept in one line parted by semicolons, newest first; "a;b;;c" gives a, b and c.
// Without user settings the list is simply empty.
QStringList TFormBankExport::RememberedComments()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return {};
    QStringList items = ini->ReadString(kCommSection, kCommKey, QString()).split(u';', Qt::SkipEmptyParts);
    return items.mid(0, kMaxComments);
}

void TFormBankExport::SetRec(TTableRec* rec)
{
    TChildFormAvto::SetRec(rec);
    ShowSum();
}

// Fills the card from the record. The comment is set by hand because its box has no field name,
// and the sum is read again because it isn't part of the record.
void TFormBankExport::BindControls()
{
    ::BindControls(Body(), GetRec());
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    eComm_->setEditText(rec->FieldByName(QStringLiteral("Comm"))->GetAsString());
    // The budget is fixed once the registry has one (its first sheet's).
    const TFldRec* bud = rec->FindField(QStringLiteral("Bud"));
    // The budget can be chosen only in an edit mode and while it is still 0: a registry with Bud 3
    // shows it locked.
    eBud_->setEnabled(InModeSet(Mode(), TModeSet::Edit) && (!bud || bud->GetAsInteger() == 0));
    ShowSum();
}

// The sum comes from the database by the registry's ID, not from the card. Without a record, an ID
// or a connection, or when the query fails, an empty amount is shown, so the sum can't keep the
// card from opening.
void TFormBankExport::ShowSum()
{
    TTableRec* rec = GetRec();
    const TFldRec* id = rec ? rec->FindField(QStringLiteral("Id")) : nullptr;
    Currency sum;
    try {
        if (id && id->GetAsInteger() != 0 && RegistryConnection())
            sum = RegistrySum(*RegistryConnection(), id->GetAsInteger());
    } catch (const std::exception&) {
        sum = Currency();
    }
    lSum_->setText(RegistryMoneyText(sum));
}

// Only looks on: the event is always passed to the base, so the editor still does its own work on
// gaining and losing focus.
bool TFormBankExport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eRegDate_) {
        if (event->type() == QEvent::FocusIn)
            DateEntered();
        else if (event->type() == QEvent::FocusOut)
            DateLeft();
    }
    return TChildFormAvto::eventFilter(watched, event);
}

// Keeps the date as it was on entry; DateLeft needs its month to tell a period that followed the
// date from one chosen by hand.
void TFormBankExport::DateEntered()
{
    enteredDate_ = eRegDate_->Date();
}

// Lets the period follow the registry date. If the date was 15 March and the period March, leaving
// with 2 April sets the period to 1 April; had the period been January, it would stay. An empty
// period is always filled. A date that is unreadable or zero changes nothing, nor does leaving the
// field in view mode.
void TFormBankExport::DateLeft()
{
    if (!hasVedPer_ || !InModeSet(Mode(), TModeSet::Edit))
        return;
    // The editor takes its text only after this event: the text is read.
    TDateTime date;
    if (!ReadMaskedDate(eRegDate_->text(), date) || date.Value() == 0)
        return;
    const TDateTime period = eVedPer_->GetDate();
    // A period set by hand to another month stays.
    if (period.Value() != 0 && MonthStart(period).Value() != MonthStart(enteredDate_).Value())
        return;
    eVedPer_->SetDate(MonthStart(date));
    // The new date becomes the one to compare with, so a later leave is measured against the month
    // the period now has.
    enteredDate_ = date;
}

// Always lets the save go on; its work is to bring into the record what the editors don't, namely
// the comment and the user's code, and to remember the comment. In view mode nothing is touched.
bool TFormBankExport::CanSave()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString comment = eComm_->currentText().trimmed();
    rec->FieldByName(QStringLiteral("Comm"))->SetAsString(comment.left(255));
    if (TLwDatabase* db = CurDatabase())
        rec->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(db->UserCode());
    if (!comment.isEmpty()) {
        QStringList items = RememberedComments();
        // A comment used again moves to the front instead of appearing twice: a, b, c becomes b,
        // a, c after saving b. Past 32 entries the oldest drops out.
        items.removeAll(comment);
        // The semicolon parts the stored entries, so it becomes a comma in the remembered copy;
        // the record keeps the comment as typed.
        items.prepend(comment.contains(u';') ? QString(comment).replace(u';', u',') : comment);
        items = items.mid(0, kMaxComments);
        if (TLwIniFile* ini = UserSettings())
            ini->WriteString(kCommSection, kCommKey, items.join(u';'));
    }
    return true;
}

// Returns a maker of the page's window, not the window itself, and null for any index but 0. Each
// change of the lines then comes back to the card through PageCreated.
TPageFormClass TFormBankExport::PageFormClass(int index) const
{
    if (index != 0)
        return nullptr;
    // The method is const, but the connected handler must change the card. Since the card is the
    // connection's context, Qt drops the connection when the card is destroyed.
    auto* self = const_cast<TFormBankExport*>(this);
    return [self](QWidget* owner) -> QWidget* {
        auto* lines = new TGridBankExportLst(owner);
        connect(lines, &TGridBankExportLst::linesChanged, self, [self] { self->PageCreated(); });
        return lines;
    };
}

void TFormBankExport::PageCreated()
{
    // Taking sheets may have fixed the budget and bank: the card shows
    // the row as it is now.
    if (TTableRec* rec = GetRec())
        ::BindControls(Body(), rec);
    // The member version also renews the comment, the budget's lock and the sum, which the change
    // of lines may have altered.
    BindControls();
}

// Keeps a single list window: one already open is brought forward, and only lists marked IsChild
// count. As the window is deleted on closing, a later call finds none and makes a new one.
void ShowBankExportList(QWidget* mainForm)
{
    for (TGridBankExportHdr* open : mainForm->findChildren<TGridBankExportHdr*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridBankExportHdr(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}

// Until this has run, the command nBankExport has no handler from here. Opening the list reads the
// database, so a failure is shown as a message instead of leaving the handler as an exception.
void RegisterBankRegistryCommands()
{
    RegisterPayrollCommand(QStringLiteral("nBankExport"), [](QWidget* main) {
        try {
            ShowBankExportList(main);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    });
}
