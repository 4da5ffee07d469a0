/*
 * Translates SQLSTATE codes into the native numbers the program tests, and builds the exception
 * that carries them. NativeErrorCode does the mapping; the connection-lost test and both EPgError
 * queries go through it, so a change to the table reaches them all.
 */
#include "platform/pg/pgerror.h"

namespace {

struct StateMap {
    const char* state; // a full SQLSTATE, or a two-character class
    int native;
};

// Exact states first, then classes; the first match wins.
const StateMap kStates[] = {
    {"40P01", NativeError::kDeadlock},
    {"23505", NativeError::kDuplicateKey},
    {"23503", NativeError::kForeignKey},
    {"23502", NativeError::kNotNull},
    {"22001", NativeError::kStringTruncated},
    {"55P03", NativeError::kLockTimeout},
    {"42P01", NativeError::kUndefinedObject},
    {"42883", NativeError::kUndefinedObject},
    {"42703", NativeError::kUndefinedColumn},
    {"42601", NativeError::kSyntax},
    {"42501", NativeError::kPermission},
    {"57014", NativeError::kCancelled},
    {"57P01", NativeError::kConnectionLost},
    {"57P02", NativeError::kConnectionLost},
    {"57P03", NativeError::kConnectionLost},
    // A message the server could not take (parameters of a statement that
    // has none) leaves the session as it was.
    {"08P01", NativeError::kGeneral},
    {"08", NativeError::kConnectionLost},
};

} // namespace

int NativeErrorCode(const QString& sqlState)
{
    // LW123 gives 60123; a tail that is no number, as in LWabc, falls through to the table and
    // ends as kGeneral.
    if (sqlState.size() == 5 && sqlState.startsWith(QLatin1String("LW"))) {
        bool ok = false;
        int n = sqlState.mid(2).toInt(&ok);
        if (ok)
            return NativeError::kUserBase + n;
    }
    for (const StateMap& m : kStates) {
        QLatin1String s(m.state);
        // 08P01 meets its exact entry first and gives 50000, while 08006 matches only the class 08
        // and gives 11.
        if (s.size() == 5 ? sqlState == s : sqlState.startsWith(s))
            return m.native;
    }
    return NativeError::kGeneral;
}

bool IsConnectionLostState(const QString& sqlState)
{
    return NativeErrorCode(sqlState) == NativeError::kConnectionLost;
}

// The base is initialised before the members, so its message is composed from primary and detail
// before they are moved from.
EPgError::EPgError(QString sqlState, QString primary, QString detail, QString hint, QString statement)
    : Exception(detail.isEmpty() ? primary : primary + u'\n' + detail),
      sqlState_(std::move(sqlState)),
      primary_(std::move(primary)),
      detail_(std::move(detail)),
      hint_(std::move(hint)),
      statement_(std::move(statement))
{}

bool EPgError::IsConnectionLost() const
{
    return IsConnectionLostState(sqlState_);
}

int EPgError::NativeCode() const
{
    return NativeErrorCode(sqlState_);
}
