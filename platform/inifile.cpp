#include "platform/inifile.h"

#include "platform/codepage.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>

#include <functional>
#include <limits>

namespace {

enum class LineKind { Other, Section, Key };

// One line of the file. raw holds its bytes without the line end; lines the
// writes do not concern are written back from raw unchanged.
struct Line {
    QByteArray raw;
    LineKind kind = LineKind::Other;
    QString name;      // section name or key, blanks trimmed
    QString value;     // value of a key as written, blanks trimmed
    QByteArray keyRaw; // bytes of the key, blanks trimmed
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

QByteArray TrimBlanks(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && IsBlank(bytes[begin]))
        ++begin;
    while (end > begin && IsBlank(bytes[end - 1]))
        --end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

// The name of a section ends at the last ']' of the line, as the Windows
// functions read it, so a name may itself hold ']'.
Line ParseLine(QByteArray raw)
{
    Line line;
    const QByteArray text = TrimBlanks(raw);
    line.raw = std::move(raw);
    if (text.isEmpty() || text.front() == ';')
        return line;
    if (text.front() == '[') {
        const qsizetype close = text.lastIndexOf(']');
        if (close > 0) {
            line.kind = LineKind::Section;
            line.name = FromCp1251(TrimBlanks(QByteArrayView(text).sliced(1, close - 1)));
        }
        return line;
    }
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return line;
    line.kind = LineKind::Key;
    line.keyRaw = TrimBlanks(QByteArrayView(text).first(eq));
    line.name = FromCp1251(line.keyRaw);
    line.value = FromCp1251(TrimBlanks(QByteArrayView(text).sliced(eq + 1)));
    return line;
}

bool SameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// One pair of enclosing double or single quotes is dropped, as the Windows
// functions do.
QString Unquote(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// A line break inside a name or value would split the line and turn the rest
// into other entries of the file.
QString OneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

class Document {
public:
    static Document Load(const QString& fileName)
    {
        Document doc;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return doc;
        const QByteArray bytes = file.readAll();
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', start);
            const qsizetype next = end < 0 ? bytes.size() : end + 1;
            if (end < 0)
                end = bytes.size();
            if (end > start && bytes[end - 1] == '\r')
                --end;
            doc.lines_.append(ParseLine(bytes.sliced(start, end - start)));
            start = next;
        }
        return doc;
    }

    QByteArray Serialize() const
    {
        QByteArray bytes;
        for (const Line& line : lines_) {
            bytes += line.raw;
            bytes += "\r\n";
        }
        return bytes;
    }

    QList<Line>& Lines() { return lines_; }
    const QList<Line>& Lines() const { return lines_; }

    qsizetype FindSection(const QString& section, qsizetype from = 0) const
    {
        const QString name = section.trimmed();
        for (qsizetype i = from; i < lines_.size(); ++i) {
            if (lines_[i].kind == LineKind::Section && SameName(lines_[i].name, name))
                return i;
        }
        return -1;
    }

    // The index after the last line of the section whose header is at header.
    qsizetype SectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        while (i < lines_.size() && lines_[i].kind != LineKind::Section)
            ++i;
        return i;
    }

    qsizetype FindKey(qsizetype header, const QString& ident, qsizetype from = -1) const
    {
        const QString name = ident.trimmed();
        const qsizetype end = SectionEnd(header);
        for (qsizetype i = std::max(from, header + 1); i < end; ++i) {
            if (lines_[i].kind == LineKind::Key && SameName(lines_[i].name, name))
                return i;
        }
        return -1;
    }

    const Line* Find(const QString& section, const QString& ident) const
    {
        const qsizetype header = FindSection(section);
        if (header < 0)
            return nullptr;
        const qsizetype key = FindKey(header, ident);
        return key < 0 ? nullptr : &lines_[key];
    }

private:
    QList<Line> lines_;
};

void AppendUnique(QStringList& names, const QString& name)
{
    for (const QString& known : names) {
        if (SameName(known, name))
            return;
    }
    names.append(name);
}

// Reads, changes and replaces the file under a lock, so two programs writing
// the same file do not lose each other's keys. change answers whether it
// changed anything; an unchanged file is not rewritten.
void ModifyFile(const QString& fileName, const std::function<bool(Document&)>& change)
{
    QLockFile lock(fileName + QStringLiteral(".lock"));
    // Without the lock (a folder we may not write, or a lock held too long)
    // the write still goes ahead: the save below reports a real failure.
    lock.tryLock(5000);

    Document doc = Document::Load(fileName);
    if (!change(doc))
        return;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EIniFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    }
    const QByteArray bytes = doc.Serialize();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw EIniFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    }
}

