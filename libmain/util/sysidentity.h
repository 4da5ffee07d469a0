#pragma once

#include <QString>

// Who and where the program runs: recorded with the database session, in the
// slow-query log and by the message service. None of these functions throws;
// on failure they answer false or an empty text and leave the outputs empty.

// The user the process runs as (its effective user id): the account name, and
// as domain the computer's name, the realm a local account belongs to.
// otherDomains is always empty. False when the account cannot be looked up.
bool GetWindowsUser(QString& userName, QString& otherDomains, QString& domain);
// The account and domain of GetWindowsUser.
bool GetTokenUser(QString& userName, QString& domain);
// The host name; empty when the system gives none.
QString GetComputerNameStr();
// The hardware address of the first network interface (by interface index)
// that is not a loopback, as six upper-case hexadecimal bytes joined by "-"
// ("00-1A-2B-3C-4D-5E"); empty when there is none. Read from the kernel's
// interface list in sysClassNet (/sys/class/net), since the network module of
// the toolkit is not linked into the framework.
QString GetNetAdapterAddress(const QString& sysClassNet = QStringLiteral("/sys/class/net"));
// True when the process was started under a debugger; decided once, at the
// first call.
bool RunningUnderDebugger();
