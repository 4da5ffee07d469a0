/*
 * Holds the program's single set of calculator dictionaries and reads it again when the change
 * marker in the database has moved. A refresh compares markers first, then reloads the
 * dictionaries in an order that puts the codes before the summation lists built from them. The
 * generation number tells users of the dictionaries that something was reread.
 */
#include "payroll/calc/zpsysdata.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/shortnames.h"
#include "platform/variant.h"

namespace {

std::unique_ptr<TZpSysData>& Instance()
{
    // Stays null until EnsureZpSysData fills it, which lets ZpSysData ask without creating
    // anything.
    static std::unique_ptr<TZpSysData> instance;
    return instance;
}

} // namespace

bool IsMarkerCurrent(TLwQuery& query, const QString& table, qint64& marker)
{
    // No table name must become an empty list, so that zpSetsMarker is called without arguments.
    return IsMarkerCurrent(query, table.isEmpty() ? QStringList() : QStringList{table}, marker);
}

bool IsMarkerCurrent(TLwQuery& query, const QStringList& tables, qint64& marker)
{
    QStringList quoted;
    for (const QString& table : tables)
        quoted << SqlQuoteStr(table);
    query.SetSql({QStringLiteral("SELECT zpSetsMarker(") + quoted.join(u',') + u')'});
    RunQuery(&query, true);
    const QVariant value = query.ValueAt(0);
    // A NULL marker counts as 0, which still differs from the -1 of dictionaries never read.
    const qint64 found = VarIsEmptyOrNull(value) ? 0 : value.toLongLong();
    query.Close();
    const bool same = found == marker;
    marker = found;
    return same;
}

TZpSysData::TZpSysData() : query_(std::make_unique<TLwQuery>())
{}

TZpSysData::~TZpSysData() = default;

bool TZpSysData::Refresh()
{
    qint64 marker = marker_;
    if (IsMarkerCurrent(*query_, QString(), marker))
        return true;
    // Counted before the reads, so that even a reread that fails half way is noticed.
    ++generation_;
    // The markers are kept only once everything was read: a failure half
    // way (its error passes on) leaves them old, so the next refresh reads
    // again instead of trusting half-read dictionaries.
    characteristics_.Load();
    qint64 codesMarker = codes_.Marker;
    if (!IsMarkerCurrent(*query_, QStringLiteral("ZpNu"), codesMarker)) {
        // If Load throws, -1 stays here and the next reread takes the codes again.
        codes_.Marker = -1;
        codes_.Load();
    }
    codes_.Marker = codesMarker;
    const bool tables = gradeTables_.Load();
    const bool trees = empAttr_.Load();
    const bool lists = sumLists_.LoadWith(codes_);
    if (tables && trees && lists)
        marker_ = marker;
    return lists;
}

QString TZpSysData::NameRefusal(int ownId, const QString& name, int kind)
{
    return ShortNameRefusal(*query_, ownId, name, kind);
}

bool TZpSysData::CheckName(int ownId, const QString& name, int kind)
{
    return CheckShortName(*query_, ownId, name, kind);
}

TZpSysData& EnsureZpSysData()
{
    auto& instance = Instance();
    if (!instance)
        instance = std::make_unique<TZpSysData>();
    return *instance;
}

TZpSysData* ZpSysData()
{
    return Instance().get();
}

void FreeZpSysData()
{
    Instance().reset();
}
