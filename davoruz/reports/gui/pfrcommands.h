#pragma once

// The main menu's command of the pension-fund contribution report
// ("Расчет с ПФР по месяцам до 2013 г"): the monthly list, one per main
// window, brought forward when open.
void RegisterPfrReportCommands();
