/*
 * Builds the message list of one folder: an SQL query over PlMessages put together from the
 * folder, the filters and the user's read log, and the operations on its rows. Reopen runs the
 * query, then RowChanged adapts the permitted operations to the current row's status. Reply,
 * forward and plain copy share the kOpCopy branch of ExecuteOperation, told apart by the flags
 * reply_ and forward_. SetFolder has to come before use, since it permits copying and GetWhere
 * needs the folder. Setting OpenUnread makes the next Reopen show unread messages in cards and
 * then read the list once more.
 */
#include "libmain/messages/gui/gridplmessage.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/messages/gui/formplmessage.h"
#include "libmain/messages/plmail.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QToolBar>

namespace {

// How many unread messages the unread run opens at most, newest first; the
// others stay unread for the next run.
constexpr int kUnreadCards = 10;

} // namespace

TGridPlMessage::TGridPlMessage(QWidget* parent) : TGridDBGridView(parent)
{
    setObjectName(QStringLiteral("GridPlMessage"));
    SetBaseCaption(QStringLiteral("Сообщения"));
    setWindowTitle(BaseCaption());
    // The key is the uuid text in braces that PrepareQuery selects as ID, hence a non-integer key.
    SetKeyFieldName(QStringLiteral("ID"));
    SetNonIntegerKey(true);
    // Sorting names the alias Tmp because ORDER BY stands in the outer query of PrepareQuery; the
    // filters below name Ms, as their conditions go into the inner WHERE.
    DefaultOrderBy = QStringLiteral("Tmp.RegDate DESC, Tmp.Status DESC");
    Grid()->SetMultiSelected(true);
    GetFilter()->Title = QStringLiteral("Фильтр по сообщениям");

    struct StringField {
        const char* name;
        const char16_t* title;
        const char* column;
    };
    // Column may be any SQL expression over Ms, not just a column: DstNames is an array and is
    // joined to text before it is compared.
    const StringField strings[] = {
        {"FltDstUsrName", u"Получатель", "Ms.DstUsrName"},
        {"FltDstProgID", u"В программу", "Ms.DstProgID"},
        {"FltDstCompName", u"На компьютер", "Ms.DstCompName"},
        {"FltDstNames", u"Копия", "array_to_string(Ms.DstNames, ', ')"},
        {"FltSrcUsrName", u"Отправитель", "Ms.SrcUsrName"},
        {"FltSrcProgID", u"Из программы", "Ms.SrcProgID"},
        {"FltSrcCompName", u"С компьютера", "Ms.SrcCompName"},
        {"FltSubject", u"Тема сообщения", "Ms.Subject"},
        {"FltBody", u"Содержание сообщения", "Ms.Body"},
    };
    auto* regDate = new TFltDate(this);
    regDate->SetName(QStringLiteral("FltRegDate"));
    regDate->SetTitle(QStringLiteral("Дата сообщения"));
    regDate->SetFieldName(QStringLiteral("Ms.RegDate"));
    regDate->WithTime = true;
    regDate->SetFilter(GetFilter());
    fltDays_ = new TFltInteger(this);
    fltDays_->SetName(QStringLiteral("FltDays"));
    fltDays_->SetTitle(QStringLiteral("За сколько последних дней"));
    // This filter has no field name; GetWhere turns its number of days into a condition on RegDate
    // itself.
    fltDays_->ToSQL = false;
    fltDays_->SetBoundValue(0, 7);
    fltDays_->SetFilter(GetFilter());
    for (const StringField& f : strings) {
        auto* field = new TFltString(this);
        field->SetName(QLatin1String(f.name));
        field->SetTitle(QString::fromUtf16(f.title));
        field->SetFieldName(QLatin1String(f.column));
        field->SetFilter(GetFilter());
    }
    fltRec_ = new TFltSelectValue(this);
    fltRec_->SetName(QStringLiteral("FltRec"));
    fltRec_->SetTitle(QStringLiteral("Подтверждения "));
    fltRec_->ToSQL = false;
    // The number after the equals sign is the value GetWhere tests: 0 adds no condition, 1 leaves
    // receipts out, 2 keeps nothing but receipts.
    fltRec_->SetStrings({QStringLiteral("с подтверждениями=0"), QStringLiteral("без подтверждений=1"),
                         QStringLiteral("только подтверждения=2")});
    fltRec_->SetFilter(GetFilter());
    fltRec_->SetRowText(0, QStringLiteral("без подтверждений"));
    fltRec_->SetIsOn(true);

    btnReply_ = new QAction(QStringLiteral("Ответить"), this);
    btnReply_->setObjectName(QStringLiteral("BtnReply"));
    btnReply_->setToolTip(QStringLiteral("Ответить на сообщение"));
    btnForward_ = new QAction(QStringLiteral("Переслать"), this);
    btnForward_->setObjectName(QStringLiteral("BtnForward"));
    btnForward_->setToolTip(QStringLiteral("Переслать на сообщение"));
    DMBmp().SetItemImage(btnReply_, 41);
    DMBmp().SetItemImage(btnForward_, 62);
    ButtonBar()->addAction(btnReply_);
    ButtonBar()->addAction(btnForward_);
    // The flag is up only while Operation runs; the kOpCopy branch reads it to choose the kind of
    // copy. It must drop again afterwards, or a later plain copy would become a reply.
    connect(btnReply_, &QAction::triggered, this, [this] {
        reply_ = true;
        Operation(kOpCopy);
        reply_ = false;
    });
    connect(btnForward_, &QAction::triggered, this, [this] {
        forward_ = true;
        Operation(kOpCopy);
        forward_ = false;
    });
    // Draft and sent rows permit different operations, so these are worked out again whenever the
    // current row moves.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { RowChanged(); });
    // What the user has not read yet stands out in the incoming folders.
    Grid()->OnRowFont = [this](int row, QFont& font) {
        if (!IncomingFolder())
            return;
        const TLwDataSet* data = GetDataSet();
        // Without a data set the index stays -1, and the test below then skips the row before data
        // is used.
        const int viewed = data ? data->FieldIndex(QStringLiteral("ViewCnt")) : -1;
        if (viewed >= 0 && row >= 0 && row < data->RowCount() && data->RowValue(row, viewed).toInt() == 0)
            font.setBold(true);
    };
    TActionSet all;
    all.set();
    SetRights(all);
    // Change and delete are left out here because RowChanged grants them for drafts; copy is added
    // by SetFolder.
    SetOperations(ActionSetOf({kOpAdd, kOpView, kOpFilter, kOpSort, kOpRefresh}));
    resize(1000, 500);
}

