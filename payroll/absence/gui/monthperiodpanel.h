#pragma once

#include "platform/datetime.h"

#include <QWidget>

#include <functional>

class TGridTools;
class TMonthYearEdit;

// "Период: c <month> по <month>" above a list of calculation months. A period
// whose end comes before its start is refused ("Измените расчетный период"):
// the editor goes back to its month and keeps the focus; an accepted one is
// kept and OnChanged runs (the list reads its rows again).
class TMonthPeriodPanel : public QWidget {
public:
    // The panel stands first in the list's grid panel.
    explicit TMonthPeriodPanel(TGridTools* list);

    TMonthYearEdit* EFrom() const { return eFrom_; }
    TMonthYearEdit* ETo() const { return eTo_; }
    TDateTime From() const { return from_; }
    TDateTime To() const { return to_; }
    // Both ends as their months, shown without OnChanged.
    void SetPeriod(TDateTime from, TDateTime to);
    // The last day of the end month.
    TDateTime LastDay() const;

    std::function<void()> OnChanged;

private:
    void Edited(bool fromChanged);

    TDateTime from_;
    TDateTime to_;
    bool setting_ = false;
    TMonthYearEdit* eFrom_ = nullptr;
    TMonthYearEdit* eTo_ = nullptr;
};
