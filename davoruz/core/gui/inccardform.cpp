/*
 * Saves a card's record and its lines in one transaction and holds the unlock back until the
 * commit. WriteRecAndLines runs the base save and then the descendant's WriteLines; meanwhile
 * deferUnlock_ makes UnlockRec do nothing, and ApplyRec unlocks at the end.
 */
#include "davoruz/core/gui/inccardform.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/runquery.h"
#include "libmain/records/tablerec.h"
#include "platform/pg/pgconnection.h"

#include <QScopeGuard>

bool TIncCardForm::ApplyRec(int state, TTableRec* rec)
{
    if (InModeSet(state, TModeSet::Delete) || !rec)
        return TChildFormAvto::ApplyRec(state, rec);
    if (!WriteRecAndLines(state, rec))
        return false;
    TChildFormAvto::UnlockRec(rec);
    return true;
}

void TIncCardForm::UnlockRec(TTableRec* rec)
{
    // Inside the save's transaction the lock waits for its end.
    if (!deferUnlock_)
        TChildFormAvto::UnlockRec(rec);
}

bool TIncCardForm::WriteRecAndLines(int state, TTableRec* rec)
{
    TLwDatabase* database = CurDatabase();
    if (!database || !rec)
        return false;
    const QString version = rec->RowVersion();
    try {
        PgTransaction transaction(database->Connection());
        BeforeWriteRec(rec);
        bool written = false;
        {
            deferUnlock_ = true;
            // Clears the flag even when the base save throws; left set, it would make later
            // unlocks do nothing.
            const auto undefer = qScopeGuard([this] { deferUnlock_ = false; });
            written = TChildFormAvto::ApplyRec(state, rec);
        }
        if (!written || !WriteLines(state, rec)) {
            rec->RestoreRowVersion(version);
            return false;
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        rec->RestoreRowVersion(version);
        ShowQueryError(e);
        return false;
    }
    // Outside the try, so a throw from here is not reported as a failed write after the commit.
    AfterWriteLines(rec);
    return true;
}
