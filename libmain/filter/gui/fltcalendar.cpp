#include "libmain/filter/gui/fltcalendar.h"

#include "libmain/comp/formcalendar.h"
#include "libmain/filter/fltdate.h"

void InstallFltCalendar()
{
    // The window moves up when it would reach below the screen.
    SetFltCalendar([](const QPoint& screenPoint, TDateTime& date) { return ShowCalendarAt(screenPoint, date); });
}
