#pragma once

// The main menu's utilities of the calculations: "Пересчет основного
// дохода", "Пересчет ЕСН", "Проверка незакрытых расчетов" and "Значения по
// умолчанию"; and the windows the move to the next month shows: the tax
// recalculation it asks for and the report of the calculations that keep
// the month open.
void RegisterUtilityCommands();
