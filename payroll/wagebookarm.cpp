/*
 * Fits the payroll program into the workstation's start-up by adding its reference book, sections,
 * rights handler and session data around the base class's steps. RegisterRights and PrepareSession
 * run the base step first and add nothing when it reports false.
 */
#include "payroll/wagebookarm.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/rights/usrrights.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/defs/nuref.h"
#include "payroll/defs/zpnurec.h"
#include "payroll/defs/zprights.h"
#include "payroll/defs/zpsections.h"
#include "payroll/refs/cousection.h"

TWagebookArm::TWagebookArm(const QStringList& arguments) : TCustomArm(arguments)
{
    RegisterNuRef();
}

bool TWagebookArm::GetCmdLineHelp(QStringList& lines)
{
    TCustomArm::GetCmdLineHelp(lines);
    lines << QStringLiteral("m=Многооконный режим");
    return true;
}

void TWagebookArm::CreateSections()
{
    // Registration comes before the base call, so that the payroll's sections are already among
    // the registered ones when it creates them.
    RegisterCouSection();
    RegisterZpSections();
    TCustomArm::CreateSections();
}

bool TWagebookArm::RegisterRights()
{
    if (!TCustomArm::RegisterRights())
        return false;
    TLwDatabase* db = GetArmDatabase();
    // The payroll rights live as long as the program, so the handler never
    // outlives its object.
    if (db && db->Rights)
        db->Rights->AddNotify(&TZpRights::LoadFromRights, &ZpRights());
    return true;
}

bool TWagebookArm::PrepareSession()
{
    if (!TCustomArm::PrepareSession())
        return false;
    EnsureZpSysData();
    TLwQuery query;
    LoadNuDefaults(query);
    return true;
}
