#pragma once

// Makes the program's calendar window the chooser of the date and period
// fields of filters: it opens at the point the filter grid gives, on the
// row's date (today for none), through the framework's modal runner.
void InstallFltCalendar();
