#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The monthly list of insured persons: one record (IncSvedM) per person
// employed on some day of the month, all of one generation in one pack.
// The pack kinds of this list differ from the quarterly records': 0
// "ИСХОДНАЯ", 1 "ДОПОЛНЯЮЩАЯ", 2 "ОТМЕНЯЮЩАЯ".

QStringList SzvmPackTypeNames();
// The name of the kind, empty for anything else.
QString SzvmPackTypeName(int type);

// Whom one generation takes: the month of the year, and the filter's
// condition on the payroll's employees ("Emp") and places ("Plc"); the
// branch condition on "Plc.Reg" (empty: every branch). The place is the
// employee's when a filter is given, else the card's.
struct TSvedMSelection {
    int Year = 0;
    int Month = 0; // 1 to 12
    QString Filter;
    QString RegCond;
};

QDate SvedMFirstDay(int year, int month);
QDate SvedMLastDay(int year, int month);

// The cards of the year whose person has a payroll account employed on some
// day of the month (hired on or before its last day, not dismissed before
// its first), by surname, name and patronymic.
struct TSvedMCard {
    int Key = 0;
    QString StNom;
    QString Inn;
};
QList<TSvedMCard> SelectSvedMCards(TLwQuery& query, const TSvedMSelection& selection);

struct TSvedMOutcome {
    // The new pack, -1 when no record was made.
    int PackNum = -1;
    int Records = 0;
    // Cards without an insurance number or a taxpayer number: generated
    // all the same, and shown to be filled in.
    QList<int> NoNumbers;
    // Cards with no contributions in the month and no end date: to be
    // checked.
    QList<int> Unpaid;
};

// One generation as one transaction: the cards chosen, their records
// written as one new pack of the year (its number taken under the year's
// pack lock, so two clerks get packs of their own), or nothing at all.
// While another user holds the year's packs (generating or renumbering)
// it refuses with an Exception naming him (IndSvedPacksBusy). Throws on a
// database error.
TSvedMOutcome MakeSvedMPack(const TSvedMSelection& selection, int reg);

// The warning lists' rows for the cards, under the titles the clerk reads
// ("Фамилия", "Имя", "Отчество", "Страховой", "ИНН" and, withDates, the
// card's BegDate and EndDate), by name.
QStringList SvedMCardsReportSql(const QList<int>& cards, bool withDates);

inline const QString kSvedMNoNumbersCaption = QStringLiteral(" Не заполнены страховой номер или ИНН");
inline const QString kSvedMUnpaidCaption =
    QStringLiteral(" Нужно проверить, у людей нет страховых взносов и нет даты увольнения");
