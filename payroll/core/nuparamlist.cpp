/*
 * Keeps the catalogue of task parameters in memory and mirrors it to the table ZpNuPars. A change
 * marker read from the database decides whether Refresh loads the table again and whether Save may
 * overwrite it. Edits through AddValue, UpdateValue and RemoveValue stay in memory until Save
 * writes the whole catalogue. Lookups by parameter and index serve the decoding of task formats;
 * lookups by name join the system names to those of the entries.
 */
#include "payroll/core/nuparamlist.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <algorithm>

namespace {

struct DefaultEntry {
    int parNum;
    int parIndex;
    const char16_t* title;
    const char16_t* suff;
    const char16_t* name;
};

// Rows run in ParNum, ParIndex order, the order Load asks the database for, so FillDefaults needs
// no sort. Each parameter has an index 0 row, so format 0 can be decoded.
constexpr DefaultEntry kDefaults[] = {
    {0, 0, u"-", u"-", u""},        {0, 1, u"%", u"%", u"ПП"},     {0, 2, u"коэф", u"кф", u"ПК"},
    {0, 3, u"нрд", u"дн", u""},     {0, 4, u"нрч", u"чс", u""},    {1, 0, u"-", u"-", u""},
    {1, 1, u"дни", u"дн", u"ПД"},   {1, 2, u"часы", u"чс", u"ПЧ"}, {2, 0, u"-", u"-", u""},
    {2, 1, u"сумма", u"р.", u"ПС"}, {2, 2, u"оклад", u"р.", u""},  {2, 3, u"тариф", u"р.", u""},
    {2, 4, u"ч.мес", u"чм", u""},
};

std::unique_ptr<TNuParamList>& Instance()
{
    static std::unique_ptr<TNuParamList> instance;
    return instance;
}

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const std::vector<TNuSystemName>& NuSystemNames()
{
    static const std::vector<TNuSystemName> names = {
        {u"ПБ", 3, u"(Перечисления) Процент почтовых сборов"},
        {u"ПО", 1, u"(Перечисления) Сумма ограничения"},
        {u"ПУ", 2, u"(Перечисления) Всего удержано"},
        {u"ПТ", 5, u"(Перечисления) Есть почтовый сбор"},
        {u"ПЦ", 4, u"Дата окончания начисл./уд."},
        {u"ПВ", 6, u"\"Вычислено вручную\""},
        {u"ПР", 7, u"Сумма вручную"},
        {u"ПФ", 8, u"(Перечисления) Фиксированная сумма"},
    };
    return names;
}

TNuParamList::TNuParamList() : query_(std::make_unique<TLwQuery>())
{}

TNuParamList::~TNuParamList() = default;

bool TNuParamList::IsUnchanged()
{
    // The marker read is stored even when it differs, so whoever gets false must load now or reset
    // the mark: the next call may answer true. A null marker counts as 0, which still differs from
    // the initial -1, so the first refresh loads.
    query_->SetSql({QStringLiteral("SELECT zpSetsMarker('NuParams')")});
    RunQuery(query_.get(), true);
    const QVariant value = query_->ValueAt(0);
    const qint64 mark = VarIsEmptyOrNull(value) ? 0 : value.toLongLong();
    query_->Close();
    const bool same = mark == ChangeMark;
    ChangeMark = mark;
    return same;
}

bool TNuParamList::Refresh()
{
    if (IsUnchanged())
        return true;
    try {
        return Load();
    } catch (...) {
        // Not read: the next refresh must try again.
        ChangeMark = -1;
        throw;
    }
}

void TNuParamList::ResetChangeMark(bool read)
{
    // Taking the current marker keeps the entries in memory through the next Refresh, unless the
    // marker moves again. With -1, Save also skips its comparison of markers.
    if (read)
        IsUnchanged();
    else
        ChangeMark = -1;
}

bool TNuParamList::Load()
{
    query_->SetSql({QStringLiteral("SELECT ParNum,ParIndex,Title,Suff,Comm,NameInFrml FROM ZpNuPars"),
                    QStringLiteral("ORDER BY ParNum,ParIndex")});
    RunQuery(query_.get(), true);
    // Cleared only after the query has run, so a query that throws leaves the previous entries in
    // place.
    items_.clear();
    for (query_->First(); !query_->Eof(); query_->Next()) {
        TNuFmtRec e;
        e.ParNum = query_->ValueAt(0).toInt();
        e.ParIndex = query_->ValueAt(1).toInt();
        e.Title = query_->ValueAt(2).toString();
        e.Suff = query_->ValueAt(3).toString();
        e.Comm = query_->ValueAt(4).toString();
        e.NameInFrml = query_->ValueAt(5).toString().trimmed();
        items_.push_back(std::move(e));
    }
    query_->Close();
    if (items_.empty())
        FillDefaults();
    Reloaded = true;
    return true;
}

void TNuParamList::FillDefaults()
{
    items_.clear();
    for (const DefaultEntry& d : kDefaults) {
        items_.push_back({d.parNum, d.parIndex, QString::fromUtf16(d.title), QString::fromUtf16(d.suff), QString(),
                          QString::fromUtf16(d.name)});
    }
}

bool TNuParamList::Save()
{
    // A catalogue cut down to the three "none" entries means "back to the
    // defaults": the table is emptied, and what it then gives back — the
    // defaults — is what stays in memory.
    const bool restoreDefaults = items_.size() == 3;
    QStringList sql{QStringLiteral("SELECT zpSetsChanged(") + SqlQuoteStr(QStringLiteral("NuParams"))
                        + QStringLiteral(");"),
                    QStringLiteral("DELETE FROM ZpNuPars;")};
    if (!restoreDefaults) {
        for (const TNuFmtRec& e : items_) {
            sql << QStringLiteral("INSERT INTO ZpNuPars(ParNum,ParIndex,Title,Suff,Comm,NameInFrml)")
                       + QStringLiteral(" VALUES (") + SqlInt(e.ParNum) + u',' + SqlInt(e.ParIndex) + u','
                       + SqlQuoteStr(e.Title) + u',' + SqlQuoteStr(e.Suff) + u',' + SqlQuoteStr(e.Comm) + u','
                       + SqlQuoteStr(e.NameInFrml) + QStringLiteral(");");
        }
    }
    TLwVirtualDatabase* database = query_->Database();
    if (!database) {
        query_->SetSql(sql);
        return TryRunQuery(query_.get(), false);
    }
    {
        // The transaction covers the lock, the marker check and the rewrite. The lock lasts until
        // the transaction ends, so no other save gets between the check and the new rows. Its mode
        // conflicts with itself but not with plain reads, and other sessions keep seeing the old
        // rows until Commit.
        PgTransaction transaction(database->Connection());
        // The catalogue is written whole: two users saving at once are
        // served one after the other, and one whose catalogue was read
        // before the other's save is refused instead of undoing it unseen.
        query_->SetSql({QStringLiteral("LOCK TABLE ZpNuPars IN SHARE ROW EXCLUSIVE MODE;"),
                        QStringLiteral("SELECT zpSetsMarker('NuParams')")});
        if (!TryRunQuery(query_.get(), true))
            return false;
        const qint64 mark = query_->ValueAt(0).toLongLong();
        query_->Close();
        // A mark of -1 means there is nothing to compare with, so the save goes on. With 7
        // remembered and 8 read here, the save is refused before any row is touched.
        if (ChangeMark >= 0 && mark != ChangeMark) {
            ShowMessage(QStringLiteral("Параметры заданий уже изменены другим пользователем; "
                                       "изменения не сохранены."));
            return false;
        }
        query_->SetSql(sql);
        if (!TryRunQuery(query_.get(), false))
            return false;
        transaction.Commit();
    }
    if (restoreDefaults)
        FillDefaults();
    // Takes over the marker as it stands after this save; otherwise the next Refresh could load
    // again what was just written.
    IsUnchanged();
    Reloaded = true;
    return true;
}

TNuFmtRec* TNuParamList::FindEntry(int parNum, int parIndex)
{
    for (TNuFmtRec& e : items_) {
        if (e.ParNum == parNum && e.ParIndex == parIndex)
            return &e;
    }
    return nullptr;
}

const TNuFmtRec* TNuParamList::Find(int parNum, int parIndex) const
{
    return const_cast<TNuParamList*>(this)->FindEntry(parNum, parIndex);
}

void TNuParamList::Sort()
{
    std::stable_sort(items_.begin(), items_.end(), [](const TNuFmtRec& a, const TNuFmtRec& b) {
        return a.ParNum != b.ParNum ? a.ParNum < b.ParNum : a.ParIndex < b.ParIndex;
    });
}

const TNuFmtRec* TNuParamList::AddValue(int parNum, const QString& title, const QString& suff, const QString& comm,
                                        const QString& nameInFrml)
{
    // Index 0 belongs to the "none" entry, and 15 is the most that the four bits of a task format
    // can hold. With the defaults, ParNum 1 has indexes 1 and 2 taken, so a new entry gets 3.
    for (int index = 1; index <= kMaxIndex; ++index) {
        if (Find(parNum, index))
            continue;
        items_.push_back({parNum, index, title, suff, comm, nameInFrml.trimmed()});
        Sort();
        // Looked up again because the sort moves entries. The pointer holds only until the list is
        // next changed or sorted.
        return Find(parNum, index);
    }
    return nullptr;
}

void TNuParamList::UpdateValue(int parNum, int parIndex, const QString& title, const QString& suff, const QString& comm,
                               const QString& nameInFrml)
{
    if (TNuFmtRec* e = FindEntry(parNum, parIndex)) {
        e->Title = title;
        e->Suff = suff;
        e->Comm = comm;
        e->NameInFrml = nameInFrml.trimmed();
    }
}

bool TNuParamList::RemoveValue(int parNum, int parIndex)
{
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const TNuFmtRec& e) { return e.ParNum == parNum && e.ParIndex == parIndex; });
    if (it == items_.end())
        return false;
    items_.erase(it);
    return true;
}

