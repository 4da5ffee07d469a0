/*
 * Reads and saves payroll calculator settings stored as rows of ZpIniFile. A read runs its query,
 * copies the values out and closes it. The saves that check for another user's change share one
 * order: open a transaction, lock the table, read the stored state, compare it with what the
 * caller saw, and only then write and commit. Moving the read before the lock would let two users
 * both pass the comparison.
 */
#include "payroll/calc/zpinisettings.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/zpsysdata.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <algorithm>

namespace {

QString Section(const char16_t* name)
{
    return QString::fromUtf16(name);
}

} // namespace

TZpGlbVarSource::TZpGlbVarSource() : query_(std::make_unique<TLwQuery>())
{}

TZpGlbVarSource::~TZpGlbVarSource() = default;

// The result of IsMarkerCurrent is ignored; only the marker it is handed matters. If that stays at
// -1, the result is 0, which the save takes as unknown. A marker of 7 gives 8.
int TZpGlbVarSource::ChangeId()
{
    qint64 marker = -1;
    IsMarkerCurrent(*query_, QStringLiteral("GlbVars"), marker);
    return int(marker + 1);
}

QList<TGlbVarDef> TZpGlbVarSource::UserVariables()
{
    // Id order gives the caller the variables in the order they were stored.
    query_->SetSql({QStringLiteral("SELECT Name,Value FROM ZpIniFile WHERE Section=")
                        + SqlQuoteStr(Section(ZpIni::kGlobalVariables)),
                    QStringLiteral("ORDER BY Id")});
    RunQuery(query_.get(), true);
    QList<TGlbVarDef> defs;
    for (query_->First(); !query_->Eof(); query_->Next()) {
        TGlbVarDef def;
        // Trimmed before the test below, so a name made only of blanks counts as empty and its row
        // is skipped.
        def.Name = query_->ValueAt(0).toString().trimmed();
        def.Description = query_->ValueAt(1).toString();
        if (!def.Name.isEmpty())
            defs.append(def);
    }
    query_->Close();
    return defs;
}

// The bare write, with no check for another user's save. Each variable becomes one line
// Name=Description with the name trimmed, and a blank name is dropped.
bool SaveGlobalVariables(const QList<TGlbVarDef>& variables)
{
    TSqlTStrings section(QStringLiteral("ZpIniFile"), Section(ZpIni::kGlobalVariables));
    for (const TGlbVarDef& v : variables) {
        if (!v.Name.trimmed().isEmpty())
            section.AddObject(v.Name.trimmed() + u'=' + v.Description, 0);
    }
    return section.Save();
}

// Passes the list's own change number along, so that a list read from the database gets the check
// in the overload below.
bool SaveGlobalVariables(const TGlbVarList& variables)
{
    QList<TGlbVarDef> defs;
    for (int i = 0; i < variables.Count(); ++i) {
        const TGlbVariable& v = variables.Items(i);
        if (!v.IsSystem)
            defs.append({v.Name, v.Description});
    }
    return SaveGlobalVariables(defs, variables.ChangeId());
}

bool SaveGlobalVariables(const QList<TGlbVarDef>& defs, int readChangeId)
{
    // Without a database or a known change number there is nothing to compare with, so the section
    // is written directly.
    TLwVirtualDatabase* database = FindDatabase(QString());
    if (!database || readChangeId == 0)
        return SaveGlobalVariables(defs);
    // The section is written whole: two users saving at once are served one
    // after the other, and one whose variables were read before the other's
    // save is refused instead of undoing it unseen.
    PgTransaction transaction(database->Connection());
    TLwQuery query;
    // The lock mode conflicts with itself and with row writes but not with plain reads. A second
    // save waits here until the first transaction ends, and so compares against the marker as the
    // first one left it.
    query.SetSql({QStringLiteral("LOCK TABLE ZpIniFile IN SHARE ROW EXCLUSIVE MODE;"),
                  QStringLiteral("SELECT zpSetsMarker('GlbVars')")});
    if (!TryRunQuery(&query, true))
        return false;
    const qint64 mark = query.ValueAt(0).toLongLong();
    query.Close();
    // The same shift by one as in ChangeId. Variables read at marker 7 carry 8 and pass while the
    // marker is 7; once it has moved to 8, 9 differs from 8 and the save is refused.
    if (mark + 1 != readChangeId) {
        ShowMessage(QStringLiteral("Глобальные переменные уже изменены другим пользователем; изменения не сохранены."));
        return false;
    }
    if (!SaveGlobalVariables(defs))
        return false;
    transaction.Commit();
    return true;
}