bool ParseInteger(const QString& text, int& out)
{
    QStringView digits(text);
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        base = 16;
        digits = digits.sliced(1);
    } else if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.sliced(2);
    }
    if (digits.isEmpty() || !(digits.front().isDigit() || (base == 16 && digits.front().isLetter())))
        return false;
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return false;
    const qulonglong limit =
        negative ? qulonglong(std::numeric_limits<int>::max()) + 1 : qulonglong(std::numeric_limits<int>::max());
    if (magnitude > limit)
        return false;
    out = negative ? int(-qlonglong(magnitude)) : int(magnitude);
    return true;
}

} // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName))
{}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const Document doc = Document::Load(fileName_);
    const Line* line = doc.Find(section, ident);
    return line ? Unquote(line->value) : def;
}

void IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    const QByteArray valueRaw = ToCp1251(OneLine(value));
    ModifyFile(fileName_, [&](Document& doc) {
        QList<Line>& lines = doc.Lines();
        qsizetype header = doc.FindSection(section);
        if (header < 0) {
            lines.append(ParseLine('[' + ToCp1251(OneLine(section.trimmed())) + ']'));
            header = lines.size() - 1;
        }
        const qsizetype key = doc.FindKey(header, ident);
        if (key >= 0) {
            const QByteArray raw = lines[key].keyRaw + '=' + valueRaw;
            if (raw == lines[key].raw)
                return false;
            lines[key] = ParseLine(raw);
            return true;
        }
        qsizetype at = header + 1;
        for (qsizetype i = header + 1; i < doc.SectionEnd(header); ++i) {
            if (lines[i].kind == LineKind::Key)
                at = i + 1;
        }
        lines.insert(at, ParseLine(ToCp1251(OneLine(ident.trimmed())) + '=' + valueRaw));
        return true;
    });
}

void IniFile::DeleteKey(const QString& section, const QString& ident)
{
    ModifyFile(fileName_, [&](Document& doc) {
        const qsizetype header = doc.FindSection(section);
        if (header < 0)
            return false;
        bool changed = false;
        for (qsizetype key = doc.FindKey(header, ident); key >= 0; key = doc.FindKey(header, ident, key)) {
            doc.Lines().removeAt(key);
            changed = true;
        }
        return changed;
    });
}

void IniFile::EraseSection(const QString& section)
{
    ModifyFile(fileName_, [&](Document& doc) {
        bool changed = false;
        for (qsizetype header = doc.FindSection(section); header >= 0; header = doc.FindSection(section, header)) {
            doc.Lines().remove(header, doc.SectionEnd(header) - header);
            changed = true;
        }
        return changed;
    });
}

QStringList IniFile::ReadSections() const
{
    const Document doc = Document::Load(fileName_);
    QStringList names;
    for (const Line& line : doc.Lines()) {
        if (line.kind == LineKind::Section)
            AppendUnique(names, line.name);
    }
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    const Document doc = Document::Load(fileName_);
    QStringList keys;
    const qsizetype header = doc.FindSection(section);
    if (header < 0)
        return keys;
    const qsizetype end = doc.SectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (doc.Lines()[i].kind == LineKind::Key)
            AppendUnique(keys, doc.Lines()[i].name);
    }
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    for (const QString& key : ReadSection(section))
        values.append(key + u'=' + ReadString(section, key, QString()));
    return values;
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    int value = def;
    return ParseInteger(ReadString(section, ident, QString()).trimmed(), value) ? value : def;
}

void IniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const
{
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const
{
    const QString name = ident.trimmed();
    for (const QString& key : ReadSection(section)) {
        if (SameName(key, name))
            return true;
    }
    return false;
}
