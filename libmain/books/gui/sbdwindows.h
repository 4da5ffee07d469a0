#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

// The list of subdivisions: the user's sort order stands.
class TGridSbd : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridSbd(QWidget* parent = nullptr);
    TTableRec* GetListRecord() override;

private:
    std::unique_ptr<TTableRec> listRec_;
};

// The subdivision card: besides the name the full name, which follows the
// name while the two were the same. Shown only where the table keeps a full
// name.
class TFormSbd : public TFormRef {
    Q_OBJECT

public:
    explicit TFormSbd(QWidget* parent = nullptr);

    QWidget* PFullName() const { return pFullName_; }
    TRefFieldEdit* EFullName() const { return eFullName_; }

    void SetupControls() override;

private:
    // The name changed from the remembered one: the full name follows when
    // it read as that old name.
    void FollowName();

    QWidget* pFullName_;
    TRefFieldEdit* eFullName_;
    QString lastName_;
};

// Makes the common books' list and card classes known by name.
void RegisterCommonBookWindows();
