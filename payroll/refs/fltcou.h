#pragma once

#include "libmain/filter/fltbits.h"

class TDBFlt;

// The branch choice of the head branches' filters: the chosen codes as
// alternatives; for the regional head, choosing the city (20) selects the
// city's branches 1..20.
class TFltCou : public TFltBits {
public:
    using TFltBits::TFltBits;
    QString ClassName() const override { return QStringLiteral("TFltCou"); }
    QString GetCondition() override;
};

// For a user of a head branch: adds the field "FltCou" titled "RUZ" on the
// column, under the parent (or at the end of the filter), listing the
// city's branches for the city head, else 20..123, with the current branch
// checked. Others get nothing (nullptr).
TFltCou* AddCouBitsFilter(TDBFlt& filter, const QString& column, TFltField* parent = nullptr);

class TFltSelect;

// Adds a branch choice from the branch book, named name and titled "RUZ" +
// titleSuffix, on the column, under the parent (or at the end of the
// filter). A user whose rights list branches may choose only those; any
// other starts with his own branch. Outside the head branches the user may
// not widen the choice (unless all branches are made visible) and the
// choice is never taken from a saved filter state.
TFltSelect* AddCouFilter(TDBFlt& filter, const QString& column, TFltField* parent, const QString& name,
                         const QString& titleSuffix = QString());
