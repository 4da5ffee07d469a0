/*
 * Lists who is connected, sends messages to chosen rows, removes lost rows and opens the stored
 * message history of a user. CanDoRow decides from the IsMess and Lost fields what a row allows,
 * and the buttons, sending and both ways of clearing rest on it. After a change the current key is
 * read and the list reopened, so it shows the new state. The history is a second list over
 * LwMessages, limited by the UsrCode and Arm that its opener sets before Execute. Both lists find
 * their connection through ListDatabase.
 */
#include "libmain/messages/gui/gridmessystem.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/messages/gui/formpopupmessage.h"
#include "libmain/messages/messagelist.h"
#include "libmain/messages/messagestore.h"
#include "libmain/messages/plmail.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QToolBar>

namespace {

// Tries in order the connection given explicitly, the one named by the list's query, the messages'
// database and the current one. The result can be null if the last one is.
TLwDatabase* ListDatabase(TLwDatabase* own, const TFormDataSet& list)
{
    if (TLwDatabase* d = own ? own : DatabaseByName(list.qSelect()->DatabaseName()))
        return d;
    TLwDatabase* d = MesDatabase();
    return d ? d : CurDatabase();
}

// Sets every right on the list, so the choice of what it offers is left to SetOperations and the
// checks by row.
void GrantEveryRight(TFormDataSet& list)
{
    TActionSet all;
    all.set();
    list.SetRights(all);
}

} // namespace

TGridMesSystem::TGridMesSystem(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridMesSystem"));
    SetBaseCaption(QStringLiteral("Пользователи"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("TreeKey"));
    // TreeKey is not a whole number, so the list must not treat its key as one.
    SetNonIntegerKey(true);
    // Marked rows are the addressees of one message in SendMessages.
    Grid()->SetMultiSelected(true);
    fltActive_ = new TFltBoolean(this);
    fltActive_->SetName(QStringLiteral("FltActive"));
    fltActive_->SetTitle(QStringLiteral("Подключенные"));
    // The filter does not form its own condition; PrepareQuery reads its state and hands it to
    // OnlineRowsSql.
    fltActive_->ToSQL = false;
    fltActive_->SetFilter(GetFilter());
    fltActive_->SetRowText(0, QStringLiteral("Да"));
    fltActive_->SetIsOn(true);
    // The standard change operation is reused for sending: in this list kOpChange means "write to
    // this row".
    if (QAction* send = Button(QStringLiteral("BtnChange"))) {
        send->setText(QStringLiteral("Сообщение"));
        send->setToolTip(QStringLiteral("Послать сообщение (Ctrl+Enter)"));
    }
    btnClear_ = new QAction(QStringLiteral("Почистить"), this);
    btnClear_->setObjectName(QStringLiteral("BtnClear"));
    btnClear_->setToolTip(QStringLiteral("Почистить потерянные записи"));
    btnHistory_ = new QAction(QStringLiteral("История"), this);
    btnHistory_->setObjectName(QStringLiteral("BtnHistory"));
    btnHistory_->setToolTip(QStringLiteral("Просмотреть историю сообщений"));
    // Pictured as the list's own buttons beside them are.
    DMBmp().SetItemImage(btnClear_, 55);
    DMBmp().SetItemImage(btnHistory_, 59);
    ButtonBar()->addAction(btnClear_);
    ButtonBar()->addAction(btnHistory_);
    connect(btnClear_, &QAction::triggered, this, &TGridMesSystem::ClearLost);
    connect(btnHistory_, &QAction::triggered, this, &TGridMesSystem::ShowHistory);
    // The buttons follow the row once the move is complete.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] {
        UpdateActions(true);
        UpdateMenus();
    });
    GrantEveryRight(*this);
    SetOperations(ActionSetOf({kOpChange, kOpDelete, kOpRefresh, kOpFilter}));
    resize(900, 420);
}

// A null connection only clears db_; the query keeps its database name, and Database() then goes
// by that.
void TGridMesSystem::SetDatabase(TLwDatabase* db)
{
    db_ = db;
    if (db)
        qSelect()->SetDatabaseName(db->DatabaseName());
}

