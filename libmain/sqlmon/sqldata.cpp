/*
 * Records the statements that queries run, from their start to success or failure, and keeps a
 * filtered list of them for a view. TSqlData owns the records, oldest first, while TSqlList holds
 * bare pointers to the listed ones. AddStatement creates a record marked as running; SetFinished
 * or SetError later finds it by its query's address, completes its time and caption and may list
 * it. A record has to leave the list and be announced through itemDropped before it is destroyed.
 */
#include "libmain/sqlmon/sqldata.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Stands in the caption while the statement runs. SetFinished and SetError look for this exact
// text to replace or remove it.
const QString kRunning = QStringLiteral("(Выполняется ...)");
constexpr int kCaptionTextLength = 200;
const QString kHidden = QStringLiteral("'*****'");

QString CaptionStamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

bool IsSqlNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The first ":name" of the text that is the whole name of a parameter and
// no "::" cast; -1 when there is none.
qsizetype FindParamRef(const QString& text, const QString& name)
{
    // For the name "id", the text "a = :id2 AND b = :id" passes over ":id2", because a name
    // character follows the marker, and answers the second place. In "x::int" the colon before the
    // marker rules out a parameter called "int".
    const QString marker = u':' + name;
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        const qsizetype end = at + marker.size();
        if (end < text.size() && IsSqlNameChar(text[end]))
            continue;
        if (at > 0 && text[at - 1] == u':')
            continue;
        return at;
    }
    return -1;
}

QString ParamLiteral(const TLwParam& p)
{
    // Checked before the value is touched, so a password does not reach the recorded text through
    // its parameter.
    if (IsPasswordParam(p.name))
        return kHidden;
    try {
        return SqlValue(p.value);
    } catch (const std::exception&) {
        // A value the literal builder does not know is still shown.
        return SqlQuoteStr(p.value.toString());
    }
}

} // namespace

// Gives 0 while either time is missing. Only times of day are kept, so a run over midnight comes
// out negative and a day is added: 23:59:59.500 to 00:00:00.250 gives 750 ms. Whole days are not
// counted.
qint64 TSqlItem::RunMs() const
{
    if (!StartTime.isValid() || !EndTime.isValid())
        return 0;
    qint64 ms = StartTime.msecsTo(EndTime);
    if (ms < 0)
        ms += 24LL * 3600 * 1000;
    return ms;
}

int TSqlList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TSqlList::data(const QModelIndex& index, int role) const
{
    const TSqlItem* item = index.isValid() ? Item(index.row()) : nullptr;
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->Caption;
    case kItemRole:
        // The record travels as a plain number holding its address, so a receiver must not use it
        // after itemDropped for that record.
        return QVariant::fromValue(reinterpret_cast<quintptr>(item));
    case kFailedRole:
        return item->Failed();
    default:
        return QVariant();
    }
}

int TSqlList::IndexOf(const TSqlItem* item) const
{
    return item ? static_cast<int>(items_.indexOf(const_cast<TSqlItem*>(item))) : -1;
}

// Statements may end in a different order than they started: with 3 and 7 listed, number 5 goes to
// row 1. The row is worked out first because beginInsertRows has to announce it before the list
// changes.
void TSqlList::Insert(TSqlItem* item)
{
    // Numbers grow with registration, so the list is ordered by them.
    const auto at = std::upper_bound(items_.begin(), items_.end(), item->Number,
                                     [](int number, const TSqlItem* i) { return number < i->Number; });
    const int row = static_cast<int>(at - items_.begin());
    beginInsertRows(QModelIndex(), row, row);
    items_.insert(row, item);
    endInsertRows();
}

