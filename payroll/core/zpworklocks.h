#pragma once

#include <QString>

class PgConnection;

// The server's work locks the payroll takes (LwWorkLock): each kind is
// listed on the server with the rights of whoever does that work, so a
// clerk cannot take one first to stop the others. A lock holds until the
// connection's transaction ends, so it is taken inside the transaction of
// the work it guards. Every function throws EPgError when the server
// refuses the login the kind ("Нет права на работу, которую защищает
// блокировка …", SQLSTATE 42501).

// The calculation of an employee (the key): a run writing his results,
// the switch of his calculation's closing mark, a move of his results.
inline const QString kCalcEmpLock = QStringLiteral("ZpCalcEmp");

// The kind that guards the settings section of ZpIniFile (its rows are
// read and written back under it): "ZpIniFile.<section>".
QString IniSectionLockKind(const QString& section);

// Waits for the lock (kind, key): the server's lock time-out at most (20
// seconds when the session sets none), then a refusal that names the
// holder ("Блокировку <kind> держит пользователь <holder>", SQLSTATE
// 55P03).
void TakeWorkLock(PgConnection& connection, const QString& kind, qint64 key = 0);
// The same for a key named by a text: the server's hashtext of it.
void TakeWorkLockOfText(PgConnection& connection, const QString& kind, const QString& text);
// Takes the lock without waiting: empty when taken, else who holds it
// ("<login> (<workstation>)", as the server names him).
QString TryTakeWorkLock(PgConnection& connection, const QString& kind, qint64 key = 0);
