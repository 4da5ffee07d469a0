#pragma once

// Gives the main window's items of the pension-fund records their commands
// and makes the session load the records' settings.
void RegisterRecordCommands();
