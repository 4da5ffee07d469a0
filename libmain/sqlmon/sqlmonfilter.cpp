/*
 * Decides which recorded statements pass the monitor's filter, and keeps its criteria and the
 * dialog's histories in the settings. The test has two halves: Passes uses what is known when a
 * statement starts, PassesTime needs its run time. Typed numbers are held twice, as the text in
 * Numbers and as the ranges parsed from it in NumList. Passes reads NumList alone, so code that
 * changes Numbers must parse it again, as Load does.
 */
#include "libmain/sqlmon/sqlmonfilter.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/util/strsearch.h"

#include <QSet>

#include <limits>

namespace {

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// u'0' in ReadDigits would give wrong values.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number of the digits of text from position i on; false when there are
// too many for an int. An empty run of digits is 0.
bool ReadDigits(const QString& text, int& i, int& number)
{
    qint64 n = 0;
    while (i < text.size() && IsDigit(text[i])) {
        n = n * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so n is at most INT_MAX before the next step and the
        // multiplication cannot overflow a qint64. On failure number stays unset.
        if (n > std::numeric_limits<int>::max())
            return false;
        ++i;
    }
    number = static_cast<int>(n);
    return true;
}

} // namespace

bool TNumberList::Parse(const QString& text)
{
    // Collected apart from ranges_, so that a bad token late in the text leaves the old list
    // whole.
    QList<Range> ranges;
    for (const QString& part : text.split(u',')) {
        for (const QChar c : part)
            if (!IsDigit(c) && c != u'-')
                return false;
        int i = 0;
        while (i < part.size() && part[i] == u'-')
            ++i;
        int from = 0;
        if (!ReadDigits(part, i, from))
            return false;
        // The token had no inner "-": "5" and "-5" both give 5, while "", "-" and "0" leave from
        // at 0 and add nothing.
        if (i == part.size()) {
            if (from >= 1)
                ranges.append({from, from});
            continue;
        }
        // Past the first "-": one more "-" is skipped, and the upper bound is
        // the digits that follow.
        ++i;
        if (i < part.size() && part[i] == u'-')
            ++i;
        int to = 0;
        if (!ReadDigits(part, i, to))
            return false;
        // The start counts when it is a number at all; a range that runs
        // backwards is its start alone.
        const int low = from < 1 ? 1 : from;
        // "0-3" has from 0 and low 1, which gives 1..3; "7-3" and "7-" give 7 alone; "0-0" gives
        // nothing. In "5-9-12" reading stops at the second "-", which gives 5..9.
        if (to >= low)
            ranges.append({low, to});
        else if (from >= 1)
            ranges.append({from, from});
    }
    ranges_ = ranges;
    return true;
}

bool TNumberList::Contains(int number) const
{
    for (const Range& r : ranges_)
        if (number >= r.From && number <= r.To)
            return true;
    return false;
}

QString TNumberList::Text() const
{
    QStringList numbers;
    QSet<int> seen;
    // The counter is wider than int because To may be INT_MAX, where an int could not step past
    // the end of the range.
    for (const Range& r : ranges_)
        for (qint64 n = r.From; n <= r.To; ++n)
            if (!seen.contains(static_cast<int>(n))) {
                seen.insert(static_cast<int>(n));
                numbers << QString::number(n);
            }
    return numbers.join(u',');
}

bool ParseNumberList(const QString& text, QString& expanded)
{
    TNumberList list;
    if (!list.Parse(text))
        return false;
    expanded = list.Text();
    return true;
}

QStringList TimeCompTexts()
{
    return {QString(),           QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
            QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")};
}

bool TFltRec::IsOn() const
{
    return !Kind.isEmpty() || !Name.isEmpty() || !Action.isEmpty() || !Find.isEmpty() || !Numbers.isEmpty()
           || TimeComp > tcNone;
}

bool TFltRec::Passes(const QString& kind, const QString& name, const QString& action, int number,
                     const QString& sqlText) const
{
    // Equals is applied to each criterion by itself, not to the combined result. With Equals off,
    // a filter of Kind "A" and Name "B" rejects a statement that matches either one, not just one
    // that matches both.
    auto holds = [this](bool matches) { return matches == Equals; };
    if (!Kind.isEmpty() && !holds(Kind.compare(kind, Qt::CaseInsensitive) == 0))
        return false;
    if (!Name.isEmpty() && !holds(Name.compare(name, Qt::CaseInsensitive) == 0))
        return false;
    if (!Action.isEmpty() && !holds(Action.compare(action, Qt::CaseInsensitive) == 0))
        return false;
    // An empty NumList sets no condition, whether Numbers is empty, cannot be parsed or names
    // nothing, as "0" does.
    if (!NumList.IsEmpty() && !holds(NumList.Contains(number)))
        return false;
    if (!Find.isEmpty() && !holds(FindSubstr(sqlText, Find, 0, CaseSensitive, WholeWords) > 0))
        return false;
    return true;
}

bool TFltRec::PassesTime(qint64 runMs) const
{
    // TimeComp is read from the settings as a plain integer, so values outside the enum count as
    // no criterion. Past this check, the default branch below can only be tcLessOrEqual.
    if (TimeComp <= tcNone || TimeComp > tcLessOrEqual)
        return true;
    // 1499 ms counts as 1 s and 1500 ms as 2 s, so "= 2" takes runs from 1500 to 2499 ms.
    const qint64 run = runMs / 1000 + (runMs % 1000 >= 500 ? 1 : 0);
    const qint64 limit = TimeSeconds;
    switch (TimeComp) {
    case tcEqual:
        return run == limit;
    case tcNotEqual:
        return run != limit;
    case tcGreater:
        return run > limit;
    case tcLess:
        return run < limit;
    case tcGreaterOrEqual:
        return run >= limit;
    default:
        return run <= limit;
    }
}

// 3725 gives 1 hour, 3725 / 60 % 60 = 2 minutes and 3725 % 60 = 5 seconds: "01:02:05".
QString TimeText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar(u'0'))
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

