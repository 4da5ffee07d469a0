/*
 * Writes the employee's side of a transfer order: the history row, the edited card and the open
 * tasks that follow it. Everything turns on saved_, the card's values before the edit. Compared
 * with emp_ it shows what the clerk changed, and compared with a fresh read it shows what someone
 * else changed. WriteCard runs the steps in an order where the checks come before the writes, and
 * the tasks are moved last, from the card's new values.
 */
#include "payroll/work/emptransfer.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/empcardops.h"
#include "platform/exception.h"

#include <QDate>
#include <QStringList>

namespace {

// A missing field reads as 0, so callers cannot tell it from a stored zero.
int IntValue(const TFldsRec& rec, const char* name)
{
    const TFldRec* field = rec.FindField(QString::fromLatin1(name));
    return field ? field->GetAsInteger() : 0;
}

// The person's book whose row follows a main card to its subdivision.
constexpr int kPersonsBook = 3;

// The columns of a history row that say which transfer it is; the others
// hold the card's values before it.
const QStringList kHistoryOwnColumns{QStringLiteral("ID"), QStringLiteral("KeyEmp"), QStringLiteral("DateMove"),
                                     QStringLiteral("OrdCode")};

} // namespace

// The card must already be read when it is passed here, because its values are taken at once as
// those before the transfer.
TEmpTransfer::TEmpTransfer(TTableRec& order, TTableRec& emp) : TCharOrder(order), emp_(emp)
{
    TakeSaved();
}

// Defined here, where TFldsRec is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TEmpTransfer::~TEmpTransfer() = default;

void TEmpTransfer::TakeSaved()
{
    // The former record is destroyed, so a reference got earlier from Saved() must not be used
    // after this call.
    saved_ = std::make_unique<TFldsRec>(emp_);
    EmpKey = IntValue(emp_, "KeyEmp");
}

bool TEmpTransfer::CardChanged() const
{
    // Compares with the values taken at the start, so an edit that was put back counts as no
    // change.
    return RecordsDiffer(emp_, *saved_, QString(), true) != 0;
}

void TEmpTransfer::CheckCardUnchanged(TLwQuery& query) const
{
    // The row stays locked to the end of the transaction, so nobody changes
    // it between this look and the update.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE KeyEmp=") + SqlInt(EmpKey) + QStringLiteral(" FOR UPDATE")});
    const bool found = !query.IsEmpty();
    query.Close();
    // The card is read only after the lock is got. A read made before it could miss a change
    // committed while this session waited.
    TZpEmpRec now(emp_.DatabaseName());
    if (!found || !now.ReadByKey(EmpKey))
        throw Exception(QStringLiteral("Работник не найден"));
    // The fresh row is compared with saved_, not with emp_, or the clerk's own edits would look
    // like another user's.
    if (RecordsDiffer(now, *saved_, QString(), true) != 0)
        throw Exception(QStringLiteral("Карточку работника изменил другой пользователь.\r\n"
                                       "Перевод не записан: откройте карточку заново."));
}

void TEmpTransfer::InsertHistory(TLwQuery& query, int orderKey) const
{
    const TDateTime dateMove = Order().FieldByName(QStringLiteral("BegDate"))->GetAsDateTime();
    // Tested on the values before the edit, so a start date altered in the same edit has no say
    // here.
    if (TransferBeforeStart(*saved_, dateMove))
        throw Exception(TransferRefusalText(TTransferRefusal::BeforeStart));
    // The history is read in date order: a transfer before the latest one
    // would put the values in the wrong place.
    RunQueryLines(&query, true, {QStringLiteral("SELECT MAX(DateMove) FROM ZpEmpMove WHERE KeyEmp=") + SqlInt(EmpKey)});
    // MAX over no rows still returns one row, holding NULL. For a first transfer the date
    // therefore stays zero and the next check is passed over.
    const TDateTime last = query.Field(0).IsNull() ? TDateTime() : query.Field(0).AsDateTime();
    query.Close();
    // Only whole days are compared: after a transfer on 10 March, another on 10 March passes and
    // one on 9 March is refused.
    if (!last.IsZero() && last.ToQDate() > dateMove.ToQDate())
        throw Exception(TransferRefusalText(TTransferRefusal::BeforePrevious));
    TZpEmpMoveRec move(emp_.DatabaseName());
    move.Clear();
    // Fields are matched by name, so a column present in both tables enters the history without a
    // change here. The history's own columns are left out, because the card's KeyEmp or a
    // like-named field must not decide them.
    for (const TFldRec* field : move.Fields()) {
        const QString& name = field->FieldName();
        if (!kHistoryOwnColumns.contains(name, Qt::CaseInsensitive) && saved_->FindField(name))
            move.AssignField(*saved_, name);
    }
    move.FieldByName(QStringLiteral("KeyEmp"))->SetAsInteger(EmpKey);
    move.FieldByName(QStringLiteral("DateMove"))->SetAsDateTime(dateMove);
    move.FieldByName(QStringLiteral("OrdCode"))->SetAsInteger(orderKey);
    // The record has shown why it could not be written.
    if (!move.Insert())
        throw EAbort();
}

