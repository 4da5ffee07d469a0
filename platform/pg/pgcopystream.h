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
