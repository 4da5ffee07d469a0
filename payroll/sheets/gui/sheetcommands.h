#pragma once

// The clerk's operations on one sheet, as the sheet list offers them: each
// asks what it needs, runs as one transaction and tells the outcome.
// "Закрыть": the closing date ("Дата закрытия", today offered); false when
// cancelled or refused.
bool CloseSheetAsked(int sheetKey);
// "Открыть": "Платежная ведомость открыта" when reopened.
bool OpenSheetAsked(int sheetKey);
// "На депонент" / "С депонента".
bool ToggleDeponentAsked(int sheetKey);

// The payment sheets' section, books, windows and menu commands.
void RegisterSheetCommands();
