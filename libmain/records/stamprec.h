#pragma once

#include "libmain/records/tablerec.h"

// A table record that stamps its writes: while Stamping is on, the next
// INSERT or UPDATE writes the server's current time into the date column,
// and the session user's code and name (TLwDatabase::UserCode,
// GetUserComm) into their columns, for the columns the record has and
// writes. The stored time comes back with the statement itself (RETURNING),
// so the record holds exactly what the server stored, and a write that
// succeeded is never reported as failed. The session must be a TLwDatabase:
// otherwise building the statement fails (shown, the write answers false).
class TLogRecCustom : public TTableRec {
public:
    using TTableRec::TTableRec;

    bool Stamping = false;
    // A successful insert then neither takes the stamp nor switches
    // Stamping off (so the next update is stamped as well).
    bool SkipReadBack = false;
    // Empty means "UserID", "ChgDate", "UserName".
    QString UserIdColumn;
    QString DateColumn;
    QString UserNameColumn;

    QString GetDateColumn() const;
    QString GetUserIdColumn() const;
    QString GetUserNameColumn() const;
    // The user columns take the session's user code and name (the date
    // column was filled by the statement's returned row).
    void ReadBackStamp();

    QString GetFieldSqlValue(const TFldRec& field) override;
    QStringList GetReturningColumns(int kind) override;

protected:
    bool DoInsert() override;
    bool DoUpdate() override;
};
