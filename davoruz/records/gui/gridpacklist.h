#pragma once

#include "libmain/forms/gridtools.h"

#include <functional>

class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;

namespace davoruz {

// What the pack lists of the personal records share: the panel "За … год",
// the period of the packs (quarters or months, chosen from 2010 on) and the
// branch ("RUZ", chosen only by a user of the head branch); the list opens
// again whenever one of them changes while it is shown. Adding generates a
// pack, changing opens the current pack's records; "Дублирующиеся записи"
// lists the people recorded twice, and the renumbering refuses while there
// are any.
class TGridPackList : public TGridTools {
    Q_OBJECT

public:
    QSpinBox* YearEdit() const { return yearEdit_; }
    QComboBox* EReg() const { return eReg_; }
    int Year() const { return year_; }
    // 0 when none is chosen.
    int Reg() const { return reg_; }

    virtual void Generate() = 0;
    virtual void OpenPack() = 0;
    // Shows the people recorded twice; true when there are none.
    bool CheckDuplicates();
    void Renumber();

    bool Operation(int code) override;
    void PrepareQuery() override;

protected:
    // The period's label and combo box (objectName periodName) with its
    // items, nothing chosen.
    TGridPackList(QWidget* parent, const QString& periodCaption, const char* periodName, const QStringList& periods);

    QLabel* PeriodLabel() const { return periodLabel_; }
    QComboBox* PeriodEdit() const { return ePeriod_; }
    // -1 while none is chosen, else the index of the chosen item.
    int PeriodIndex() const { return period_; }

    // The rows of the list, the people recorded twice, the renumbering
    // itself (throws on a server error).
    virtual QStringList PacksSql() const = 0;
    virtual QStringList DuplicatesSql() const = 0;
    virtual void RenumberPacks(int start, int step) = 0;

    // The current row's integer field; 0 without rows.
    int CurrentInt(const char* field) const;
    // The regional head's user must choose the branch to generate for
    // ("Выберите филиал").
    bool BranchChosenForGeneration();
    static bool UserIsHeadCou();
    // A menu item (of the menu bar when menu is null) that runs run.
    QAction* AddPacksItem(QMenu* menu, const char* name, const QString& caption, const std::function<void()>& run);

private:
    void YearEditChange();
    void EPeriodChange();
    void ERegChange();
    void ReopenIfShown();
    // A user outside the head branches sees his own branch only: the
    // combo box shows it and the list works for it.
    void PickOwnBranch();

    int year_ = 0;
    int period_ = -1;
    int reg_ = 0;
    QSpinBox* yearEdit_;
    QLabel* periodLabel_;
    QComboBox* ePeriod_;
    QComboBox* eReg_;
};

} // namespace davoruz
