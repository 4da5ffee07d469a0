/*
 * Turns a base table into a grouped report by generating SQL: part of it runs at once against a
 * temporary work table, the rest is left in the caller's query to be opened later. Prepare probes
 * the base table first, because the work table's number columns depend on the types found, then
 * hands over to TGroupsSql::BuildScript. The spread found there stays in sumDetails_, from which
 * ResultColumns, ColumnDefs and AfterOpen describe the spread columns. A caller fills or loads the
 * field lists, calls Prepare, opens the query and then calls AfterOpen. In the result, tmp_type
 * tells the row kind (0 detail, 1 subtotal, 2 grand total) and tmp_level the subtotal depth;
 * GroupGetText reads both back to word the captions.
 */
#include "payroll/reports/qgroups.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/inifile.h"

#include <QDataStream>
#include <QIODevice>

// The cleanup statements name this table through pg_temp, so that they cannot hit a permanent
// table of the same name.
const QString TQGroups::kWorkTable = QStringLiteral("tmpgrpsel");

namespace {

const QString kFormatError = QStringLiteral("TQGroups: Ошибка в формате строки.\r\nДолжно быть:");
const QString kGroupedFormat = QStringLiteral("title;field[;alias][;selalias][;width]");
const QString kSummedFormat = QStringLiteral("title;field;alias[;format]");

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Title and field of a field line; throws on either missing.
QStringList SplitSpec(const QString& line, const QString& format)
{
    // Empty tokens are kept, so positions hold: "Отдел;dept;;;20" gives five tokens, with the
    // width still at index 4.
    QStringList tokens = line.split(u';');
    if (tokens.size() < 2 || tokens[0].trimmed().isEmpty() || tokens[1].trimmed().isEmpty())
        throw EGroupsError(kFormatError + format);
    return tokens;
}

// The stream carries no field names, so the order and types here must match ReadCommon exactly;
// change both together.
void WriteCommon(QDataStream& out, const TQGrpField& item)
{
    out << item.Alias << item.FieldName << item.Title << item.Visible << item.DisplayFormat << qint32(item.DefaultWidth)
        << item.IsCurrency;
}

void ReadCommon(QDataStream& in, TQGrpField& item)
{
    // Read through a qint32 because that is the type WriteCommon put into the stream.
    qint32 width = 0;
    in >> item.Alias >> item.FieldName >> item.Title >> item.Visible >> item.DisplayFormat >> width >> item.IsCurrency;
    item.DefaultWidth = width;
}

// DataType is not stored: a loaded item has the default ftString until the next Prepare probes the
// column again.
void WriteItem(QDataStream& out, const TQGrouped& item)
{
    WriteCommon(out, item);
    out << item.SelectAlias << item.SelectOnly << item.IsString;
}

void WriteItem(QDataStream& out, const TQSummed& item)
{
    WriteCommon(out, item);
}

// The overloads of ReadItem and WriteItem let the list templates pick the right format from the
// item type alone.
void ReadItem(QDataStream& in, TQGrouped& item)
{
    ReadCommon(in, item);
    in >> item.SelectAlias >> item.SelectOnly >> item.IsString;
}

void ReadItem(QDataStream& in, TQSummed& item)
{
    ReadCommon(in, item);
}

// Makes the named items visible and moves them to the front in the order
// of the names; names that match no item are passed over.
template <class Item>
void ApplyNames(TQFieldList<Item>& list, const QStringList& names)
{
    // Items before position are already placed. With items A,B,C and names C,A: C moves from 2 to
    // 0, giving C,A,B, then A is found at 1 and stays there.
    int position = 0;
    for (const QString& name : names) {
        // The search starts behind the placed items, so a name given twice does not pull its item
        // out of place.
        for (int i = position; i < list.Count(); ++i)
            if (SameName(list[i].FieldName, name.trimmed())) {
                list[i].Visible = true;
                list.Move(i, position++);
                break;
            }
    }
}

// Used for the summed columns and for the spread columns made from them, so both keep the same
// number of decimals: four for currency, three otherwise.
QString NumberColumnType(bool currency)
{
    return currency ? QStringLiteral("numeric(19,4)") : QStringLiteral("numeric(28,3)");
}

} // namespace

// With duplicates the first in collection order wins. The pointer leads into the list and goes
// stale once items are added, moved or reloaded.
template <class Item>
Item* TQFieldList<Item>::FindByFieldName(const QString& name)
{
    for (Item& item : items_)
        if (SameName(item.FieldName, name))
            return &item;
    return nullptr;
}

