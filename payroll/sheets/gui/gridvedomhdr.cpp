/*
 * Lists the saved transfer list headers of one family and runs the list window in place of a card.
 * SetFamily picks the family, whose prefix then selects the headers shown, marks new ones and
 * forms the subtype. RunCard carries an operation through: it inserts or takes the header, hands
 * it to the lines window, and afterwards clears up the header, the lock and the grid according to
 * how that window was left. Below the class are the choice of window for a family and the menu
 * commands that open the list.
 */
#include "payroll/sheets/gui/gridvedomhdr.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/doclocks.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/fltcou.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/sheets/gui/gridvedomlst.h"
#include "payroll/work/gui/listfilterfields.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDateTime>

#include <memory>

TGridVedomHdr::TGridVedomHdr(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridVedomHdr"));
    SetKeyFieldName(QStringLiteral("ID"));
    TableName = QStringLiteral("ZpVedomHdr");
    DocLocking = true;
    TActionSet ops;
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpFilter, kOpSort})
        ops.set(op);
    SetOperations(ops);
    TActionSet rights = ops;
    rights.set(kOpView);
    SetRights(rights);
    DefaultOrderBy = QStringLiteral("VH.NumVed,VH.Name,VH.Created");
    GetFilter()->Title = QStringLiteral("Фильтр по ведомости");
    AddListFilterField<TFltString>(this, "FltName", QStringLiteral("Наименование"), QStringLiteral("VH.Name"));
    AddListFilterField<TFltDate>(this, "FltCreated", QStringLiteral("Дата создания"), QStringLiteral("VH.Created"));
    fltCou_ = AddCouBitsFilter(*GetFilter(), QStringLiteral("VH.Reg"));
    // GetWhere passes this filter to MakeCouWhere itself, so it is kept out of the SQL the filter
    // set builds; otherwise the branch condition could appear twice.
    if (fltCou_)
        fltCou_->ToSQL = false;
    // A family is always set, so the prefix and caption are valid even if the caller never chooses
    // one.
    SetFamily(TTransferKind::Post);
}

void TGridVedomHdr::SetFamily(TTransferKind kind)
{
    // GetWhere and RunCard look the prefix up through kind_ at the time of use, so kind_ is all
    // that has to change for them. The list must be read again if it is already open.
    kind_ = kind;
    menuCaption_ = TransferKindInfo(kind).Title;
    SetSubType(TransferKindInfo(kind).Prefix);
    UpdateCaption();
}

void TGridVedomHdr::UpdateCaption()
{
    SetBaseCaption(QStringLiteral("Список ведомостей(") + menuCaption_ + u')');
    setWindowTitle(BaseCaption());
}

void TGridVedomHdr::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList lines{
        QStringLiteral("SELECT VH.ID, VH.NumVed, VH.Name, VH.Created, Reg.Name RegName, Typ.Name TypName"),
        QStringLiteral("FROM ZpVedomHdr VH"), QStringLiteral("LEFT OUTER JOIN RefWithC Typ ON Typ.Code=VH.CodeType"),
        QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=VH.Reg")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

QString TGridVedomHdr::GetWhere()
{
    QString where = TGridTools::GetWhere();
    // The family and branch conditions are added to the user's filter, so no filter setting can
    // bring in headers of another family.
    AppendAnd(where, QStringLiteral("VH.VedPrefix=") + SqlStr(TransferKindInfo(kind_).Prefix));
    AppendAnd(where, MakeCouWhere(QString(), CurCou(), fltCou_, QStringLiteral("VH.Reg")));
    return where;
}

void TGridVedomHdr::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Номер ведомости;NumVed;10"), QStringLiteral("Наименование;Name;40"),
                        QStringLiteral("Дата создания;Created;10"), QStringLiteral("Тип;TypName;15")};
    if (CurCou() == kCityHeadCou)
        lines << QStringLiteral("RUZ;RegName;15");
}

std::unique_ptr<TTableRec> TGridVedomHdr::CreateDataRecord()
{
    return std::make_unique<TZPVedomHdrRec>(qSelect()->DatabaseName());
}

