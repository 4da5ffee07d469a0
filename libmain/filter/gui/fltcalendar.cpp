#include "libmain/filter/gui/fltcalendar.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/filter/fltdate.h"
#include "libmain/forms/modalrunner.h"

void InstallFltCalendar()
{
    SetFltCalendar([](const QPoint& screenPoint, TDateTime& date) {
        TFormCalendar* form = FormCalendar();
        form->OnDateChange = nullptr;
        form->SetDate(date);
        // The window moves up when it would reach below the screen.
        form->move(screenPoint);
        if (RunModal(*form) != QDialog::Accepted)
            return false;
        date = form->Date();
        return true;
    });
}
