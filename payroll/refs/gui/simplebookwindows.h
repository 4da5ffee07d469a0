#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class QPlainTextEdit;
class TFltZpPlaces;
class TZpEmpFilter;

// The list of the employee books 226 and 227: for choosing only, with the
// employee's group, subdivision, payment system, dismissal date, account
// and, for the city head branch, place and branch. Outside the head branch
// it keeps to the current place unless the book was asked for all places.
class TSmpEmpGrid_ : public TGridSpr {
    Q_OBJECT

public:
    explicit TSmpEmpGrid_(QWidget* parent = nullptr);

    TZpEmpFilter* EmpFilter() const { return empFilter_; }
    TFltZpPlaces* PlaceFilter() const { return placeFilter_; }

    void SetOperations(const TActionSet& operations) override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void CheckEmptyFilter() override;

private:
    bool ShowsPlaces() const;
    bool HasAccount() const;

    TZpEmpFilter* empFilter_ = nullptr;
    TFltZpPlaces* placeFilter_ = nullptr;
    mutable int hasAccount_ = -1;
};

// The document kinds: code and name, and the format where the table has it.
class TGridEmpDocForm : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridEmpDocForm(QWidget* parent = nullptr);
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
};

// The card of a document kind: notes and, where the table has it, the
// format of the document's number.
class TIncEmpDocForm : public TFormRef {
    Q_OBJECT

public:
    explicit TIncEmpDocForm(QWidget* parent = nullptr);

    QPlainTextEdit* FmeAbtName() const { return notes_; }
    TRefFieldEdit* EFrmt() const { return eFrmt_; }

    void SetupControls() override;
    bool CanSave() override;

private:
    QPlainTextEdit* notes_;
    QWidget* pFrmt_;
    TRefFieldEdit* eFrmt_;
    QLabel* help_;
};

// The calendars: each opens in the calendar card with its days.
class TGridRefClnd : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridRefClnd(QWidget* parent = nullptr);
    TCardClass GetCardClass(int code) const override;
};

void RegisterSimpleBookWindows();
