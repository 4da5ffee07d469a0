#pragma once

#include "libmain/forms/lwformlist.h"
#include "payroll/work/gui/mainform.h"

#include <memory>

// Closes Wagebook's main window as the program does at its end: the windows
// opened from its menu go with it, and the lists kept hidden for reuse are
// freed, so that the next test meets none of them.
inline void CloseMainForm(std::unique_ptr<TMainForm>& form)
{
    if (!form)
        return;
    if (TLwFormList* list = GetFormList())
        list->CloseOwnedForms(form.get());
    form->FinishArm();
    form.reset();
    if (TLwFormList* list = GetFormList())
        list->FreeApplicationForms();
}