void TGridPlMessage::SetDatabase(TLwDatabase* db)
{
    // A null db clears the pointer but leaves the query's database name, so Database() may still
    // find the earlier connection by that name.
    db_ = db;
    if (db)
        qSelect()->SetDatabaseName(db->DatabaseName());
}

TLwDatabase* TGridPlMessage::Database() const
{
    // The order matters: the explicit connection first, then the one named by the query, then the
    // messages' database, and the current database last.
    if (TLwDatabase* d = db_ ? db_ : DatabaseByName(qSelect()->DatabaseName()))
        return d;
    TLwDatabase* d = MesDatabase();
    return d ? d : CurDatabase();
}

void TGridPlMessage::SetFolder(int folder)
{
    folder_ = folder;
    // The template name carries the folder number, for example Grid_3 for folder 3, which keeps
    // the column layouts of the folders apart.
    SetTemplateName(QStringLiteral("Grid_") + QString::number(folder));
    TActionSet ops = GetOperations();
    // Reply and forward depend on this operation too: UpdateMenus keeps both buttons disabled
    // until it is set.
    ops.set(kOpCopy);
    SetOperations(ops);
}

bool TGridPlMessage::IncomingFolder() const
{
    return folder_ == MesIncoming || folder_ == MesIncomingAwaiting || folder_ == MesUnread;
}

