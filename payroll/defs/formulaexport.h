#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The calculation formulas of the codes as a script that another database
// runs with the system's SQL tools (batches separated by "GO" lines). The
// script brings each formula with its selectors, dates and text; a formula
// of the receiving database with the same code and selectors (an empty
// selector and 0 alike) is updated, a missing one is inserted, and every
// formula brought writes a line to the event log. The changes to ZpFrms are
// made by one statement batch, so a failing run changes nothing.
//
// The lines of the script, in the order of codes; false (shown) on a read
// error.
bool BuildFormulaExport(const std::vector<int>& codes, QStringList& lines, const QString& databaseName = QString());

// Builds the script and writes it to the file whole: an error leaves an
// earlier file as it was. False (shown) on failure.
bool ExportFormulas(const std::vector<int>& codes, const QString& fileName, const QString& databaseName = QString());

// Asks where to save the script (the last name offered again, kept in the
// settings section "FormuleExport", key "FileName") and exports; false when
// cancelled or failed.
bool ExportFormulasAsk(const std::vector<int>& codes);