// Compares Alias itself, not ResultName: an item with an empty Alias is not found here by its
// field name.
template <class Item>
Item* TQFieldList<Item>::FindByAlias(const QString& name)
{
    for (Item& item : items_)
        if (SameName(item.Alias, name))
            return &item;
    return nullptr;
}

template <class Item>
int TQFieldList<Item>::VisibleCount() const
{
    int n = 0;
    for (const Item& item : items_)
        n += item.Visible ? 1 : 0;
    return n;
}

template <class Item>
const Item* TQFieldList<Item>::VisibleItem(int n) const
{
    // The counter goes down on visible items only, since && skips n-- for hidden ones. With n=1
    // the first visible item brings it to 0 and the second is returned; a negative n never reaches
    // 0 and gives nullptr.
    for (const Item& item : items_)
        if (item.Visible && n-- == 0)
            return &item;
    return nullptr;
}

template <class Item>
Item* TQFieldList<Item>::VisibleItem(int n)
{
    // as_const selects the const overload; without it this method would call itself forever.
    // Casting const away is allowed because the list itself is not const here.
    return const_cast<Item*>(std::as_const(*this).VisibleItem(n));
}

// The pointers lead into items_, so the returned list must not outlive a change of the collection.
template <class Item>
QList<const Item*> TQFieldList<Item>::Visible() const
{
    QList<const Item*> visible;
    for (const Item& item : items_)
        if (item.Visible)
            visible.append(&item);
    return visible;
}

template <class Item>
void TQFieldList<Item>::VisibleFirst()
{
    // Two passes over the same list keep the relative order inside each part, which decides the
    // grouping order of the report.
    QList<Item> ordered;
    for (const Item& item : items_)
        if (item.Visible)
            ordered.append(item);
    for (const Item& item : items_)
        if (!item.Visible)
            ordered.append(item);
    items_ = ordered;
}

template <class Item>
QByteArray TQFieldList<Item>::SaveToStream() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(items_.size());
    for (const Item& item : items_)
        WriteItem(out, item);
    return data;
}

template <class Item>
void TQFieldList<Item>::LoadFromStream(const QByteArray& data)
{
    QDataStream in(data);
    // Empty data leaves the count at 0, so the list ends up empty.
    qint32 count = 0;
    in >> count;
    QList<Item> items;
    // The status check ends the loop when the data runs out, however large the count that was
    // read.
    for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        ReadItem(in, items.emplace_back());
    items_ = items;
}

// The template bodies live here and not in the header, so other users link against these two
// instances. A third item type needs its own line here.
template class TQFieldList<TQGrouped>;
template class TQFieldList<TQSummed>;

void TGroupedFields::LoadSpecs(const QStringList& lines)
{
    // Built aside and assigned at the end, so that an exception from SplitSpec leaves the old
    // items untouched.
    QList<TQGrouped> items;
    for (const QString& line : lines) {
        const QStringList t = SplitSpec(line, kGroupedFormat);
        TQGrouped& item = items.emplace_back();
        item.Title = t[0];
        item.FieldName = t[1].trimmed();
        // A missing or blank alias falls back to the field name: "Отдел;dept" gives the alias
        // dept. An alias is needed in practice when the field is an expression, because it becomes
        // a column name of the work table.
        item.Alias = t.size() > 2 && !t[2].trimmed().isEmpty() ? t[2].trimmed() : item.FieldName;
        item.SelectAlias = t.size() > 3 ? t[3].trimmed() : QString();
        // toInt gives 0 for text that is not a number, which means no width of its own.
        item.DefaultWidth = t.size() > 4 ? t[4].trimmed().toInt() : 0;
    }
    items_ = items;
}

void TSummedFields::LoadSpecs(const QStringList& lines)
{
    // As with the grouped fields, the old items survive a bad line. New items are visible by
    // default.
    QList<TQSummed> items;
    for (const QString& line : lines) {
        const QStringList t = SplitSpec(line, kSummedFormat);
        TQSummed& item = items.emplace_back();
        item.Title = t[0];
        item.FieldName = t[1].trimmed();
        item.Alias = t.size() > 2 && !t[2].isEmpty() ? t[2] : item.FieldName;
        item.DisplayFormat = t.size() > 3 ? t[3] : QString();
    }
    items_ = items;
}

void TSummedFields::ShowAll()
{
    for (TQSummed& item : items_)
        item.Visible = true;
}

