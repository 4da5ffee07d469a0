#pragma once

#include <QString>
#include <QStringList>

class TTableRec;

// Row versions: the server's xmin of a row, which every write of the row
// changes. A window that read a row (a list's row, a card's record) writes
// it back only while the row still has the version it read, so that what
// another user saved meanwhile is never overwritten unseen.

// The select-list item of a row's version, of the table under alias (may be
// empty), named name.
QString RowVersionSql(const QString& alias, const QString& name = QStringLiteral("RowVer"));

// The version of rec's row as it is now (by the key rec last read or
// wrote); empty when the row is gone or on error (shown).
QString ReadRowVersion(TTableRec& rec);

enum class TRowWriteResult {
    Written,
    Changed,  // someone wrote the row since it was read: nothing written
    Vanished, // the row is gone: nothing written
    Failed,   // a server error (shown)
};

// Writes fields of rec (every field the record writes when fields is
// empty; a stamping record's stamps besides) to its row, found by the key
// rec last read or wrote, only while the row still has version. Changed
// and Vanished are said to the user, Changed naming the last writer where
// the table keeps one (a stamping record's user name column). On Written
// version is the row's new version.
TRowWriteResult UpdateRowIfUnchanged(TTableRec& rec, const QStringList& fields, QString& version);

// "Запись изменена пользователем <writer> после того, как была прочитана.
// Изменение не записано." ("другим пользователем" without a name).
QString RowChangedMessage(const QString& writer);