QString TGridPlMessage::GetWhere()
{
    QStringList parts;
    // The unread folder ignores the conditions of the ordinary filters, but the day limit and the
    // receipt choice below still apply to it.
    if (folder_ != MesUnread) {
        const QString own = TGridDBGridView::GetWhere();
        // The brackets keep an OR inside the filter text from escaping the AND that joins the
        // parts.
        if (!own.isEmpty())
            parts << QLatin1Char('(') + own + QLatin1Char(')');
    }
    // With the value 7 on the 10th, messages from the 3rd onward are listed. An unread run drops
    // the limit so that older unread messages are read too.
    if (fltDays_->IsOn() && !OpenUnread)
        parts << QStringLiteral("Ms.RegDate>=") + SqlDate(Today() - fltDays_->BoundValue(0).toInt());
    if (fltRec_->IsOn()) {
        const int kind = fltRec_->Value().toInt();
        if (kind == 1)
            parts << QStringLiteral("Ms.CodeReciept IS NULL");
        else if (kind == 2)
            parts << QStringLiteral("Ms.CodeReciept IS NOT NULL");
    }
    // The folder condition is added whatever the filters say; it ties the list to the folder and
    // the current user.
    parts << MesFolderCondition(folder_, MesUserCode(Database()));
    return parts.join(QStringLiteral(" AND "));
}

QString TGridPlMessage::GetOrderBy()
{
    // Applies only to the list read while OpenUnread is set. The cards do not follow this order:
    // OpenUnreadMessages walks its own list of ids.
    if (OpenUnread)
        return QStringLiteral("Tmp.RegDate, Tmp.Status DESC");
    return TGridDBGridView::GetOrderBy();
}

void TGridPlMessage::PrepareQuery()
{
    // The computed columns are built in the inner SELECT so that the outer one can test and sort
    // by them. ViewCnt counts log entries for this user, computer and program together, so a
    // message read on another computer still counts as unread here. ReciStr shows '!' while a
    // requested receipt has not come, and AnsBody takes the latest answer with Status 1.
    TGridDBGridView::PrepareQuery();
    TLwDatabase* d = Database();
    const int me = MesUserCode(d);
    // Goes into the SQL as a literal: outside the incoming folders the unread mark stays empty
    // even when ViewCnt is 0.
    const QString incoming = IncomingFolder() ? QStringLiteral("true") : QStringLiteral("false");
    QStringList lines{
        QStringLiteral("SELECT Tmp.*,"),
        QStringLiteral("  CASE WHEN Tmp.FlgReciept<>0 AND Tmp.ReciCnt=0 THEN '!' ELSE '' END ReciStr,"),
        QStringLiteral("  CASE WHEN Tmp.ViewCnt=0 AND ") + incoming + QStringLiteral(" THEN '●' ELSE '' END UnReadStr"),
        QStringLiteral("FROM (SELECT '{' || Ms.ID::text || '}' ID, Ms.ParentCode, Ms.GrpCode, Ms.RegDate,"),
        QStringLiteral("  Ms.SrcUsrCode, Ms.SrcUsrName, Ms.DstUsrCode, Ms.DstUsrName, Ms.Kind, Ms.Status,"),
        QStringLiteral("  Ms.Subject, Ms.Body, COALESCE(Ms.FlgReciept,0) FlgReciept, Ms.CodeReciept, Ms.ChgDate,"),
        QStringLiteral("  concat_ws(': ', NULLIF(Ms.Subject,''), NULLIF(Ms.Body,'')) SubjText,"),
        QStringLiteral("  concat_ws(' ', NULLIF(Ms.SrcProgID,''), NULLIF(Ms.SrcCompName,'')) SrcProgText,"),
        QStringLiteral("  concat_ws(' ', NULLIF(Ms.DstProgID,''), NULLIF(Ms.DstCompName,'')) DstProgText,"),
        QStringLiteral("  concat_ws(', ', NULLIF(Ms.DstUsrName,''), NULLIF(array_to_string(Ms.DstNames, ', '),'')) "
                       "DstText,"),
        QStringLiteral("  CASE WHEN COALESCE(Ms.FlgRead,0)<>0 THEN '*' ELSE ' ' END FlgReadStr,"),
        QStringLiteral("  (SELECT count(*)::int FROM PlMessages R WHERE R.CodeReciept=Ms.ID) ReciCnt,"),
        QStringLiteral("  (SELECT count(*)::int FROM PlMessagesLog L WHERE L.MessageID=Ms.ID AND L.UsrCode=")
            + SqlInt(me) + QStringLiteral(" AND L.CompName=") + SqlStr(MesCompName()) + QStringLiteral(" AND L.ProgID=")
            + SqlStr(MesProgID()) + QStringLiteral(") ViewCnt,"),
        QStringLiteral("  (SELECT concat_ws(' ', Ans.SrcUsrName, Ans.Subject, Ans.Body) FROM PlMessages Ans"),
        QStringLiteral("   WHERE Ans.ParentCode=Ms.ID AND Ans.Status=1 ORDER BY Ans.RegDate DESC LIMIT 1) AnsBody"),
        QStringLiteral("  FROM PlMessages Ms"),
    };
    if (const QString where = GetWhere(); !where.isEmpty())
        lines << QStringLiteral("  WHERE ") + where;
    lines << QStringLiteral(") Tmp");
    // ViewCnt is an alias of the inner SELECT, so this condition can stand only in the outer query
    // and not in GetWhere.
    if (folder_ == MesUnread)
        lines << QStringLiteral("WHERE Tmp.ViewCnt = 0");
    if (const QString order = GetOrderBy(); !order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order;
    qSelect()->SetSql(lines);
}

void TGridPlMessage::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Треб. ответ;ReciStr;6"),
                        QStringLiteral("Не прочитано;UnReadStr;8"),
                        QStringLiteral("Треб. подтв.;FlgReadStr;6"),
                        QStringLiteral("Дата;RegDate;14"),
                        QStringLiteral("Тема, содержание;SubjText;40"),
                        QStringLiteral("Отправитель;SrcUsrName;12"),
                        QStringLiteral("Из программы / с компьютера;SrcProgText;15"),
                        QStringLiteral("Получатель;DstText;20"),
                        QStringLiteral("В программу / на компьютер;DstProgText;15"),
                        QStringLiteral("Ответ;AnsBody;40"),
                        QStringLiteral("Дата изменения;ChgDate;14")};
}