TQGroups::TQGroups() = default;
TQGroups::~TQGroups() = default;

void TQGroups::SetReportId(const QString& id)
{
    reportId_ = id;
    // A layout name belongs to the section of one report, so it does not carry over to another id.
    layoutName_.clear();
}

// At least two visible attributes are required, so one is still left for the rows after the last
// has been spread. Without a visible sum there would be nothing to put into the spread columns.
bool TQGroups::SpreadActive() const
{
    return SpreadAllowed && SumDetailed && GrpFields.VisibleCount() > 1 && SumFields.VisibleCount() > 0;
}

// Three visible attributes give three row levels, or two when the last one is spread.
int TQGroups::RowLevelCount() const
{
    return GrpFields.VisibleCount() - (SpreadActive() ? 1 : 0);
}

const TQGrouped* TQGroups::SpreadField() const
{
    return SpreadActive() ? GrpFields.VisibleItem(GrpFields.VisibleCount() - 1) : nullptr;
}

// Works in three stages: probe, immediate work through BuildScript, and the remaining script
// stored in the query. The query itself is not opened here.
void TQGroups::Prepare(TLwQuery& query)
{
    // Holds pointers to the visible items, so the types found by the probe below reach BuildScript
    // without being passed on. The lists must not be rearranged while it lives.
    TGroupsSql sql(*this);
    // The probe: the caller's statements first, then an empty read of the
    // base table that tells the types of the columns.
    TLwQuery probe(query.DatabaseName());
    QStringList lines = query.Sql();
    if (!query.SqlText().trimmed().isEmpty())
        lines << QStringLiteral("GO");
    // The constant column keeps the SELECT valid when no attribute or sum is visible.
    QStringList select{QStringLiteral("0 AS tmp_probe")};
    for (const TQGrouped* item : GrpFields.Visible())
        select << sql.ValueExpr(*item) + u' ' + item->ResultName();
    for (const TQSummed* item : SumFields.Visible())
        select << item->FieldName + u' ' + item->ResultName();
    lines << QStringLiteral("SELECT ") + select.join(u',') << QStringLiteral("FROM ") + BaseTable;
    sql.AddSelectJoins(lines);
    // No rows are needed, as the column types come with an empty result too.
    lines << QStringLiteral("WHERE 1=0");
    probe.SetSql(lines);
    RunQueryBatch(&probe, true);
    // Hidden attributes are not part of the probe, so they are not found and fall back to
    // ftString.
    for (int i = 0; i < GrpFields.Count(); ++i) {
        TQGrouped& item = GrpFields[i];
        const int column = probe.FindField(item.ResultName());
        item.DataType = column < 0 ? ftString : probe.FieldDataType(column);
    }
    for (int i = 0; i < SumFields.Count(); ++i) {
        TQSummed& item = SumFields[i];
        const int column = probe.FindField(item.ResultName());
        // The flag is only ever raised, so a currency mark set by the caller survives a column of
        // another type. It must be known before BuildScript, which picks the number type of the
        // work table by it.
        if (column >= 0 && IsCurrencyField(probe.Field(column)))
            item.IsCurrency = true;
    }
    probe.Close();

    // The caller's statements have already run with the probe; keeping them here would run them a
    // second time when the query is opened.
    query.ClearSql();
    QStringList script;
    try {
        sql.BuildScript(query, script);
    } catch (...) {
        // A work table made before the failure would refuse the next run.
        TLwQuery drop(query.DatabaseName());
        drop.SetSql({QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + kWorkTable});
        // A failing cleanup is swallowed so that the caller gets the first exception, the one that
        // tells what went wrong.
        try {
            RunQuery(&drop, false);
        } catch (...) {
        }
        throw;
    }
    query.SetSql(script);
}

void TQGroups::AfterOpen(TLwQuery& query)
{
    if (!query.Active())
        return;
    for (const TQResultColumn& column : ResultColumns()) {
        // A column that the opened result does not have is passed over rather than treated as an
        // error.
        if (query.FindField(column.Name) < 0)
            continue;
        if (column.IsGrouped) {
            const QString name = column.Name;
            // The handler keeps this object's address and its own copy of the name, so the object
            // must live as long as the query can ask for display text.
            query.SetOnGetText(name, [this, name](const TLwField& field, QString& text, bool) {
                text = field.AsString();
                GroupGetText(field.DataSet(), name, text);
            });
        } else {
            query.SetDisplayFormat(column.Name, column.DisplayFormat);
        }
    }
    // An empty layout name is saved under "*" by SaveLayout, so the first opening in this mode
    // stores the default layout.
    if (AutoRead)
        SaveLayout(layoutName_);
}

