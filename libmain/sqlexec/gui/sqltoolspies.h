#pragma once

#include <QString>

// The diagnostic entries of the SQL tools in the program's spy list:
// Alt+M the SQL monitor, Alt+E the SQL console, Alt+U "Database Info" of an
// open database, Alt+A the memory figures, Alt+I the record of a card.
// Registering again replaces them.
void InstallSqlToolSpies();

// "AllocMemSize <bytes the program holds>\r\nAvailablePhys <bytes free>",
// both with thousands separated; an unknown figure shows as 0.
QString MemorySpyText();
