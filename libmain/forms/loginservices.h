#pragma once

// Plugs the settings files, the login dialog, the alias file, the
// workstation settings and the self-update source into the workstation's
// start chain (ArmServices, LoginWindows). The programs call it once before
// the workstation starts.
void InstallLoginServices();
