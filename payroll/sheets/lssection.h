#pragma once

#include "libmain/rights/actionset.h"
#include "libmain/settings/recarmsection.h"

#include <functional>

class TUsrRights;

// The payment sheets' workstation section "LS" ("Платежные ведомости"):
// who compiles (MakeCode) and checks (CheckCode) new sheets, the "to pay"
// code (NuCode), the order of printed sheets (SortedBy, 1 by name), kept as
// rows of ZpIniFile; the user's rights on sheets; whether the header table
// has the column Svod.
class TLSSection : public TRecArmSection {
public:
    TLSSection();
    ~TLSSection() override;

    int MakeCode = 0;
    int CheckCode = 0;
    int NuCode = 0;
    int SortedBy = 0;
    // The actions of the right "Платежные ведомости": 4 view, 1 add, 2
    // change, 3 delete; empty until read.
    TActionSet Rights;
    // "Удал. пл.вед. в закр.периоде".
    bool DeleteInClosedPeriod = false;

    bool CanChange() const { return Rights.test(2); }

    bool Init() override;
    void Close() override;
    bool Load() override;
    // The settings window (installed by the windows' layer); true on OK.
    bool Edit() override;
    // Takes the four values from the record (after the window saved).
    void TakeValues();

    // The rights-changed handler.
    void ReadRights(TUsrRights& rights);

    // Whether LSHPVed has the column Svod, probed once per program run.
    bool HasSvodColumn();

protected:
    void DefineFields() override;
    // Every value is a row of ZpIniFile.
    bool IsStored(const TFldRec* field) const override
    {
        (void)field;
        return false;
    }

private:
    TUsrRights* notified_ = nullptr;
    int hasSvod_ = -1;
};

// The settings window: edits the section's record; true on OK.
using TLsSettingsEditor = std::function<bool(TLSSection& section)>;
void SetLsSettingsEditor(TLsSettingsEditor editor);

// Registers the section (once), the sheets' book and the sheet as a kind of
// source document of postings ("Платежная ведомость").
void RegisterLsSection();
// The workstation's section "LS"; throws Exception when there is none.
TLSSection* GetLsSection();
