#pragma once

#include "libmain/forms/childformavto.h"

#include <memory>

class TLwFldRefLookup;
class TTableRec;

// "Соответствие разрядных таблиц": which grade table gives the rank salary
// and which the length of service of certified staff, kept by their shifrs
// in the payroll settings list "РазрТабл". Another user's save made while
// the dialog was open is not overwritten unseen: the save is refused and
// the other user's table is shown.
class TFormHTabSet : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormHTabSet(QWidget* parent = nullptr);
    ~TFormHTabSet() override;

    TLwFldRefLookup* EDopZaZvan() const { return eDopZaZvan_; }
    TLwFldRefLookup* EAgeAtt() const { return eAgeAtt_; }

    bool CanSave() override { return true; }
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    TLwFldRefLookup* eDopZaZvan_;
    TLwFldRefLookup* eAgeAtt_;
    std::unique_ptr<TTableRec> rec_;
    // The shifrs as the dialog showed them, by entry name.
    QStringList shown_;
};

// The main window's "Соответствие разрядных таблиц".
void ShowHTabSet(QWidget* mainForm);
void RegisterHTabSet();
