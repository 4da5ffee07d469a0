#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <QSet>
#include <QTableWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class TFldComboBox;
class TLwFldRefLookup;
class TMonthYearEdit;

// The list of incomes (book 246): after every change the catalogue's
// incomes are read again, so that the rest of the program sees it at once.
class TGridIncRef : public TGridSpr {
    Q_OBJECT
public:
    explicit TGridIncRef(QWidget* parent = nullptr);
    void AfterCard(bool result, int code) override;
};

// The list of deductions (book 247), with the month each applies from
// where the catalogue keeps it.
class TGridDedRef : public TGridSpr {
    Q_OBJECT
public:
    explicit TGridDedRef(QWidget* parent = nullptr);
    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void AfterCard(bool result, int code) override;
};

// The deductions allowed for one income: every deduction with its tick.
// Space on a row or a click on its tick changes it while the card may be
// changed; the ticks are kept here and written with the card.
class TGridIncTypeLst : public QTableWidget {
    Q_OBJECT
public:
    explicit TGridIncTypeLst(QWidget* parent = nullptr);

    // Which rows to show: the allowed, the others, or both (both on or off).
    bool ShowChecked = true;
    bool ShowUnchecked = false;
    bool Editable = false;

    // Reads the deductions and the stored ticks of the income (0: a new
    // income, nothing stored), keeping the changes not yet written.
    void Load(int incKey);
    void ToggleCurrent();
    bool IsTicked(int code) const;
    // The changes against what is stored.
    QSet<int> Ticked() const { return ticked_; }
    QSet<int> Unticked() const { return unticked_; }
    // Every row ticked now.
    QSet<int> AllTicked() const;
    // Written: the changes are what is stored now.
    void Written(int incKey);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int incKey_ = 0;
    QSet<int> stored_;
    QSet<int> ticked_;
    QSet<int> unticked_;
};

// The card of an income kind: its code, the payroll code it is filled
// from, its name, and the page of the deductions allowed for it.
class TFormIncRef : public TFormRef {
    Q_OBJECT
public:
    explicit TFormIncRef(QWidget* parent = nullptr);

    TLwFldRefLookup* ECode() const { return eCode_; }
    QTabWidget* Pages() const { return pages_; }
    TGridIncTypeLst* DedList() const { return dedList_; }
    QCheckBox* EChecked() const { return eChecked_; }
    QCheckBox* EUnChecked() const { return eUnChecked_; }

    void SetupControls() override;
    bool CanSave() override;
    // The income and its allowed deductions in one transaction.
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void SwitchChanged();

    TLwFldRefLookup* eCode_;
    QTabWidget* pages_;
    TGridIncTypeLst* dedList_;
    QCheckBox* eChecked_;
    QCheckBox* eUnChecked_;
};

// The card of a deduction kind: its code, payroll code, type, the month it
// applies from (where the catalogue keeps it) and its name.
class TFormDedRef : public TFormRef {
    Q_OBJECT
public:
    explicit TFormDedRef(QWidget* parent = nullptr);

    TLwFldRefLookup* ECode() const { return eCode_; }
    TFldComboBox* ESubKind() const { return eSubKind_; }
    TMonthYearEdit* ERegDate() const { return eRegDate_; }
    QLabel* LRegDate() const { return lRegDate_; }

    void SetupControls() override;
    bool CanSave() override;

private:
    TLwFldRefLookup* eCode_;
    TFldComboBox* eSubKind_;
    TMonthYearEdit* eRegDate_;
    QLabel* lRegDate_;
};

// The list and card classes of books 246 and 247.
void RegisterIncRefWindows();
