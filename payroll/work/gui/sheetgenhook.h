#pragma once

#include <functional>

class QAction;
class TGridTools;

// "Создать ведомость" of the employee windows: the payment-sheet generation
// stands above the workplace and installs itself here. Run gets the employee
// list window (nullptr from one employee's results), the employee's key (0
// with a list; the sheet to show comes back in it) and the calculation (0:
// the user's current one); true when a sheet was made. Allowed says whether
// the user holds the right to add sheets. Without them the command is hidden.
struct TSheetGenerationHook {
    std::function<bool(TGridTools* list, int& key, int clcId)> Run;
    std::function<bool()> Allowed;
};
TSheetGenerationHook& SheetGenerationHook();

// Shown only while the generation is installed and allowed.
bool SheetGenerationOffered();

// "Создать ведомость" on the list's button bar (group 2: enabled while the
// list has rows), run by run.
QAction* AddCreateSheetAction(TGridTools& list, const std::function<void()>& run);
