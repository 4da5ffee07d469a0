/*
 * Shows the locks held on documents and releases the ones the user picks. Opening the list runs
 * PrepareQuery, which builds the SQL from the filter and notes in queryWithProcesses_ whether
 * session data was asked for; RowBold later reads that note to judge the loaded rows. The delete
 * operation is rerouted to Unlock, which turns rows into table and document keys, asks for
 * confirmation and hands the keys to UnlockDocs. The lines that call returns stay in protocol_
 * until the next release.
 */
#include "admin/gui/gridlocked.h"

#include "admin/admlocks.h"
#include "admin/gui/admlists.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/util/progress.h"
#include "platform/dialogs.h"

#include <QAction>

TGridLocked::TGridLocked(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLocked"));
    SetBaseCaption(QStringLiteral("Блокировки"));
    setWindowTitle(BaseCaption());
    // A lock is identified by table and document together, so the key has two fields and has to be
    // declared as non-integer on the next line.
    SetKeyFieldName(QStringLiteral("TblID,DocID"));
    SetNonIntegerKey(true);
    DefaultOrderBy = QStringLiteral("TblID,DocID,LockDate");
    GetFilter()->Title = QStringLiteral("Фильтр блокировок");
    AddAdmFilterFields(*this, {{TAdmFlt::String, "Sl.TableName", u"Таблица", "FltTblID"},
                               {TAdmFlt::String, "Sl.DocId", u"Документ", "FltDocID"},
                               {TAdmFlt::Integer, "LwLockHours(Sl.LockDate)", u"Время захвата (часов)", "FltHourLock"},
                               {TAdmFlt::String, "Sl.UsrID", u"Пользователь", "FltUsrID"},
                               {TAdmFlt::String, "Sl.ArmID", u"АРМ", "FltArmID"},
                               {TAdmFlt::String, "Sl.Descr", u"Примечание", "FltComm"}});
    // Added in a call of its own so that the returned field is this switch. The cast relies on the
    // Boolean kind given here: another kind would make WithProcesses read the wrong type.
    fltProcess_ = static_cast<TFltBoolean*>(
        AddAdmFilterFields(*this, {{TAdmFlt::Boolean, "FltProcess", u"Показывать процессы", "FltProcess"}}));
    // The standard delete button serves as the unlock button, which is why ExecuteOperation
    // catches kOpDelete. The button is looked up by name and skipped if it is not there.
    if (QAction* unlock = Button(QStringLiteral("BtnDelete"))) {
        unlock->setText(QStringLiteral("Разблокировать"));
        unlock->setToolTip(QStringLiteral("Разблокировать"));
    }
    Grid()->SetMultiSelected(true);
    Grid()->OnRowFont = [this](int row, QFont& font) {
        if (RowBold(row))
            font.setBold(true);
    };
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpDelete, kOpFilter, kOpSort, kOpRefresh}));
    resize(900, 420);
}

bool TGridLocked::WithProcesses() const
{
    // Both parts count: the condition must be switched on in the filter and its value must be yes.
    // A yes in a condition that is switched off does not bring in the processes.
    return fltProcess_->IsOn() && fltProcess_->Value();
}

void TGridLocked::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The answer is kept with the query because the filter can change while the old rows are still
    // on screen. RowBold must judge rows by the query that loaded them.
    queryWithProcesses_ = WithProcesses();
    qSelect()->SetSql(LocksSelectSql(queryWithProcesses_, GetWhereClause(), GetOrderByClause()));
}

void TGridLocked::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таблица;TblID;15"),          QStringLiteral("Документ;DocID;10"),
                        QStringLiteral("Время захвата;LockDate;15"), QStringLiteral("Заблокирован;Locked;12"),
                        QStringLiteral("Пользователь;UsrID;20"),     QStringLiteral("АРМ;ArmID;15")};
    // The session fields are listed just when the filter asks for processes, before the note
    // column, so that one stays last in both layouts.
    if (WithProcesses())
        lines << QStringLiteral("Имя компьютера;hostname;15") << QStringLiteral("Вх.идентификатор;loginame;15")
              << QStringLiteral("№ Сессии;spid;10") << QStringLiteral("Начало работы;login_time;20")
              << QStringLiteral("Состояние;status;15");
    lines << QStringLiteral("Примечание;Comm;20");
}

