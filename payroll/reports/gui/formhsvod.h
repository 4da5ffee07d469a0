#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/reports/qgroups.h"

class QCheckBox;
class QComboBox;
class QTabWidget;
class TQGrpEdtForm;

// The list of summary sheets (book 244): a new sheet starts without empty
// groups and with the grand total.
class TGridSvodRef_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridSvodRef_(QWidget* parent = nullptr);
    void BeforeOperation(int& code, QVariant& key) override;
};

// The summary sheet's card: the name, the page "Колонки сумм" with the
// sheet's columns and the page "Группировка" with the grouping editor over
// the sheet's default layout and options. A sheet is saved only with at
// least one column.
class TFormHSvod : public TFormRef {
    Q_OBJECT

public:
    explicit TFormHSvod(QWidget* parent = nullptr);

    TQGroups& Groups() { return groups_; }
    QTabWidget* Pages() const { return pages_; }
    QCheckBox* EShortFlt() const { return eShortFlt_; }
    QComboBox* EMYType() const { return eMYType_; }
    QComboBox* EGrpType() const { return eGrpType_; }

    int PageCount() const override { return 2; }
    TPageFormClass PageFormClass(int index) const override;
    QString PageKeyField(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    void BindControls() override;
    bool CheckAll() override;
    bool CanSave() override;
    void DoPosted() override;

private:
    bool HasColumns() const;

    TQGroups groups_;
    QTabWidget* pages_;
    QCheckBox* eShortFlt_;
    QComboBox* eMYType_;
    QComboBox* eGrpType_;
    TQGrpEdtForm* editor_ = nullptr;
};

// The book's list and card join the windows of the books.
void RegisterSvodWindows();
