#pragma once

#include "libmain/arm/customarm.h"

// The payroll program's workstation.
class TWagebookArm : public TCustomArm {
public:
    explicit TWagebookArm(const QStringList& arguments);
    bool GetCmdLineHelp(QStringList& lines) override;
    // The payroll's sections join the registered ones: the branch section
    // finds the user's current branch, and the start stops without one.
    void CreateSections() override;

protected:
    // The payroll rights follow the user's rights from now on.
    bool RegisterRights() override;
    // The calculator's dictionaries, the totals and the task-parameter catalogue.
    bool PrepareSession() override;
};