bool TNuParamList::CheckValue(int parNum, int parIndex, const QString& title, const QString& nameInFrml,
                              int& reason) const
{
    // With the defaults, the name ПД is accepted for another entry of ParNum 1 but gives reason 2
    // for ParNum 0, because entry (1, 1) bears it.
    reason = 0;
    const QString name = nameInFrml.trimmed();
    for (const TNuFmtRec& e : items_) {
        // The entry being edited is passed over, so it does not clash with its own title.
        if (e.ParNum == parNum && e.ParIndex == parIndex)
            continue;
        if (e.ParNum == parNum && SameText(e.Title, title)) {
            reason = 1;
            return false;
        }
        // One name may stand for two entries of one parameter (both read the
        // same task value), never for entries of two parameters.
        if (!name.isEmpty() && e.ParNum != parNum && SameText(e.NameInFrml, name)) {
            reason = 2;
            return false;
        }
    }
    // System names are refused under every parameter; an empty name skips this test, so many
    // entries may go without one.
    if (!name.isEmpty()) {
        for (const TNuSystemName& s : NuSystemNames()) {
            if (SameText(QString::fromUtf16(s.Name), name)) {
                reason = 2;
                return false;
            }
        }
    }
    return true;
}

void TNuParamList::GetNames(QStringList& names, std::vector<int>& values) const
{
    names.clear();
    values.clear();
    // System names go first, so FindName returns their slot even if a catalogue entry bears the
    // same name.
    for (const TNuSystemName& s : NuSystemNames()) {
        names << QString::fromUtf16(s.Name);
        values.push_back(s.Slot);
    }
    for (const TNuFmtRec& e : items_) {
        if (e.ParIndex != 0 && !e.NameInFrml.isEmpty()) {
            names << e.NameInFrml;
            values.push_back(e.ParNum);
        }
    }
}