QString TGridPlMessage::RowText(const char* field) const
{
    const TLwDataSet* data = GetDataSet();
    if (!HasRows())
        return QString();
    return data->RowText(data->CurrentRow(), data->FieldIndex(QLatin1String(field)));
}

bool TGridPlMessage::CurrentMessage(TPlMessage& message) const
{
    const QString id = RowText("ID");
    // The row gives only the ID; the message itself is read from the database, so it may be newer
    // than what the list shows.
    return !id.isEmpty() && ReadPlMessage(id, message, Database());
}

bool TGridPlMessage::CurrentUnread() const
{
    // Relies on ViewCnt as the list last read it, so a message viewed since then counts as unread
    // until the next Reopen.
    return IncomingFolder() && HasRows() && RowText("ViewCnt").trimmed() == QStringLiteral("0");
}

void TGridPlMessage::RowChanged()
{
    if (!HasRows())
        return;
    TActionSet ops = GetOperations();
    const bool draft = RowText("Status").trimmed() == QStringLiteral("0");
    // Status 0 is a draft. Only drafts may be changed or deleted, and the operations are set again
    // just when the result differs.
    ops.set(kOpChange, draft);
    ops.set(kOpDelete, draft);
    if (ops != GetOperations())
        SetOperations(ops);
    UpdateMenus();
}

void TGridPlMessage::UpdateMenus()
{
    TGridDBGridView::UpdateMenus();
    // HasRows is needed here: without rows RowText gives an empty string, which differs from "0"
    // and would pass for a sent message.
    const bool sent = HasRows() && RowText("Status").trimmed() != QStringLiteral("0");
    const bool copy = GetOperations().test(kOpCopy);
    btnReply_->setEnabled(copy && sent);
    btnForward_->setEnabled(copy && sent);
}

void TGridPlMessage::Reopen()
{
    TGridDBGridView::Reopen();
    RowChanged();
    // During the unread run nested refreshes do not call back; the Reread at the end does, once
    // the views are logged.
    if (OnRefreshed && !runningUnread_)
        OnRefreshed();
    if (!OpenUnread || runningUnread_)
        return;
    // Both flags change before the first card opens. A refresh caused by a card then returns above
    // instead of starting a second run, and the closing Reread finds OpenUnread already cleared,
    // which ends the recursion.
    runningUnread_ = true;
    OpenUnread = false;
    try {
        OpenUnreadMessages();
    } catch (...) {
        // Without this reset an exception would leave the flag up, and later refreshes would
        // neither call OnRefreshed nor start an unread run.
        runningUnread_ = false;
        throw;
    }
    runningUnread_ = false;
    Reread();
}

void TGridPlMessage::Reread()
{
    // The key has to be saved before Reopen replaces the rows it is read from.
    if (HasRows())
        SetKeyValue(ReadKeyFromDataSet());
    Reopen();
}

