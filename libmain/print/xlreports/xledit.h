#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

// What the report definition editors decide without a window.

// The longest extra condition of a report's filter (the header's
// FixFltWhere) the editors accept, and the message for a longer one.
inline constexpr int kXLFixFltWhereMax = 255;
QString XLFixFltWhereTooLong();

// The names of the five parameter types ("Строковый" … "Логический"),
// and the type of a name ("Строковый" for any other text).
const QStringList& XLParamTypeNames();
int XLParamTypeOf(const QString& name);

// A parameter's default as it is stored, from the text a user typed: a
// date read day first ("dd.mm.yyyy"; an empty mask or an impossible date
// give none) and kept as "dd.mm.yyyy"; an integer as its decimal text (0 for
// no number); a real read with the system decimal separator and kept with
// "." and at most 3 decimals (0 for no number); a boolean "1" for "Да", else
// "0"; a text as typed. An empty text is no default.
QString XLParamStoredDefault(int parType, const QString& typed);
// The stored default as the editor shows it: a date "dd.mm.yyyy", a real
// with the system decimal separator and up to 3 decimals, a boolean "Да"
// for "1" and "Нет" otherwise.
QString XLParamShownDefault(int parType, const QString& stored);

// One binding of the edited report to an entry point of the workstation.
struct TXLPointLink {
    QString PointID;
    int Copies = 1;
    bool Separated = false;
};

// The reports bound to an entry point of the workstation: ID, name and
// settings of each.
struct TXLPointReport {
    int ID = 0;
    QString Name;
    int Copies = 1;
    bool Separated = false;
};

// The script that replaces the report's bindings at the workstation's entry
// points: a DELETE of the old rows, then one INSERT per binding, batches
// split at "GO".
QStringList XLSavePointsScript(const QString& arm, int repCode, const QList<TXLPointLink>& links);
// Runs it batch by batch on the query (inside the caller's transaction).
void XLSavePoints(TLwQuery& query, const QString& arm, int repCode, const QList<TXLPointLink>& links);
// Every report bound at the point for the workstation, whoever may run it,
// in the order of their names.
QList<TXLPointReport> XLPointReports(TLwQuery& query, const QString& arm, const QString& pointID);
