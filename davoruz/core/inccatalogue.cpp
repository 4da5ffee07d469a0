/*
 * Keeps the income catalogue in memory for a session and runs the writes that must be all or
 * nothing. TIncCatalogue holds one list per kind and the configuration groups; lookups go from a
 * code to an IncKey, from an IncKey to its row, or from a group to its members. One holder owns
 * the catalogue. The lookups hand out pointers into its lists, which must not be kept across a
 * reload, a replacement or a release.
 */
#include "davoruz/core/inccatalogue.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <algorithm>

namespace {

// ResolveKey and FindLineItem search in this order and the first match wins. Both use List()
// without a null check, so a kind added here must also be created in the TIncCatalogue
// constructor.
const int kLineKinds[] = {kIncKindIncome, kIncKindDeduction, kIncKindTaxFigure, kIncKindEsnIncome};

std::unique_ptr<TIncCatalogue>& CatalogueHolder()
{
    static std::unique_ptr<TIncCatalogue> catalogue;
    return catalogue;
}

} // namespace

bool RunInOneTransaction(TLwQuery& query, const QStringList& statements)
{
    TLwVirtualDatabase* database = query.Database();
    // A query without a database of its own gets no explicit transaction here.
    if (!database) {
        query.SetSql(statements);
        return TryRunQuery(&query, false);
    }
    PgTransaction transaction(database->Connection());
    query.SetSql(statements);
    if (!TryRunQuery(&query, false))
        return false;
    // The statements are kept from here on; an earlier return leaves without a commit.
    transaction.Commit();
    return true;
}

bool RunIfUnchanged(TLwQuery& query, const QString& lockSql,
                    const std::function<bool(TLwQuery&, QString&)>& readVersion, const QString& expectedVersion,
                    const QStringList& statements, const QString& refusal, QString& version)
{
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        return false;
    PgTransaction transaction(database->Connection());
    // The lock comes before the version is read. Otherwise two savers could both read the old
    // version, both pass the comparison, and the later one would overwrite the earlier.
    query.SetSql({lockSql});
    if (!TryRunQuery(&query, true))
        return false;
    query.Close();
    QString current;
    if (!readVersion(query, current))
        return false;
    if (current != expectedVersion) {
        ShowMessage(refusal);
        return false;
    }
    query.SetSql(statements);
    if (!TryRunQuery(&query, false))
        return false;
    // Read again inside the transaction and under the lock, so the new version describes this
    // write and not that of the next saver.
    if (!readVersion(query, current))
        return false;
    transaction.Commit();
    // Assigned last because a caller may pass one string as both version and expectedVersion, as
    // TCustomIncLst::Save does. After a failure the old version is still there to compare with.
    version = current;
    return true;
}

bool TIncType::Load()
{
    // Emptied before the query, so rows of an earlier load do not outlive a failed one. Pointers
    // from FindItem and FindByIncKey end here.
    items_.clear();
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT IncKey,Shifr,Name,Code"), QStringLiteral("FROM IncTypes"),
                  QStringLiteral("WHERE Kind=") + SqlInt(Kind), QStringLiteral("ORDER BY Shifr")});
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TIncTypeItem item;
        item.IncKey = query.Field(0).AsInteger();
        item.Shifr = query.Field(1).AsString();
        item.Name = query.Field(2).AsString();
        item.Code = query.Field(3).AsInteger();
        items_.append(item);
    }
    query.Close();
    return true;
}

const TIncTypeItem* TIncType::FindItem(const QString& shifr) const
{
    for (const TIncTypeItem& item : items_)
        if (item.Shifr.compare(shifr, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

const TIncTypeItem* TIncType::FindByIncKey(int incKey) const
{
    for (const TIncTypeItem& item : items_)
        if (item.IncKey == incKey)
            return &item;
    return nullptr;
}

// The database is written first and the list follows when that succeeds. True means that the
// statement ran, not that a row had this key.
bool TIncType::SaveCode(int incKey, int code)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("UPDATE IncTypes SET"), QStringLiteral("Code = ") + SqlInt(code),
                  QStringLiteral("WHERE IncKey=") + SqlInt(incKey)});
    if (!TryRunQuery(&query, false))
        return false;
    for (TIncTypeItem& item : items_)
        if (item.IncKey == incKey)
            item.Code = code;
    return true;
}

void TIncType::Add(const TIncTypeItem& item)
{
    items_.append(item);
}

