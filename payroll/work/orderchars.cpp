/*
 * Writes an order and what it changes as one transaction. TCharOrder::Write hands
 * WriteOrderInTransaction a body that receives the key of the inserted order, calls WriteCard, and
 * gathers the SQL for copied tasks and for added, changed and stopped rows into one query.
 */
#include "payroll/work/orderchars.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "payroll/work/ordertemplates.h"
#include "payroll/work/przeditrows.h"
#include "payroll/work/sessiontasks.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QScopeGuard>
#include <QStringList>

void WriteOrderInTransaction(TTableRec& order, const std::function<void(int orderKey)>& body)
{
    TFldRec* id = order.FieldByName(QStringLiteral("ID"));
    const QVariant orderKey = id->IsNull() ? QVariant() : id->GetValue();
    bool committed = false;
    // When Insert or the body throws, the ID goes back to its earlier value, empty included, so
    // the record does not keep the key of an order that was never committed.
    const auto restore = qScopeGuard([&] {
        if (committed)
            return;
        if (orderKey.isValid())
            id->SetAsVariant(orderKey);
        else
            id->SetNull();
    });
    PgTransaction transaction(order.GetDatabase()->Connection());
    if (auto* logged = dynamic_cast<TLogRecCustom*>(&order))
        logged->Stamping = true;
    // The record has shown why it could not be written.
    if (!order.Insert())
        throw EAbort();
    body(id->GetAsInteger());
    transaction.Commit();
    committed = true;
}

TCharOrder::TCharOrder(TTableRec& order) : order_(order)
{}

TCharOrder::~TCharOrder() = default;

void TCharOrder::WriteCard(TLwQuery&, int)
{}

void TCharOrder::Write(TLwQuery& query)
{
    WriteOrderInTransaction(order_, [&](int ord) {
        WriteCard(query, ord);
        QStringList lines;
        if (CopiesTasks()) {
            PrepareTmpZdnTable(query);
            if (Gathered)
                Gathered->Restore(query);
            lines << SessionTaskCopySql(query.DatabaseName(), EmpKey, ord);
        }
        // A flag without its rows, or rows without their flag, adds nothing.
        if (AddChars && Added)
            Added->AddValueInserts(lines, ord);
        if (ChangeChars && Changed)
            Changed->AddValueInserts(lines, ord);
        if (StopChars && Stopped)
            Stopped->AddStopInserts(lines, ord);
        // Ends only the body: the order and what WriteCard wrote are still committed.
        if (lines.isEmpty())
            return;
        query.SetSql(lines);
        RunQuery(&query, false);
    });
}
