#pragma once

// Gives the main window's items of the unified social tax and insurance
// contribution reports their commands.
void RegisterEsnCommands();
