#pragma once

#include <QWidget>

// The main menu's command of the pension-fund contribution report
// ("Расчет с ПФР по месяцам до 2013 г"): the monthly list, one per main
// window, brought forward when open.
void RegisterPfrReportCommands();

// Shows the main window's monthly list of a report (TList, a TGridRptMonth),
// making it when none is open and bringing it forward when one is.
template <class TList>
void ShowRptMonthList(QWidget& form)
{
    for (TList* open : form.findChildren<TList*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TList(&form);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}
