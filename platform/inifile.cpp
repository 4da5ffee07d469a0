#include "platform/inifile.h"

#include "platform/codepage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

#include <sys/stat.h>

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
Line ParseLine(QByteArray raw, TextEncoding encoding)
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
            line.name = DecodeText(TrimBlanks(QByteArrayView(text).sliced(1, close - 1)), encoding);
        }
        return line;
    }
    const qsizetype eq = text.indexOf('=');
    if (eq < 0)
        return line;
    line.kind = LineKind::Key;
    line.keyRaw = TrimBlanks(QByteArrayView(text).first(eq));
    line.name = DecodeText(line.keyRaw, encoding);
    line.value = DecodeText(TrimBlanks(QByteArrayView(text).sliced(eq + 1)), encoding);
    return line;
}

// The form in which names are looked up: compared without regard to case.
QString Folded(const QString& name)
{
    return name.trimmed().toCaseFolded();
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

// Raised inside a change when the file's code page cannot hold a text: the
// change is then dropped whole and the caller told which characters.
struct UnfitText {
    QString chars;
};

class Document {
public:
    // A missing or unreadable file is an empty document, which a write
    // creates in code page 1251 with CR LF.
    static Document Load(const QString& fileName)
    {
        Document doc;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return doc;
        QByteArray bytes = file.readAll();
        doc.encoding_ = DetectTextEncoding(bytes);
        if (doc.encoding_ == TextEncoding::Utf8Bom)
            bytes.remove(0, 3);
        // A line ends at CR LF, LF or CR alone.
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char c = bytes[i];
            if (c != '\n' && c != '\r')
                continue;
            const bool crlf = c == '\r' && i + 1 < n && bytes[i + 1] == '\n';
            doc.lines_.append(ParseLine(bytes.sliced(start, i - start), doc.encoding_));
            if (crlf)
                ++i;
            start = i + 1;
        }
        if (start < n)
            doc.lines_.append(ParseLine(bytes.sliced(start), doc.encoding_));
        doc.Reindex();
        return doc;
    }

    QByteArray Serialize() const
    {
        QByteArray bytes;
        if (encoding_ == TextEncoding::Utf8Bom)
            bytes += kUtf8Bom;
        for (const Line& line : lines_) {
            bytes += line.raw;
            bytes += "\r\n";
        }
        return bytes;
    }

    // A file in code page 1251 would turn what it cannot hold into "?" and
    // give back another value than was written: such a write is refused.
    QByteArray Encode(const QString& text) const
    {
        if (encoding_ == TextEncoding::Cp1251) {
            const QString lost = Cp1251Losses(text);
            if (!lost.isEmpty())
                throw UnfitText{lost};
        }
        return EncodeText(OneLine(text), encoding_);
    }
    Line Parse(QByteArray raw) const { return ParseLine(std::move(raw), encoding_); }

    QList<Line>& Lines() { return lines_; }
    const QList<Line>& Lines() const { return lines_; }

    // The lookups of the reads: the first section of a name, and in it the
    // first key of a name. Writes change lines and then call Reindex.
    void Reindex()
    {
        sections_.clear();
        sectionNames_.clear();
        SectionIndex* current = nullptr;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            if (line.kind == LineKind::Section) {
                const QString folded = Folded(line.name);
                if (sections_.contains(folded)) {
                    current = nullptr;
                } else {
                    current = &sections_[folded];
                    sectionNames_.append(line.name);
                }
            } else if (line.kind == LineKind::Key && current) {
                const QString folded = Folded(line.name);
                if (!current->keys.contains(folded)) {
                    current->keys.insert(folded, i);
                    current->names.append(line.name);
                }
            }
        }
    }

    const Line* Find(const QString& section, const QString& ident) const
    {
        const auto s = sections_.constFind(Folded(section));
        if (s == sections_.cend())
            return nullptr;
        const auto k = s->keys.constFind(Folded(ident));
        return k == s->keys.cend() ? nullptr : &lines_[*k];
    }

    const QStringList& SectionNames() const { return sectionNames_; }

    QStringList KeyNames(const QString& section) const
    {
        const auto s = sections_.constFind(Folded(section));
        return s == sections_.cend() ? QStringList() : s->names;
    }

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

    // The header of the section, added at the end of the file when missing.
    qsizetype EnsureSection(const QString& section)
    {
        qsizetype header = FindSection(section);
        if (header < 0) {
            lines_.append(Parse('[' + Encode(section.trimmed()) + ']'));
            header = lines_.size() - 1;
        }
        return header;
    }

    // Sets the key's value in the section at header; a new key follows the
    // last entry of the section. Answers whether a line changed.
    bool SetValue(qsizetype header, const QString& ident, const QString& value)
    {
        const QByteArray valueRaw = Encode(value);
        const qsizetype key = FindKey(header, ident);
        if (key >= 0) {
            const QByteArray raw = lines_[key].keyRaw + '=' + valueRaw;
            if (raw == lines_[key].raw)
                return false;
            lines_[key] = Parse(raw);
            return true;
        }
        qsizetype at = header + 1;
        const qsizetype end = SectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            if (lines_[i].kind == LineKind::Key)
                at = i + 1;
        }
        lines_.insert(at, Parse(Encode(ident.trimmed()) + '=' + valueRaw));
        return true;
    }

    // Removes every copy of the key in the section at header.
    bool RemoveKey(qsizetype header, const QString& ident)
    {
        bool changed = false;
        for (qsizetype key = FindKey(header, ident); key >= 0; key = FindKey(header, ident, key)) {
            lines_.removeAt(key);
            changed = true;
        }
        return changed;
    }

