/*
 * Binds the accounting tables to record objects and adds to the generic read and write of
 * TTableRec and TLogRecCustom what a table needs beyond its columns. Chart, workplace and login
 * are put into the fields just before the base class writes, so they travel in the same statement.
 * The posting and forbidden-pair records also hold a second copy of their fields and compare
 * against it to decide whether an update names a new writer. Inserting a posting or an operation
 * document can need the new key for follow-up work, which therefore shares one transaction with
 * the insert.
 */
#include "payroll/accounting/buhtables.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

namespace {

QString DatabaseOr(const QString& databaseName)
{
    return databaseName.isEmpty() ? BuhDatabaseName() : databaseName;
}

// A column the table lacks is skipped without an error, so callers can stamp Place, Shuser or
// Plan_Id without asking first whether the field exists.
void SetText(TTableRec& rec, const char* field, const QString& value)
{
    if (TFldRec* f = rec.FindField(QString::fromLatin1(field)))
        f->SetAsString(value);
}

void SetPlan(TTableRec& rec)
{
    SetText(rec, "Plan_Id", BuhCurrentPlan());
}

// An absent column reads as 0, the same as a document key that has not been given, so the tests
// against 0 below need no separate check for the column.
int IntOf(const TTableRec& rec, const char* field)
{
    const TFldRec* f = rec.FindField(QString::fromLatin1(field));
    return f ? f->GetAsInteger() : 0;
}

QString TextOf(const TTableRec& rec, const char* field)
{
    const TFldRec* f = rec.FindField(QString::fromLatin1(field));
    return f ? f->GetAsString() : QString();
}

// The field's value as a literal of the statement.
QString Literal(TTableRec& rec, const char* field)
{
    return rec.GetFieldSqlValue(*rec.FieldByName(QString::fromLatin1(field)));
}

// Runs work inside one transaction of the record's connection: the
// transaction is committed when work answers true, else rolled back. A
// failing commit is reported as the record layer reports a failure.
template <class Work>
bool InTransaction(TTableRec& rec, Work work)
{
    try {
        // The transaction object lives inside the try block. Leaving it without Commit, through a
        // false answer or an exception, therefore ends the transaction before the handler closes
        // the query and shows the error.
        PgTransaction tx(rec.GetDatabase()->Connection());
        if (!work())
            return false;
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        rec.Query().Close();
        ShowQueryError(e);
        return false;
    }
}

// The id of the workstation's settings row, 0 when the settings do not live
// in the database.
int SettingsRowId()
{
    TLwSqlIniFile* ini = ProgramSettings();
    return ini && ini->Active() ? ini->FileId() : 0;
}

} // namespace

TPlanRec::TPlanRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("buhplan"), QStringLiteral("Code"))
{
    // While the base constructor runs, a virtual call cannot reach this class's Clear, so it is
    // called here to give a new record its chart.
    Clear();
}

void TPlanRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

bool TPlanRec::DoRead()
{
    const bool found = TTableRec::DoRead();
    if (!found)
        SetPlan(*this);
    return found;
}

bool TPlanRec::DoInsert()
{
    // The chart is set again right before the write, so a Plan_Id the caller put into the record
    // is replaced by the current one.
    SetPlan(*this);
    return TTableRec::DoInsert();
}

bool TPlanRec::DoUpdate()
{
    SetPlan(*this);
    return TTableRec::DoUpdate();
}

// The statement takes Plan_Id and Path from the record itself, so the record must hold the values
// of the account being deleted and not just its Code.
bool TPlanRec::DoDelete()
{
    // The account's stored balances go with it; its sub-accounts keep theirs.
    return DeleteAfter({QStringLiteral("DELETE FROM buhost WHERE Plan_Id=") + SqlStr(TextOf(*this, "Plan_Id"))
                        + QStringLiteral(" AND Path=") + SqlStr(TextOf(*this, "Path"))});
}

TBuhOstRec::TBuhOstRec() : TTableRec(BuhDatabaseName(), QStringLiteral("buhost"), QString())
{
    // The record is opened without a key because the choice depends on the columns found: Id where
    // the table has it, otherwise the four columns that together identify a balance.
    SetPrimaryFields(FindField(QStringLiteral("Id")) ? QStringLiteral("Id")
                                                     : QStringLiteral("Plan_Id,Path,DateClose,BudCode"));
    Clear();
}

void TBuhOstRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

