#pragma once

// Hooks the definition windows into the main menu: "Списки суммирования",
// "Соответствия кодов дополнительных признаков", "Соответствия кодов Н/У".
void RegisterDefinitionCommands();