void TSqlList::RemoveAt(int row)
{
    // IndexOf answers -1 for an unlisted record, so callers can pass its result on without
    // checking.
    if (row < 0 || row >= items_.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    items_.removeAt(row);
    endRemoveRows();
}

void TSqlList::Reset(const QList<TSqlItem*>& items)
{
    beginResetModel();
    items_ = items;
    endResetModel();
}

TSqlData::TSqlData() = default;

// The list points into records owned here, so it is emptied before they are destroyed.
TSqlData::~TSqlData()
{
    list_.Reset({});
}

void TSqlData::SetMaxItems(int count)
{
    // At least one record is kept, so the trimming in AddStatement cannot drop the record it has
    // just added.
    maxItems_ = std::max(1, count);
    while (Count() > maxItems_)
        DropOldest();
    emit countChanged(Count());
}

// The order matters: the view loses the row, then listeners are told while the pointer is still
// valid, and only then is the record destroyed. The caller makes sure there is a record to drop.
void TSqlData::DropOldest()
{
    TSqlItem* oldest = items_.front().get();
    list_.RemoveAt(list_.IndexOf(oldest));
    emit itemDropped(oldest);
    items_.pop_front();
}

// Answers nullptr for a blank statement, which gets no number. The new record is only stored; it
// reaches the list when the statement ends. The query's address is kept to recognise it later.
TSqlItem* TSqlData::AddStatement(const TLwQuery& query, const QString& kind, const QString& name, const QString& action)
{
    const QString sql = query.SqlText();
    if (sql.trimmed().isEmpty())
        return nullptr;
    const QDateTime now = Clock();
    auto item = std::make_unique<TSqlItem>();
    item->Query = &query;
    item->Number = ++lastNumber_;
    item->StartTime = now.time();
    item->SqlText = HidePasswords(sql);
    item->Kind = kind;
    item->Name = name;
    item->Action = action;
    item->Passes = PassesFilter(*item);

    const QString stamp = CaptionStamp(now);
    // The caption shows only the first line, cut to 200 characters. Splitting at the line feed
    // leaves a carriage return behind in CRLF text, which is removed next.
    item->Caption = stamp + QStringLiteral("  ") + kRunning + QStringLiteral("  ")
                    + item->SqlText.section(u'\n', 0, 0).left(kCaptionTextLength);
    if (item->Caption.contains(u'\r'))
        item->Caption.remove(u'\r');
    QString body = query.Parameters().isEmpty() ? item->SqlText : ParamText(query);
    // The finished text reads from top to bottom: the number and time, the non-empty context
    // lines, then the statement with its parameters. It is put together from the bottom up, each
    // part placed before the last.
    if (InsertComm) {
        QString context;
        const std::pair<const char*, const QString*> parts[] = {
            {"Kind  : ", &kind}, {"Name  : ", &name}, {"Action  : ", &action}};
        for (const auto& [label, value] : parts)
            if (!value->isEmpty())
                context += QString::fromLatin1(label) + *value + u'\n';
        if (!context.isEmpty())
            body = QStringLiteral("/*\n") + context + QStringLiteral("*/\n") + body;
        QString header = QStringLiteral("/* Запрос № %1  %2").arg(item->Number).arg(stamp);
        if (query.Database())
            header += QStringLiteral("  Алиас ") + query.Database()->AliasName();
        body = header + QStringLiteral(" */\n") + body;
    }
    item->Text = body;
    items_.push_back(std::move(item));
    TSqlItem* added = items_.back().get();
    // Trimming comes after the insertion, so a running statement can be dropped too; its later
    // SetFinished or SetError then finds nothing and answers nullptr.
    while (Count() > maxItems_)
        DropOldest();
    emit countChanged(Count());
    return added;
}

TSqlItem* TSqlData::FindRunning(const TLwQuery* query) const
{
    if (!query)
        return nullptr;
    // Searched from the newest, because one query object may have run many times.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if ((*it)->Query == query)
            // Only a statement still running is this one; an ended record
            // of the same query belongs to an earlier run.
            return (*it)->Ended() ? nullptr : it->get();
    }
    return nullptr;
}

TSqlItem* TSqlData::SetError(const TLwQuery* query, const QString& message)
{
    TSqlItem* item = FindRunning(query);
    if (!item)
        return nullptr;
    // A failed statement is listed whatever the filter says, and Refilter leaves this mark alone.
    item->Passes = true;
    item->EndTime = Clock().time();
    item->ErrorText = message;
    QString caption = item->Caption;
    caption.remove(kRunning);
    item->Caption = QStringLiteral(" Запрос № %1   ").arg(item->Number) + QStringLiteral(" !Ошибка! ") + caption;
    list_.Insert(item);
    return item;
}

TSqlItem* TSqlData::SetFinished(const TLwQuery* query)
{
    TSqlItem* item = FindRunning(query);
    if (!item)
        return nullptr;
    item->EndTime = Clock().time();
    const qint64 ms = item->RunMs();
    // The filter's other conditions were checked at registration; the duration is known only now
    // and can only narrow the result.
    item->Passes = item->Passes && PassesTime(ms);
    // For 3723045 ms the parts are 1, 62 % 60 = 2, 3723 % 60 = 3 and 45, shown as 01:02:03:045.
    const QString took = QStringLiteral("(Время выполнения %1:%2:%3:%4)")
                             .arg(ms / 3600000, 2, 10, QChar(u'0'))
                             .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
                             .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
                             .arg(ms % 1000, 3, 10, QChar(u'0'));
    QString caption = item->Caption;
    caption.replace(kRunning, took);
    item->Caption = QStringLiteral(" Запрос № %1   ").arg(item->Number) + caption;
    if (item->Passes)
        list_.Insert(item);
    return item;
}