private:
    struct SectionIndex {
        QHash<QString, qsizetype> keys;
        QStringList names;
    };

    QList<Line> lines_;
    TextEncoding encoding_ = TextEncoding::Cp1251;
    QHash<QString, SectionIndex> sections_;
    QStringList sectionNames_;
};

// What tells one state of the file from another without reading it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    static FileStamp Of(const QString& fileName)
    {
        FileStamp stamp;
        struct stat info {};
        if (stat(QFile::encodeName(fileName).constData(), &info) != 0)
            return stamp;
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.seconds = info.st_mtim.tv_sec;
        stamp.nanoseconds = info.st_mtim.tv_nsec;
        return stamp;
    }

    qint64 Milliseconds() const { return seconds * 1000 + nanoseconds / 1000000; }

    bool operator==(const FileStamp&) const = default;
};

// File times advance in ticks of the kernel's clock: a file written again
// within one tick, in place and to the same size, keeps its stamp. A parse
// done that soon after the file's last change is not trusted.
constexpr qint64 kStampTickMs = 50;

bool ParseIniInteger(const QString& text, int& out)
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

// The parsed file and the state of the file it was parsed from. Reads take
// a snapshot under the mutex and work on it without holding it.
struct IniFileCache {
    QMutex mutex;
    FileStamp stamp;
    std::shared_ptr<const Document> doc;
    // The document is what this object wrote, or was parsed well after the
    // file's last change: while the stamp stays, the file is the same.
    bool settled = false;
    bool ownerOnly = false; // see IniFile::SetOwnerOnly
};

namespace {

std::shared_ptr<const Document> Snapshot(IniFileCache& cache, const QString& fileName)
{
    QMutexLocker lock(&cache.mutex);
    const FileStamp stamp = FileStamp::Of(fileName);
    if (!cache.doc || !(stamp == cache.stamp) || !cache.settled) {
        const qint64 parsedAt = QDateTime::currentMSecsSinceEpoch();
        cache.doc = std::make_shared<const Document>(Document::Load(fileName));
        cache.stamp = stamp;
        cache.settled = !stamp.exists || stamp.Milliseconds() + kStampTickMs < parsedAt;
    }
    return cache.doc;
}

// Reads, changes and replaces the file under a lock, so two programs writing
// the same file do not lose each other's keys. change answers whether it
// changed anything; an unchanged file is not rewritten. The written document
// becomes the cache, so the next read parses nothing.
void ModifyFile(IniFileCache& cache, const QString& fileName, const std::function<bool(Document&)>& change)
{
    QLockFile lock(fileName + QStringLiteral(".lock"));
    // A write without the lock would replace the file with a copy that lacks
    // what another program wrote meanwhile: wait for it, or give up loudly.
    // A lock whose program died is taken over at once.
    if (!lock.tryLock(IniFile::LockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            throw EIniFileError(QStringLiteral("Файл %1 занят другой программой дольше %2 с: изменение не записано")
                                    .arg(fileName)
                                    .arg(IniFile::LockWaitMs / 1000));
        throw EIniFileError(QStringLiteral("Не удалось записать файл %1: нет доступа к его папке").arg(fileName));
    }

    // Read afresh under the lock: a cached copy could look current (a file
    // replaced twice within one clock tick may even get its old inode back)
    // and lack another program's keys.
    Document doc = Document::Load(fileName);
    try {
        if (!change(doc))
            return;
    } catch (const UnfitText& unfit) {
        throw EIniFileError(QStringLiteral("Файл %1 хранит текст в кодировке 1251, в которой нет символов \"%2\": "
                                           "изменение не записано")
                                .arg(fileName, unfit.chars));
    }
    doc.Reindex();

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EIniFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    }
    // Set on the new copy before it holds anything: a password in it is
    // never readable by others, not even for a moment.
    if (cache.ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EIniFileError(QStringLiteral("Не удалось закрыть доступ других пользователей к файлу %1").arg(fileName));
    const QByteArray bytes = doc.Serialize();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw EIniFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString()));
    }
    QMutexLocker guard(&cache.mutex);
    cache.doc = std::make_shared<const Document>(std::move(doc));
    cache.stamp = FileStamp::Of(fileName);
    cache.settled = true;
}

} // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)), cache_(std::make_unique<IniFileCache>())
{}