// The order must follow the final SELECT of BuildScript: row attributes, then for each sum its
// spread columns and the sum itself, for example amount_0, amount_1, amount.
QList<TQResultColumn> TQGroups::ResultColumns() const
{
    QList<TQResultColumn> columns;
    const QList<const TQGrouped*> grouped = GrpFields.Visible();
    const int levels = RowLevelCount();
    for (int i = 0; i < levels; ++i) {
        const TQGrouped* item = grouped[i];
        columns.append({item->ResultName(), item->Title, item->DefaultWidth, QString(), true, -1, false});
    }
    auto format = [](const TQSummed& item) {
        if (item.IsCurrency || SameName(item.DisplayFormat, QStringLiteral("curr")))
            return FormatMoneyDisplay();
        return item.DisplayFormat.isEmpty() ? QStringLiteral("#,##0.0#;; ") : item.DisplayFormat;
    };
    const QList<const TQSummed*> summed = SumFields.Visible();
    const bool spread = SpreadActive();
    for (int s = 0; s < summed.size(); ++s) {
        const TQSummed& item = *summed[s];
        if (spread)
            for (const TQSumDetail& detail : sumDetails_)
                if (detail.SumIndex == s)
                    columns.append({detail.Name, detail.Title, item.DefaultWidth, format(item), false, s, true});
        columns.append({item.ResultName(), item.Title, item.DefaultWidth, format(item), false, s, false});
    }
    // Matches the placeholder column that BuildScript selects when nothing is visible.
    if (columns.isEmpty())
        columns.append({QStringLiteral("Пусто"), QStringLiteral("Пусто"), 0, QString(), false, -1, false});
    return columns;
}

QStringList TQGroups::ColumnDefs() const
{
    QStringList lines;
    for (const TQResultColumn& column : ResultColumns()) {
        // Zero means no width was given; the list then gets 20 characters for an attribute and 12
        // for a number.
        const int width = column.Width > 0 ? column.Width : (column.IsGrouped ? 20 : 12);
        // A caption may hold the separator of the definition line.
        QString title = column.Title;
        title.replace(u';', u',');
        lines << title + u';' + column.Name + u';' + QString::number(width);
    }
    return lines;
}

void TQGroups::GroupGetText(const TLwQuery& query, const QString& fieldName, QString& text) const
{
    // Without the service column the row kind is unknown, and the text stays as the handler read
    // it.
    const int typeColumn = query.FindField(QStringLiteral("tmp_type"));
    const QList<const TQGrouped*> grouped = GrpFields.Visible();
    if (typeColumn < 0 || grouped.isEmpty())
        return;
    const int type = query.Field(typeColumn).AsInteger();
    if (type == 1) {
        const int level = query.FieldByName(QStringLiteral("tmp_level")).AsInteger();
        // Inverts the level used by BuildScript. With three row levels, a subtotal of level 1
        // belongs to the second attribute and one of level 2 to the first, so just that column
        // gets the prefix.
        const int caption = RowLevelCount() - level; // from 1
        if (caption >= 1 && caption <= grouped.size() && SameName(grouped[caption - 1]->ResultName(), fieldName))
            text = QStringLiteral("Всего по ") + text;
    } else if (type == 2 && SameName(grouped.first()->ResultName(), fieldName)) {
        text = QStringLiteral("ИТОГО");
    }
}

// Visible names are written in collection order, so the text also keeps the grouping order. For
// example "dept,post:amount:post" shows two attributes and one sum, with no subtotals for post.
// SelectOnly is kept for hidden attributes too.
QString TQGroups::GetLayoutText() const
{
    QStringList grouped, summed, selectOnly;
    for (const TQGrouped* item : GrpFields.Visible())
        grouped << item->FieldName;
    for (const TQSummed* item : SumFields.Visible())
        summed << item->FieldName;
    for (const TQGrouped& item : GrpFields.Items())
        if (item.SelectOnly)
            selectOnly << item.FieldName;
    return grouped.join(u',') + u':' + summed.join(u',') + u':' + selectOnly.join(u',');
}