TSqlItem* TSqlData::ItemOrNil(int index) const
{
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Values are put into the statement when comments are off or ParseParams is on; otherwise they are
// listed in a comment above it. Passwords written in the statement are hidden first, so the
// positions found below belong to the hidden text.
QString TSqlData::ParamText(const TLwQuery& query) const
{
    const QString sql = HidePasswords(query.SqlText());
    const QList<TLwParam>& params = query.Parameters();
    if (!InsertComm || ParseParams) {
        // Every reference is found in the statement as written, so a value
        // that itself holds ":name" is never taken for another parameter.
        QList<std::pair<qsizetype, const TLwParam*>> refs;
        for (const TLwParam& p : params) {
            const qsizetype at = FindParamRef(sql, p.name);
            if (at >= 0)
                refs.append({at, &p});
        }
        // Replacing from the last position to the first keeps the earlier ones valid: in "a = :x
        // AND b = :y" the reference at 15 is replaced before the one at 4.
        std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        QString text = sql;
        // One more than the name's length, to take the colon as well.
        for (const auto& [at, p] : refs)
            text.replace(at, p->name.size() + 1, ParamLiteral(*p));
        return text;
    }
    QString text = QStringLiteral("/* Параметры \n");
    for (const TLwParam& p : params)
        text += p.name + QStringLiteral(" : ") + ParamLiteral(p) + u'\n';
    return text + QStringLiteral("*/\n") + sql;
}

bool TSqlData::PassesFilter(const TSqlItem& item) const
{
    return Filter.Passes(item.Kind, item.Name, item.Action, item.Number, item.SqlText);
}

// Rebuilds the list from all stored records, so rows removed by Unlist return if they pass. Stored
// order is number order, which Insert relies on.
void TSqlData::Refilter()
{
    QList<TSqlItem*> listed;
    for (const auto& item : items_) {
        if (!item->Failed())
            item->Passes = PassesFilter(*item) && (!item->Ended() || PassesTime(item->RunMs()));
        // A statement still running is listed when it ends.
        if (item->Passes && item->Ended())
            listed << item.get();
    }
    list_.Reset(listed);
}

void TSqlData::Unlist(int row)
{
    list_.RemoveAt(row);
}

// Empties the list before the records go and announces them while they still exist. Numbering
// starts again from 1.
void TSqlData::Clear()
{
    list_.Reset({});
    for (const auto& item : items_)
        emit itemDropped(item.get());
    items_.clear();
    lastNumber_ = 0;
    emit countChanged(0);
}

void TSqlData::LoadOptions(const IniFile& ini)
{
    const QString s = QString::fromLatin1(kSqlMonitorSection);
    ParseParams = ini.ReadInteger(s, QStringLiteral("Params"), 0) != 0;
    InsertComm = ini.ReadBool(s, QStringLiteral("InsertComm"), true);
    // Goes through SetMaxItems so that a smaller limit trims the stored records at once.
    SetMaxItems(ini.ReadInteger(s, QStringLiteral("MaxItems"), kDefaultMaxItems));
    Filter.Load(ini, s);
}

void TSqlData::SaveOptions(TLwIniFile& ini) const
{
    const QString s = QString::fromLatin1(kSqlMonitorSection);
    ini.WriteIntegerDef(s, QStringLiteral("Params"), 0, ParseParams ? 1 : 0);
    ini.WriteBoolDef(s, QStringLiteral("InsertComm"), true, InsertComm);
    ini.WriteIntegerDef(s, QStringLiteral("MaxItems"), kDefaultMaxItems, maxItems_);
}

QString HidePasswords(const QString& sql)
{
    // The doubled quote is part of the literal, so PASSWORD 'ab''c' becomes PASSWORD '*****' as a
    // whole. The keyword and the space after it are kept by the captured group.
    static const QRegularExpression literal(QStringLiteral("(\\bPASSWORD\\s+)'(?:[^']|'')*'"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(QLatin1String("password"), Qt::CaseInsensitive))
        return sql;
    QString text = sql;
    text.replace(literal, QStringLiteral("\\1") + kHidden);
    return text;
}

// A fragment anywhere in the name is enough, in any letter case: "OldPassword" and "UserPwd" both
// count.
bool IsPasswordParam(const QString& name)
{
    static const char16_t* const words[] = {u"password", u"passwd", u"pwd", u"psw", u"парол"};
    for (const char16_t* w : words)
        if (name.contains(QStringView(w), Qt::CaseInsensitive))
            return true;
    return false;
}
