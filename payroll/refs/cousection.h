#pragma once

#include "libmain/settings/recarmsection.h"

class TUsrRights;

// The workstation section "Cou" (caption "RUZ"): finds the user's current
// branch when the program starts, and again whenever the user's rights are
// reloaded. It keeps no settings of its own.
class TCouSection : public TRecArmSection {
public:
    TCouSection();
    ~TCouSection() override;

    int CurCou() const;
    // Fails, after the message "У вас в доступах не проставлен текущий
    // RUZ." / "Обратитесь к сисадмину!", when no current branch is found:
    // the start stops.
    bool Init() override;
    // The rights-changed handler.
    void FindCurrentCou(TUsrRights& rights);

protected:
    bool IsStored(const TFldRec* field) const override
    {
        (void)field;
        return false;
    }

private:
    TUsrRights* notified_ = nullptr;
};

// The workstation's section "Cou"; throws when the workstation has none.
TCouSection* GetCouSection();
// Registers the section class under "Cou" once per program run.
void RegisterCouSection();