int ParseTimeText(const QString& text)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 3)
        return -1;
    int values[3];
    // The highest time accepted is 23:59:59, or 86399 seconds. Leading zeros are not required:
    // "1:2:5" gives 3600 + 120 + 5 = 3725.
    const int limits[3] = {23, 59, 59};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > limits[i])
            return -1;
    }
    return values[0] * 3600 + values[1] * 60 + values[2];
}

void TFltRec::Load(const IniFile& ini, const QString& section)
{
    Kind = ini.ReadString(section, QStringLiteral("Kind"), QString());
    Name = ini.ReadString(section, QStringLiteral("Name"), QString());
    Action = ini.ReadString(section, QStringLiteral("Action"), QString());
    Find = ini.ReadString(section, QStringLiteral("Find"), QString());
    Numbers = ini.ReadString(section, QStringLiteral("Numbers"), QString());
    WholeWords = ini.ReadBool(section, QStringLiteral("WholeWords"), false);
    CaseSensitive = ini.ReadBool(section, QStringLiteral("CaseSensitive"), false);
    Equals = ini.ReadBool(section, QStringLiteral("Equals"), true);
    TimeComp = ini.ReadInteger(section, QStringLiteral("TimeComp"), tcNone);
    const int time = ParseTimeText(ini.ReadString(section, QStringLiteral("Time"), QString()));
    TimeSeconds = time < 0 ? 0 : time;
    // A failed Parse keeps the ranges it had, so the list is emptied first; otherwise loading
    // unreadable Numbers would leave the previous filter's numbers in force.
    NumList = TNumberList();
    NumList.Parse(Numbers);
}

void TFltRec::Save(TLwIniFile& ini, const QString& section) const
{
    ini.WriteStringDef(section, QStringLiteral("Kind"), QString(), Kind);
    ini.WriteStringDef(section, QStringLiteral("Name"), QString(), Name);
    ini.WriteStringDef(section, QStringLiteral("Action"), QString(), Action);
    ini.WriteStringDef(section, QStringLiteral("Find"), QString(), Find);
    ini.WriteStringDef(section, QStringLiteral("Numbers"), QString(), Numbers);
    ini.WriteBoolDef(section, QStringLiteral("WholeWords"), false, WholeWords);
    ini.WriteBoolDef(section, QStringLiteral("CaseSensitive"), false, CaseSensitive);
    ini.WriteBoolDef(section, QStringLiteral("Equals"), true, Equals);
    ini.WriteIntegerDef(section, QStringLiteral("TimeComp"), tcNone, TimeComp);
    // Zero is written as the empty default; on loading, ParseTimeText answers -1 for an empty
    // text, which Load turns back into 0.
    ini.WriteStringDef(section, QStringLiteral("Time"), QString(), TimeSeconds ? TimeText(TimeSeconds) : QString());
}

void ComboPushHistory(QStringList& items, const QString& value, int limit)
{
    if (value.isEmpty())
        return;
    // Removed before it is put on top, so choosing an old value again neither repeats it nor
    // pushes another one out at the limit.
    items.removeAll(value);
    items.prepend(value);
    while (items.size() > limit)
        items.removeLast();
}

QStringList ReadHistory(const IniFile& ini, const QString& section, const QString& key)
{
    QStringList items = ini.ReadString(section, key, QString()).split(u';');
    // Splitting an empty string yields one empty item, which would otherwise show up as a history
    // entry when the key is absent.
    items.removeAll(QString());
    return items;
}

void WriteHistory(TLwIniFile& ini, const QString& section, const QString& key, const QStringList& items)
{
    ini.WriteStringDef(section, key, QString(), items.join(u';'));
}
