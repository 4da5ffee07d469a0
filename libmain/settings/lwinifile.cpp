/*
 * Writes settings so that values equal to their default take no space, converts lists, dates and
 * window positions to and from single text values, and holds the pointers to the program's two
 * settings objects. A *Def writer settles section and ident first, compares the value with the
 * default and then either deletes the key or writes it. DeleteKey and WriteString are virtual, so
 * a derived settings class also sees these changes. Each text format has a writer and a reader
 * that must stay in step. The free IniWrite functions at the end forward to the installed program
 * settings.
 */
#include "libmain/settings/lwinifile.h"

#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"

#include <QDateTime>

namespace {

// A name of blanks only counts as empty; any other name comes back untrimmed, so its outer blanks
// stay part of it.
QString NormSection(const QString& section)
{
    return section.trimmed().isEmpty() ? QStringLiteral("No Section") : section;
}

// The replacement is the time of the call, so a writer calls this once and keeps the result.
QString NormIdent(const QString& ident)
{
    return ident.trimmed().isEmpty() ? DefaultIniIdent() : ident;
}

bool NeedsQuotes(const QString& item)
{
    if (item.isEmpty())
        return true;
    for (QChar ch : item) {
        // Everything up to the space character counts as blank, so tabs and line breaks force
        // quotes too. FromCommaText ends an unquoted item at the same characters; the two tests
        // must agree.
        if (ch <= u' ' || ch == u',' || ch == u'"')
            return true;
    }
    return false;
}

// Borrowed pointers: whoever installs an object has to set its pointer back to nullptr before
// destroying it, because users test for null and nothing else.
TLwSqlIniFile* programSettings = nullptr;
TLwIniFile* userSettings = nullptr;

} // namespace

TLwIniFile::TLwIniFile(QString fileName) : IniFile(std::move(fileName))
{}

void TLwIniFile::WriteStringDef(const QString& section, const QString& ident, const QString& def, const QString& value)
{
    const QString s = NormSection(section);
    const QString i = NormIdent(ident);
    // A value that differs from the default in case alone is dropped: with the default "Abc",
    // writing "ABC" deletes the key and a later read gives "Abc".
    if (QString::compare(value, def, Qt::CaseInsensitive) == 0)
        DeleteKey(s, i);
    else
        WriteString(s, i, value);
}

void TLwIniFile::WriteIntegerDef(const QString& section, const QString& ident, int def, int value)
{
    const QString s = NormSection(section);
    const QString i = NormIdent(ident);
    if (value == def)
        DeleteKey(s, i);
    else
        WriteInteger(s, i, value);
}

void TLwIniFile::WriteBoolDef(const QString& section, const QString& ident, bool def, bool value)
{
    const QString s = NormSection(section);
    const QString i = NormIdent(ident);
    if (value == def)
        DeleteKey(s, i);
    else
        WriteBool(s, i, value);
}

void TLwIniFile::WriteFloatDef(const QString& section, const QString& ident, TDateTime def, TDateTime value)
{
    const QString s = NormSection(section);
    const QString i = NormIdent(ident);
    // The text has to be in the dd.MM.yyyy form, the one format ReadDate parses.
    if (value == def)
        DeleteKey(s, i);
    else
        WriteString(s, i, DateToStrDMY(value));
}

TDateTime TLwIniFile::ReadDate(const QString& section, const QString& ident, TDateTime def) const
{
    const QString text = ReadString(section, ident, QString()).trimmed();
    // An existing key with an empty value is a stored zero date, while a missing key means the
    // default. Without this test a date cleared on purpose would come back as the default.
    if (text.isEmpty())
        return ValueExists(section, ident) ? TDateTime() : def;
    // Text that is no real date, such as 31.02.2024, gives an invalid QDate and so the default.
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? TDateTime::FromQDate(date) : def;
}

QString EntryName(const QString& entry)
{
    // Only the first "=" splits: "a=b=c" has the name "a" and the value "b=c".
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? entry : entry.left(eq);
}

QString EntryValue(const QString& entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

QString DefaultIniIdent()
{
    return Now().ToQDateTime().toString(QStringLiteral("dd'/'MM'/'yyyy hh:mm:ss"));
}

QString ToCommaText(const QStringList& items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& item : items) {
        // The items [a b], [c] and [x"y] become "a b",c,"x""y". An empty item is written as "",
        // which keeps a list of one empty item apart from an empty list.
        if (NeedsQuotes(item))
            parts.append(u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            parts.append(item);
    }
    return parts.join(u',');
}

// Reads one item per pass, then steps over blanks and at most one comma. Blanks separate items as
// commas do, so a b,c gives three items.
QStringList FromCommaText(const QString& text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i] <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // Inside quotes a doubled quote stands for one quote and a single one ends the item. An
        // item that is never closed runs to the end of the text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // Stopping at once on a comma yields an empty item, so ",a" reads as an empty item and
            // "a".
            while (i < n && text[i] > u' ' && text[i] != u',')
                item += text[i++];
        }
        items.append(item);
        skipBlanks();
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
            // A comma at the very end announces one more, empty item: "a," gives two. The outer
            // loop ends here and would not add it.
            if (i == n)
                items.append(QString());
        }
    }
    return items;
}

