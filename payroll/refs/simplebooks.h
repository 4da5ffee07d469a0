#pragma once

#include "payroll/refs/refwithc.h"

// The payroll's small books: registry types, the employee lists, groups,
// professions, calculation numbers, sick-leave methods, document kinds,
// posts, medical institutions and doctors, category groups, calendars,
// order types, postal registry types, payment systems, banks, expense
// items and warehouses. Most are plain or coded books; the rest name their table here.

inline constexpr int kBankExpRefNumber = 250;
inline constexpr int kSimpleEmpRefNumber = 226;
inline constexpr int kSimpleEmpByNameRefNumber = 227;
inline constexpr int kZpGroupsRefNumber = 213;
inline constexpr int kProfessRefNumber = 214;
inline constexpr int kNCalcRefNumber = 215;
inline constexpr int kCMetRefNumber = 216;
inline constexpr int kEmpDocRefNumber = 235;
inline constexpr int kIncPostRefNumber = 236;
inline constexpr int kLpuRefNumber = 3019;
inline constexpr int kDoctorPostRefNumber = 3018;
inline constexpr int kDoctorFioRefNumber = 3020;
inline constexpr int kKatGrpRefNumber = 254;
inline constexpr int kRefClndRefNumber = 242;
inline constexpr int kStOrTypeRefNumber = 253;
inline constexpr int kRppTypeRefNumber = 259;
inline constexpr int kVidOplRefNumber = 211;
inline constexpr int kZpBankRefNumber = 3017;
inline constexpr int kZpShzRefNumber = 225;
inline constexpr int kWarehouseRefNumber = 120;
// The kind of IncTypes rows that are document kinds.
inline constexpr int kEmpDocKind = 20;

// The employees of ZpEmp (alias Emp) by personnel number and name. Outside
// the head branch the list and the lookups keep to the current calculation
// place unless AllPlaces is on.
class TSimpleEmpClass : public TRefClass {
public:
    explicit TSimpleEmpClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    bool LookupByShifr() const override;
    QObject* CreateEventer(QObject* editor) override;
    void SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                    QString& where) const override;

    bool AllPlaces = false;
    // The place condition, and for the current employees' book their own
    // condition unless dismissed ones are asked for; empty: none.
    virtual QString OwnCond(bool withDismissed) const;
    // The place the list keeps to; 0: every place.
    int LimitPlace() const;
    // Stores the switch, then resolves the typed text or code as the book's
    // lookup does (the list window opened when needed); the code comes back
    // as an integer.
    bool SelectAllPlaces(bool allPlaces, bool byName, bool required, QVariant& code, QString& shifrText,
                         QString& nameText);
};

// Only the employees not dismissed, never looked up by personnel number.
class TSimpleEmpByNameRef : public TSimpleEmpClass {
public:
    using TSimpleEmpClass::TSimpleEmpClass;
    bool LookupByShifr() const override { return false; }
    QObject* CreateEventer(QObject* editor) override;
    QString OwnCond(bool withDismissed) const override;
};

// The kinds under which the windows register the employee books' look-up
// behaviour (the second shows the personnel number before the name).
inline const QString kSimpleEmpEventerKind = QStringLiteral("SmpEmp");
inline const QString kSimpleEmpByNameEventerKind = QStringLiteral("SmpEmpByName");

// Document kinds: the rows of IncTypes of kind 20 (the card gives a new
// kind that kind).
class TIncEmpDocClass : public TRefClass {
public:
    explicit TIncEmpDocClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

class TZpLpuClass : public TRefClass {
public:
    explicit TZpLpuClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

class TDoctorFioClass : public TRefClass {
public:
    explicit TDoctorFioClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

class TZpBankRef : public TRefClass {
public:
    explicit TZpBankRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

class TZpShzRef : public TRefClass {
public:
    explicit TZpShzRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

class TIncPostRef : public TRefWithUC {
public:
    explicit TIncPostRef(TRefListClass* list);
};

// The category groups: the same rows as the categories (type "kateg"),
// groups included, kept here.
class TKatGrpClass : public TRefUserCode {
public:
    explicit TKatGrpClass(TRefListClass* list);
    void SetupColumns() override;
    bool HasGroups() const override;
    QString GetRootPath() const override { return QStringLiteral("\\"); }
};

// The work calendars' headers (ZpHClnd).
class TRefClndClass : public TRefClass {
public:
    explicit TRefClndClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// Registers every small book that is not registered yet and binds its
// class; 236 and 242 come from the common registration and only get their
// class when it ran first. Safe to run more than once.
void RegisterSimpleBooks();
// The two of them the income program's tax cards and menu use as well: the
// document kinds and the posts (which then needs the common registration).
void RegisterEmpDocAndPostBooks();

// The books of the current list (nullptr without a session or a class);
// the calculations and grade tables have their getters with their books.
TCustomRef* GetBankExpRef();
TZpBankRef* GetBankRef();
TSimpleEmpClass* GetSimpleEmpRef();
TSimpleEmpByNameRef* GetSimpleEmpByNameRef();
TRefUserCode* GetZpGroupsRef();
TZpLpuClass* GetLpuRef();
TDoctorFioClass* GetDoctorFioRef();
TRefUserCode* GetVidOplRef();
TRefUserCode* GetCMetRef();
TRefClndClass* GetRefClndRef();
TIncEmpDocClass* GetEmpDocRef();
TKatGrpClass* GetKatGrpRef();
TIncPostRef* GetIncPostRef();
TRefWithUC* GetDoctorPostRef();
