#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>

// Streams rows from one server to another without holding them: the source
// runs "COPY (…) TO STDOUT", the destination "COPY … FROM STDIN", and each
// row the source sends goes on to the destination as it comes. Both
// statements must agree on the format (text by default). Answers the rows
// the destination took. A failure of either side throws EPgError with the
// failing statement attached; the destination's copy is then cancelled
// (nothing of it stays), and both connections are usable again (a
// transaction open on either is failed, as with any statement).
qint64 PgCopyStream(PgConnection& from, const QString& copyOut, PgConnection& to, const QString& copyIn);

// One destination copy ("COPY … FROM STDIN") fed by several source
// statements in turn, as PgCopyStream feeds it by one: the destination takes
// all their rows as one statement. A failure of either side throws EPgError
// as PgCopyStream does and cancels the destination's copy; so does the
// object's end before Finish (nothing of the copy stays). The connections
// are not owned and must outlive the object.
class PgCopyInto {
public:
    // Starts the destination's copy; throws its refusal.
    PgCopyInto(PgConnection& to, QString copyIn);
    ~PgCopyInto();
    PgCopyInto(const PgCopyInto&) = delete;
    PgCopyInto& operator=(const PgCopyInto&) = delete;

    // Streams every row of the source's "COPY (…) TO STDOUT" on.
    void From(PgConnection& from, const QString& copyOut);
    // Ends the destination's copy; answers the rows it took.
    qint64 Finish();

private:
    void Cancel(const QString& reason);

    PgConnection& to_;
    QString copyIn_;
    bool open_ = false;
};