// A row whose IntVal is NULL gives 0, just as a missing row does. The query is closed before
// returning, so the caller can use it again.
int ReadMainCalculation(TLwQuery& query)
{
    query.SetSql({QStringLiteral("SELECT IntVal"), QStringLiteral("FROM ZpIniFile"),
                  QStringLiteral("WHERE Section=") + SqlQuoteStr(Section(ZpIni::kCalculatorSettings))
                      + QStringLiteral(" AND Name=") + SqlQuoteStr(Section(ZpIni::kMainCalculation))});
    RunQuery(&query, true);
    const int id = query.IsEmpty() || VarIsEmptyOrNull(query.ValueAt(0)) ? 0 : query.ValueAt(0).toInt();
    query.Close();
    return id;
}

namespace {

// Shared by the read, the check and the update of the limit, so that they all address the same
// setting.
QString CalcSessionsCondition()
{
    return QStringLiteral("WHERE Section=") + SqlQuoteStr(Section(ZpIni::kCalculatorSettings))
           + QStringLiteral(" AND Name=") + SqlQuoteStr(Section(ZpIni::kCalcSessions));
}

// An out-of-range number is replaced by the default, not moved to the nearest bound: 0 and 65 both
// read as 4, while 64 stays 64.
int SessionLimitOf(const TLwQuery& query)
{
    if (query.IsEmpty() || VarIsEmptyOrNull(query.ValueAt(0)))
        return kDefaultCalcSessions;
    const int value = query.ValueAt(0).toInt();
    return value >= 1 && value <= kMaxCalcSessions ? value : kDefaultCalcSessions;
}

} // namespace

int ReadCalcSessionLimit(TLwQuery& query)
{
    // Should several rows match, the one with the lowest Id decides; SaveCalcSessionLimit reads in
    // the same order and so compares the same row.
    query.SetSql(
        {QStringLiteral("SELECT IntVal FROM ZpIniFile"), CalcSessionsCondition(), QStringLiteral("ORDER BY Id")});
    RunQuery(&query, true);
    const int limit = SessionLimitOf(query);
    query.Close();
    return limit;
}

bool SaveCalcSessionLimit(int value, int readValue)
{
    TLwVirtualDatabase* database = FindDatabase(QString());
    if (!database)
        return false;
    // Clamped to the range SessionLimitOf accepts, so the number written reads back unchanged: 0
    // is stored as 1 and 100 as 64.
    value = std::clamp(value, 1, kMaxCalcSessions);
    PgTransaction transaction(database->Connection());
    TLwQuery query;
    query.SetSql({QStringLiteral("LOCK TABLE ZpIniFile IN SHARE ROW EXCLUSIVE MODE;"),
                  QStringLiteral("SELECT IntVal FROM ZpIniFile"), CalcSessionsCondition(),
                  QStringLiteral("ORDER BY Id")});
    if (!TryRunQuery(&query, true))
        return false;
    // Kept apart from the value, since a missing row reads as 4 and looks the same as a stored 4;
    // this flag chooses between UPDATE and INSERT below.
    const bool exists = !query.IsEmpty();
    const int stored = SessionLimitOf(query);
    query.Close();
    // The stored number has gone through the same defaulting as in ReadCalcSessionLimit, so a
    // window that showed 4 for a missing row still matches.
    if (stored != readValue) {
        ShowMessage(QStringLiteral("Число сеансов сервера для расчета уже изменено другим пользователем (%1); "
                                   "изменение не сохранено.")
                        .arg(stored));
        return false;
    }
    if (exists)
        query.SetSql({QStringLiteral("UPDATE ZpIniFile SET IntVal=%1").arg(value), CalcSessionsCondition()});
    else
        query.SetSql({QStringLiteral("INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES (")
                      + SqlQuoteStr(Section(ZpIni::kCalculatorSettings)) + u','
                      + SqlQuoteStr(Section(ZpIni::kCalcSessions)) + QStringLiteral(",%1)").arg(value)});
    if (!TryRunQuery(&query, false))
        return false;
    transaction.Commit();
    return true;
}
