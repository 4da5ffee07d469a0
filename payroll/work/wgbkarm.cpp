/*
 * Drives the start and end of the payroll workstation: it registers books and sections, checks
 * access, restores the user's current place, calculation and department, and prepares the
 * session's temporary task table. The steps are overrides of TCustomArm; those that return bool
 * call the base first and stop with false when it fails. The values RegisterRights puts into the
 * user defaults feed the current state, which AfterConnect then compares with the branch. The rest
 * answers questions about optional columns, probed once and remembered, and reads or writes print
 * options in the program settings.
 */
#include "payroll/work/wgbkarm.h"

#include "libmain/arm/armsection.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/messages/messection.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpsections.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousection.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpnurec.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/inputtempl.h"
#include "payroll/work/prordref.h"
#include "payroll/work/smallrefs.h"
#include "payroll/work/svodsheets.h"
#include "platform/dialogs.h"

#include <stdexcept>

namespace {

const QString kArmUserSection = QStringLiteral("ПараметрыПользователя");
const QString kSlipSection = QStringLiteral("RaschetList");

void RegisterWgbkSection()
{
    static bool done = false;
    // A second workstation object in the same run must not register the section again.
    if (done)
        return;
    done = true;
    // The program's own section, under which the workstations list it.
    RegisterArmSection<TCustomArmSection>(QStringLiteral("Вагебук"), QStringLiteral("Вагебук"));
}

int ReadUserInt(TLwSqlIniFile* ini, const char* key)
{
    // Missing settings, a missing key and text that is not a number all give 0.
    return ini ? ini->ReadString(kArmUserSection, QString::fromUtf8(key), QStringLiteral("0")).trimmed().toInt() : 0;
}

bool ReadSlipOption(const char* key)
{
    TLwSqlIniFile* ini = ProgramSettings();
    return ini && ini->ReadBool(kSlipSection, QString::fromLatin1(key), false);
}

void WriteSlipOption(const char* key, bool on)
{
    // The default passed here has to match the one in ReadSlipOption, or an option that was never
    // stored would read differently from what the write assumed. Without settings nothing is
    // written.
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteBoolDef(kSlipSection, QString::fromLatin1(key), false, on);
}

} // namespace

void RegisterCartotekaPoint()
{
    TXLReportPointItem& point = GetXLReportPoints().RegisterPoint(
        QStringLiteral("Cartoteka_Point"), QStringLiteral("Картотека(только для расчетных листков)"), 1, {0, 0},
        {QStringLiteral("Период"), QStringLiteral("Нормы")});
    point.Comment.clear();
    const auto caption = [&point](const QString& name, const QString& text) {
        // Parameters are looked up by name, so these names must match the ones registered above; a
        // name that is not found is skipped.
        if (TXLPointParam* param = point.FindParam(name))
            param->Caption = text;
    };
    caption(QStringLiteral("Период"), QStringLiteral("Строка с периодом"));
    caption(QStringLiteral("Нормы"), QStringLiteral("Строка с нормативами"));
}

bool& SvBExpLstVedExists()
{
    // One flag for the whole program, false until TWgbkArm::Connect has looked for the table.
    static bool exists = false;
    return exists;
}

bool& CurPodrFromFltEmp()
{
    static bool on = true;
    return on;
}

TWgbkArm* GetWgbkArm()
{
    auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm());
    // The cast also gives null when there is no workstation, so callers get either a valid pointer
    // or an exception, never null.
    if (!arm)
        throw std::bad_cast();
    return arm;
}

TWgbkArm::TWgbkArm(const QStringList& arguments) : TCustomArm(arguments)
{
    SetArmLabel(QStringLiteral("wgbk"));
    RegisterNuRef();
    RegisterSmallPayrollRefs();
    RegisterPrOrdRef();
    RegisterInpTemplRef();
    RegisterSimpleBooks();
    RegisterSvodRef();
    RegisterWgbkSection();
}

bool TWgbkArm::GetCmdLineHelp(QStringList& lines)
{
    if (!TCustomArm::GetCmdLineHelp(lines))
        return false;
    // The developers' "r" is not offered: it may cost the staff list and
    // every book.
    lines << QStringLiteral("f=Запуск на стадии внедрения.") << QStringLiteral("m=Многооконный стиль.")
          << QStringLiteral("t=Информация о времени расчета");
    return true;
}

