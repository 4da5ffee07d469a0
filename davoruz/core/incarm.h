#pragma once

#include "libmain/arm/customarm.h"

#include <QString>

#include <functional>

// The income program's current place and period.
struct TIncMainPars {
    int Year = 0;
    int Month = 0; // 1-12
    int Place = 0; // ZpPlace.KeyPlc
    QString Name;
    QString Shifr;
    bool IsZpPlace = false; // the place is a payroll place (its Type is not "Davoruz")
};
TIncMainPars& IncMainParams();

// The place chooser: given the place to stand on and the condition that
// keeps the list to the user's places (a condition on ZpPlace's KeyPlc),
// answers the chosen key, or false when the user cancelled. The windows
// layer installs the dialog; without one nothing is chosen.
using TIncPlaceChooser = std::function<bool(int& place, const QString& userPlacesCond)>;
TIncPlaceChooser& IncPlaceChooser();

// The choice of the current income place and period: the user's places
// only (none when none is open to him). False, nothing changed, when the
// user cancels or the chosen place is not found; otherwise the place is
// made current and remembered for the next start ("ПараметрыПользователя"
// / "РасчетноеМесто") and TIncMainPars holds it with its period.
bool SelectIncPlace();
// Fills TIncMainPars from the place without asking; false when there is no such place.
bool TakeIncPlace(int place);

// The income program's workstation: its start adds the income and payroll
// rights, the user's remembered place, the branch section, the place choice
// and the income settings and catalogue.
class TIncArm : public TCustomArm {
public:
    explicit TIncArm(const QStringList& arguments);

    void CreateSections() override;
    // Whether IncDocs has the column Bad; asked once per run.
    bool IncDocsHasBadColumn();
    // The end of the session's own work, before the framework's finish.
    void FinishSession();

protected:
    bool RegisterRights() override;
    bool AfterConnect() override;
    bool PrepareSession() override;

private:
    bool badColumnKnown_ = false;
    bool hasBadColumn_ = false;
};

// The program's workstation; nullptr when the current one is of another class.
TIncArm* GetIncArm();
