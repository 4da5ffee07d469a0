#pragma once

#include "libmain/books/gui/bookextras.h"
#include "libmain/comp/lwcontroleventer.h"

class QAction;
class TFldCheckBox;

// The branches' list: whether a branch is closed and its organisation;
// "Область" marks the regional branches (codes above 20), "Город" the
// city's (1 to 20).
class TGridCouRef : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridCouRef(QWidget* parent = nullptr);
    QAction* BtnRegion() const { return btnRegion_; }
    QAction* BtnCity() const { return btnCity_; }
    void PrepareQuery() override;
    // Marks every row whose code lies in [from, to]; the current row stays.
    void MarkCodes(int from, int to);

private:
    QAction* btnRegion_;
    QAction* btnCity_;
};

// The branch card "RUZ": code and name, closed, organisation.
class TFormCouRef : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormCouRef(QWidget* parent = nullptr);
    TFldCheckBox* EIsClose() const { return eIsClose_; }
    void SetupControls() override;

private:
    TFldCheckBox* eIsClose_;
};

// Branch look-ups open their list by themselves.
class TCouEventer : public TLwFldRefEventer {
    Q_OBJECT
public:
    explicit TCouEventer(QObject* owner = nullptr) : TLwFldRefEventer(owner) {}
    void SetControl(QObject* control) override;
};

void RegisterCouWindows();
