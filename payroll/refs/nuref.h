#pragma once

#include "libmain/refs/refclass.h"
#include "payroll/core/zpnutypes.h"

// The reference book of accrual and deduction codes (number 210): the code
// is its own shifr. A caller may narrow it for one lookup or selection with
// a preset and clears it afterwards.
class TNURef : public TRefClass {
public:
    static constexpr int kNumber = 210;

    explicit TNURef(TRefListClass* list);

    // The types a selection offers (empty: all); the list window narrows its
    // type toggles to them.
    TNuTypeSet PresetTypes = 0;
    // A comma list of the codes offered (empty: all).
    QString PresetCodes;
    // Hides the codes that take no tasks.
    bool ExcludeNoTaskInput = false;

    void ClearSelection();
    // Resolves within the given codes.
    bool ResolveInList(const QString& codes, QVariant& code, QString& shifrText, QString& nameText);

    TTableRec* CreateRec() override;
    void SetupColumns() override;
    // The typed text is read as a number ("0012" finds 12; a text that is no
    // number finds code 0).
    int FindByShifr(const QString& text, bool withDeleted) override;
    void GetBaseWhere(QString& text) const override;
};

// Registers book 210 with its class (once).
void RegisterNuRef();
// The codes book of the current database.
TNURef* GetNURef();
