#pragma once

#include "libmain/refs/refclass.h"

#include <QStringList>

class TLwQuery;

// The address classifier as reference books: five level books over LwKlAdr
// (regions, districts, cities, settlements, streets; each element points to
// the elements above it) and the short designations of LwShortNames.

inline constexpr int kKlShortRefNumber = 24;
inline constexpr int kKlRegionRefNumber = 25;
inline constexpr int kKlRaionRefNumber = 26;
inline constexpr int kKlCityRefNumber = 27;
inline constexpr int kKlPointRefNumber = 28;
inline constexpr int kKlStreetRefNumber = 29;

// A level of the classifier: 1 region .. 5 street.
class TKlAdrRef : public TRefClass {
public:
    TKlAdrRef(TRefListClass* list, int level);

    int Level;

    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void ActiveCond(QString& text) const override;
};

class TKlRegionRef : public TKlAdrRef {
public:
    explicit TKlRegionRef(TRefListClass* list) : TKlAdrRef(list, 1) {}
    void SetupColumns() override;
};
class TKlRaionRef : public TKlAdrRef {
public:
    explicit TKlRaionRef(TRefListClass* list) : TKlAdrRef(list, 2) {}
};
class TKlCityRef : public TKlAdrRef {
public:
    explicit TKlCityRef(TRefListClass* list) : TKlAdrRef(list, 3) {}
};
class TKlPointRef : public TKlAdrRef {
public:
    explicit TKlPointRef(TRefListClass* list) : TKlAdrRef(list, 4) {}
};
class TKlStreetRef : public TKlAdrRef {
public:
    explicit TKlStreetRef(TRefListClass* list) : TKlAdrRef(list, 5) {}
};

// The short designations; TypeFilter limits the book to one level (0: all).
// A designation is unique within its level.
class TKlShortRef : public TRefClass {
public:
    explicit TKlShortRef(TRefListClass* list);

    int TypeFilter = 0;

    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void ActiveCond(QString& text) const override;
    bool ValueExists(TTableRec* rec) override;
};

// The books of the current database.
TKlShortRef* KlShortBook();
TKlAdrRef* KlRegionBook();
TKlAdrRef* KlRaionBook();
TKlAdrRef* KlCityBook();
TKlAdrRef* KlPointBook();
// The level book of a level 1..5 in the current list; nullptr for others.
TKlAdrRef* KlLevelBook(int level);
// The alias of a level's book: "Reg", "Rai", "Cit", "Poi", "Str".
QString KlLevelAlias(int level);
// The column of an element that points to the element of an upper level:
// "Region", "Raion", "City", "Point".
QString KlParentColumn(int level);

// Whether LwKlAdr exists in the current database; asked once per database.
bool KlAdrTableExists();
// Forgets the answer (the program changes databases; tests).
void ResetKlAdrTableExists();

// The parts of an address as the address editor keeps them.
struct TKlAddressParts {
    QString Region; // the region's code
    QString District{};
    QString City{};
    QString Settlement{};
};
// The list of a level (1..5) for the address editor: typedCond follows the
// name (or the region code) and is left out when empty; each entered upper
// part limits the list.
QStringList KlAddressListSql(int level, const QString& typedCond, const TKlAddressParts& upper);

// The composed address: ten parts joined by ",". A part holding a comma or
// a double quote is put in double quotes (quotes doubled inside), so the
// composed text splits back into the same parts; every other part is
// written as it stands.
QString ComposeKlAddress(const QStringList& parts);
QStringList SplitKlAddress(const QString& text);

// The region's name in the classifier (type 1, by its tax-office code);
// the code itself when it is empty, the classifier lacks it or has no table.
QString KlRegionName(TLwQuery& query, const QString& code);
// The postal address every writer of a card's address composes, as the
// address editor does: the ten parts country code, post index, region,
// district, city, settlement, street, house, building, flat, the region
// (given as its code) written by its name (KlRegionName), composed by
// ComposeKlAddress. Missing parts are empty.
QString ComposeKlPostAddress(TLwQuery& query, QStringList parts);
// The same with the region's name looked up already.
QString ComposeKlPostAddress(QStringList parts, const QString& regionName);
inline constexpr int kKlPostAddressRegion = 2;

// Registers books 24 to 29 with their classes.
void RegisterKlAdrRefs();
