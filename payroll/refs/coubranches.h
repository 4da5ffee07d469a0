#pragma once

#include "libmain/containers/intarray.h"

#include <QString>
#include <QStringList>

class TFltField;
class TUsrRights;

// The branches (RUZ) of the installation and the current user's place among
// them. Every row of the payroll that belongs to a branch carries its code;
// code 0 is no branch. Codes 20 (the city head over 1..20) and 100 (the
// regional head over 100..123 and, through 20, the city) are head branches.
//
// Names come from the branch table LwReg of the current database, read once
// per program run (ReloadCouNames reads them again); a code the table lacks
// has no name. Main thread only.

inline constexpr int kCityHeadCou = 20;
inline constexpr int kRegionHeadCou = 100;
inline constexpr int kLastCou = 123;

QString GetCouName(int code);
QString GetCouShortName(int code);
// "<code> - <name>"; empty for 0.
QString FormatCouName(int code);
void ReloadCouNames();
// Forgets the names; the next use reads them again (a new connection).
void ResetCouNames();

// The current branch of the user: 0 until found.
int CurCou();
void SetCurCou(int code);
// While on (off at start) place look-ups and branch filter fields let the
// user reach other branches than his own.
bool AllCouVisible();
void SetAllCouVisible(bool on);
// 20 when the current branch is below 100, else 100.
int GetHeadCouCode();

// The current branch from the user's rights: the right "Текущий" of the
// group "Филиал" decides among the regional branches 100..123, else that of
// the group "RUZ" among 0..99 (the first code, ascending, whose short name
// the right holds); else the one row of the table RkcRegion when the
// database has the table with exactly one row. 0 when none.
int FindCurrentCouCode(const TUsrRights* rights, const QString& databaseName = QString());

// The user's rights on branches, read once from CouHdrRights/CouLstRights
// (kind 0 own branch, 1 the listed ones, 2 all; 0 with an empty list when
// the user has no row or the database no such tables).
void LoadCouRights();
// Marks the rights unread (after they were edited).
void ResetCouRights();
int GetCouRightsKind();
const TIntArray& GetCouRightsList();
// Whether the user may change data of the branch. Kind 1 does not imply the
// own branch: it must be listed.
bool HasCouRight(int code);
QString GetCouRightsKindName(int kind);

// The branch condition on a qualified branch column of a list or report
// query (see the .cpp for the rules); with a filter field the field's own
// condition for the column. Prefixed by the conjunction and a blank when
// both are not empty.
QString MakeCouWhere(const QString& conjunction, int code, TFltField* field, const QString& column);

// The lines "<code> - <name>;<code>" (code 0: ";0") a branch drop-down
// offers: from firstCode to 123, by the flags (see the .cpp); the given code
// comes first when it would not be offered otherwise.
QStringList CouLookupItems(int code, int firstCode, bool byHead, bool withHead, bool all);

// The checked lines of a branch check list: "<code> - <short name>" joined
// by ","; for exactly one, "<code> - <name>".
QString CouCheckListText(const QList<int>& checkedCodes);