TLwDatabase* TGridMesSystem::Database() const
{
    return ListDatabase(db_, *this);
}

void TGridMesSystem::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Only connected users are asked for when the filter is both switched on and set to "Да";
    // switching it off has the same effect as "no".
    qSelect()->SetSql(QStringList{OnlineRowsSql(fltActive_->IsOn() && fltActive_->Value())});
}

void TGridMesSystem::GetColumnDefs(QStringList& lines)
{
    // Each line starts with the caption and the field name; the fields have to exist in the result
    // of OnlineRowsSql.
    lines = QStringList{QStringLiteral("login;loginame;30"), QStringLiteral("Пользователь;UsrName;30"),
                        QStringLiteral("АРМ;Arm;15"),        QStringLiteral("Имя компьютера;hostname;15"),
                        QStringLiteral("№ Сессии;spid;10"),  QStringLiteral("Начало работы;LoginTime;20")};
}

// Trimmed, so that padding in a column affects neither comparisons such as IsMess with "1" nor the
// address passed on for sending.
QString TGridMesSystem::RowText(int row, const char* field) const
{
    const TLwDataSet* data = GetDataSet();
    return data->RowText(row, data->FieldIndex(QLatin1String(field))).trimmed();
}

// A listening row that is not lost can get a message, a listening row that is lost can be deleted,
// and a row that does not listen allows neither. The two operations therefore exclude each other.
// Other codes are not restricted by the row, but a negative row allows nothing.
bool TGridMesSystem::CanDoRow(int row, int operation) const
{
    if (row < 0)
        return false;
    const TLwDataSet* data = GetDataSet();
    const bool listener = data->RowValue(row, data->FieldIndex(QStringLiteral("IsMess"))).toInt() != 0;
    const bool lost = data->RowValue(row, data->FieldIndex(QStringLiteral("Lost"))).toBool();
    switch (operation) {
    case kOpChange:
        return listener && !lost;
    case kOpDelete:
        return listener && lost;
    default:
        return true;
    }
}

bool TGridMesSystem::CanDo(int operation) const
{
    // HasRows comes first so that no field is read from an empty list.
    return HasRows() && CanDoRow(GetDataSet()->CurrentRow(), operation);
}

void TGridMesSystem::UpdateMenus()
{
    TGridTools::UpdateMenus();
    // The menus enable every row operation while rows exist; these two
    // depend on the row.
    for (QAction* action : {Button(QStringLiteral("BtnDelete")), Button(QStringLiteral("BtnChange"))}) {
        bool enabled = action && action->isEnabled();
        if (action) {
            ActionStateChanging(action, enabled);
            action->setEnabled(enabled);
        }
    }
}

// Only narrows what the base class allows: an action already disabled stays so. Sending is also
// enabled by marks alone, since SendMessages prefers them and the current row then need not be a
// receiver.
void TGridMesSystem::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridTools::ActionStateChanging(action, enabled);
    if (!enabled)
        return;
    if (action == Button(QStringLiteral("BtnDelete")))
        enabled = CanDo(kOpDelete);
    else if (action == Button(QStringLiteral("BtnChange")))
        enabled = CanDo(kOpChange) || !Grid()->Marks().isEmpty();
}

bool TGridMesSystem::ExecuteOperation(int code)
{
    bool result = false;
    if (code == kOpChange)
        result = SendMessages();
    else if (code == kOpDelete)
        result = DeleteLost();
    else
        return TGridTools::ExecuteOperation(code);
    if (result) {
        // The key is read while the old data is still open, so that the reopened list can return
        // to the same row.
        SetKeyValue(ReadKeyFromDataSet());
        Reopen();
    }
    return result;
}