IniFile::~IniFile() = default;

void IniFile::SetOwnerOnly(bool on)
{
    cache_->ownerOnly = on;
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const auto doc = Snapshot(*cache_, fileName_);
    const Line* line = doc->Find(section, ident);
    return line ? Unquote(line->value) : def;
}

void IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    ModifyFile(*cache_, fileName_,
               [&](Document& doc) { return doc.SetValue(doc.EnsureSection(section), ident, value); });
}

void IniFile::WriteStrings(const QList<Entry>& entries)
{
    if (entries.isEmpty())
        return;
    ModifyFile(*cache_, fileName_, [&](Document& doc) {
        bool changed = false;
        for (const Entry& e : entries)
            changed = doc.SetValue(doc.EnsureSection(e.section), e.ident, e.value) || changed;
        return changed;
    });
}

void IniFile::DeleteKey(const QString& section, const QString& ident)
{
    ModifyFile(*cache_, fileName_, [&](Document& doc) {
        const qsizetype header = doc.FindSection(section);
        return header >= 0 && doc.RemoveKey(header, ident);
    });
}

void IniFile::EraseSection(const QString& section)
{
    ModifyFile(*cache_, fileName_, [&](Document& doc) {
        bool changed = false;
        for (qsizetype header = doc.FindSection(section); header >= 0; header = doc.FindSection(section, header)) {
            doc.Lines().remove(header, doc.SectionEnd(header) - header);
            changed = true;
        }
        return changed;
    });
}

void IniFile::ReplaceSection(const QString& section, const QStringList& lines)
{
    ModifyFile(*cache_, fileName_, [&](Document& doc) {
        QList<Line> body;
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            const QString ident = eq < 0 ? line : line.left(eq);
            const QString value = eq < 0 ? QString() : line.mid(eq + 1);
            body.append(doc.Parse(doc.Encode(ident.trimmed()) + '=' + doc.Encode(value)));
        }
        const qsizetype header = doc.FindSection(section);
        if (header < 0) {
            if (body.isEmpty())
                return false;
            doc.Lines().append(doc.Parse('[' + doc.Encode(section.trimmed()) + ']'));
            doc.Lines().append(body);
            return true;
        }
        bool changed = false;
        for (qsizetype later = doc.FindSection(section, header + 1); later >= 0;
             later = doc.FindSection(section, later)) {
            doc.Lines().remove(later, doc.SectionEnd(later) - later);
            changed = true;
        }
        const qsizetype end = doc.SectionEnd(header);
        if (body.isEmpty()) {
            doc.Lines().remove(header, end - header);
            return true;
        }
        qsizetype keysEnd = header + 1;
        for (qsizetype i = header + 1; i < end; ++i) {
            if (doc.Lines()[i].kind == LineKind::Key)
                keysEnd = i + 1;
        }
        bool same = keysEnd - header - 1 == body.size();
        for (qsizetype i = 0; same && i < body.size(); ++i)
            same = doc.Lines()[header + 1 + i].raw == body[i].raw;
        if (same)
            return changed;
        doc.Lines().remove(header + 1, keysEnd - header - 1);
        for (qsizetype i = 0; i < body.size(); ++i)
            doc.Lines().insert(header + 1 + i, body[i]);
        return true;
    });
}

QStringList IniFile::ReadSections() const
{
    return Snapshot(*cache_, fileName_)->SectionNames();
}

QStringList IniFile::ReadSection(const QString& section) const
{
    return Snapshot(*cache_, fileName_)->KeyNames(section);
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
    return ParseIniInteger(ReadString(section, ident, QString()).trimmed(), value) ? value : def;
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