bool TNuParamList::FindName(const QString& name, int& slot) const
{
    QStringList names;
    std::vector<int> values;
    GetNames(names, values);
    for (int i = 0; i < names.size(); ++i) {
        if (SameText(names[i], name)) {
            slot = values[size_t(i)];
            return true;
        }
    }
    return false;
}

bool TNuParamList::DecodeZdFmt(int zdFmt, int& p1, int& p2, int& p3) const
{
    // Each parameter takes four bits, ParNum 0 the lowest: 289 is 0x121 and gives 1, 2, 1, which
    // are %, часы and сумма in the defaults. A missing entry stops the loop with the earlier
    // outputs already written, so use them only when the result is true.
    int* out[3] = {&p1, &p2, &p3};
    for (int parNum = 0; parNum < 3; ++parNum) {
        const int index = (zdFmt >> (4 * parNum)) & 0xF;
        if (!Find(parNum, index))
            return false;
        *out[parNum] = index;
    }
    return true;
}

void TNuParamList::GetNuParamTitles(int zdFmt, bool noParams, bool full, QString& t1, QString& t2, QString& t3) const
{
    if (noParams) {
        t1 = QStringLiteral("%");
        t2 = QStringLiteral("-");
        t3 = QStringLiteral("сумма");
        return;
    }
    // All three entries are found before any title is written, so a missing one leaves the outputs
    // as they were. With the defaults, format 289 gives %, чс and р. when full is false.
    const TNuFmtRec* e[3];
    for (int parNum = 0; parNum < 3; ++parNum) {
        e[parNum] = Find(parNum, (zdFmt >> (4 * parNum)) & 0xF);
        if (!e[parNum])
            return;
    }
    t1 = full ? e[0]->Title : e[0]->Suff;
    t2 = full ? e[1]->Title : e[1]->Suff;
    t3 = full ? e[2]->Title : e[2]->Suff;
}

TNuParamList& NuParamList()
{
    auto& instance = Instance();
    if (!instance) {
        instance = std::make_unique<TNuParamList>();
        // Only the call that creates the catalogue refreshes it; a caller that must see later
        // changes calls Refresh itself.
        instance->Refresh();
    }
    return *instance;
}

void FreeNuParamList()
{
    // References got from NuParamList() become invalid here; its next call builds a new catalogue
    // and reads it again.
    Instance().reset();
}
