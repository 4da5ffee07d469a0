#pragma once

#include "libmain/rights/actionset.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QSpinBox;
class TGridCustomDataSet;

// The top panel of the income program's lists by year: "За" <year> "год",
// the list's own controls beside it, and the branch "RUZ"; it stands above
// the list's grid.
class TYearRegPanel : public QWidget {
    Q_OBJECT

public:
    // The panel (objectName PanelTop), put at the top of list's grid panel.
    explicit TYearRegPanel(TGridCustomDataSet* list);

    // The year spinner named name, from min to max, showing the income
    // program's current year.
    QSpinBox* AddYear(const char* name, int min, int max);
    QCheckBox* AddCheck(const char* name, const QString& caption);
    void AddControl(QWidget* control);
    // "RUZ" (the label LReg) and the branch combo box EReg, filled by
    // FillIncCou; the controls are done, the rest of the row stays empty.
    QComboBox* AddBranch(int code);
    // The rest of the row stays empty (a panel without a branch).
    void Finish();

private:
    QHBoxLayout* row_;
};

// The income program's current year, or today's while none is chosen.
int IncCurrentYear();

// The branches the user may see, code chosen (first when not offered
// otherwise; code 0 shows as an empty line); only a user of the head branch
// chooses.
void FillIncCou(QComboBox* box, int code);

// The operations of a monthly report list that the right "Расчет по
// аван.платежам по ЕСН" grants beside always: viewing above level 0, the
// edits above level 1.
TActionSet EsnAdvanceRights(TActionSet always, const TActionSet& edits);
