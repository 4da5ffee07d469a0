#pragma once

#include "davoruz/records/indsvedgen.h"
#include "davoruz/records/indsvedpacks.h"
#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// What the clerk does with the pension-fund records around their generation:
// the reporting periods, the choice of cards and the generation pass, the
// mass change of pack types, the check of the funded part, the dates of an
// insurance period, the pack protocol's figures and the month lines of the
// yearly statement. No Widgets: the windows of records/gui call these.

// The first and last day of a reporting period: a year before 2010 is
// reported whole; 2010 by half-years (kind 0 and 1); later years by
// quarters (kind 0 to 3). A kind out of range reports the whole year.
struct TIndSvedPeriod {
    QDate First;
    QDate Last;
};
TIndSvedPeriod IndSvedPeriod(int year, int kind);

// The names the lists and cards show: pack kinds 0 "ИСХОДНАЯ",
// 1 "КОРРЕКТИРУЮЩАЯ", 2 "ДРУГАЯ"; payment kinds 1 to 4 of the social
// payments. Anything else is an empty text.
QString PackTypeName(int type);
QStringList PackTypeNames();
QString PayTypeName(int type);

// What one generation pass takes: the year and its period, the filter's SQL
// condition on the payroll results (zp), accounts (e) and places; empty
// takes every card of the year) and the branch condition on "Plc.Reg".
struct TIndSvedSelection {
    int Year = 0;
    QDate First;
    QDate Last;
    QString Filter;
    QString RegCond;
};

// The card keys in the order the pass numbers them (surname, name,
// patronymic): with a filter the people with payroll results calculated in
// the period that match it, without one every card of the year.
QList<int> SelectIndSvedCards(TLwQuery& query, const TIndSvedSelection& selection);

// One pass as one transaction: the cards chosen, the records and their
// periods or month lines written, or nothing at all. The last pack written,
// or -1 when no card gave a record. Throws on a database error.
int MakeIndSvedPass(TIndSvedForm form, const TIndSvedSelection& selection, int kvart, int reg, bool includeCertified,
                    TIndSvedOutcome* outcome = nullptr);

// Sets the pack type of the records of table with the keys, as one
// statement in one transaction; the number of rows changed.
int ChangePackType(const QString& table, const QList<int>& keys, int packType);

// The funded part a record should have: the insurance part times the funded
// percentage over the insurance percentage, to the kopeck, halves to even.
Currency ExpectedNakSum(Currency strSum, int strPrc, int nakPrc);

// The insurance part a record of the later form should have: the base times
// the percentage over 100, to the kopeck, halves away from zero.
Currency ExpectedStrSum(Currency baseSum, int strPrc);

// The check of the funded parts: the records of the form's tables that the
// list's joins and condition select (periods joined as "s") and that have a
// funded part get the expected one where it differs, all in one transaction.
// The number of records corrected. An insurance percentage below 1 is
// refused (an Exception, "Введите проценты страховой части.") before
// anything is read, since the expected part divides by it.
int CheckIndSvedContributions(const QString& joins, const QString& where, int strPrc, int nakPrc,
                              const TIndSvedPackTables& tables = QuarterlyPackTables());
// The insurance parts of the later form's records the list selects, worked
// out from their bases where they differ, in one transaction; the number of
// records corrected.
int RecalcIndSvedStrSums(const QString& joins, const QString& where, int strPrc,
                         const TIndSvedPackTables& tables = LatePackTables());

// Why an insurance period cannot be saved ("Не задана дата начала", "Не
// задана дата окончания", "Дата начала должна быть меньше даты окончания"),
// or an empty text. One day (equal dates) is a period.
QString StagPeriodError(const QDate& beg, const QDate& end);
// The first day of a new period of the record: the day after the end of its
// latest-beginning period (in the form's periods table); an invalid date when
// it has none.
QDate NextStagBegin(int hdrCode, const QString& periods = QStringLiteral("IncISStag"));

// The figures of one pack's protocol.
struct TIndSvedProtocol {
    Currency StrSum;
    Currency NakSum;
    bool HasAges = false; // someone in the pack has a birth date
    int MinAge = 0;
    int MaxAge = 0;
    QDate YoungestBirth;
    QString YoungestFamily;
    QDate OldestBirth;
    QString OldestFamily;
    QStringList NoStNom;
    QStringList NoDocument;
    QStringList NoAddress;
    // People whose birth date is missing: said, never counted in the ages.
    QStringList NoBirthDay;
    int Corrective = 0;
};
// Full years from birth to day.
int AgeOn(const QDate& birth, const QDate& day);
// The records of the form's table of the year, quarter (from 1), branch (0:
// those without one) and pack, with ages as of today.
TIndSvedProtocol ReadIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today,
                                     const QString& table = QStringLiteral("IncIndSved"));

// The month lines of a record: the tables and the sums a line keeps, in the
// order a save gives them.
struct TIndSvedLines {
    QString Records;
    QString Lines;
    QStringList Sums;
};
// The yearly statement's lines (payments, base) and the later form's
// (payments, base, above the limit).
TIndSvedLines YearlyLines();
TIndSvedLines LateLines();

// Whether another month line of the record has the month.
bool IndSvedMonthTaken(const TIndSvedLines& lines, int hdrCode, int month, int ownId);
bool IndLst3MonthTaken(int hdrCode, int month, int ownId);
// Writes the statement's totals as the sums of its month lines and
// answers them (payments, base). A card that read the statement's row as
// version gets the row's new version, unless someone else changed the row
// since: the card's own save then finds that out.
QPair<Currency, Currency> RecalcIndSved3Sums(int hdrCode, QString* version = nullptr);
// Saves a month line (id 0: a new one, whose key id then takes) with its
// sums in the lines' order, in one transaction, holding the record
// meanwhile, so that two clerks adding the same month cannot both succeed.
enum class TLst3Save { Saved, MonthTaken, Gone };
TLst3Save SaveIndSvedMonth(const TIndSvedLines& lines, int& id, int hdrCode, int month, const QList<Currency>& sums);
TLst3Save SaveIndLst3Month(int& id, int hdrCode, int month, Currency allSum, Currency strSum);
