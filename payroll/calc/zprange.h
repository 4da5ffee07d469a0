#pragma once

#include "libmain/containers/datacollection.h"
#include "payroll/calc/zpformulas.h"

#include <QString>

#include <vector>

class TZpFrmsList;

// One step of the calculation order with its code's definition.
class TZpRangeItem : public TDataItem {
public:
    int Num = 0;
    int RzCode = 0;
    // The task codes the step evaluates, in the order written; empty: the
    // step is computed always.
    std::vector<int> ZdCodes;
    // The code's type minus one: 0 accrual, 1 deduction, 2 transfer ...
    int NuType = 0;
    int Prz = 0;
    int cRound = 0;
    int BrkOkr = 0;
    // The index of the code's first formula in the linked list; -1 none.
    int FirstFormula = -1;
    const TZpFrmsList* Formulas = nullptr;

    void ReadFields(const QVariantList& FieldList) override;
    // The formula of the step's code that fits the task; empty when none.
    QString FindFormula(const TFormulaSelectors& task) const;
};

// The calculation order (ZpRange joined with the codes), optionally limited
// to a list of result codes.
class TZpRange : public TDataCollection {
public:
    TZpRange();

    void PrepareQuery() override;
    bool Load() override;

    TZpRangeItem* Items(int index) const { return static_cast<TZpRangeItem*>(GetItem(index)); }
    // The current step; the index falls back to 0 when out of range. Null
    // for an empty order.
    TZpRangeItem* Current();
    int CurrentIndex = 0;
    // The step of a result code, or null.
    TZpRangeItem* FindByCode(int code) const;
    // Links every step to the first formula of its code in formulas.
    void LinkFormulas(const TZpFrmsList& formulas);

    // Limits the next load to these result codes (empty: the whole order).
    std::vector<int> RestrictCodes;

private:
    std::vector<std::pair<int, int>> byCode_; // (code, index), ascending
};

// The calculation order with the calculation formulas of every code, read
// together and linked.
class TZpRngFrms {
public:
    TZpRngFrms();

    // Reads the order and the formulas and links them. A failure is shown
    // ("Ошибка чтения порядка расчетов", "Ошибка чтения формул") and answers false.
    bool Load();
    // The same for the steps of these codes only; the restriction is cleared
    // after success.
    bool LoadForCodes(const std::vector<int>& codes);
    // Loads again when formulas, the order, codes or the trees the formulas
    // are matched in changed since the last load (or never loaded); true
    // when what is in memory is current.
    bool Refresh();

    // The change marker of those tags at the last load; -1 never loaded.
    qint64 Marker = -1;

    TZpRange Range;
    TZpFrmsList Formulas{0, 0};
};