void IniWriteStringList(IniFile& file, const QString& section, const QString& ident, const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = normalised.split(u'\n');
    // A final line break closes the last line and starts no new one: "a\nb\n" is two lines. Empty
    // text becomes an empty list and is stored as an empty value.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString value = ToCommaText(lines);
    // The ini file drops one pair of quotes that encloses a whole value; a
    // comma text that begins and ends with a quoted item would lose them.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = u'"' + value + u'"';
    file.WriteString(section, ident, value);
}

void IniReadStringList(const IniFile& file, const QString& section, const QString& ident, QStringList& result,
                       const QString& def)
{
    result.clear();
    // Only a missing key falls back on def; a key with an empty value gives an empty list. The
    // default is plain text with line breaks, not comma text.
    if (!file.ValueExists(section, ident)) {
        QString normalised = def;
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!normalised.isEmpty())
            result = normalised.split(u'\n');
        return;
    }
    result = FromCommaText(file.ReadString(section, ident, QString()));
}

QString FormSizeKey(const QString& className, const QString& suffix)
{
    QString name = className;
    // Only one letter goes: "TMainForm" with the suffix "Size" gives "MainForm_Size".
    if (name.startsWith(u'T') || name.startsWith(u't'))
        name.remove(0, 1);
    return name + u'_' + suffix;
}

// The height delta comes before the width delta. Bounds at 5,7 sized 800 by 600 with heightDelta
// 30 and widthDelta 10 give "5,7,790,570,0".
QString FormSizeText(const TFormSize& size, int heightDelta, int widthDelta)
{
    QString text = QStringLiteral("%1,%2,%3,%4,%5")
                       .arg(size.bounds.left())
                       .arg(size.bounds.top())
                       .arg(size.bounds.width() - widthDelta)
                       .arg(size.bounds.height() - heightDelta)
                       .arg(size.state);
    if (size.version != 0)
        text += u',' + QString::number(size.version);
    return text;
}

TFormSize ParseFormSize(const QString& text, const TFormSize& start, int minVersion)
{
    // The order of this array is the order of the parts in the text. With "10,,300" left becomes
    // 10 and width 300, and the other four keep their start values.
    int values[6] = {start.bounds.left(),   start.bounds.top(), start.bounds.width(),
                     start.bounds.height(), start.state,        start.version};
    const QStringList parts = text.split(u',');
    for (int i = 0; i < 6 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (ok)
            values[i] = v;
    }
    TFormSize size;
    // A text without a sixth part is judged by start.version: with start version 0 and minVersion
    // 2, a five-part text is discarded whole.
    if (values[5] < minVersion) {
        size = start;
    } else {
        size.bounds = QRect(values[0], values[1], values[2], values[3]);
        size.state = values[4];
        size.version = values[5];
    }
    if (size.state != 2)
        size.state = 0;
    // This and the state rule apply to the start values as well. moveTo shifts the rectangle and
    // keeps its size.
    size.bounds.moveTo(std::max(0, size.bounds.left()), std::max(0, size.bounds.top()));
    return size;
}

TLwSqlIniFile* ProgramSettings()
{
    return programSettings;
}
TLwIniFile* UserSettings()
{
    return userSettings;
}
void SetProgramSettings(TLwSqlIniFile* settings)
{
    programSettings = settings;
}
void SetUserSettings(TLwIniFile* settings)
{
    userSettings = settings;
}

// These functions take the value before the default and the member writers the reverse. Both have
// the same type, so the compiler accepts swapped arguments.
void IniWriteIntegerDef(const QString& section, const QString& ident, int value, int def)
{
    if (programSettings)
        programSettings->WriteIntegerDef(section, ident, def, value);
}

void IniWriteStringDef(const QString& section, const QString& ident, const QString& value, const QString& def)
{
    if (programSettings)
        programSettings->WriteStringDef(section, ident, def, value);
}

void IniWriteBoolDef(const QString& section, const QString& ident, bool value, bool def)
{
    if (programSettings)
        programSettings->WriteBoolDef(section, ident, def, value);
}
