#include "payroll/calc/zpsysdata.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/dialogs.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/zpdeffunctions.h"
#include "platform/variant.h"

namespace {

std::unique_ptr<TZpSysData>& Instance()
{
    static std::unique_ptr<TZpSysData> instance;
    return instance;
}

// Where a short name is already used, as the refusal names it.
QString TableCaption(int fromTable)
{
    switch (fromTable) {
    case 0:
        return QStringLiteral("'Доп. характеристики'");
    case 1:
        return QStringLiteral("'Списки сумирования'");
    default:
        return QStringLiteral("'Налоговые таблицы'");
    }
}

} // namespace

bool IsMarkerCurrent(TLwQuery& query, const QString& table, qint64& marker)
{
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
    const qint64 found = VarIsEmptyOrNull(value) ? 0 : value.toLongLong();
    query.Close();
    const bool same = found == marker;
    marker = found;
    return same;
}

TZpSysData::TZpSysData() : query_(std::make_unique<TLwQuery>()) {}

TZpSysData::~TZpSysData() = default;

bool TZpSysData::Refresh()
{
    qint64 marker = marker_;
    if (IsMarkerCurrent(*query_, QString(), marker))
        return true;
    ++generation_;
    // The markers are kept only once everything was read: a failure half
    // way (its error passes on) leaves them old, so the next refresh reads
    // again instead of trusting half-read dictionaries.
    characteristics_.Load();
    qint64 codesMarker = codes_.Marker;
    if (!IsMarkerCurrent(*query_, QStringLiteral("ZpNu"), codesMarker)) {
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
    const QString subject = kind == 3 ? QStringLiteral("Параметр") : QStringLiteral("Шифр");
    if (name.isEmpty() || name.front().isDigit() || name.front() == u'_')
        return subject + QStringLiteral(" не может начинаться с цифры и символа \"_\"");
    if (DefFunctions().IndexOf(name) >= 0)
        return subject + QStringLiteral(" совпадает с именем системной функции");

    // One statement for the three tables, in the order a refusal names them.
    const QString quoted = SqlQuoteStr(name);
    QStringList sql{QStringLiteral("SELECT fromtbl FROM ("),
                    QStringLiteral("SELECT 0 fromtbl FROM ZpDefPrz WHERE Shifr=") + quoted +
                        QStringLiteral(" AND ID<>") + SqlInt(kind == 0 ? ownId : 0)};
    sql << QStringLiteral("UNION ALL SELECT 1 FROM ZpSLst WHERE Shifr=") + quoted;
    if (kind != 2)
        sql << QStringLiteral("UNION ALL SELECT 2 FROM ZPHTab WHERE Shifr=") + quoted;
    sql << QStringLiteral(") t ORDER BY fromtbl LIMIT 1");
    query_->SetSql(sql);
    RunQuery(query_.get(), true);
    const bool found = !query_->IsEmpty();
    const int fromTable = found ? query_->ValueAt(0).toInt() : -1;
    query_->Close();
    if (!found)
        return QString();
    if (fromTable == kind)
        return subject + QStringLiteral(" '") + name + QStringLiteral("' дублируется");
    return subject + QStringLiteral(" не может совпадать с шифром из таблицы ") + QStringLiteral("\r\n") +
           TableCaption(fromTable);
}

bool TZpSysData::CheckName(int ownId, const QString& name, int kind)
{
    QString refusal;
    try {
        refusal = NameRefusal(ownId, name, kind);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    return false;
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
