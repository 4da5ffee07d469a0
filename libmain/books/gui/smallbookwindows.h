#pragma once

#include "libmain/books/gui/bookextras.h"

class QCheckBox;
class TFldCheckBox;

// The country card: besides the name the full name, which follows the name
// while the two read alike.
class TFormCountry : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormCountry(QWidget* parent = nullptr);
    void SetupControls() override;

private:
    void FollowName();
    TRefFieldEdit* eFlName_;
    QString lastName_;
};

// The station card: a department chosen fills the station's railway from
// the department.
class TFormRWS : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormRWS(QWidget* parent = nullptr);

private:
    void DepartmentChosen();
};

// The users' card: the short name and the user's name; the login is shown,
// not edited; a login another user has is refused.
class TFormUsl : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormUsl(QWidget* parent = nullptr);
    TFldCheckBox* EDel() const { return eDel_; }

    void SetupControls() override;
    bool CheckAll() override;

private:
    TFldCheckBox* eDel_;
};

// The users' list views and chooses only.
class TGridUsl : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridUsl(QWidget* parent = nullptr);
    void SetOperations(const TActionSet& operations) override;
};

// The list and card classes of banks, countries, treasury bodies,
// railways, departments, stations and users.
void RegisterSmallBookWindows();
