/*
 * Presents the LwKlAdr table as five reference books told apart by the Type column, and builds the
 * list queries and the text form of addresses. A level number from 1 to 5 runs through the code:
 * it picks the row of kLevels that gives the book number, the alias used in joins and the column
 * by which lower elements point upwards. RegisterKlAdrRefs has to run before the book getters can
 * find anything, since they look the books up by number in the current list. The answer whether
 * the table exists is shared state, kept until ResetKlAdrTableExists drops it.
 */
#include "payroll/refs/kladrrefs.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"

#include <array>
#include <optional>

namespace {

const QString kKlAdrTable = QStringLiteral("LwKlAdr");

// One level of the classifier; its number is not stored, being the row's index in kLevels plus
// one. The parent column is the one in lower elements that holds the Id of an element of this
// level.
struct KlLevel {
    int number;
    const char16_t* name;
    const char16_t* alias;
    const char16_t* parentColumn;
};

// The order is fixed: level N is read at index N-1, and RegisterKlAdrRefs pairs these rows with
// its class factories by index. Streets have an empty parent column, as nothing lies below them.
const std::array<KlLevel, 5> kLevels{{
    {kKlRegionRefNumber, u"Регионы", u"Reg", u"Region"},
    {kKlRaionRefNumber, u"Районы", u"Rai", u"Raion"},
    {kKlCityRefNumber, u"Города", u"Cit", u"City"},
    {kKlPointRefNumber, u"Пункты", u"Poi", u"Point"},
    {kKlStreetRefNumber, u"Улицы", u"Str", u""},
}};

// Holds three states: no value means not asked yet, otherwise the answer itself. It is handed out
// by reference so that asking and resetting work on the same object.
std::optional<bool>& ExistsAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

// The level book's join: "LEFT OUTER JOIN LwKlAdr <alias> ON <column>=<alias>.Id".
QString KlJoin(int level, const QString& column)
{
    // For level 1 and the column Cit.Region this gives "LEFT OUTER JOIN LwKlAdr Reg ON
    // Cit.Region=Reg.Id". The join is an outer one so that an element without that upper level,
    // such as a city outside any district, stays in the list.
    const QString alias = KlLevelAlias(level);
    return QStringLiteral("LEFT OUTER JOIN ") + kKlAdrTable + u' ' + alias + QStringLiteral(" ON ") + column + u'='
           + alias + QStringLiteral(".Id");
}

} // namespace

TKlAdrRef::TKlAdrRef(TRefListClass* list, int level) : TRefClass(list), Level(level)
{
    ListFormClass = QStringLiteral("TGridKlAdr_");
    CardFormClass = QStringLiteral("TFormKlAdr");
    MultiSelect = true;
}

TTableRec* TKlAdrRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), kKlAdrTable, QStringLiteral("Id"));
}

void TKlAdrRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Наименование"));
    // A separate alias per level lets several levels of the one table stand in the same query.
    Alias = KlLevelAlias(Level);
}

// This condition is what separates the books, which share a table: the city book, for example,
// adds Type=3.
void TKlAdrRef::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    AppendAnd(text, AliasPrefix() + QStringLiteral("Type=") + QString::number(Level));
}

// Regions get a shifr as well, taken from the GNINMB column; the other levels map just a key and a
// name.
void TKlRegionRef::SetupColumns()
{
    TKlAdrRef::SetupColumns();
    MapColumn(QStringLiteral("shifr"), QStringLiteral("GNINMB"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Код"));
}

TKlShortRef::TKlShortRef(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridKlShort_");
    CardFormClass = QStringLiteral("TFormRef");
    MultiSelect = true;
    SetAllowDuplicates(false);
}

TTableRec* TKlShortRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("LwShortNames"), QStringLiteral("Id"));
}

void TKlShortRef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Id"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Сокращение"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Полное наименование"));
    Alias = QStringLiteral("Sh");
}

void TKlShortRef::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    if (TypeFilter != 0)
        AppendAnd(text, AliasPrefix() + QStringLiteral("Type=") + QString::number(TypeFilter));
}

// Counts the other rows with the same Shifr and Type. A null record, or one lacking either field,
// is reported as having no duplicate; Id may be missing, and then no row is left out of the count.
bool TKlShortRef::ValueExists(TTableRec* rec)
{
    if (!rec)
        return false;
    const TFldRec* shifr = rec->FindField(QStringLiteral("Shifr"));
    const TFldRec* type = rec->FindField(QStringLiteral("Type"));
    const TFldRec* id = rec->FindField(QStringLiteral("Id"));
    if (!shifr || !type)
        return false;
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("COUNT(*)"),
                    QStringLiteral("FROM ") + GetTableName() + u' ' + Alias,
                    QStringLiteral("WHERE ") + AliasPrefix() + QStringLiteral("Shifr=") + shifr->GetSqlValue(),
                    QStringLiteral("AND ") + AliasPrefix() + QStringLiteral("Type=") + type->GetSqlValue()};
    // A designation not yet written has no key: every stored one is another.
    if (id && !id->IsNull())
        sql << QStringLiteral("AND ") + AliasPrefix() + QStringLiteral("Id<>") + id->GetSqlValue();
    TLwQuery query(GetDatabaseName());
    RunQueryLines(&query, true, sql);
    // COUNT(*) yields a row even when nothing matches, so the number has to be read; a row being
    // there proves nothing.
    return !query.IsEmpty() && query.ValueAt(0).toLongLong() > 0;
}

