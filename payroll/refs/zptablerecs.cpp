/*
 * Ties the payroll record classes to their tables and key columns; the reading and writing itself
 * is left to the two bases, TTableRec and TLogRecCustom. Some of the TLogRecCustom records also
 * rename the columns that hold the user and the date of a change. Most classes take the connection
 * from the caller, while a few fix it to the current database. ProbeOptionalColumns, at the end,
 * opens some of these same records to find out which optional columns a database has.
 */
#include "payroll/refs/zptablerecs.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"

namespace {

// Posting configuration and accounting documents keep the user in UsrCode.
void StampUserCode(TLogRecCustom& rec)
{
    // Called from constructor bodies, thus after the base constructor has run, so these names
    // replace whatever the base put there.
    rec.UserIdColumn = QStringLiteral("UsrCode");
    rec.DateColumn = QStringLiteral("ChgDate");
}

} // namespace

TRptRec::TRptRec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("ZpRpt"), QStringLiteral("ID"))
{}

TZpCfgProvRec::TZpCfgProvRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpCfgProv"), QStringLiteral("Id"))
{
    StampUserCode(*this);
}

TZpBuhHdrRec::TZpBuhHdrRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpBuhHdr"), QStringLiteral("Id"))
{
    StampUserCode(*this);
}

TZpBuhLstRec::TZpBuhLstRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpBuhLst"), QStringLiteral("Id"))
{
    StampUserCode(*this);
}

// Does not call StampUserCode, so the user and date columns keep the names TLogRecCustom gives
// them.
TZpZdnRec::TZpZdnRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpZdn"), QStringLiteral("KeyZdn"))
{}

// Has the key and base of TZpZdnRec but sits on a temporary table, whose actual name TempTableName
// works out while the record is being constructed.
TTmpZdnRec::TTmpZdnRec(const QString& databaseName)
    : TLogRecCustom(databaseName, TempTableName(QStringLiteral("#TmpZdnTable")), QStringLiteral("KeyZdn"))
{}

TZpDocsRec::TZpDocsRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpDocs"), QStringLiteral("ID"))
{}

TZpDocsTemplHdrRec::TZpDocsTemplHdrRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpDocsTemplateHdr"), QStringLiteral("ID"))
{}

TZpDocsTemplLstRec::TZpDocsTemplLstRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpDocsTemplateLst"), QStringLiteral("ID"))
{}

// Just the user column is renamed here; unlike the records that use StampUserCode, the date column
// stays as the base has it.
TZpRezRec::TZpRezRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpRez"), QStringLiteral("KeyRez"))
{
    // A result says who changed it by the user's code.
    UserIdColumn = QStringLiteral("UsrCode");
}

// The key is the accrual/deduction code itself, not an identifier of the row, so a record is
// looked up by NuCode; TBolRec is keyed the same way.
TOtpRec::TOtpRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpOtpSet"), QStringLiteral("NuCode"))
{}

TBolRec::TBolRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpBolSet"), QStringLiteral("NuCode"))
{}

TZpEmpRec::TZpEmpRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpEmp"), QStringLiteral("KeyEmp"))
{}

TZpReeFssRec::TZpReeFssRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpReeFss"), QStringLiteral("Id"))
{}

TZpEmpMoveRec::TZpEmpMoveRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpEmpMove"), QStringLiteral("ID"))
{}

TZpEmpAddRec::TZpEmpAddRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpEmpAdd"), QStringLiteral("ID"))
{}

TZpBankExportLstRec::TZpBankExportLstRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpBankExportLst"), QStringLiteral("Id"))
{}

TZpBankExportHdrRec::TZpBankExportHdrRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpBankExportHdr"), QStringLiteral("Id"))
{}

TZpDenAttHdrRec::TZpDenAttHdrRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpDenAttHdr"), QStringLiteral("Id"))
{}

TZpDenAttLstRec::TZpDenAttLstRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpDenAttLst"), QStringLiteral("Id"))
{}

// The table is ZpDenAttDolg, which the class name does not suggest.
TZpDenAttAlimRec::TZpDenAttAlimRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpDenAttDolg"), QStringLiteral("Id"))
{}

// Takes no connection name: the current database is asked for when the record is made, so the
// right one must be current by then.
TZpHTabRec::TZpHTabRec() : TLogRecCustom(GetCurDatabaseName(), QStringLiteral("ZPHTab"), QStringLiteral("ID"))
{
    StampUserCode(*this);
}

// The table is ZPLTab, with an L where the class name has a B. Its base is TTableRec, so
// StampUserCode, which expects a TLogRecCustom, cannot be applied to it.
TZpBTabRec::TZpBTabRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("ZPLTab"), QStringLiteral("ID"))
{}

TZPVedomHdrRec::TZPVedomHdrRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpVedomHdr"), QStringLiteral("ID"))
{}

TZpInpTemplRec::TZpInpTemplRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("ZpInpTempl"), QStringLiteral("ID"))
{}

TIncCardsRec::TIncCardsRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("IncCards"), QStringLiteral("CardKey"))
{}

TZpClndRec::TZpClndRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("ZpHClnd"), QStringLiteral("ID"))
{}

TSumFoBolRec::TSumFoBolRec() : TTableRec(GetCurDatabaseName(), QStringLiteral("ZpSumFoBol"), QStringLiteral("ID"))
{}

TSumFoBolLstRec::TSumFoBolLstRec()
    : TTableRec(GetCurDatabaseName(), QStringLiteral("ZpSumFoBolLst"), QStringLiteral("ID"))
{}

namespace {

// Opens the record to learn its columns; a missing table answers no columns.
template <class Rec, class... Args>
bool RecordHas(const QStringList& columns, Args&&... args)
{
    // Both the opening and the column look-ups stand inside the try, so any standard exception
    // from them becomes the answer false and does not reach the caller.
    try {
        Rec rec(std::forward<Args>(args)...);
        // All the listed columns must be there; the first one missing settles the answer.
        for (const QString& column : columns)
            if (!rec.FindField(column))
                return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TZpOptionalColumns ProbeOptionalColumns(const QString& databaseName)
{
    TZpOptionalColumns found;
    found.CfgProvPlace = RecordHas<TZpCfgProvRec>({QStringLiteral("Place")}, databaseName);
    // One flag covers two columns: a ZpEmp table with Account but without BankId still gives
    // false.
    found.EmpAccount = RecordHas<TZpEmpRec>({QStringLiteral("Account"), QStringLiteral("BankId")}, databaseName);
    // TZpHTabRec accepts no connection name, so this probe looks at the current database, while
    // the other three look at databaseName.
    found.GradeNotMin = RecordHas<TZpHTabRec>({QStringLiteral("NotMin")});
    found.BankExportVedPer = RecordHas<TZpBankExportHdrRec>({QStringLiteral("VedPer")}, databaseName);
    return found;
}
