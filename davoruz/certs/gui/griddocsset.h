#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QList>

class QCheckBox;
class QTabWidget;
class TLwFldRefLookup;
class TTableRec;

namespace davoruz {

// The task settings of incoming certificates: one row per payroll code that
// has settings. Every operation opens the code's card (a new one with an
// empty code, in change mode, since the card writes its ticks at once); on
// OK the card's code becomes the list's current row.
class TGridDocsSet : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDocsSet(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool DoOperation(int code, QVariant& key) override;
};

// "Настройка 2-НДФЛ для создания заданий": the payroll code and four pages,
// the income kinds, the deduction kinds attached to incomes, the standard
// deductions (each a list of ticks) and "Прочее" with the section-5 totals.
// Ticks are written as they are made, so Cancel keeps them; the code can be
// chosen only while it has no settings. OK in delete mode removes every
// setting of the code.
class TFormDocsSet : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDocsSet(QWidget* parent = nullptr);
    ~TFormDocsSet() override;

    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    QTabWidget* Pages() const { return pages_; }
    QCheckBox* TotalBox(int index) const { return totals_.at(index); }
    int NuCode() const;
    // Opens the card on a code (0: none yet) in the mode.
    void Open(int mode, int nuCode);

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;
    void SetPosted(bool on) override;
    void UpdateButtons() override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void CodeChosen();
    void LoadTotals();
    void TotalClicked(int index);
    void UpdateCodeEnabled();

    std::unique_ptr<TTableRec> rec_;
    TLwFldRefLookup* eNuCode_;
    QTabWidget* pages_;
    QList<QCheckBox*> totals_;
    bool loading_ = false;
};

// A page of the card: the catalogue rows of its kind (0 incomes, 1
// deductions attached to incomes, 2 standard deductions) with "Исп." ticked
// for those set up for the card's code. Space on that column or a click on
// its box toggles the row while the card edits a code other than 0.
class TGridIncDocSetLst : public TGridTools {
    Q_OBJECT

public:
    explicit TGridIncDocSetLst(QWidget* parent = nullptr);

    int Kind() const { return kind_; }
    void SetKind(int kind);
    bool ToggleCurrent();

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnTickColumn(int column) const;

    int kind_ = 0;
};

} // namespace davoruz
