#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TSqlTStrings;

namespace davoruz {

// The printed tax cards: the income-tax card "Форма 1-НДФЛ" on five pages
// and the individual card of the unified social tax. What a page shows is
// read first into texts (the forms only lay them out), so nothing of a card
// depends on the page's geometry. Where the form has fewer rows than the
// card has incomes, deductions or property incomes, the rest go onto further
// sheets of the same section: nothing of a card is left off the form.

// A row of a printed table: its caption and its cells as printed.
struct TCardPrintRow {
    QString Caption;
    QStringList Cells;
};

// A labelled value of a page ("2.1. ИНН" → "7701…").
using TCardPrintField = QPair<QString, QString>;

inline constexpr int kFormIncomeRows = 4;
inline constexpr int kFormDeductionRows = 5;
inline constexpr int kFormPropertyRows = 5;

struct TIncCardPages {
    QString Title;
    QList<TCardPrintField> Agent;  // section 1
    QList<TCardPrintField> Person; // section 2
    // Section 3.
    QString BegDutyMen;
    QString BegDutyOrg;
    QString OtherWork;
    // The income and deduction rows (a sum row and a date row each), one
    // list per sheet: the first sheet holds the form's 4 incomes and 5
    // deductions, each further sheet the next ones.
    QList<QList<TCardPrintRow>> IncomeSheets;
    QList<TCardPrintRow> Section3; // bases, taxes, orders, debts by month
    // The standard deduction rights: the caption and whether it is marked.
    QList<QPair<QString, bool>> Rights;
    QList<TCardPrintField> RightTexts;
    QList<TCardPrintRow> Dividends; // section 4: 8 rows, 12 months and the year
    QList<TCardPrintRow> Prizes;    // section 5: 13 rows
    QList<TCardPrintRow> Totals;    // section 6: 5 rows by 7 columns
    // Section 7, at most 5 rows a sheet.
    QList<QList<TCardPrintRow>> PropertySheets;
    // Section 8: the recalculations of the year before the card's, two rows
    // each (as reflected, as recalculated), every recalculation kept.
    QString RecalcYear;
    QList<TCardPrintRow> Recalc;
};

// The individual card of the unified social tax.
struct TEsnCardPage {
    QString Year;
    QList<TCardPrintField> Header;
    QString DocSeries;
    QString DocNumber;
    QString BirthDay;
    QString Address;
    // 24 rows (each month "За месяц", then "С начала года") by 17 columns.
    QList<TCardPrintRow> Rows;
};

// The captions of the 8 rows of section 4 (dividends).
const QStringList& DividendPrintCaptions();

// Money as printed forms show it: "1 234,50", a zero blank.
QString CardPrintMoney(double value);

// The series and the number of an identity document: the trimmed text cut
// at its first blank; without a blank the series is empty.
QPair<QString, QString> SplitDocNum(const QString& docNum);
// The postal address of the unified social tax card: PostAddress when given,
// else the address parts that are not empty in the form's order and words.
QString EsnCardAddress(const QString& postAddress, const QString& rajon, const QString& city, const QString& nasPunkt,
                       const QString& street, const QString& bldNum, const QString& korpNum, const QString& aprNum);
// The income tax card's citizenship: the card's country when not blank,
// else the default of the enterprise, else "643".
QString CardCitizenship(const QString& countryCode, const QString& defaultCountry);

// Reads what the pages of a card show; the enterprise's parameters give the
// tax agent. Throws the query wrapper's error when a statement fails, and
// Exception "Налоговая карточка не найдена" for a key without a card.
TIncCardPages ReadIncCardPages(int cardKey, const TSqlTStrings& pars);
TEsnCardPage ReadEsnCardPage(int cardKey);

} // namespace davoruz
