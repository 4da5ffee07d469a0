#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// The generation of individual records for the pension fund from the tax
// cards of a year (their monthly sums by code) and the payroll's tasks of
// special periods. All chosen cards are read set-based; what the records
// come to is computed per card (indsvedcalc.h) and written in the caller's
// transaction: the records, then their insurance periods (and month lines)
// tied to them by the key each insert returned. Pack numbers are taken under
// the year's lock, held to the end of the transaction, so two users
// generating records of one year get packs of their own; while another
// clerk holds it the pass is refused at once with his name.

enum class TIndSvedForm {
    Sved,  // the quarterly record with its periods (IncIndSved, IncISStag)
    Sved4, // the later form with its month lines (IncIndSved4, IncISStag4, IncIndSvedLst4)
    Sved3, // the yearly statement of payments with its month lines (IncIndSved3, IncIndSvedLst3)
    SvedM, // the monthly list of insured persons (IncSvedM), the month of LastDay
};

struct TIndSvedParams {
    TIndSvedForm Form = TIndSvedForm::Sved;
    int Year = 0;
    int Kvart = 0; // from 0
    int Reg = 0;   // the branch the records belong to
    QDate FirstDay;
    QDate LastDay;
    // Numbered in this order, the initial records before the corrective
    // ones: a pack holds records of one type.
    QList<int> CardKeys;
    // The later form and the yearly statement: payments of certified
    // workplaces stay in the totals (and the statement takes every card).
    bool IncludeCertified = false;
};

struct TIndSvedOutcome {
    int Records = 0;
    int FirstPack = 0;
    int LastPack = 0;
    // Cards skipped although contributions were found for them.
    QStringList Protocol;
    // The monthly form: people with no contributions and no end date, to
    // be checked.
    QStringList Unpaid;
};

// The table a form's records live in.
QString IndSvedTable(TIndSvedForm form);

// The year's largest pack number in table plus one (1 for none).
int NextPackNum(TLwQuery& query, int year, const QString& table);

// One pass inside the caller's transaction on query's connection. A card
// gets a record only when it has something to report; skipped cards use no
// number, so the numbers of a pack have no gaps. Throws Exception
// (IndSvedPacksBusy) while another clerk holds the year's packs; Exception
// naming the people when a record of the later form would have a base but
// no contributions (lines 18 and 19 of the card), before anything is
// written; the query wrapper's exception on a database error.
TIndSvedOutcome RunIndSvedGeneration(TLwQuery& query, const TIndSvedParams& params);
// The same as a transaction of its own on the current database: everything
// or nothing is written.
TIndSvedOutcome GenerateIndSved(const TIndSvedParams& params);