TZhoRec::TZhoRec() : TTableRec(BuhDatabaseName(), QStringLiteral("BUHZHO"), QStringLiteral("Id"))
{}

void TZhoRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

TOrvRec::TOrvRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("buhorved"), QStringLiteral("code"), QStringLiteral("code"))
{}

THboRec::THboRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("buhhoper"), QStringLiteral("code"), QStringLiteral("code"))
{}

bool THboRec::DoInsert()
{
    SetText(*this, "Place", GetCurPlace());
    SetPlan(*this);
    return TTableRec::DoInsert();
}

bool THboRec::DoUpdate()
{
    // The workplace follows the last writer, while the chart stays as it is in the record: unlike
    // DoInsert, this does not set Plan_Id.
    SetText(*this, "Place", GetCurPlace());
    return TTableRec::DoUpdate();
}

bool THboRec::DoDelete()
{
    // The lines go with the template.
    return DeleteAfter({QStringLiteral("DELETE FROM buhdoper WHERE HCode=") + SqlInt(IntOf(*this, "Code"))});
}

TDboRec::TDboRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("buhdoper"), QStringLiteral("code"), QStringLiteral("code"))
{}

void TDboRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

bool TDboRec::DoInsert()
{
    SetPlan(*this);
    return TTableRec::DoInsert();
}

bool TDboRec::DoUpdate()
{
    SetPlan(*this);
    return TTableRec::DoUpdate();
}

TProvRec::TProvRec(const QString& databaseName)
    : TLogRecCustom(DatabaseOr(databaseName), QStringLiteral("BUHPROV"), QStringLiteral("KeyProv"))
{
    // The copy has to exist before Clear runs, because Clear ends in KeepSaved, which writes into
    // it. The cast copies just the field set, not a whole posting record.
    saved_ = std::make_unique<TFldsRec>(static_cast<const TFldsRec&>(*this));
    Clear();
}

TProvRec::~TProvRec() = default;

// Makes the present values the baseline for DoUpdate. It may follow a write only when that write
// succeeded: after a failed one the next attempt would look unchanged and would not call
// StampWriter.
void TProvRec::KeepSaved()
{
    saved_->AssignValues(*this);
}

void TProvRec::Clear()
{
    TLogRecCustom::Clear();
    SetPlan(*this);
    KeepSaved();
}

bool TProvRec::DoRead()
{
    const bool found = TLogRecCustom::DoRead();
    KeepSaved();
    return found;
}

// Must run before the base class writes, since it only sets fields and the Stamping flag. ExeId
// becomes 0 when the settings are not kept in the database.
void TProvRec::StampWriter()
{
    Stamping = true;
    SetText(*this, "Shuser", CurLoginName());
    if (TFldRec* exe = FindField(QStringLiteral("ExeId")))
        exe->SetAsInteger(SettingsRowId());
}

bool TProvRec::DoInsert()
{
    StampWriter();
    SetPlan(*this);
    SetText(*this, "Place", GetCurPlace());
    // A posting given without a header document takes its source document as the header. With
    // Doc_Id 15 and HDoc_Id 0, HDoc_Id becomes 15; with both 0 it stays 0 until the key is known.
    if (TextOf(*this, "HTable_Id").isEmpty())
        SetText(*this, "HTable_Id", TextOf(*this, "Table_Id"));
    if (IntOf(*this, "HDoc_Id") == 0)
        FieldByName(QStringLiteral("HDoc_Id"))->SetAsInteger(IntOf(*this, "Doc_Id"));
    const bool ok = InTransaction(*this, [this] {
        if (!TLogRecCustom::DoInsert())
            return false;
        if (IntOf(*this, "Doc_Id") != 0)
            return true;
        // A posting without a source document is its own document.
        FieldByName(QStringLiteral("Doc_Id"))->SetAsInteger(IntOf(*this, "KeyProv"));
        if (IntOf(*this, "HDoc_Id") == 0)
            FieldByName(QStringLiteral("HDoc_Id"))->SetAsInteger(IntOf(*this, "Doc_Id"));
        // Goes straight to the plain table update, past this class's DoUpdate and the one of
        // TLogRecCustom, because the insert a moment ago has already dealt with the stamps.
        return TTableRec::DoUpdate();
    });
    if (ok)
        KeepSaved();
    return ok;
}