void TQGroups::ApplyLayout(const QString& text)
{
    const QStringList parts = text.split(u':');
    auto part = [&parts](int i) {
        // A missing or empty part gives no names, so a shorter text is accepted and its part
        // simply shows or marks nothing.
        return i < parts.size() && !parts[i].isEmpty() ? parts[i].split(u',') : QStringList();
    };
    const QStringList selectOnly = part(2);
    for (int i = 0; i < GrpFields.Count(); ++i) {
        TQGrouped& item = GrpFields[i];
        // Everything is switched off first, so after this call exactly the named items are
        // visible; an empty text hides them all.
        item.Visible = false;
        item.SelectOnly = false;
        for (const QString& name : selectOnly)
            if (SameName(name.trimmed(), item.FieldName))
                item.SelectOnly = true;
    }
    for (int i = 0; i < SumFields.Count(); ++i)
        SumFields[i].Visible = false;
    ApplyNames(GrpFields, part(0));
    ApplyNames(SumFields, part(1));
}

void TQGroups::SaveLayout(const QString& name)
{
    if (!layoutStore_ || reportId_.isEmpty())
        return;
    const QString key = name.isEmpty() ? QStringLiteral("*") : name;
    layoutStore_->WriteString(QStringLiteral("QGroups_") + reportId_, key, GetLayoutText());
    // The key is remembered, not the name passed in, so an empty name reads back as "*".
    layoutName_ = key;
    if (OnAfterSaveLayout)
        OnAfterSaveLayout(*this);
}

bool TQGroups::LoadLayout(const QString& name)
{
    if (!layoutStore_ || reportId_.isEmpty())
        return false;
    bool applied = false;
    // Reading a layout is optional: an error in the store or in the handler is swallowed, and the
    // result still tells whether a layout had been applied by then.
    try {
        const QString key = name.isEmpty() ? QStringLiteral("*") : name;
        const QString text = layoutStore_->ReadString(QStringLiteral("QGroups_") + reportId_, key, QString());
        // The name is taken over even if nothing is stored under it, so a later save goes to the
        // same key.
        layoutName_ = key;
        if (!text.isEmpty()) {
            ApplyLayout(text);
            applied = true;
        }
        if (OnAfterReadLayout)
            OnAfterReadLayout(*this);
    } catch (...) {
    }
    return applied;
}

QStringList TQGroups::LayoutNames() const
{
    if (!layoutStore_ || reportId_.isEmpty())
        return {};
    return layoutStore_->ReadSection(QStringLiteral("QGroups_") + reportId_);
}

TGroupsSql::TGroupsSql(TQGroups& groups) : groups_(groups)
{
    grouped_ = groups.GrpFields.Visible();
    summed_ = groups.SumFields.Visible();
    spread_ = groups.SpreadActive();
    levels_ = groups.RowLevelCount();
}

void TGroupsSql::AddSelectJoins(QStringList& lines) const
{
    for (const TQGrouped* item : grouped_)
        if (!item->SelectAlias.isEmpty())
            lines << item->SelectAlias;
}

// The one source of both the column list and the SUM list, which keeps the two in step by
// position. Spread columns appear once sumDetails_ is filled, so BuildScript must find the spread
// before it asks for these lists.
QStringList TGroupsSql::SumColumns() const
{
    QStringList columns;
    for (const TQSummed* item : summed_)
        columns << item->ResultName();
    if (spread_)
        for (const TQSumDetail& detail : groups_.sumDetails_)
            columns << detail.Name;
    return columns;
}

QString TGroupsSql::SumColumnList() const
{
    return SumColumns().join(u',');
}

QString TGroupsSql::SumExprList() const
{
    QStringList sums;
    for (const QString& column : SumColumns())
        sums << SumExpr(column);
    return sums.join(u',');
}

// Pairs by position with TotalExprList, so an override of one needs a matching override of the
// other. At least one sum is required, since the list would otherwise end in a comma; BuildScript
// checks that.
QString TGroupsSql::TotalColumnList() const
{
    return QStringLiteral("tmp_type,") + SumColumnList();
}

QString TGroupsSql::TotalExprList() const
{
    return QStringLiteral("2,") + SumExprList();
}

QString TGroupsSql::SumExpr(const QString& name) const
{
    return QStringLiteral("SUM(") + name + u')';
}

QString TGroupsSql::OrderByList() const
{
    QStringList order;
    for (const TQGrouped* item : grouped_)
        order << OrderByExpr(*item);
    return order.join(u',');
}

