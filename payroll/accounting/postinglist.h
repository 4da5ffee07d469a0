#pragma once

#include <QList>
#include <QString>

class TFltField;
class TLwQuery;

// The conditions and the batch change of the postings list (the book of
// business operations). The list reads BUHPROV under the alias Prv with the
// debit and credit accounts under Deb and Cre and the journal under Zho.

// "Цветные проводки": a posting is normal when both accounts are in the
// chart without sub-accounts, its journal belongs to the current chart and
// both sides have the same source of financing and КБК. coloured gives the
// others, else the normal ones.
QString ColouredPostingsCond(bool coloured, const QString& plan);
// "Разные КОСГУ": postings whose debit and credit КОСГУ differ (different)
// or agree.
QString DifferentCosguCond(bool different);
// The branches that see a posting: its debit branch or its credit branch is
// the user's (or one the branch choice field gives). Empty when the user
// sees all.
QString PostingCouCond(int cou, TFltField* field);

// Whether the user of branch cou may change a posting added by branch reg:
// the city head (20) those not above 20, the regional head (100) those from
// 100, any other branch its own. all (maintenance with rights on every
// branch) lifts the rule.
bool PostingInChangeScope(int cou, int reg, bool all);

// The new comment of marked postings: one UPDATE per posting appended to
// batches of at most 35000 characters, all in one transaction; the change
// stamp (user code, date) is written with it. Nothing is written when a
// statement fails.
void ChangePostingsComm(TLwQuery& query, const QString& comm, int userCode, const QList<int>& keys);