QDialog* TGridVedomHdr::CreateCardForm(int code)
{
    Q_UNUSED(code);
    // There is no card to make; RunCard ignores its card argument and opens the lines window
    // instead.
    return nullptr;
}

bool TGridVedomHdr::RunCard(int code, QDialog* card)
{
    Q_UNUSED(card);
    // Viewing and other codes end here with false, since the lines window has only the add, change
    // and delete modes.
    if (code != kOpAdd && code != kOpChange && code != kOpDelete)
        return false;
    TTableRec* rec = DataRec();
    if (!rec)
        return false;
    PgConnection& connection = CurDatabase()->Connection();
    int id = 0;
    bool newLocked = false;
    if (code == kOpAdd) {
        try {
            const TStatementHeader header =
                InsertStatementHeader(connection, TransferKindInfo(kind_).Prefix, CurCou(), Now());
            // The number and key are given by the insert, so the header exists in the database
            // before the lines window opens. That is why an abandoned list has to be deleted
            // further down.
            id = header.Id;
        } catch (const Exception& e) {
            ShowError(e.Message());
            return false;
        }
        if (!rec->ReadByKey(id))
            return false;
        // Nobody else opens the new list while it is being made.
        QString user;
        QString workstation;
        TDateTime date;
        CurrentLockIdentity(rec, user, workstation);
        // newLocked records that the lock was obtained by this call. Only then is it released
        // below, so a lock held by someone else is left alone.
        newLocked = LockDoc(&rec->Query(), TableName, QString::number(id), QString(), true, user, workstation, date)
                    == ldNotLocked;
    } else {
        id = rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
    }
    // The window gets its mode first, then the header record, and only then is it executed:
    // opening its list already needs both, the mode to choose between generating and loading and
    // the record for the header key.
    std::unique_ptr<TGridVedomLst> lines(CreateTransferListWindow(kind_));
    lines->SetListMode(code);
    lines->SetMasterRecord(rec);
    if (OnLinesCreated)
        OnLinesCreated(*lines);
    bool done = false;
    try {
        lines->Execute();
        // Confirmed is read after the window closes and is false if its save or delete failed, so
        // a failed operation is not reported as done.
        done = lines->Confirmed();
    } catch (const Exception& e) {
        ShowError(e.Message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    // A new list given up leaves nothing; one saved by a correction stays.
    if (code == kOpAdd && !done && !lines->Saved()) {
        try {
            DeleteTransferList(connection, kind_, id);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    // The window goes first, because its destructor drops the session's work table; the lock is
    // held until that is over, and the headers are read again last.
    lines.reset();
    if (newLocked)
        UnlockDoc(&rec->Query(), TableName, QString::number(id));
    Reopen();
    if (code != kOpDelete)
        SetKeyValue(id);
    return done;
}

TGridVedomLst* CreateTransferListWindow(TTransferKind kind, QWidget* parent)
{
    // Post has a window class of its own; bank and cash share one and differ by the kind passed to
    // it.
    if (kind == TTransferKind::Post)
        return new TGridAlimToPost(parent);
    return new TGridAlimToBank(kind, parent);
}

void ShowVedomHdrList(TTransferKind kind, const QString& menuCaption)
{
    // The list lives on the stack and is destroyed when Execute returns.
    TGridVedomHdr list;
    list.SetFamily(kind);
    if (!menuCaption.isEmpty()) {
        list.SetBaseCaption(QStringLiteral("Список ведомостей(") + menuCaption + u')');
        list.setWindowTitle(list.BaseCaption());
    }
    list.Execute();
}

void RegisterTransferListCommands()
{
    const struct {
        const char* item;
        TTransferKind kind;
    } items[] = {{"nLstAlimToPost", TTransferKind::Post},
                 {"nLstAlimToBank", TTransferKind::Bank},
                 {"NLstAlimToKas", TTransferKind::Cash}};
    for (const auto& item : items) {
        // The command runs long after this function has returned, so the kind is captured by value
        // and not through the local array.
        const TTransferKind kind = item.kind;
        RegisterPayrollCommand(QString::fromLatin1(item.item),
                               [kind](QWidget*) { ShowVedomHdrList(kind, TransferKindInfo(kind).Title); });
    }
}