bool TProvRec::DoUpdate()
{
    // The key and the two stamp columns are left out of the comparison, as a difference there is
    // not an edit by the user.
    if (RecordsDiffer(*this, *saved_, QStringLiteral("KeyProv,UserID,ChgDate"), false) != 0)
        StampWriter();
    const bool ok = TLogRecCustom::DoUpdate();
    if (ok)
        KeepSaved();
    return ok;
}

TBODTableRec::TBODTableRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("BuhOperDoc"), QStringLiteral("Code"))
{}

bool TBODTableRec::DoInsert()
{
    SetPlan(*this);
    SetText(*this, "Place", GetCurPlace());
    SetText(*this, "Shuser", CurLoginName());
    return InTransaction(*this, [this] {
        if (!TTableRec::DoInsert())
            return false;
        const int code = IntOf(*this, "Code");
        // Only a document that names a kind gets the new Code as its key. These fields are set
        // after the insert and feed the conditions of the UPDATE below, so they must be filled
        // before it is built.
        if (IntOf(*this, "Doc_Id") == 0 && !TextOf(*this, "Table_Id").isEmpty())
            FieldByName(QStringLiteral("Doc_Id"))->SetAsInteger(code);
        if (IntOf(*this, "HDoc_Id") == 0 && !TextOf(*this, "HTable_Id").isEmpty())
            FieldByName(QStringLiteral("HDoc_Id"))->SetAsInteger(code);
        // The document's postings belong to the user's RUZ.
        const QString ruz = SqlInt(CurCou());
        // A posting has to match the operation code and both kind and key pairs to be changed.
        // With CurCou() 3, its Reg, DebReg and CreReg all become 3. An exception here also undoes
        // the insert.
        RunQueryLines(&Query(), false,
                      {QStringLiteral("UPDATE BUHPROV SET Reg=") + ruz + QStringLiteral(", DebReg=") + ruz
                           + QStringLiteral(", CreReg=") + ruz,
                       QStringLiteral("WHERE OperDocCode=") + SqlInt(code) + QStringLiteral(" AND HTable_Id=")
                           + Literal(*this, "HTable_Id") + QStringLiteral(" AND HDoc_Id=") + Literal(*this, "HDoc_Id")
                           + QStringLiteral(" AND Table_Id=") + Literal(*this, "Table_Id")
                           + QStringLiteral(" AND Doc_Id=") + Literal(*this, "Doc_Id")});
        Query().Close();
        return true;
    });
}

bool TBODTableRec::DoUpdate()
{
    SetText(*this, "Shuser", CurLoginName());
    return TTableRec::DoUpdate();
}

TBuhCOSGURec::TBuhCOSGURec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("BuhCOSGU"), QStringLiteral("Id"))
{}

TBuhCOSGUByPlanRec::TBuhCOSGUByPlanRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("BuhCOSGUByPlan"), QStringLiteral("Id"))
{}

void TBuhCOSGUByPlanRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

TPrvRuleRec::TPrvRuleRec(const QString& databaseName)
    : TTableRec(DatabaseOr(databaseName), QStringLiteral("BuhPrvRule"), QStringLiteral("Id"))
{}

void TPrvRuleRec::Clear()
{
    TTableRec::Clear();
    SetPlan(*this);
}

TPrvInvalidRec::TPrvInvalidRec(const QString& databaseName)
    : TLogRecCustom(DatabaseOr(databaseName), QStringLiteral("BuhPrvInvalid"), QStringLiteral("Id"))
{
    read_ = std::make_unique<TFldsRec>(static_cast<const TFldsRec&>(*this));
    Clear();
}

TPrvInvalidRec::~TPrvInvalidRec() = default;

bool TPrvInvalidRec::DoRead()
{
    const bool found = TLogRecCustom::DoRead();
    read_->AssignValues(*this);
    return found;
}

bool TPrvInvalidRec::DoUpdate()
{
    // Only a real change of the pair names its writer anew.
    Stamping = RecordsDiffer(*this, *read_, QStringLiteral("Id,UserName,ChgDate"), false) != 0;
    const bool ok = TLogRecCustom::DoUpdate();
    // After a failed write the old baseline stays, so a second attempt still counts as a change.
    if (ok)
        read_->AssignValues(*this);
    return ok;
}

void TPrvInvalidRec::Clear()
{
    TLogRecCustom::Clear();
    SetPlan(*this);
    // Who entered the pair and when: the server's time and the session's
    // user are written with the insert.
    Stamping = true;
}
