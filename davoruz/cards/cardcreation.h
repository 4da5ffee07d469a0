#pragma once

#include <QString>

class TLwQuery;

// The making of tax cards from earlier ones: a copy keeps the card's
// description (names, documents, address, deductions) and gets its year,
// place and number anew; its month lines are not copied. Card numbers run
// per year over all places and are taken under the framework's next-code
// lock inside the inserting transaction (the lock the payroll's admittance
// takes too), so two users never get the same number.
// Every routine is one transaction: a failure leaves the cards as they were
// (shown by the query wrapper). Deleting a card deletes its lines (the
// schema's cascades).

// Holds the card numbers until the query's transaction ends.
void LockCardNumbers(TLwQuery& query);
// The year's highest card number + 1 (1 for a year without cards), under
// the lock; throws outside a transaction.
int NextCardNum(TLwQuery& query, int year);

// Binds each row of the working table to a payroll account (ZpEmp) of its
// person (codeColumn/sprColumn against MainCode/MainSpr) that meets the
// condition (written over alias; empty: any): an open main account first,
// then any open account, then the one closed last. Rows already bound keep
// their account. With deleteUnbound the rows left without one are removed.
void FillKeyEmp(TLwQuery& query, const QString& table, const QString& keyColumn, bool deleteUnbound,
                const QString& condition, const QString& alias, const QString& codeColumn, const QString& sprColumn);

// True when the person has no card in the year; otherwise says so
// ("Налоговая карточка для этого работника в <год> г. уже существует!").
bool CheckNoCardInYear(int mainCode, int mainSpr, int year);

// The yearly copy for the place: last year's cards of the place whose person
// has an account open on the year's first day or later are copied into the
// year, numbered after the year's highest number in the order of their old
// numbers; the year's cards of those persons in the place are replaced. A
// card the copy does not replace is never deleted. Asks first; false when
// the user said no or the copy failed.
bool CopyCardsFromLastYear(int place, int year);

// Replaces the person's card of the current year by a copy of the chosen
// card of an earlier year (refused for a card of the current year or later).
// Asks first. The new card's key, 0 when nothing was made.
int CopyCardFromEarlierYear(int cardKey, int mainCode, int mainSpr, const QString& name, int place, int year,
                            int cardYear);

// The person's card of the current year (IncMainParams) made from the
// person's latest card, for a payroll place only. The new card's key, 0 when
// nothing was made (the reason shown).
int CreateCardFromLatest(int mainSpr, int mainCode);
