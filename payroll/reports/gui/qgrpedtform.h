#pragma once

#include "libmain/forms/gridmtmark.h"

#include <QByteArray>
#include <QDialog>

class QAction;
class QCheckBox;
class QToolBar;
class QWidget;
class TQGroups;
struct TQGrpField;

// A mark list over the attributes or the summed columns of a TQGroups: a
// row per item in collection order, ticked for a visible item. Marks and
// order reach the items when they are accepted (a click on a mark, a move,
// "Все вкл"/"Все выкл", leaving the list).
class TGridGrpEdt : public TGridMTMark {
    Q_OBJECT

public:
    explicit TGridGrpEdt(QWidget* parent = nullptr);

    // Binds the list to the groups' attributes (grouped) or summed columns;
    // nullptr unbinds. Clears the rows and loads them when bound.
    void SetGroups(TQGroups* groups);
    TQGroups* Groups() const { return groups_; }

    void MoveRow(int distance, bool moveCurrent) override;
    void LoadRows() override;
    void AcceptMarks() override;
    void ToggleMark(int field) override;
    virtual void SetAllMark(bool on);

protected:
    virtual bool Grouped() const { return false; }
    int ItemCount() const;
    TQGrpField* Item(int i) const;
    TMTableField* fieldName_ = nullptr;
    TQGroups* groups_ = nullptr;
};

// "Суммируемые поля".
class TGridGrpEdtSum : public TGridGrpEdt {
    Q_OBJECT

public:
    explicit TGridGrpEdtSum(QWidget* parent = nullptr);
};

// "Порядок группировки": the rows' order is the grouping order; the
// column "Всего" ticks the attributes that get subtotals.
class TGridGrpEdtGrp : public TGridGrpEdt {
    Q_OBJECT

public:
    explicit TGridGrpEdtGrp(QWidget* parent = nullptr);

    TMTableField* AlledField() const { return alled_; }
    bool IsMarkField(int field) const override;
    void ToggleMark(int field) override;
    void LoadRows() override;
    void AcceptMarks() override;
    void SetAllMark(bool on) override;

protected:
    bool Grouped() const override { return true; }

private:
    TMTableField* alled_ = nullptr;
};

// The editor of a report's grouping: which attributes group it and in
// which order, which sums it shows, which attributes get subtotals, the
// options, and named layouts. Embedded as a page of the summary sheet's card
// and run window, or shown on its own (then "Применить" and "Отказ" close
// it). "Отмена изм." returns the items to what they were when the groups
// were attached.
class TQGrpEdtForm : public QDialog {
    Q_OBJECT

public:
    explicit TQGrpEdtForm(QWidget* parent = nullptr);
    ~TQGrpEdtForm() override;

    void SetGroups(TQGroups* groups);
    TQGroups* Groups() const { return groups_; }
    void RefreshLists();
    void AcceptAll();

    TGridGrpEdtGrp* GrpList() const { return grp_; }
    TGridGrpEdtSum* SumList() const { return sum_; }
    QCheckBox* CBNulls() const { return cbNulls_; }
    QCheckBox* CBItogs() const { return cbItogs_; }
    QCheckBox* ESumDetailed() const { return eSumDetailed_; }
    QCheckBox* EClearSame() const { return eClearSame_; }

    void BtnCancelClick();
    void BtnSaveClick();
    void BtnReadClick();
    void BtnOkClick();
    void BtnAutoClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupAuto();

    TQGroups* groups_ = nullptr;
    QByteArray grpSnapshot_;
    QByteArray sumSnapshot_;
    bool nullsSnapshot_ = false;
    QWidget* panelGrp_;
    QWidget* panelSum_;
    QWidget* panelOpt_;
    TGridGrpEdtGrp* grp_;
    TGridGrpEdtSum* sum_;
    QCheckBox* cbNulls_;
    QCheckBox* cbItogs_;
    QCheckBox* eSumDetailed_;
    QCheckBox* eClearSame_;
    QToolBar* bar_;
    QAction* btnCancel_;
    QAction* btnSave_;
    QAction* btnRead_;
    QAction* btnOk_;
    QAction* btnExit_;
    QAction* btnAuto_;
};
