#pragma once

#include "libmain/comp/lwcontroleventer.h"
#include "payroll/accounting/buhrefs.h"

// The behaviour of the accounting books' lookups: the account and the
// account-group editors drop their rows down by number from the start of
// the typed text and take a typed "," as "."; the КОСГУ and workplace
// editors keep the code itself in their field; the journal editor shows its
// list at once.
class TLwFldBuhEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    TLwFldBuhEventer(TBuhEventerKind kind, TCustomRef* book, QObject* owner = nullptr);
    void SetControl(QObject* control) override;
    void KeyPress(QChar& key) override;

private:
    TBuhEventerKind kind_;
    TCustomRef* book_;
};

void InstallBuhEventers();