void TEmpTransfer::MoveOpenTasks(TLwQuery& query) const
{
    const QList<int> closed = GetClosedCalcs(query, EmpKey, CalcMonth);
    QStringList keys;
    for (int id : closed)
        keys << SqlInt(id);
    // All five attributes are written whichever of them changed, so a task that had its own value
    // takes the card's.
    QStringList lines{QStringLiteral("UPDATE ZpZdn SET"),
                      QStringLiteral("Podr = ") + SqlInt(IntValue(emp_, "Podr")) + u',',
                      QStringLiteral("Kat = ") + SqlInt(IntValue(emp_, "Kat")) + u',',
                      QStringLiteral("Bud = ") + SqlInt(IntValue(emp_, "Bud")) + u',',
                      QStringLiteral("GrpCode = ") + SqlInt(IntValue(emp_, "GrpCode")),
                      QStringLiteral(",VidOpl = ") + SqlInt(IntValue(emp_, "VidOpl")),
                      QStringLiteral("WHERE EmpCode=") + SqlInt(EmpKey),
                      QStringLiteral("AND CalcMY=") + SqlDate(CalcMonth)};
    // With no closed calculation the condition is left out, since "NOT IN ()" is not valid SQL.
    if (!keys.isEmpty())
        lines << QStringLiteral(" AND ClcID NOT IN (") + keys.join(u',') + u')';
    RunQueryLines(&query, false, lines);
}

void TEmpTransfer::WriteCard(TLwQuery& query, int orderKey)
{
    // Comes before the test for edits, so a card changed by someone else stops the order even when
    // the clerk changed nothing on it.
    CheckCardUnchanged(query);
    if (!CardChanged())
        return;
    InsertHistory(query, orderKey);
    // A card that is not main touches neither the person's book nor the person's other cards. The
    // other cards are cleared only when FlgMain goes from 0 to nonzero in this transfer.
    if (IntValue(emp_, "FlgMain") != 0) {
        // The conditions are tested left to right, so the person is moved only when the
        // subdivision changed and the card comes from that book. In other cases nothing is looked
        // up and nothing is thrown.
        if (IntValue(emp_, "Podr") != IntValue(*saved_, "Podr") && IntValue(emp_, "MainSpr") == kPersonsBook
            && !MovePersonToSubdivision(query, emp_))
            throw Exception(QStringLiteral("Не найден сотрудник с кодом ") + QString::number(IntValue(emp_, "MainCode"))
                            + QStringLiteral(": подразделение не изменено"));
        // One main card per person: the others give it up.
        if (IntValue(*saved_, "FlgMain") == 0)
            RunQueryLines(&query, false,
                          {QStringLiteral("UPDATE ZpEmp SET"), QStringLiteral("FlgMain=0"),
                           QStringLiteral("WHERE KeyEmp<>") + SqlInt(EmpKey),
                           QStringLiteral("AND MainCode=") + SqlInt(IntValue(emp_, "MainCode")),
                           QStringLiteral("AND MainSpr=") + SqlInt(IntValue(emp_, "MainSpr"))});
    }
    // The record has shown why it could not be written.
    if (!emp_.Update())
        throw EAbort();
    MoveOpenTasks(query);
}
