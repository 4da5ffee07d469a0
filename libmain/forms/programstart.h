#pragma once

#include <QString>

// Starts a program of the suite on the private local database: makes sure the
// server and the database exist, connects, and shows the main window until
// the user closes it. Returns the program's exit code.
int RunOnDefaultDatabase(int argc, char** argv, const QString& programName, const QString& caption);
