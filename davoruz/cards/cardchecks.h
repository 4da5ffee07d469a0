#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// What the tax card editor checks and derives before a card is saved. Every
// text a clerk types reaches the server through the literal builders.

// "Стандартные вычеты заявлены": stored 1 "Да", 2 "Нет"; 0 (never set)
// shows as "Да". The index of the radio button, and back.
int StanDdcIndex(int stored);
int StanDdcStored(int index);
// Bit sets of check boxes: box n (from 0) checked when bit n is set.
bool BitChecked(int value, int bit);
int BitsOf(const QList<bool>& checked);
// The standard deductions a card marks by bit (DdcRights: 3000, 500, 400
// roubles; ChildExp: 1000, 2000 roubles a child), as the card editor and the
// printed card both name them.
const QStringList& DeductionRightCaptions();
const QStringList& ChildDeductionCaptions();

// Whether another card of the year carries the tab number.
bool TabNumInUse(TLwQuery& query, const QString& tabNum, int year, int cardKey);

enum class TCardUnique { Inn, StNom };
// "Фамилия Имя Отчество RUZ <branch>" of another card of the year with the
// same INN or insurance number; empty when there is none.
QString DuplicateCardHolder(TLwQuery& query, TCardUnique what, const QString& value, int year, int cardKey);

// Whether the document number fits its kind's format (an identity document
// kind, IncTypes of Kind 20 keyed by IncKey): "L" a Latin letter, "R" a
// Cyrillic one, "S" either, "N" a digit, anything else itself, the same
// length. Passes without a number, a kind, a known kind or a format.
bool DocNumFitsKind(TLwQuery& query, const QString& docNum, int refCode);

// The card's person as an entry of the employees book.
struct TCardPerson {
    QString TabNum;
    QString Family;
    QString Name;
    QString Patronymic;
    QString DocKind; // the kind's name
    QString DocNum;
    TDateTime DocDate;
    QString DocDistr;
    QString Phone;
    QString PostAddress;
};
// "<kind> <number> выданный <dd.mm.yyyy г.> <issuer>", empty parts left out.
QString PersonDocumentText(const TCardPerson& person);
// Inserts the person into the book at its root (Path "\"): the employees
// (3) or the individuals (2); the new entry's key. Throws the query
// wrapper's exception on failure.
int InsertBookPerson(TLwQuery& query, int book, const TCardPerson& person);

// The income of the basic rate the person had from earlier employers this
// year: the total of the card's incoming certificates.
Currency EarlierEmployersIncome(int cardKey);

// The name of an identity document kind as the card's lookup shows it;
// empty for an unknown kind.
QString DocKindName(TLwQuery& query, int refCode);
// Writes the card's person over his entry of the employees book: tab number
// and name always, the document, phone and address only when the card has
// them. False when the book has no such entry.
bool UpdateBookEmployee(TLwQuery& query, int keyEmp, const TCardPerson& person);
// The birth date of the person's accounts in the payroll.
void UpdatePayrollBirthDay(TLwQuery& query, int mainSpr, int mainCode, const TDateTime& birthDay);

// The card's address as the classifier's house lookup reads it.
struct TCardStreet {
    QString RegCode;
    QString Rajon;
    QString City;
    QString NasPunkt;
    QString Street;
};
// The post index of the house: the classifier's houses of the street (by
// its classifier key, or by the street's and the places' names when the key
// is empty) in the order of their numbers; the first whose number list
// holds the house gives its index. Empty when none does.
QString HousePostIndex(TLwQuery& query, const QString& streetId, const TCardStreet& street, const QString& house);
