#pragma once

#include "libmain/settings/sqltstrings.h"

// A name=value settings list kept once per branch: the integer column
// (IntColumn, default IntVal) holds the branch, so every branch has its own
// copy of the section. The branch is that of the current calculation place,
// which the owner sets in Cou before loading or saving. Every entry carries
// the branch as its integer.
class TCouSqlTStrings : public TSqlStrAndInt {
public:
    using TSqlStrAndInt::TSqlStrAndInt;

    int Cou = 0;

    // The integer is the branch.
    bool IntsAreMarks() const override { return false; }

    // The branch's rows of the section in name order; false (shown by the
    // query wrapper) when the statement fails, the list then empty.
    bool Load() override;
    // Replaces the branch's rows of the section, all or nothing; other
    // branches' rows stay.
    bool Save() override;

private:
    QString IntCol() const;
    QString BranchCondition() const;
};