// Orders by the base column and not by the alias, as the detail statement groups by the same
// expression.
QString TGroupsSql::OrderByExpr(const TQGrouped& item) const
{
    // Empty values first, as the reports have always listed them.
    return item.FieldName + QStringLiteral(" NULLS FIRST");
}

QString TGroupsSql::ColumnTitle(const QVariant& value) const
{
    return value.isNull() ? QString() : value.toString();
}

QString TGroupsSql::QuoteColumnValue(const QString& text) const
{
    return SqlStr(text);
}

// A refused value gets no spread column, but its amounts still count in the total of the sum.
bool TGroupsSql::AcceptColumnValue(const QString& text) const
{
    Q_UNUSED(text);
    return true;
}

bool TGroupsSql::KeepSubtotalLevel(const TQGrouped& item) const
{
    Q_UNUSED(item);
    return true;
}

QString TGroupsSql::ValueExpr(const TQGrouped& item) const
{
    return item.IsString ? item.FieldName
                         : QStringLiteral("CAST(") + item.FieldName + QStringLiteral(" AS varchar(80))");
}

QString TGroupsSql::NullSafe(const TQGrouped& item, const QString& expr) const
{
    Q_UNUSED(item);
    // The work table holds every attribute as text, whatever its type in
    // the base table: the empty text stands for a missing value.
    return QStringLiteral("COALESCE(") + expr + QStringLiteral(",'')");
}

