#pragma once

// Hooks the definition windows into the main menu: "Списки суммирования",
// "Соответствия кодов дополнительных признаков", "Соответствия кодов Н/У";
// and registers the windows below.
void RegisterDefinitionCommands();
// Makes the list and card of the codes book known by name.
void RegisterDefinitionWindows();
