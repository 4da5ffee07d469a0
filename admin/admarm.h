#pragma once

#include "libmain/arm/customarm.h"

// The administrator program's workstation. Its start differs from the
// framework's: its command-line help ("/?" or "/h") adds the switches of the
// unattended backup, a login that the system's user list does not know still
// connects, no version check (the start is logged all the same), and the
// message section is its only section.
class TAdmArm : public TCustomArm {
public:
    explicit TAdmArm(const QStringList& arguments);

    // The login administers the server (superuser or member of lw_admins),
    // as read at connection.
    bool IsAdmin = false;

    bool Start() override;
    bool ShowCmdHelp() override;
    bool Connect() override;
    void CreateSections() override;
};

// The current workstation when it is the administrator's; nullptr otherwise.
TAdmArm* GetAdmArm();

// The program id, the workstation label and the log mark of the administrator.
inline constexpr char16_t kAdmProgramId[] = u"Gatehouse";
