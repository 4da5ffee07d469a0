#pragma once

#include <QList>
#include <QString>

class TLwQuery;

// The pay slip settings of the database (table zpRlSets) and the writes of
// the settings window's cards. Kinds of rows: 1 the total codes by role
// (0 "Итого начислено", 1 "Итого удержано", 4 "К выдаче"), 2 the code whose
// results give a code's hours, 3 reference codes by slip column, 4 named
// code lists.
//
// Every write is one transaction that first locks the table, then checks
// the rule of its kind and writes: two clerks saving the same row one after
// the other see each other's work, a duplicate is refused with the card's
// message, and a change that fails midway leaves the old row in place.
// Changes and deletes carry the version of the row the window read (its
// xmin, as rowversion.h reads it): a row another clerk saved since is not
// written over, and the clerk is told so.

enum TPaySlipKind { kRlTotals = 1, kRlHours = 2, kRlInfo = 3, kRlLists = 4 };

// The total roles that have a caption, in order: 0, 1, 4.
QList<int> PaySlipTotalRoles();
// "Итого начислено", "Итого удержано", "К выдаче"; empty for other roles.
QString PaySlipTotalCaption(int role);
// Slip columns of a reference code: "Начислено", "Удержано", "Часы".
QString PaySlipColumnCaption(int column);
// Roles 0..5 of the code lists.
QString PaySlipCodeListCaption(int role);

// What a card's save answers: ok, or the message to show and which editor
// to put the focus in (the card's own names; empty for none).
struct TRlSaveResult {
    bool ok = true;
    QString message;
    QString focus;
    static TRlSaveResult Refused(const QString& message, const QString& focus)
    {
        return TRlSaveResult{false, message, focus};
    }
};

class TPaySlipSettingsStore {
public:
    // Statements run on the query's database.
    explicit TPaySlipSettingsStore(TLwQuery& query) : query_(query) {}

    // The role's code; 0 when none is set.
    int TotalCode(int role);
    // The version of the role's row as it is now; empty when none is set.
    QString TotalVersion(int role);
    // Sets (code > 0) or clears (code 0) the code of a total role, while
    // its row still has version (empty: while the role has no row).
    TRlSaveResult SetTotalCode(int role, int code, const QString& version);

    // Kind 2, modes 1 add, 2 change (old values and version the row's), 3
    // delete.
    TRlSaveResult SaveHourRow(int mode, int oldSrc, int oldDst, int src, int dst, const QString& version);
    // Kind 3.
    TRlSaveResult SaveInfoRow(int mode, int oldCode, int code, int column, bool takeMax, const QString& version);
    // Kind 4.
    TRlSaveResult SaveCodeList(int mode, int oldRole, int role, const QString& codes, const QString& version);

    // Whether the table has the column Codes (kind 4 rows are kept).
    bool HasCodesColumn();

    // Message of a change or delete whose row another user removed meanwhile.
    static QString RowGoneMessage();

private:
    void Lock();
    // A row of kind 3 or 4, unique by one column: added, changed in place
    // while its key stays, deleted and inserted anew when the key changes.
    TRlSaveResult SaveKeyedRow(int kind, const QString& keyColumn, int mode, int oldKey, int key, const QString& focus,
                               const QString& updateSet, const QString& insert, const QString& version);
    // Why a change or delete of the rows under where wrote nothing: changed
    // by another clerk, or gone.
    TRlSaveResult NotWritten(const QString& where);
    int Count(const QString& sql);
    // Runs a statement and answers the rows it touched.
    int Exec(const QString& sql);
    TLwQuery& query_;
};
