#pragma once

#include "platform/exception.h"

#include <QString>

// A failure reported by the database server or by the client library.
// Carries the SQLSTATE, the primary message, the detail and hint, and the
// statement that failed. Message() is the primary message (with the detail
// on a second line when there is one).
class EPgError : public Exception {
public:
    EPgError(QString sqlState, QString primary, QString detail = QString(), QString hint = QString(),
             QString statement = QString());

    const QString& SqlState() const { return sqlState_; }
    const QString& Primary() const { return primary_; }
    const QString& Detail() const { return detail_; }
    const QString& Hint() const { return hint_; }
    const QString& Statement() const { return statement_; }
    void SetStatement(const QString& statement) { statement_ = statement; }

    // True when the connection to the server is gone (the client lost it, or
    // the server ended the session): the caller may reset the connection.
    bool IsConnectionLost() const;
    // The native error code that the system's own logic tests; see NativeErrorCode.
    int NativeCode() const;

private:
    QString sqlState_;
    QString primary_;
    QString detail_;
    QString hint_;
    QString statement_;
};

// SQLSTATE of failures found by the client library itself (no server answer).
inline constexpr const char* kSqlStateClientLost = "08006";
// SQLSTATE of statements refused in a transaction that has failed: the server's
// own "current transaction is aborted", used also for one whose session was lost.
inline constexpr const char* kSqlStateTransactionFailed = "25P02";
// A write refused because the transaction is read-only.
inline constexpr const char* kSqlStateReadOnly = "25006";

// Native error codes that the system's logic tests, and how PostgreSQL's
// SQLSTATE codes map onto them. The original server numbered its errors; the
// program shows an error with a code below 60000 in its error window, treats
// the connection-lost codes as a cue to reconnect, and recognises deadlocks and
// duplicate keys. Our own server functions raise business errors with SQLSTATE
// "LWnnn" (class LW): their native code is 60000 + nnn, so they stay out of
// the error window as the original's user-raised errors did.
namespace NativeError {
inline constexpr int kGeneral = 50000;     // any other server error
inline constexpr int kConnectionLost = 11; // network failure / session ended
inline constexpr int kDeadlock = 1205;
inline constexpr int kDuplicateKey = 2627;
inline constexpr int kForeignKey = 547;       // reference constraint violated
inline constexpr int kNotNull = 515;          // NULL into a NOT NULL column
inline constexpr int kStringTruncated = 8152; // value too long for its column
inline constexpr int kLockTimeout = 1222;
inline constexpr int kUndefinedObject = 208; // table or view does not exist
inline constexpr int kUndefinedColumn = 207;
inline constexpr int kSyntax = 102;
inline constexpr int kPermission = 229;
inline constexpr int kCancelled = 3617; // statement cancelled / timed out
inline constexpr int kUserBase = 60000; // LWnnn → 60000 + nnn
} // namespace NativeError

int NativeErrorCode(const QString& sqlState);
bool IsConnectionLostState(const QString& sqlState);