namespace {

// Gives nullptr when there is no current list, when the number is not found, or when the book
// found is of another class, so callers must test the result.
template <class T>
T* CachedBook(int number)
{
    TRefListClass* list = CurRefList();
    return list ? dynamic_cast<T*>(list->RefByNumber(number)) : nullptr;
}

} // namespace

TKlShortRef* KlShortBook()
{
    return CachedBook<TKlShortRef>(kKlShortRefNumber);
}

TKlAdrRef* KlLevelBook(int level)
{
    // The check protects the array index below: level 3 reads index 2 and so book 27, while 0 or 6
    // would read outside kLevels.
    if (level < 1 || level > int(kLevels.size()))
        return nullptr;
    return CachedBook<TKlAdrRef>(kLevels[size_t(level - 1)].number);
}

TKlAdrRef* KlRegionBook()
{
    return KlLevelBook(1);
}

TKlAdrRef* KlRaionBook()
{
    return KlLevelBook(2);
}

TKlAdrRef* KlCityBook()
{
    return KlLevelBook(3);
}

TKlAdrRef* KlPointBook()
{
    return KlLevelBook(4);
}

QString KlLevelAlias(int level)
{
    if (level < 1 || level > int(kLevels.size()))
        return QString();
    return QString::fromUtf16(kLevels[size_t(level - 1)].alias);
}

// Stops at 4, one short of the other level functions, because a street is no parent of anything.
QString KlParentColumn(int level)
{
    if (level < 1 || level > 4)
        return QString();
    return QString::fromUtf16(kLevels[size_t(level - 1)].parentColumn);
}

// A negative answer is remembered too: a table created later goes unnoticed until
// ResetKlAdrTableExists is called.
bool KlAdrTableExists()
{
    std::optional<bool>& answer = ExistsAnswer();
    if (!answer)
        answer = TableExists(kKlAdrTable);
    return *answer;
}

void ResetKlAdrTableExists()
{
    ExistsAnswer().reset();
}

QStringList KlAddressListSql(int level, const QString& typedCond, const TKlAddressParts& upper)
{
    const QString a = KlLevelAlias(level);
    const QString p = a + u'.';
    QStringList sql{QStringLiteral("SELECT")};
    // typedCond is appended directly to a column name, so it must bring its own operator and
    // quoting: "='77'" becomes "AND GNINMB='77'". Regions return early, since they have no joins,
    // ignore the upper parts and are filtered and sorted by code instead of name.
    switch (level) {
    case 1:
        sql << QStringLiteral("Id,GNINMB,Name") << QStringLiteral("FROM LwKlAdr") << QStringLiteral("WHERE Type=1");
        if (!typedCond.isEmpty())
            sql << QStringLiteral("AND GNINMB") + typedCond;
        sql << QStringLiteral("ORDER BY GNINMB");
        return sql;
    case 2:
        sql << QStringLiteral("Rai.Id,Rai.Name,Reg.GNINMB");
        break;
    case 3:
        sql << QStringLiteral("Cit.Id,Cit.Name,Cit.PostIndex,Rai.Name RaiName,Reg.GNINMB");
        break;
    case 4:
        sql << QStringLiteral("Poi.Id,Poi.Name,Cit.Name CitName,Rai.Name RaiName,Reg.GNINMB");
        break;
    default:
        sql << QStringLiteral("Str.Id,Str.Name,Str.PostIndex,Poi.Name PoiName,Cit.Name CitName,Rai.Name RaiName,"
                              "Reg.GNINMB, Str.Code KladrCode");
        break;
    }
    sql << QStringLiteral("FROM LwKlAdr ") + a;
    // The joins all start from the listed element, not from one another: for cities, Reg is joined
    // on Cit.Region and Rai on Cit.Raion. They supply the Reg and Rai columns selected above, so
    // the two must be changed together.
    for (int upperLevel = 1; upperLevel < level; ++upperLevel)
        sql << KlJoin(upperLevel, p + KlParentColumn(upperLevel));
    sql << QStringLiteral("WHERE ") + p + QStringLiteral("Type=") + QString::number(level);
    if (!typedCond.isEmpty())
        sql << QStringLiteral("AND ") + p + QStringLiteral("Name") + typedCond;
    // An entered upper part limits the list by the keys of the elements of
    // that name (the region by its code): the parent columns are indexed, so
    // the list takes the rows under them instead of reading the whole level.
    const QString* parts[] = {&upper.Region, &upper.District, &upper.City, &upper.Settlement};
    // The parts stand in level order, so level N is at index N-1. For cities with the region "77"
    // and no district, the single condition added is Cit.Region IN (SELECT u.Id ... u.Type=1 AND
    // u.GNINMB='77'). IN is needed because several elements may bear the same name.
    for (int upperLevel = 1; upperLevel < level; ++upperLevel) {
        const QString& part = *parts[upperLevel - 1];
        if (part.isEmpty())
            continue;
        sql << QStringLiteral("AND ") + p + KlParentColumn(upperLevel) + QStringLiteral(" IN (SELECT u.Id FROM ")
                   + kKlAdrTable + QStringLiteral(" u WHERE u.Type=") + QString::number(upperLevel)
                   + (upperLevel == 1 ? QStringLiteral(" AND u.GNINMB=") : QStringLiteral(" AND u.Name="))
                   + SqlQuoteStr(part) + u')';
    }
    sql << QStringLiteral("ORDER BY ") + p + QStringLiteral("Name");
    return sql;
}

