#pragma once

#include "libmain/arm/customarm.h"

// The payroll program's workstation.
class TWagebookArm : public TCustomArm {
public:
    explicit TWagebookArm(const QStringList& arguments);
    bool GetCmdLineHelp(QStringList& lines) override;
};