bool TWgbkArm::Connect()
{
    if (!TCustomArm::Connect())
        return false;
    // Looked up only after the base has connected, since the check needs the database.
    SvBExpLstVedExists() = TableExists(QStringLiteral("SvBExpLstVed"));
    return true;
}

void TWgbkArm::CreateSections()
{
    RegisterCouSection();
    RegisterZpSections();
    RegisterMesSection();
    RegisterSvSection();
    // Comes last so that the sections registered above are known when the base creates them.
    TCustomArm::CreateSections();
}

bool TWgbkArm::RegisterRights()
{
    if (!TCustomArm::RegisterRights())
        return false;
    TLwDatabase* db = GetArmDatabase();
    // The payroll rights live as long as the program, so the handler never
    // outlives its object; it runs at once over the rights already read.
    if (db && db->Rights)
        db->Rights->AddNotify(&TZpRights::LoadFromRights, &ZpRights());
    // Checked after the handler has loaded the rights; before that the value would not reflect
    // this user.
    if (!ZpRights().Value(TZpRights::GeneralAccess)) {
        ShowMessage(QStringLiteral("Вам не разрешен доступ к программе."));
        return false;
    }
    TLwSqlIniFile* ini = ProgramSettings();
    // Each value makes itself current through the record's handler: the
    // place first, so that the names of the others are read in its light.
    const int place = ReadUserInt(ini, "РасчетноеМесто");
    const int clcId = ReadUserInt(ini, "ТекущийРасчет");
    const int podr = ReadUserInt(ini, "Подразделение");
    TTableRec& defaults = GetUserDefaults();
    // The fields take text, so the numbers are turned back into strings. A setting that is missing
    // arrives as "0".
    defaults.FieldByName(QStringLiteral("Place"))->SetAsText(QString::number(place));
    defaults.FieldByName(QStringLiteral("ClcID"))->SetAsText(QString::number(clcId));
    defaults.FieldByName(QStringLiteral("Podr"))->SetAsText(QString::number(podr));
    // True both without settings and when the key is absent.
    CurPodrFromFltEmp() = !ini || ini->ReadBool(kArmUserSection, QStringLiteral("CurPodrFromFltEmp"), true);
    return true;
}

bool TWgbkArm::AfterConnect()
{
    if (!TCustomArm::AfterConnect())
        return false;
    TCouSection* cou = GetCouSection();
    if (!cou->Init())
        return false;
    TZpCurrentState& current = ZpCurrent();
    // The place restored from the settings may belong to another branch than the one the section
    // has just settled on.
    const bool otherBranch = current.CurPlaceReg != cou->CurCou();
    if (otherBranch) {
        // A place of another branch is not the user's here: nothing of it
        // stays current until the dialog names a place.
        GetUserDefaults().FieldByName(QStringLiteral("Place"))->SetAsText(QStringLiteral("0"));
        // The reset below wipes the whole state, so these two names are saved first and put back.
        // Everything else returns to its defaults, including whatever setting Place to 0 left
        // behind.
        const QString clcName = current.CurClcName;
        const QString podrName = current.CurPodrName;
        current = TZpCurrentState();
        current.CurClcName = clcName;
        current.CurPodrName = podrName;
    }
    // After a change of branch the dialog is shown whatever the setting says, because no place is
    // current. Refusing it ends the start.
    if ((ReadZpSelectDefaultAll() || otherBranch) && !SelectCurrentValues())
        return false;
    // Done last, when the place is settled.
    CreateAllCalendars().Refresh();
    return true;
}

bool TWgbkArm::PrepareSession()
{
    if (!TCustomArm::PrepareSession())
        return false;
    EnsureZpSysData();
    TLwQuery query;
    LoadNuDefaults(query);
    LoadZpMainSettings();
    RegisterCartotekaPoint();
    // The table starts empty, as LIKE copies the structure and no rows. FinishSession drops it
    // under the same name.
    CreateTempTableLike(QStringLiteral("ZpZdn"), kTmpZdnTable);
    return true;
}

