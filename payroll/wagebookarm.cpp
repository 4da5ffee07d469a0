#include "payroll/wagebookarm.h"

#include "payroll/refs/cousection.h"

TWagebookArm::TWagebookArm(const QStringList& arguments) : TCustomArm(arguments)
{}

bool TWagebookArm::GetCmdLineHelp(QStringList& lines)
{
    TCustomArm::GetCmdLineHelp(lines);
    lines << QStringLiteral("m=Многооконный режим");
    return true;
}

void TWagebookArm::CreateSections()
{
    RegisterCouSection();
    TCustomArm::CreateSections();
}
