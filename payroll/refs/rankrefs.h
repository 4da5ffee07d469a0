#pragma once

#include "payroll/refs/refwithc.h"

class TDBFlt;
class TFltField;
class TFltSelect;

// Ranks, services and employee categories: coded books on RefWithC. A rank
// is linked to the categories it is paid in (TblToTbl, the rank the source).

inline constexpr int kRankTypeRefNumber = 255;
inline constexpr int kRankRefNumber = 257;
inline constexpr int kKatRefNumber = 212;

class TRankRef : public TRefUserCode {
public:
    explicit TRankRef(TRefListClass* list);
    // Ranks are looked up by name, never by their code text.
    bool LookupByShifr() const override { return false; }
};

class TRankTypeRef : public TRefUserCode {
public:
    using TRefUserCode::TRefUserCode;
};

// The categories for viewing and choosing: the group rows of the
// categories' own book are no categories and are never listed.
class TKatRefClass : public TRefUserCode {
public:
    explicit TKatRefClass(TRefListClass* list);
    void ActiveCond(QString& text) const override;
    int GetAccess() const override { return kAccessView; }
    int GetDefaultAccess() const override { return kAccessView; }
    // Whatever the rights, a category card opens for viewing.
    bool AllowedMode(int& mode) override;
    void GetAllowedActions(TActionSet& actions) const override;
};

// Adds the choice "Категория" (named "FltKat", book 212) on the column as
// the last field under the parent (or of the filter).
TFltSelect* AddKatFilter(TDBFlt& filter, TFltField* parent, const QString& column);

void RegisterRankRefs();