void TWgbkArm::FinishSession()
{
    FreeZpMainSettings();
    // The calendars were created in AfterConnect, the main settings and the task table in
    // PrepareSession.
    FreeAllCalendars();
    DropTables(kTmpZdnTable, true);
}

void TWgbkArm::CreateTempTableLike(const QString& sourceTable, const QString& tempTable)
{
    // The copy takes the columns with their types and defaults, not the key
    // or the generated numbers: rows are gathered here before they are
    // written to the real table.
    TLwQuery q(GetArmDatabase());
    // In PostgreSQL, LIKE carries the NOT NULL rules over as well, so a gathered row must fill
    // such columns unless they have a default.
    const QStringList make{QStringLiteral("CREATE TEMP TABLE ") + TempTableName(tempTable) + QStringLiteral(" (LIKE ")
                           + sourceTable + QStringLiteral(" INCLUDING DEFAULTS)")};
    q.SetSql(make);
    RunQuery(&q, false);
    // The workplace's statements expect it for the whole session.
    if (TLwVirtualDatabase* database = q.Database())
        database->KeepSessionTable(TempTableName(tempTable), make);
}

void TWgbkArm::ProbeStructure()
{
    // The schema is queried on the first question only; later calls answer from the fields.
    if (structureProbed_)
        return;
    ++probeReads_;
    const QString db; // the current database, the workstation's
    hasEmpAccount_ = ColumnExists(db, QStringLiteral("ZpEmp"), QStringLiteral("Account"));
    // Stays false when one of the conditions below fails, so a database without banks counts as
    // having a single one.
    hasSeveralBanks_ = false;
    hasGradeNotMin_ = ColumnExists(db, QStringLiteral("ZPHTab"), QStringLiteral("NotMin"));
    hasCfgProvPlace_ = ColumnExists(db, QStringLiteral("ZpCfgProv"), QStringLiteral("Place"));
    // The checks run from left to right and guard the count: without the ZpBank table the query
    // would fail.
    if (hasEmpAccount_ && TableExists(QStringLiteral("ZpBank"), db)
        && ColumnExists(db, QStringLiteral("ZpEmp"), QStringLiteral("BankId"))) {
        TLwQuery q(GetArmDatabase());
        q.SetSql({QStringLiteral("SELECT COUNT(*) FROM ZpBank"), QStringLiteral("WHERE COALESCE(Del,0)=0")});
        RunQuery(&q, true);
        // Deleted banks are not counted: one active bank gives false, two give true.
        hasSeveralBanks_ = q.Field(0).AsInteger() > 1;
    }
    // Set last, so a query that throws leaves the probe to be repeated at the next question.
    structureProbed_ = true;
}

bool TWgbkArm::HasEmpAccount()
{
    ProbeStructure();
    return hasEmpAccount_;
}

bool TWgbkArm::HasSeveralBanks()
{
    ProbeStructure();
    return hasSeveralBanks_;
}

bool TWgbkArm::HasGradeNotMin()
{
    ProbeStructure();
    return hasGradeNotMin_;
}

bool TWgbkArm::HasCfgProvPlace()
{
    ProbeStructure();
    return hasCfgProvPlace_;
}

bool TWgbkArm::HasBankExportVedPer()
{
    // This column has its own flag, so asking about it does not trigger the full probe, nor the
    // other way round. Both paths raise the same counter.
    if (!vedPerProbed_) {
        ++probeReads_;
        hasBankExportVedPer_ = ColumnExists(QString(), QStringLiteral("ZpBankExportHdr"), QStringLiteral("VedPer"));
        vedPerProbed_ = true;
    }
    return hasBankExportVedPer_;
}

bool TWgbkArm::GetPrintSheetNumbers()
{
    // Nothing is cached: each call asks the program settings, and the answer is false when the
    // option was never stored.
    return ReadSlipOption("PrNumVed");
}

void TWgbkArm::SetPrintSheetNumbers(bool on)
{
    WriteSlipOption("PrNumVed", on);
}

bool TWgbkArm::GetPrintPayOrderNumbers()
{
    return ReadSlipOption("PrNumPP");
}

void TWgbkArm::SetPrintPayOrderNumbers(bool on)
{
    // Kept under its own key, so it is independent of the sheet number option.
    WriteSlipOption("PrNumPP", on);
}
