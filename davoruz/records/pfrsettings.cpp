/*
 * Keeps one section of the settings table in memory for the run and writes changes of it back to
 * the database. The list and the pack size derived from it are function statics shared by
 * everything here, so loading, saving and freeing each bring both up to date. Readers take their
 * values from the list. A save compares the typed values with the table under a work lock,
 * commits, and only then changes the memory.
 */
#include "davoruz/records/pfrsettings.h"

#include "davoruz/core/incsettings.h"
#include "davoruz/records/indsvedcalc.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <memory>

namespace {

const QString kPfrIniTable = QStringLiteral("ZpIniFile");

// Null until a load or a first save creates the list, and again after FreePfrSettings, so users of
// it test it first.
std::unique_ptr<TSqlTStrings>& PfrList()
{
    static std::unique_ptr<TSqlTStrings> list;
    return list;
}

int& PackSize()
{
    static int size = kDefaultPackSize;
    return size;
}

// An unknown kind gives an empty key, which PfrKindCodes answers with an empty list.
QString PfrKeyOfKind(int kind)
{
    switch (kind) {
    case 1:
        return PfrKeys::kDekretCodes;
    case 2:
        return PfrKeys::kDetiCodes;
    case 3:
        return PfrKeys::kBolCodes;
    case 4:
        return PfrKeys::kProgCodes;
    default:
        return QString();
    }
}

QString PfrWhere(const QString& key)
{
    return QStringLiteral(" WHERE Section=") + SqlStr(PfrKeys::kSection) + QStringLiteral(" AND Name=") + SqlStr(key);
}

} // namespace

TSqlTStrings* PfrSettings()
{
    return PfrList().get();
}

bool LoadPfrSettings()
{
    PfrList() = std::make_unique<TSqlTStrings>(kPfrIniTable, PfrKeys::kSection);
    // The default goes in before the read, so a failed load does not leave the size of an earlier
    // one standing.
    PackSize() = kDefaultPackSize;
    if (!PfrList()->Load())
        return false;
    PackSize() = PackSizeFromText(PfrList()->GetValue(PfrKeys::kMaxPackSize));
    return true;
}

void FreePfrSettings()
{
    PfrList().reset();
    PackSize() = kDefaultPackSize;
}

int MaxPackSize()
{
    return PackSize();
}

QString PfrSetting(const QString& key)
{
    return PfrList() ? PfrList()->GetValue(key) : QString();
}

QList<int> PfrKindCodes(int kind)
{
    QList<int> codes;
    const QString key = PfrKeyOfKind(kind);
    if (key.isEmpty())
        return codes;
    // Empty parts, non-numbers and repeats drop out and the order stays: "12, 7,x,12" gives 12 and
    // 7.
    for (const QString& part : PfrSetting(key).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (ok && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

bool SavePfrSettings(const TPfrSettingsChange& change, QString& conflict)
{
    conflict.clear();
    if (!PfrList())
        PfrList() = std::make_unique<TSqlTStrings>(kPfrIniTable, PfrKeys::kSection);
    PgConnection& connection = CurDatabase()->Connection();
    QList<QPair<QString, QString>> written;
    QList<QPair<QString, QString>> stored;
    {
        // The block closes the transaction before the memory is touched, so a database error
        // leaves by exception with the list as it was.
        PgTransaction transaction(connection);
        // One writer of the section at a time; a value changed by another
        // user since the window showed it is not written over.
        connection.Exec(WorkLockSql(QStringLiteral("PfrSettings")));
        for (int i = 0; i < change.Typed.size(); ++i) {
            const QString& key = change.Typed[i].first;
            const QString typed = change.Typed[i].second.trimmed();
            // A key that Shown does not hold counts as shown empty.
            QString shown;
            for (const auto& pair : change.Shown)
                if (pair.first == key)
                    shown = pair.second.trimmed();
            const PgResult now = connection.Exec(QStringLiteral("SELECT Value FROM ") + kPfrIniTable + PfrWhere(key)
                                                 + QStringLiteral(" ORDER BY Id LIMIT 1"));
            // A missing row reads as empty text and so matches a setting that was shown empty.
            const QString current = now.RowCount() > 0 ? now.TextAt(0, 0).trimmed() : QString();
            stored.append({key, current});
            // A setting the user left alone is neither written nor checked, so another user's
            // change to it raises no conflict.
            if (typed == shown)
                continue;
            if (current != shown) {
                conflict = QStringLiteral("Настройку \"") + key
                           + QStringLiteral("\" тем временем изменил другой пользователь: теперь \"") + current
                           + QStringLiteral("\". Проверьте значения и сохраните их снова.");
                break;
            }
            // Deleting by key first leaves at most one row for the setting; an empty typed value
            // leaves none.
            connection.Exec(QStringLiteral("DELETE FROM ") + kPfrIniTable + PfrWhere(key));
            if (!typed.isEmpty())
                connection.Exec(QStringLiteral("INSERT INTO ") + kPfrIniTable
                                + QStringLiteral(" (Section, Name, Value) VALUES (") + SqlStr(PfrKeys::kSection)
                                + QStringLiteral(", ") + SqlStr(key) + QStringLiteral(", ") + SqlStr(typed) + u')');
            written.append({key, typed});
        }
        if (conflict.isEmpty())
            transaction.Commit();
    }
    // After a conflict nothing was committed, so the list takes the values read from the table, up
    // to and including the conflicting key, and not those in written.
    for (const auto& pair : conflict.isEmpty() ? written : stored)
        PfrList()->SetValue(pair.first, pair.second);
    PackSize() = PackSizeFromText(PfrList()->GetValue(PfrKeys::kMaxPackSize));
    return conflict.isEmpty();
}

void RegisterPfrSettings()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    IncSettingsModules().append({[] { return LoadPfrSettings(); }, [] { FreePfrSettings(); }});
}