bool TIncCfgRec::Save() const
{
    // The members are deleted and written anew: codes 5 and 7 make one DELETE and two INSERTs.
    // With no codes the DELETE stands alone and the group ends up empty. Each statement carries
    // its own semicolon because the strings form one text.
    QStringList statements{QStringLiteral("DELETE FROM IncTypeLst WHERE HdrCode=") + SqlInt(IncKey) + u';'};
    for (int code : Codes)
        statements.append(QStringLiteral("INSERT INTO IncTypeLst (HdrCode,Code) VALUES (") + SqlInt(IncKey) + u','
                          + SqlInt(code) + QStringLiteral(");"));
    TLwQuery query;
    return RunInOneTransaction(query, statements);
}

const QStringList& TIncConfig::GroupShifrs()
{
    static const QStringList shifrs{kGroupBasicIncome, kGroupBasicDeductions, kGroupStdDeductions,
                                    kGroupSales,       kGroupPrizes,          kGroupInsurance,
                                    kGroupInterest,    kGroupLoanBenefit,     kGroupPrizeDeduction};
    return shifrs;
}

QString TIncConfig::GroupCaption(const QString& shifr)
{
    // Runs parallel to GroupShifrs(): a caption belongs to the code at the same position, so both
    // lists must change together.
    static const QStringList captions{
        QStringLiteral("Доходы, включаемые в основной доход"),
        QStringLiteral("Вычеты, применяемые к основному доходу"),
        QStringLiteral("Стандартные и имущественные налоговые вычеты"),
        QStringLiteral("Доходы от реализации"),
        QStringLiteral("Сумма выигрышей и призов в целях рекламы"),
        QStringLiteral("Сумма разницы страховой выплаты по договорам добровольного страхования"),
        QStringLiteral("Налогооблагаемый процент по вкладам в банках"),
        QStringLiteral("Материальная выгода по заемным средствам"),
        QStringLiteral("Вычет, предусмотренный п. 28 ст. 217 по выиграшам и призам в целях рекламы")};
    const QStringList& shifrs = GroupShifrs();
    for (int i = 0; i < shifrs.size(); ++i)
        if (shifrs[i] == shifr)
            return captions[i];
    return QString();
}

// A code that is not one of the three deduction groups counts as an income group, even an unknown
// one.
int TIncConfig::MemberKind(const QString& shifr)
{
    for (const QString& group : {kGroupPrizeDeduction, kGroupBasicDeductions, kGroupStdDeductions})
        if (group.compare(shifr, Qt::CaseInsensitive) == 0)
            return kIncKindDeduction;
    return kIncKindIncome;
}

bool TIncConfig::Load()
{
    // Works in two passes: the group rows are read and the query closed, then the same query
    // object fetches each group's members.
    groups_.clear();
    QStringList quoted;
    for (const QString& shifr : GroupShifrs())
        quoted.append(SqlStr(shifr));
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT IncKey, Shifr, Name"), QStringLiteral("FROM IncTypes"),
                  QStringLiteral("WHERE Kind = ") + SqlInt(kIncKindGroup),
                  QStringLiteral("AND Shifr IN (") + quoted.join(u',') + u')', QStringLiteral("ORDER BY Shifr")});
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TIncCfgRec group;
        group.IncKey = query.Field(0).AsInteger();
        group.Shifr = query.Field(1).AsString();
        groups_.append(group);
    }
    query.Close();
    for (TIncCfgRec& group : groups_) {
        // DISTINCT drops repeated members, and the ascending order decides which one is first;
        // TCustomIncLst::SetGroupSum writes to that first member.
        query.SetSql({QStringLiteral("SELECT DISTINCT Code"), QStringLiteral("FROM IncTypeLst"),
                      QStringLiteral("WHERE HdrCode=") + SqlInt(group.IncKey), QStringLiteral("ORDER BY Code")});
        if (!TryRunQuery(&query, true))
            return false;
        for (query.First(); !query.Eof(); query.Next())
            group.Codes.append(query.Field(0).AsInteger());
        query.Close();
    }
    return true;
}

TIncCfgRec* TIncConfig::FindGroup(const QString& shifr)
{
    for (TIncCfgRec& group : groups_)
        if (group.Shifr.compare(shifr, Qt::CaseInsensitive) == 0)
            return &group;
    return nullptr;
}

const TIncCfgRec* TIncConfig::FindGroup(const QString& shifr) const
{
    // The cast lets both overloads share one search, which changes nothing in the object.
    return const_cast<TIncConfig*>(this)->FindGroup(shifr);
}