int TGridPlMessage::OpenUnreadMessages()
{
    TLwDatabase* d = Database();
    const QStringList ids = UnreadIncomingIds(d);
    int shown = 0;
    // The newest first; what is not shown now stays unread.
    for (qsizetype i = ids.size() - 1; i >= 0 && shown < kUnreadCards; --i) {
        TPlMessage m;
        if (!ReadPlMessage(ids.at(i), m, d))
            continue;
        ShowMessageCard(kOpView, m, d, this, MesUnread);
        ++shown;
    }
    return shown;
}

QStringList TGridPlMessage::MarkedIds() const
{
    QStringList ids;
    const TLwDataSet* data = GetDataSet();
    const int field = data->FieldIndex(QStringLiteral("ID"));
    // Marks whose row is no longer in the data set give a negative row and are skipped. If nothing
    // remains, the current row stands in. DeleteMarked checks HasRows before calling, so the data
    // set is there.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            ids << data->RowText(row, field);
    if (ids.isEmpty() && HasRows())
        ids << RowText("ID");
    return ids;
}

bool TGridPlMessage::DeleteMarked()
{
    if (!HasRows())
        return false;
    const QStringList ids = MarkedIds();
    if (Dialogs().MessageDlg(QStringLiteral("Отмечено записей: %1.\rУдалить их все?").arg(ids.size()),
                             TMsgDlgType::Confirmation, mbYes | mbNo, QStringLiteral("Удаление отмеченных"))
        != mrYes)
        return false;
    // A negative count means failure and keeps the marks. With 5 marked rows of which 3 are the
    // user's drafts, 3 are deleted and the message says 3 of 5.
    const int gone = DeleteOwnDrafts(ids, Database());
    if (gone < 0)
        return false;
    if (gone < ids.size())
        ShowMessage(
            QStringLiteral("Удалено записей: %1 из %2. Удаляются только Ваши черновики.").arg(gone).arg(ids.size()));
    Grid()->ClearMarks();
    // True makes ExecuteOperation read the list again; when nothing was deleted the rows are
    // unchanged and no refresh is needed.
    return gone > 0;
}

bool TGridPlMessage::ExecuteOperation(int code)
{
    TLwDatabase* d = Database();
    // Remembered before a card opens, so that the refresh afterwards can return to this row;
    // invalid when the list is empty.
    const QVariant key = HasRows() ? ReadKeyFromDataSet() : QVariant();
    bool result = false;
    switch (code) {
    case kOpAdd: {
        TPlMessage m;
        m.SrcUsrCode = MesUserCode(d);
        m.SrcUsrName = MesUserName(d);
        m.SrcProgID = MesProgID();
        m.SrcCompName = MesCompName();
        m.RegDate = Now();
        result = ShowMessageCard(kOpAdd, m, d, this, folder_);
        if (result)
            SetKeyValue(m.ID);
        break;
    }
    case kOpChange:
    case kOpView: {
        TPlMessage m;
        if (!CurrentMessage(m))
            return false;
        // The fresh record decides, not the row: a draft sent since the list was read opens for
        // viewing only.
        if (code == kOpChange && m.Status != 0)
            code = kOpView;
        const bool unread = CurrentUnread();
        result = ShowMessageCard(code, m, d, this, folder_);
        // A message read now no longer shows as unread.
        result = result || unread;
        SetKeyValue(key);
        break;
    }
    case kOpCopy: {
        TPlMessage row;
        if (!CurrentMessage(row))
            return false;
        const TPlCopyKind kind = reply_ ? TPlCopyKind::Reply : (forward_ ? TPlCopyKind::Forward : TPlCopyKind::Copy);
        TPlMessage m = PlMessageCopy(row, kind, d);
        result = ShowMessageCard(kOpCopy, m, d, this, folder_);
        // A saved copy becomes the current row; a cancelled one, or one without an ID, returns to
        // the source row.
        SetKeyValue(result && !m.ID.isEmpty() ? QVariant(m.ID) : key);
        break;
    }
    case kOpDelete:
        result = DeleteMarked();
        break;
    default:
        return TGridDBGridView::ExecuteOperation(code);
    }
    // The branches above set the key first, because this refresh uses it to find the row again.
    if (result)
        Reopen();
    return result;
}
