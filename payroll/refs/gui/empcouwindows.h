#pragma once

#include "libmain/books/gui/empwindows.h"

class QComboBox;
class TFltField;

// The employee list with each person's branch ("RUZ"): a row may be
// changed, copied or deleted only by a user with the right on its branch;
// a new person gets the user's branch; a user outside the head branches
// sees his own branch and cannot widen the choice.
class TGridEmpCou : public TGridEmpRef {
    Q_OBJECT

public:
    explicit TGridEmpCou(QWidget* parent = nullptr);

    TFltField* CouField() const { return fltCou_; }

    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    void CheckEmptyFilter() override;
    void BeforeOperation(int& code, QVariant& key) override;

protected:
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    bool HasRightOnCurrentRow() const;
    TFltField* fltCou_ = nullptr;
};

// The employee card with the person's branch below the name. Only a user
// whose rights list branches may change it, to one of those branches.
class TFormEmpCou : public TFormEmp {
    Q_OBJECT

public:
    explicit TFormEmpCou(QWidget* parent = nullptr);

    QComboBox* ERuz() const { return eRuz_; }

    void SetupControls() override;
    bool CanSave() override;

private:
    QComboBox* eRuz_;
};

// Employee look-ups kept to the user's branch (the head branches see
// theirs and show each person's branch first).
class TLwFldEmpCouEventer : public TLwFldEmpEventer {
    Q_OBJECT
public:
    explicit TLwFldEmpCouEventer(QObject* owner = nullptr);
    void SetControl(QObject* control) override;
    void Sql(const QString& part, QString& text) override;

private:
    QString AliasPrefix() const;
};

// The same for the responsible persons, labelled "Мат.-отв.лицо".
class TLwFldMolCouEventer : public TLwFldEmpCouEventer {
    Q_OBJECT
public:
    explicit TLwFldMolCouEventer(QObject* owner = nullptr);
    void SetControl(QObject* control) override;
};

void RegisterEmpCouWindows();
