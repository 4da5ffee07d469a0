#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class TLwQuery;
class TLwVirtualDatabase;

// The slow-query log: statements that ran at least a threshold of seconds
// are written to the table LwLogSql of their database. Off unless switched on.
void SetSlowQueryLogSwitch(bool on);
bool SlowQueryLogSwitch();

// The threshold in seconds for a database whose LwLogSql exists (the program
// settings' "TimeMonitor" of section "boot", default 15). Until the program
// settings attach one, no threshold is known and nothing is logged.
using TSlowQueryThreshold = std::function<int(TLwVirtualDatabase& database)>;
void SetSlowQueryThresholdSource(TSlowQueryThreshold source);
// Forgets the thresholds found so far (each database name is tested once).
void ResetSlowQueryCache();

// True when statements on the query's database are to be timed and logged.
// Never throws.
bool IsSlowQueryLogOn(const TLwQuery* query);
// Logs the statement when it ran at least the threshold (elapsed in
// milliseconds, from a monotonic clock; begin is the wall-clock start written
// to the log). Never throws: a failure of the log is dropped, so a statement's
// own error is never replaced by one of the log.
void LogSlowQuery(const TLwQuery* query, const QDateTime& begin, qint64 elapsedMs) noexcept;
