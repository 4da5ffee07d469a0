#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLwQuery;

// The import of payroll results into the tax cards: the monthly sums of a
// person's results (ZpRez), mapped to the income catalogue by payroll code,
// become the imported lines (SrcId 0) of the person's card of the year.
//
// Every month from January to the chosen month is imported anew. The
// imported lines of every card the run touches are replaced (also those of
// months after the chosen one, which the payroll no longer confirms); the
// corrections entered on a card (SrcId 1) and the month-0 balances carried
// into the year stay. The whole run is one transaction: the working sets are
// temporary tables of that transaction, the sums are read set-based for all
// chosen people and months, and the cards' lines are taken under the same
// per-card lock a card's save takes, so an editor that read the lines before
// the import refuses to write over them. What a run will replace is read
// first, without changing anything, and said to the user before it runs.

// The menu import's choice.
struct TImportParams {
    int Year = 0;
    int Month = 0;
    bool AllPlaces = false; // "По всем рабочим местам"
    bool AllCou = false;    // "По всем RUZ"
};

struct TCardlessPerson {
    int MainSpr = 0;
    int MainCode = 0;
};

// The dialogs of the import; the windows layer installs them. Without one
// the import does not go on (nothing asked, nothing changed).
struct TPayrollImportDialogs {
    // The menu import's year, month and the two check marks; false: cancel.
    std::function<bool(TImportParams& params, bool headCou)> AskImportParams;
    // Year and month; with fixYear only the month may change. False: cancel.
    std::function<bool(int& year, int& month, bool fixYear)> SelectPeriod;
    // The persons with results but no card of the year; the user may make
    // cards meanwhile. True when the import is to go on ("Выбрать").
    std::function<bool(const QList<TCardlessPerson>& persons, int year)> ResolveCardless;
};
TPayrollImportDialogs& PayrollImportDialogs();

// "=<first day of month 1>" when both months are the same, else
// " BETWEEN <first day of month 1> AND <first day of month 2>".
QString MakePeriodCondition(int year1, int month1, int year2, int month2);

// One run: the year, the last month imported, the persons chosen by a
// condition over their payroll account (alias Src) and its place (alias
// Plc), and for the card import the card the persons' accounts go into.
struct TImportScope {
    int Year = 0;
    int Month = 0;
    int CardKey = 0;
    QString Condition;
};

// The lines of one month that a run removes.
struct TMonthLines {
    int Month = 0;
    int Lines = 0;
    bool operator==(const TMonthLines&) const = default;
};

// What a run would do, read without changing anything.
struct TImportPreview {
    int Cards = 0;                      // cards whose imported lines are replaced
    int ReplacedLines = 0;              // imported lines of those cards removed
    int KeptLines = 0;                  // corrections and month-0 balances of those cards that stay
    QList<TMonthLines> ReplacedByMonth; // ReplacedLines by month, in month order
    QList<TCardlessPerson> Cardless;
};

// The question before a run that removes lines: the months whose lines go,
// with their counts, those after scope.Month marked as such, and the lines
// that stay. The card import's (cardImport) and the menu import's wording.
QString ReplaceQuestion(const TImportScope& scope, const TImportPreview& preview, bool cardImport);

// What a run found and did, for the protocol the user reads after it.
struct TImportProtocol {
    int Lines = 0;        // lines written
    int Cards = 0;        // cards they went into
    int RemovedLines = 0; // imported lines of earlier runs removed
    int BoundKinds = 0;   // catalogue rows bound to a payroll code
    int Results = 0;      // results of the chosen persons in the period, of any code
    int BoundResults = 0; // of those, the results of a code a catalogue row carries
    // Of those, the results of a place the places book lacks (never
    // imported), and their places' codes.
    int UnplacedResults = 0;
    QString UnplacedPlaces;
    int CardedResults = 0; // bound results of a known place whose person has a card
    // The cards whose earlier imported lines all went and to which no line
    // came, as "surname name patronymic (№ number)".
    QStringList EmptiedCards;
};

// Reads the preview in a transaction of its own that changes nothing.
// Throws the query wrapper's exception on a database error.
TImportPreview PreviewImport(const TImportScope& scope);
// The run, inside the caller's transaction on query's connection: sums of
// persons without a card are dropped. The number of lines written. Throws on
// a database error (the caller's transaction then keeps nothing). With a
// protocol, also what the run found and did.
int RunImport(TLwQuery& query, const TImportScope& scope, TImportProtocol* protocol = nullptr);

// What the user is told after a run: how many lines went into how many
// cards, how many lines of earlier runs went, which cards were left without
// lines and which results were left for their place; or why none did (no
// income kind bound to a payroll code, and where to bind one; no results in
// the period; none of a bound code; none in a place the places book holds;
// no card; sums of zero).
QString ImportProtocolText(const TImportScope& scope, const TImportProtocol& protocol);

// The menu import for the place; false when the import ran and did not go
// through, true otherwise (also when the dialog was cancelled).
bool ImportPayrollResults(int place);
// The import into one card of the year; false when the user cancelled the
// period dialog or the warning, true when the import ran (its outcome shown).
bool ImportCardFromPayroll(int cardKey, int year, int mainSpr, int mainCode);