const TIncCfgRec* TIncConfig::GroupByIncKey(int incKey) const
{
    for (const TIncCfgRec& group : groups_)
        if (group.IncKey == incKey)
            return &group;
    return nullptr;
}

const QList<int>* TIncConfig::CodesOf(const QString& shifr) const
{
    const TIncCfgRec* group = FindGroup(shifr);
    // A null pointer means the group is absent, an empty list that it has no members;
    // GroupCondition answers the two differently.
    return group ? &group->Codes : nullptr;
}

QString TIncConfig::GroupCondition(const QString& shifr, const QString& column) const
{
    const QList<int>* codes = CodesOf(shifr);
    if (!codes)
        return QString();
    // A group without members takes no row; "IN ()" would be no statement at all.
    if (codes->isEmpty())
        return QStringLiteral("1=0");
    if (codes->size() == 1)
        return column + u'=' + SqlInt(codes->first());
    QStringList list;
    for (int code : *codes)
        list.append(SqlInt(code));
    // The column goes into the text as it stands, so it must be a column name or another SQL
    // expression.
    return column + QStringLiteral(" IN (") + list.join(u',') + u')';
}

void TIncConfig::Add(const TIncCfgRec& group)
{
    groups_.append(group);
}

TIncCatalogue::TIncCatalogue()
{
    // Configuration groups and identity documents get no list: Config reads the former, and
    // PassportDocKey asks for its key directly.
    for (int kind : {kIncKindIncome, kIncKindDeduction, kIncKindTaxFigure, kIncKindEsnIncome, kIncKindEsnLine,
                     kIncKindStrahLine, kIncKindPfrLine, kIncKindRsvLine})
        lists_.emplace(kind, std::make_unique<TIncType>(kind));
}

TIncType* TIncCatalogue::List(int kind)
{
    // A lookup with find() adds no empty entry for an unknown kind, which Load would then
    // dereference.
    const auto it = lists_.find(kind);
    return it == lists_.end() ? nullptr : it->second.get();
}

const TIncType* TIncCatalogue::List(int kind) const
{
    return const_cast<TIncCatalogue*>(this)->List(kind);
}

bool TIncCatalogue::Load()
{
    if (!Config.Load())
        return false;
    for (auto& [kind, list] : lists_)
        if (!list->Load())
            return false;
    return true;
}

std::optional<int> TIncCatalogue::ResolveKey(const QString& shifr) const
{
    // A code that names both a group and a line gives the group's key.
    if (const TIncCfgRec* group = Config.FindGroup(shifr))
        return group->IncKey;
    for (int kind : kLineKinds)
        if (const TIncTypeItem* item = List(kind)->FindItem(shifr))
            return item->IncKey;
    return std::nullopt;
}

const TIncTypeItem* TIncCatalogue::FindLineItem(int incKey, int* kind) const
{
    for (int k : kLineKinds)
        if (const TIncTypeItem* item = List(k)->FindByIncKey(incKey)) {
            // Written on a match and left alone otherwise, so the caller should set a starting
            // value.
            if (kind)
                *kind = k;
            return item;
        }
    return nullptr;
}

bool LoadIncCatalogue()
{
    auto catalogue = std::make_unique<TIncCatalogue>();
    const bool loaded = catalogue->Load();
    // Replaces and frees the previous catalogue. The new one is installed even after a failed
    // load, so the answer, not a null pointer, tells of the failure.
    CatalogueHolder() = std::move(catalogue);
    return loaded;
}

void FreeIncCatalogue()
{
    CatalogueHolder().reset();
}

TIncCatalogue* IncCatalogue()
{
    return CatalogueHolder().get();
}

void SetIncCatalogue(std::unique_ptr<TIncCatalogue> catalogue)
{
    CatalogueHolder() = std::move(catalogue);
}

namespace {
int& PassportKeyHolder()
{
    static int key = 0;
    return key;
}
} // namespace

int PassportDocKey()
{
    int& key = PassportKeyHolder();
    // Zero means not known yet. A key once found is kept until ResetPassportDocKey, so later calls
    // need no query.
    if (key != 0)
        return key;
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT IncKey FROM IncTypes"),
                  QStringLiteral("WHERE (Shifr='21') AND (Kind=") + SqlInt(kIncKindIdentityDoc) + u')'});
    if (TryRunQuery(&query, true) && !query.Eof())
        key = query.Field(0).AsInteger();
    query.Close();
    return key;
}

void ResetPassportDocKey()
{
    PassportKeyHolder() = 0;
}
