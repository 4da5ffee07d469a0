#pragma once

// Registers the framework's own spy entries: Alt+I on a focused data grid
// or tree-list grid whose dataset is open opens the record spy of its current row; Alt+0
// opens the window-management window (unless one is open).
void InstallFrameworkSpies();