QString ComposeKlAddress(const QStringList& parts)
{
    QStringList out;
    out.reserve(parts.size());
    for (const QString& part : parts) {
        // The parts A, then B,C and then D"E come out as A,"B,C","D""E". The part is copied first
        // because replace changes the string it is called on.
        if (part.contains(u',') || part.contains(u'"'))
            out << u'"' + QString(part).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out << part;
    }
    return out.join(u',');
}

QString KlRegionName(TLwQuery& query, const QString& code)
{
    const QString trimmed = code.trimmed();
    // An empty code returns before the table is asked about, so it costs no query.
    if (trimmed.isEmpty() || !KlAdrTableExists())
        return trimmed;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Name FROM LwKlAdr WHERE Type=1 AND GNINMB=") + SqlQuoteStr(trimmed)});
    // The name is read before Close, while the row is still there. The caller's query is reused
    // here, so a result it held before is lost.
    const QString name = query.IsEmpty() ? trimmed : query.Field(0).AsString().trimmed();
    query.Close();
    return name;
}

QString ComposeKlPostAddress(TLwQuery& query, QStringList parts)
{
    // value() gives an empty string for a list too short to hold a region. The name must be
    // fetched before the list is moved away on the next line.
    const QString name = KlRegionName(query, parts.value(kKlPostAddressRegion));
    return ComposeKlPostAddress(std::move(parts), name);
}

QString ComposeKlPostAddress(QStringList parts, const QString& regionName)
{
    // Padding keeps the positions fixed and makes sure the region's index exists; a list longer
    // than ten is not cut.
    while (parts.size() < 10)
        parts << QString();
    parts[kKlPostAddressRegion] = regionName;
    return ComposeKlAddress(parts);
}

// Walks the text once with two flags: quoted, inside which commas are plain text, and atStart,
// true until a part has received its first character.
QStringList SplitKlAddress(const QString& text)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    bool atStart = true;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted part stands for one quote; the extra step skips
                // its second half, which would otherwise end the quoting.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    current += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
            continue;
        }
        if (c == u',') {
            parts << current;
            current.clear();
            atStart = true;
            continue;
        }
        // A quote opens quoting only as the first character of a part, so 12"A" is kept exactly as
        // written.
        if (c == u'"' && atStart) {
            quoted = true;
            atStart = false;
            continue;
        }
        current += c;
        atStart = false;
    }
    // The last part has no comma after it and is added here. Hence an empty text gives one empty
    // part, and "A," gives two.
    parts << current;
    return parts;
}

void RegisterKlAdrRefs()
{
    TRefRegList& registry = RefRegList();
    // Book 24 stands for the whole group: it is registered first, so finding it means that an
    // earlier call has done the work.
    if (registry.FindByNumber(kKlShortRefNumber))
        return;
    registry.Register(kKlShortRefNumber, QStringLiteral("Сокращения"), QStringLiteral("Сокращения"));
    registry.SetRefClass(RefClassOf<TKlShortRef>(), kKlShortRefNumber);
    const TRefClassFactory factories[] = {RefClassOf<TKlRegionRef>(), RefClassOf<TKlRaionRef>(),
                                          RefClassOf<TKlCityRef>(), RefClassOf<TKlPointRef>(),
                                          RefClassOf<TKlStreetRef>()};
    for (size_t i = 0; i < kLevels.size(); ++i) {
        const QString name = QString::fromUtf16(kLevels[i].name);
        registry.Register(kLevels[i].number, name, name);
        registry.SetRefClass(factories[i], kLevels[i].number);
    }
}