// Decides the font of one row from its age and, if sessions were loaded, from whether one was
// found. A row outside the data is plain, which covers painting while the list is empty.
bool TGridLocked::RowBold(int row) const
{
    const TLwDataSet* data = GetDataSet();
    if (!data || row < 0 || row >= data->RowCount())
        return false;
    const int hours = data->RowValue(row, data->FieldIndex(QStringLiteral("HourLock"))).toInt();
    // Starts as true so that a list loaded without processes does not treat each holder as gone.
    // With processes, an empty spid means no session: a lock 3 hours old with a null spid is
    // passed on as (3, true, false).
    bool found = true;
    if (queryWithProcesses_) {
        const int spid = data->FieldIndex(QStringLiteral("spid"));
        found = spid >= 0 && !data->RowValue(row, spid).isNull();
    }
    return LockRowBold(hours, queryWithProcesses_, found);
}

bool TGridLocked::ExecuteOperation(int code)
{
    if (code == kOpDelete)
        return Unlock();
    return TGridTools::ExecuteOperation(code);
}

// Returns true once a release has run, and false when there are no rows or the user declines.
// Errors from UnlockDocs are not caught for good here, so they reach the caller.
bool TGridLocked::Unlock()
{
    TLwDataSet* data = GetDataSet();
    if (!HasRows())
        return false;
    const int table = data->FieldIndex(QStringLiteral("TblID"));
    const int doc = data->FieldIndex(QStringLiteral("DocID"));
    QList<TLockKey> keys;
    // Marks are bookmarks, not row numbers. One that no longer leads to a row gives a negative
    // number and is left out, so the count in the question covers just the rows that were found.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            keys << TLockKey{data->RowValue(row, table).toString(), data->RowValue(row, doc).toString()};
    const QString caption = QStringLiteral("Разблокирование");
    if (keys.size() <= 1) {
        const int row = data->CurrentRow();
        keys = {TLockKey{data->RowValue(row, table).toString(), data->RowValue(row, doc).toString()}};
        if (Dialogs().MessageDlg(QStringLiteral("Разблокировать данную запись?"), TMsgDlgType::Confirmation,
                                 mbYes | mbNo, caption)
            != mrYes)
            return false;
        TLwQuery query(qSelect()->DatabaseName());
        protocol_ = UnlockDocs(query, keys);
        Grid()->ClearMarks();
        return true;
    }
    if (Dialogs().MessageDlg(QStringLiteral("Заблокировано записей:") + QString::number(keys.size())
                                 + QStringLiteral("\nРазблокировать?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo, caption)
        != mrYes)
        return false;
    TProgressLog* log = OpenProgressWindow(QStringLiteral("Разблокировка документов."));
    try {
        TLwQuery query(qSelect()->DatabaseName());
        // Lets UnlockDocs ask whether the user has pressed cancel. The window pointer is tested
        // first, so without a window the answer is simply no.
        protocol_ = UnlockDocs(query, keys, [log] { return log && log->Cancelled(); });
    } catch (...) {
        // The progress window has to be closed on this path too, or it would stay open after the
        // error has left the method.
        CloseProgressWindow();
        throw;
    }
    // The protocol is written to the progress window before it closes; the copy in protocol_
    // remains readable through Protocol() afterwards.
    for (const QString& line : std::as_const(protocol_))
        ShowProgressMessage(line);
    CloseProgressWindow();
    Grid()->ClearMarks();
    return true;
}

void ShowLocks()
{
    TGridLocked list;
    list.Execute();
}
