#pragma once

#include "libmain/forms/childformavto.h"

#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QRadioButton;

// The employees a calculation may start for: the current row, the marked
// rows and every row of a list (all in the list's order).
struct TCalcSelection {
    int CurrentKey = 0;
    std::vector<int> Marked;
    std::vector<int> All;
};

// "Рассчитать работников": the calculation (not a child of another one)
// and which employees of the list to calculate: "Текущего", "Выделенных",
// "Только нерассчитанных" (those without a calculation mark of it in the
// month) or "Всех". A range the list cannot give is disabled.
class TFormClcFlt : public TChildFormAvto {
    Q_OBJECT

public:
    enum Range { Current = 0, Marked = 1, NotCalculated = 2, All = 3 };

    explicit TFormClcFlt(const TCalcSelection& rows, QWidget* parent = nullptr);

    QComboBox* ECalc() const { return eCalc_; }
    QGroupBox* RgRange() const { return rgRange_; }
    QRadioButton* RangeButton(Range range) const;
    int ClcID() const;
    Range ChosenRange() const;
    // The keys of the chosen range.
    std::vector<int> Keys() const;

    bool CheckAll() override;

protected:
    void FormShow() override;

private:
    TCalcSelection rows_;
    QComboBox* eCalc_;
    QGroupBox* rgRange_;
    QButtonGroup* range_;
};

// Asks for the calculation and the range, then calculates in the run window:
// "Только нерассчитанных" leaves out every employee with a calculation mark
// of the month (the run window says when no one is left). False when the
// dialog was cancelled.
bool SelectAndCalc(QWidget* parent, const TCalcSelection& rows);
