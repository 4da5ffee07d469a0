#pragma once

// Gives the main window's items of the tax cards their commands.
void RegisterCardCommands();
