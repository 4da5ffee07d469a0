#pragma once

#include "libmain/refs/refclass.h"

#include <QList>
#include <QString>

#include <functional>

// Calculation places: each an independent payroll with its own staff, its
// current calculation month (CalcMY, the month's first day) and its branch
// (Reg). The payroll places carry the type "ВАГЕБУК"; the common list shows
// places of every kind and changes none.

inline constexpr int kZpPlaceRefNumber = 229;
inline constexpr int kZpPlaceSelRefNumber = 228;
inline constexpr int kCommonPlaceRefNumber = 1404;

// Book 229: the payroll's places. Several rows may be chosen.
class TZpPlaceRef : public TRefClass {
public:
    explicit TZpPlaceRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    QObject* CreateEventer(QObject* editor) override;
};

// Book 228: the same places offered for choosing; the choice list keeps to
// the user's branch while the place-choice switch is on.
class TZpPlaceSelRef : public TZpPlaceRef {
public:
    explicit TZpPlaceSelRef(TRefListClass* list);
    void BeforeSelect(TFormDataSet* listForm) override;
};

// Book 1404: places of every kind, for viewing and choosing only.
class TCommonPlaceRef : public TZpPlaceRef {
public:
    explicit TCommonPlaceRef(TRefListClass* list);
    void GetAllowedActions(TActionSet& actions) const override;
    void SetupColumns() override;
};

// The behaviour object of place look-ups (see TZpPlaceEventer) is made by
// the window layer, which installs its maker at start; none without one.
using TPlaceEventerMaker = std::function<QObject*(QObject* editor, const QString& aliasPrefix)>;
void SetPlaceEventerMaker(TPlaceEventerMaker maker);

// The condition that keeps a place look-up to the user's branch; empty for
// a head branch or while all branches are visible.
QString PlaceBranchCond(const QString& aliasPrefix);

// While on (the start value) the place choice list keeps to the user's branch.
bool PlaceChoiceByBranch();
void SetPlaceChoiceByBranch(bool on);

// The condition limiting a place column to the places granted to the
// current user: "<column> IN (k1,k2...)", or "1=0" when none is granted.
// The grants are read once and again after ResetUserPlaces.
QString MakeUserPlacesCond(const QString& column);
// Forgets the grants read (the place list changed).
void ResetUserPlaces();

// Replaces the users granted the place by those of the user codes (none:
// the grants go), in the caller's transaction.
void SetPlaceUsers(TLwQuery& query, int placeKey, const QList<int>& userCodes);
// The codes of the users granted the place.
QList<int> PlaceUsers(TLwQuery& query, int placeKey);
// The codes of the users UsrSet grants the row atrCode of book sprCode (by
// code, or by short name in rows written without one).
QList<int> GrantedUsers(TLwQuery& query, int sprCode, int atrCode);

// "<code> - <name>" of the place's branch; empty for a place without one.
QString FormatPlaceCouName(int placeKey);

// Registers books 229, 228 and 1404 with their classes.
void RegisterPlaceRefs();
