#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QComboBox;
class QListWidget;
class QSpinBox;
class TFltField;

// The list of calculation places: the branch first, the current
// calculation month last ("mmmm yyyy"). A row may be changed or deleted by
// a user with the right on its branch, or by a user of a head branch; a
// new place starts in the user's branch.
class TZpPlaceGrid : public TGridSpr {
    Q_OBJECT

public:
    explicit TZpPlaceGrid(QWidget* parent = nullptr);

    TFltField* CouField() const { return fltCou_; }
    // Whether the user may change the current row.
    bool CanChangeCurrentRow() const;

    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    void CheckEmptyFilter() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void AfterCard(bool result, int code) override;

protected:
    void DataSetOpened() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    TFltField* fltCou_ = nullptr;
};

// The place list for choosing: only choosing, filtering, sorting and
// refreshing; while the place-choice switch is on it keeps to the user's
// branch.
class TZpPlaceSelGrid : public TZpPlaceGrid {
    Q_OBJECT

public:
    explicit TZpPlaceSelGrid(QWidget* parent = nullptr);
    void SetOperations(const TActionSet& operations) override;
    QString GetWhere() override;
};

// Places of every kind, with their type.
class TCommonPlaceGrid : public TZpPlaceGrid {
    Q_OBJECT

public:
    explicit TCommonPlaceGrid(QWidget* parent = nullptr);
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
};

// The place card: code, name, the current calculation month, the branch
// and the users who may work with the place ("Доступ пользователей"). The
// place and its users are saved together or not at all.
class TZpPlaceForm : public TFormRef {
    Q_OBJECT

public:
    explicit TZpPlaceForm(QWidget* parent = nullptr);

    QComboBox* EMonth() const { return eMonth_; }
    QSpinBox* EYear() const { return eYear_; }
    QComboBox* ERuz() const { return eRuz_; }
    QListWidget* Users() const { return users_; }

    void SetRef(TCustomRef* book) override;
    void SetupControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void FillUsers();
    QList<int> CheckedUsers() const;

    QComboBox* eMonth_;
    QSpinBox* eYear_;
    QComboBox* eRuz_;
    QListWidget* users_;
};

// "Январь 2007": the month of a date as the place lists show it.
QString FormatCalcMonth(const QDate& date);
