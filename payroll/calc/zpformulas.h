#pragma once

#include "platform/datetime.h"

#include <QString>

#include <memory>
#include <vector>

class TLwQuery;
class TZpRefTbl;

// One formula of a code (a row of ZpFrms) with its selectors; a selector of
// 0 matches every value.
struct TFormula {
    // An open end date.
    static constexpr double kOpenEnd = 100000.0;

    int NuCode = 0;
    int Kat = 0;
    int ClcID = 0;
    int Podr = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    TDateTime BegDate;
    TDateTime EndDate{kOpenEnd};
    QString Body;

    bool SameSelectors(const TFormula& other) const;
    bool Covers(TDateTime date) const { return BegDate.Value() <= date.Value() && date.Value() <= EndDate.Value(); }
};

// What a task says about the employee when its formula is chosen.
struct TFormulaSelectors {
    int ClcID = 0;
    int Kat = 0;
    int Podr = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    // The task's reference month.
    TDateTime Date;

    bool operator==(const TFormulaSelectors&) const = default;
};

// The formulas of one kind (and of one code, or of all), ordered by code,
// start date and, among equal start dates, most specific first: deepest
// category, a given calculation, deepest subdivision, a given group, a given
// payment system, then the earlier end.
class TZpFrmsList {
public:
    // cType 0 and nuCode 0: the calculation formulas of every code.
    explicit TZpFrmsList(int cType = 0, int nuCode = 0);
    ~TZpFrmsList();

    // Reads the formulas; false (and an empty list) on any error.
    bool Load();
    // The SELECT that Load runs.
    QStringList SelectSql() const;

    int CType() const { return cType_; }
    int NuCode() const { return nuCode_; }
    int Count() const { return int(items_.size()); }
    const TFormula& Items(int index) const { return items_[size_t(index)]; }
    // Appends a formula (the list keeps the order it is given).
    void Add(const TFormula& formula) { items_.push_back(formula); }
    void Clear() { items_.clear(); }
    // The index of the first formula of the code; -1 when it has none.
    int FirstOf(int code) const;

    // The trees the category and subdivision selectors are matched in: a
    // formula of a parent fits its children. Null: plain equality.
    const TZpRefTbl* Categories = nullptr;
    const TZpRefTbl* Subdivisions = nullptr;

    // The index of the formula that fits the task best, walking from start
    // while the code stays code: the first that fits, except that among
    // following formulas with identical selectors that also cover the date,
    // the last wins. -1 when none fits or start is -1.
    int FindIndex(int start, int code, const TFormulaSelectors& task) const;
    // Its body; empty when none fits.
    QString FindFormula(int start, int code, const TFormulaSelectors& task) const;
    bool Fits(const TFormula& formula, const TFormulaSelectors& task) const;

private:
    int cType_;
    int nuCode_;
    std::vector<TFormula> items_;
    std::unique_ptr<TLwQuery> query_;
};
