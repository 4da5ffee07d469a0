#pragma once

#include "payroll/exchange/exchangefile.h"

#include <QList>
#include <QString>

#include <functional>

class PgConnection;

// What an import of an exchange file is asked to do.
struct TImportParams {
    QString FileName;
    // Into the branch staging tables ("Cou" and the table's name) of Cou
    // instead of the central tables.
    bool BranchMode = false;
    int Cou = 0;
    // "Чистить данные перед добавлением": the tables the file carries are
    // emptied before its rows go in (direct import only).
    bool Clear = false;
};

// What the import will do to one table, counted before anything changes.
struct TImportChange {
    QString Table; // the table that changes (CouX in branch import)
    qint64 Delete = 0;
    qint64 Replace = 0;
    qint64 Add = 0;
};

inline constexpr char16_t kImportDone[] = u"Импорт успешно произведен";

// The import of a period exchange file (payroll/exchange/exchangefile.h) into
// the current database, in one transaction: a failure at any point, a
// refusal of the plan, or a lost connection leaves the database as it was.
//
// Each table block is parsed value by value into the column types of the
// receiving table and copied (COPY) into a temporary table of the same
// columns; the file's table and column names are only looked up in the
// catalogue, never written into a statement. A file column that the
// receiving table lacks is dropped, a receiving column that the file lacks
// gets its default. Then the table list is merged: the file's rows replace
// rows of the same key and the rest are added; rows that the file no longer
// holds are removed only where the table is bound to the period (tasks,
// results, sheets …), and only within the file's period. A table that the
// file does not carry is left alone. Identity sequences are moved past the
// keys that came in.
//
// In branch import the rows go into the staging tables of the branch
// (created from the central table when missing, with the columns Cou and
// NewCouId); the branch's staged rows of a period table are replaced whole,
// and afterwards the branch's reference entries are matched with the
// central ones.
//
// Only one import runs at a time in a database: a second one is refused
// with the name of the user whose import runs.
class TPeriodImport {
public:
    // Before each step, its text ("Зачитываем ZpRez", "Импорт ZpRez", …).
    std::function<void(const QString& status)> OnStatus;
    // Bytes of the body read so far and in all.
    std::function<void(qint64 position, qint64 maximum)> OnProgress;
    // The plan, per table, before anything changes; false stops the import
    // and nothing is changed. Without a handler the plan is taken.
    std::function<bool(const QList<TImportChange>& plan)> OnConfirm;

    // The import. False when the plan was refused. Throws EExchangeError for
    // a damaged file (naming the file and the place), Exception for a table
    // the database does not have or one without a key, and the database's
    // error for a failed statement.
    bool Run(const TImportParams& params);

    const TExchangeHeader& Header() const { return header_; }
    const QList<TImportChange>& Plan() const { return plan_; }

private:
    class TRun;
    TExchangeHeader header_;
    QList<TImportChange> plan_;
};

// Names of the tables of the merge, in the order of the merge (the order of
// the deletions; additions go the other way round, headers before lines).
QStringList ImportTableOrder();

// Inside the caller's transaction: one import, restore of settings or
// branch load at a time in a database (the server's work lock, which only
// holders of "Восстановление системных настр" or "Импорт RUZ" take).
// Throws Exception naming the clerk whose operation runs, EPgError when the
// server refuses the login the lock.
void TakeExchangeLock(PgConnection& connection);

// The branch staging table of a central table ("cou" and the table's name,
// with the columns Cou and NewCouId), created from the table when missing,
// indexed on key and Cou. Throws Exception for a table the database lacks.
void EnsureCouTable(PgConnection& connection, const QString& table, const QStringList& key);
// The columns of a table, lower case, in their order; empty when it is missing.
QStringList CouTableColumns(PgConnection& connection, const QString& table);
// The branch's staged entries of the book without a central counterpart
// (and, when given, meeting extra, a condition on the staging row written by
// the program) become new central entries; their staging rows remember the
// new keys in NewCouId.
void AddNewCouEntries(PgConnection& connection, int cou, const QString& table, const QString& key,
                      const QString& extra = QString());