// Writes one message and sends it to the marked rows, or to the current row when no mark can be
// used. Returns true if at least one was sent, which makes ExecuteOperation reload the list.
bool TGridMesSystem::SendMessages()
{
    const TLwDataSet* data = GetDataSet();
    QList<int> rows;
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            rows << row;
    if (rows.isEmpty()) {
        if (!CanDo(kOpChange))
            return false;
        rows << data->CurrentRow();
    }
    TLwDatabase* d = Database();
    TFormPopupMessage compose(this);
    // The time line of the window carries the addressee here: the user's name without marks, or
    // "Адресатам...(3)" for three marks. The number counts marks, including rows skipped later.
    compose.SetComposeMode(CurArmLabel(), d ? d->GetShortUserName() : QString(),
                           Grid()->Marks().isEmpty() ? RowText(data->CurrentRow(), "UsrName")
                                                     : QStringLiteral("Адресатам...(%1)").arg(Grid()->Marks().size()));
    // The caption beside that line is changed to match, found by its object name.
    if (auto* to = compose.findChild<QLabel*>(QStringLiteral("lAddr")))
        to->setText(QStringLiteral("Кому:"));
    if (RunModal(compose) != QDialog::Accepted)
        return false;
    int sent = 0;
    for (int row : rows) {
        // User rows and lost rows receive nothing.
        if (!CanDoRow(row, kOpChange))
            continue;
        // Caught for each row, so one failed addressee does not stop the rest. With five rows, one
        // lost and one failing, three are sent and the result is true.
        try {
            SendSystemMessage(RowText(row, "AddressInfo"), compose.Subject(), compose.Text(), d);
            ++sent;
        } catch (const EPgError& e) {
            ShowError(e.Message());
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
    }
    // Cleared even if some rows failed; a cancelled window returns earlier and keeps the marks.
    Grid()->ClearMarks();
    return sent > 0;
}

bool TGridMesSystem::DeleteLost()
{
    if (!CanDo(kOpDelete))
        return false;
    if (Dialogs().MessageDlg(QStringLiteral("Удалить потерянную запись?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Удаление"))
        != mrYes)
        return false;
    // True only if something was really removed; otherwise the caller does not reload.
    return ClearLostWaits({RowText(GetDataSet()->CurrentRow(), "AddressInfo")}, Database()) > 0;
}

// Handles all lost rows of the loaded list in one call and, unlike DeleteLost, without asking. The
// list is reopened even when none was lost, so the button also refreshes it.
void TGridMesSystem::ClearLost()
{
    if (!HasRows())
        return;
    QStringList waits;
    for (int row = 0; row < GetDataSet()->RowCount(); ++row)
        if (CanDoRow(row, kOpDelete))
            waits << RowText(row, "AddressInfo");
    if (!waits.isEmpty())
        ClearLostWaits(waits, Database());
    SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

void TGridMesSystem::ShowHistory()
{
    if (!HasRows())
        return;
    const int row = GetDataSet()->CurrentRow();
    TGridMessageHst history(this);
    history.qSelect()->SetDatabaseName(qSelect()->DatabaseName());
    history.UsrCode = RowText(row, "UsrCode").toInt();
    // A listening row narrows the history to its own workstation; for other rows Arm stays empty
    // and the user's messages on all workstations are listed.
    if (RowText(row, "IsMess") == QStringLiteral("1"))
        history.Arm = RowText(row, "Arm");
    history.SetBaseCaption(QStringLiteral("История по ") + RowText(row, "UsrName"));
    history.setWindowTitle(history.BaseCaption());
    history.Execute();
    SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

void TGridMesSystem::FormShow()
{
    // Reset before the base class shows the window, so that the first activation after a show does
    // not load the data a second time.
    activated_ = false;
    TGridTools::FormShow();
}

void TGridMesSystem::changeEvent(QEvent* event)
{
    TGridTools::changeEvent(event);
    // The event comes both when the window gains and when it loses activation; only the gain
    // matters. After a show the first gain just sets activated_, and from the second on the list
    // is reloaded at its current key.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // A return to the window shows the state of now.
    if (activated_ && IsDataSetActive()) {
        SetKeyValue(ReadKeyFromDataSet());
        Reopen();
    }
    activated_ = true;
}

TGridMessageHst::TGridMessageHst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridMessageHst"));
    SetKeyFieldName(QStringLiteral("ID"));
    // Newest messages first; the names use the alias Mes from PrepareQuery and must change
    // together with it.
    DefaultOrderBy = QStringLiteral("Mes.RegDate DESC, Mes.ARM");
    GrantEveryRight(*this);
    SetOperations(ActionSetOf({kOpDelete, kOpView, kOpSort}));
    resize(900, 400);
}

void TGridMessageHst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer join keeps messages whose sender has no row in UsrList. The field Sender in the
    // result holds the user's name, not the code stored in LwMessages.
    QStringList lines{QStringLiteral("SELECT Mes.ID, Mes.ARMSender, Usl.UsrName Sender, Mes.RegDate, Mes.Subject, "
                                     "Mes.Message"),
                      QStringLiteral("FROM LwMessages Mes"),
                      QStringLiteral("LEFT OUTER JOIN UsrList Usl ON Usl.UsrCode=Mes.Sender")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridMessageHst::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("АРМ автора;ARMSender;15"), QStringLiteral("Автор;Sender;25"),
                        QStringLiteral("Дата/время;RegDate;20"), QStringLiteral("Тема;Subject;20"),
                        QStringLiteral("Сообщение;Message;40")};
}

// For user 17 and workstation X the condition asks for Mes.UserID 17 and Mes.ARM X; with an empty
// Arm only the user counts.
QString TGridMessageHst::GetWhere()
{
    QString where = QStringLiteral("Mes.UserID=") + SqlInt(UsrCode);
    if (!Arm.isEmpty())
        where += QStringLiteral(" AND Mes.ARM=") + SqlStr(Arm);
    return where;
}

bool TGridMessageHst::ExecuteOperation(int code)
{
    if (!HasRows())
        return false;
    const TLwDataSet* data = GetDataSet();
    const int row = data->CurrentRow();
    // Reads from the row that was current at the start, so it must not be used after Reopen.
    auto text = [data, row](const char* field) { return data->RowText(row, data->FieldIndex(QLatin1String(field))); };
    if (code == kOpView) {
        TMessageItem item;
        item.Arm = text("ARMSender");
        item.Sender = text("Sender");
        item.RegDate = data->RowValue(row, data->FieldIndex(QStringLiteral("RegDate"))).value<TDateTime>();
        item.Subject = text("Subject");
        item.Message = text("Message");
        TFormPopupMessage popup(this);
        popup.ShowMessageItem(&item);
        // With the selector hidden, closeEvent does not store a display kind, so looking at an old
        // message leaves the popup setting unchanged.
        if (auto* kind = popup.findChild<QWidget*>(QStringLiteral("eShowType")))
            kind->hide();
        if (auto* kind = popup.findChild<QWidget*>(QStringLiteral("lShowType")))
            kind->hide();
        RunModal(popup);
        return false;
    }
    if (code != kOpDelete)
        return false;
    if (Dialogs().MessageDlg(QStringLiteral("Удалить сообщение?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Удаление"))
        != mrYes)
        return false;
    // Nothing is passed as own connection, so the database name that ShowHistory copied into the
    // query decides.
    TLwDatabase* d = ListDatabase(nullptr, *this);
    try {
        d->Connection().ExecParams(QStringLiteral("DELETE FROM LwMessages WHERE ID=$1"), {text("ID").toInt()});
    } catch (const EPgError& e) {
        // On a database error the row stays in the list and nothing is reloaded.
        ShowError(e.Message());
        return false;
    }
    Reopen();
    return true;
}

// Keeps at most one such window: a repeated call runs Execute on the existing one, whose parent
// remains the owner of the call that created it.
void ShowUsersOnLine(QWidget* owner)
{
    // Becomes null by itself when closing frees the window, so the next call builds a new one.
    static QPointer<TGridMesSystem> window;
    if (!window) {
        window = new TGridMesSystem(owner);
        // Without this flag a grid with a parent would be placed inside the owner instead of being
        // a window of its own.
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->IsChild = true;
    }
    window->Execute();
}