// Steps 1 to 4 run at once, because the spread values must be known before the columns can be
// named; the later steps are only written into lines.
void TGroupsSql::BuildScript(TLwQuery& query, QStringList& lines)
{
    const QString T = TQGroups::kWorkTable;
    const int V = int(grouped_.size());
    const int S = int(summed_.size());
    const int L = levels_;
    // When this is false the detail rows are inserted without ORDER BY.
    const bool ordered = SqlServerGeneration(query.Database()) > 1;
    TLwQuery own(query.DatabaseName());
    auto run = [&own](const QStringList& statement) {
        own.SetSql(statement);
        RunQuery(&own, false);
    };
    // The names of up to count attributes from first on; the bound keeps the range inside the
    // visible ones.
    auto aliases = [this](int first, int count) {
        QStringList names;
        for (int i = first; i < first + count && i < grouped_.size(); ++i)
            names << grouped_[i]->ResultName();
        return names;
    };

    // 1. The work table; one a failed run left behind goes first.
    QStringList columns{QStringLiteral("tmp_id int GENERATED BY DEFAULT AS IDENTITY (START WITH 1 INCREMENT BY ")
                            + QString::number(V + 1) + u')',
                        QStringLiteral("tmp_level int NULL"), QStringLiteral("tmp_min int NULL"),
                        QStringLiteral("tmp_type smallint NULL")};
    for (const TQGrouped* item : grouped_)
        columns << item->ResultName() + QStringLiteral(" varchar(80) COLLATE ci NULL");
    for (const TQSummed* item : summed_)
        columns << item->ResultName() + u' ' + NumberColumnType(item->IsCurrency) + QStringLiteral(" NULL");
    run({QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + T + u';',
         QStringLiteral("CREATE TEMP TABLE ") + T + u'(' + columns.join(u',') + u')'});

    // 2. Detail rows, numbered in their order with room for the subtotals.
    QStringList joins;
    AddSelectJoins(joins);
    if (V > 0 || S > 0) {
        QStringList target{QStringLiteral("tmp_type"), QStringLiteral("tmp_level")};
        // Type 3 marks rows that still carry the spread attribute. They are folded into type 0
        // rows and deleted at the end of the spread.
        QStringList select{spread_ ? QStringLiteral("3") : QStringLiteral("0"), QStringLiteral("0")};
        QStringList groupBy;
        for (const TQGrouped* item : grouped_) {
            target << item->ResultName();
            // The explicit cast cuts longer text to the column's 80 characters, where a plain
            // insert would fail on it.
            select << QStringLiteral("CAST(") + ValueExpr(*item) + QStringLiteral(" AS varchar(80))");
            groupBy << item->FieldName;
        }
        QStringList having;
        for (const TQSummed* item : summed_) {
            target << item->ResultName();
            select << QStringLiteral("SUM(") + item->FieldName + u')';
            having << QStringLiteral("SUM(") + item->FieldName + QStringLiteral(")<>0");
        }
        QStringList detail{QStringLiteral("INSERT INTO ") + T + u'(' + target.join(u',') + u')',
                           QStringLiteral("SELECT ") + select.join(u','), QStringLiteral("FROM ") + groups_.BaseTable};
        detail << joins;
        if (!groupBy.isEmpty())
            detail << QStringLiteral("GROUP BY ") + groupBy.join(u',');
        // A row stays if at least one of its sums is not zero. A NULL sum does not pass the test
        // either, so rows without any amount are dropped.
        if (!groups_.DisplayNulls && !having.isEmpty())
            detail << QStringLiteral("HAVING ") + having.join(QStringLiteral(" OR "));
        // The ids follow this order. Subtotals rely on it: the rows of a group must be neighbours
        // for the highest id plus n to fall right behind them.
        if (ordered && !groupBy.isEmpty())
            detail << QStringLiteral("ORDER BY ") + OrderByList();
        run(detail);
    }

    // 3-4. The spread of the last attribute into columns.
    groups_.sumDetails_.clear();
    if (spread_) {
        const TQGrouped& spreadItem = *grouped_.last();
        const QString A = spreadItem.ResultName();
        for (int s = 0; s < S; ++s) {
            const QString Si = summed_[s]->ResultName();
            QStringList distinct{QStringLiteral("SELECT ") + A + QStringLiteral(" FROM ") + T,
                                 QStringLiteral("GROUP BY ") + A};
            // Tested per sum, so two sums may get different sets of spread columns.
            if (!groups_.DisplayNulls)
                distinct << QStringLiteral("HAVING SUM(") + Si + QStringLiteral(")<>0");
            distinct << QStringLiteral("ORDER BY ") + A + QStringLiteral(" NULLS FIRST");
            own.SetSql(distinct);
            RunQuery(&own, true);
            int n = 0;
            for (own.First(); !own.Eof(); own.Next()) {
                const QString title = ColumnTitle(own.Field(0).Value());
                if (!AcceptColumnValue(title))
                    continue;
                // n counts accepted values only, so the names run without gaps: amount_0, amount_1
                // and so on.
                groups_.sumDetails_.append({s, Si + u'_' + QString::number(n++), title});
            }
            own.Close();
        }
        own.ClearSql();
        for (const TQSumDetail& detail : groups_.sumDetails_)
            AppendSqlToBatch(&own, QStringLiteral("ALTER TABLE ") + T + QStringLiteral(" ADD ") + detail.Name + u' '
                                       + NumberColumnType(summed_[detail.SumIndex]->IsCurrency)
                                       + QStringLiteral(" NULL;"));
        if (!own.SqlText().isEmpty())
            RunQuery(&own, false);
        own.ClearSql();
        // A detail row is the only one of its values (the rows were grouped
        // by every shown attribute): the sum of its group is its own sum.
        for (const TQSumDetail& detail : groups_.sumDetails_)
            AppendSqlToBatch(&own, QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + detail.Name + u'='
                                       + summed_[detail.SumIndex]->ResultName() + QStringLiteral(" WHERE ")
                                       + NullSafe(spreadItem, A) + u'=' + QuoteColumnValue(detail.Title) + u';');
        if (!own.SqlText().isEmpty())
            RunQuery(&own, false);
        own.ClearSql();
        const QStringList rows = aliases(0, L);
        const QString sums = SumColumnList();
        const QString rowList = rows.isEmpty() ? QString() : rows.join(u',') + u',';
        // Folds the rows that differ only in the spread attribute into one. The new rows take
        // fresh, higher ids in the order of the remaining attributes, and the delete then removes
        // the type 3 rows.
        run({QStringLiteral("INSERT INTO ") + T + QStringLiteral("(tmp_type,tmp_level,") + rowList + sums + u')',
             QStringLiteral("SELECT 0,tmp_level,") + rowList + SumExprList() + QStringLiteral(" FROM ") + T,
             QStringLiteral("GROUP BY tmp_level") + (rows.isEmpty() ? QString() : u',' + rows.join(u',')),
             rows.isEmpty() ? QString()
                            : QStringLiteral("ORDER BY ") + rows.join(QStringLiteral(" NULLS FIRST,"))
                                  + QStringLiteral(" NULLS FIRST;"),
             QStringLiteral("DELETE FROM ") + T + QStringLiteral(" WHERE tmp_type<>0")});
    }

    // 5-6. Subtotals, placed by their ids right after their group's last row.
    auto go = [&lines, this] {
        if (groups_.IsGo)
            lines << QStringLiteral("GO");
    };
    for (int n = 1; n <= L - 1; ++n) {
        // Level n groups by the first L-n attributes and is captioned by the last of them. With
        // L=3, level 1 groups by two attributes and shows the second; level 2 groups by one and
        // shows the first.
        const TQGrouped& caption = *grouped_[L - n - 1];
        if (caption.SelectOnly)
            continue;
        // Only rows of tmp_level 0 are read, so subtotals written for a lower level are not summed
        // again. tmp_min keeps the first id of the group for the blanking step.
        const QStringList by = aliases(0, L - n);
        const QString sums = SumColumnList();
        lines << QStringLiteral("INSERT INTO ") + T + QStringLiteral("(tmp_type,tmp_level,tmp_id,tmp_min,")
                     + caption.ResultName() + (sums.isEmpty() ? QString() : u',' + sums) + u')'
              << QStringLiteral("SELECT 1,") + QString::number(n) + QStringLiteral(",MAX(tmp_id)+") + QString::number(n)
                     + QStringLiteral(",MIN(tmp_id),") + caption.ResultName()
                     + (sums.isEmpty() ? QString() : u',' + SumExprList())
              << QStringLiteral("FROM ") + T + QStringLiteral(" WHERE tmp_level=0")
              << QStringLiteral("GROUP BY ") + by.join(u',') << QStringLiteral("HAVING COUNT(*)>1;");
    }
    if (L > 1)
        go();

    // 7. Repeated values blanked: a group shows its value on its first row.
    if (groups_.ClearSameGroup)
        for (int n = 1; n <= L - 1; ++n) {
            // Runs after the subtotals, which need the full values for grouping. For a group with
            // tmp_min 1 and its subtotal at 10, rows 5 and 9 are blanked and row 1 keeps its
            // values. A level without subtotal rows has no range here and blanks nothing by
            // itself.
            const QStringList blank = aliases(0, L - n);
            QStringList sets;
            for (const QString& alias : blank)
                sets << alias + QStringLiteral("=NULL");
            lines << QStringLiteral("UPDATE ") + T + QStringLiteral(" dst SET ") + sets.join(u',')
                  << QStringLiteral("FROM ") + T + QStringLiteral(" src")
                  << QStringLiteral("WHERE dst.tmp_level=0 AND src.tmp_level=") + QString::number(n)
                         + QStringLiteral(" AND dst.tmp_id>src.tmp_min AND dst.tmp_id<src.tmp_id AND NOT dst.")
                         + blank.last() + QStringLiteral(" IS NULL;");
            go();
        }

    // 8. Levels a subclass does not keep.
    if (L >= 2) {
        // Deleted only now because the blanking above takes its id ranges from these rows.
        for (int n = 1; n <= L - 1; ++n) {
            const TQGrouped& caption = *grouped_[L - n - 1];
            if (!caption.SelectOnly && !KeepSubtotalLevel(caption))
                lines << QStringLiteral("DELETE FROM ") + T + QStringLiteral(" WHERE tmp_type=1 AND tmp_level=")
                             + QString::number(n) + u';';
        }
        go();
    }

    // 10. The grand total takes the next id and so comes last.
    if (groups_.ShowSums && V > 0 && S > 0)
        lines << QStringLiteral("INSERT INTO ") + T + u'(' + TotalColumnList() + u')'
              << QStringLiteral("SELECT ") + TotalExprList() + QStringLiteral(" FROM ") + T
                     + QStringLiteral(" WHERE tmp_level=0;");

    // 11. The result, then the work table goes.
    QStringList result = aliases(0, L);
    // Keep this order the same as in ResultColumns, which describes these columns to the grid.
    for (int s = 0; s < S; ++s) {
        if (spread_)
            for (const TQSumDetail& detail : groups_.sumDetails_)
                if (detail.SumIndex == s)
                    result << detail.Name;
        result << summed_[s]->ResultName();
    }
    // Keeps the SELECT valid and gives the grid one column to show when neither attributes nor
    // sums are visible.
    if (result.isEmpty())
        result << QStringLiteral("NULL AS \"Пусто\"");
    // Sorting by tmp_id puts each subtotal after its group and the grand total last.
    lines << QStringLiteral("SELECT tmp_id,tmp_level,tmp_min,tmp_type,") + result.join(u',')
          << QStringLiteral("FROM ") + T + QStringLiteral(" ORDER BY tmp_id;")
          << QStringLiteral("DROP TABLE ") + T + u';';
}
