/*
 * Turns an exchange file back into values ready for loading, in steps that the caller drives.
 * UnpackExchangeFile checks the header and unpacks the body into a device, TExchangeBodyReader
 * hands out its strings one at a time, SplitExchangeRow cuts a row into values, and
 * ExchangeValueToCopy checks a value against its column's kind and respells it for the database. A
 * bad file is thrown as EExchangeError, while a bad row or value returns false with the reason in
 * problem, to which Place can add file, table and row.
 */
#include "payroll/exchange/exchangereader.h"

#include "payroll/exchange/lzhuf.h"
#include "platform/codepage.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>

namespace {

// Checks the spelling alone, not whether the number fits its column: twenty digits pass.
bool IsIntegerToken(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re.match(text).hasMatch();
}

// Wider than what ExactNumber writes: 5., .5 and 1.5e+20 pass, while a lone point, NaN and a
// decimal comma do not.
bool IsNumberToken(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    return re.match(text).hasMatch();
}

// 'MM/DD/YYYY[ HH:NN:SS[.ZZZ]]' as the writers spell dates, or ISO.
bool ParseExchangeDate(const QString& text, QString& iso)
{
    static const QRegularExpression us(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression isoRe(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?)?$"));
    int y = 0;
    int m = 0;
    int d = 0;
    // One form needs slashes and the other hyphens, so no text fits both. Groups 4 to 7 hold the
    // time in either pattern, which lets the code below read them from whichever matched.
    QRegularExpressionMatch match = us.match(text.trimmed());
    if (match.hasMatch()) {
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
    } else {
        match = isoRe.match(text.trimmed());
        if (!match.hasMatch())
            return false;
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    }
    // The patterns only count digits; QDate refuses days that do not exist, such as 02/30/2023.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    iso = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!match.captured(4).isEmpty()) {
        // Seconds may be missing: the empty group converts to 0, so 14:05 becomes 14:05:00.
        const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid())
            return false;
        iso += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
        // The fraction is carried over as text and not rounded: 03/31/2023 14:05:09.250 gives
        // 2023-03-31 14:05:09.250.
        if (!match.captured(7).isEmpty())
            iso += u'.' + match.captured(7);
    }
    return true;
}

// Takes a time without a date. An hour of one digit comes out with two: 9:05 gives 09:05:00.
bool ParseExchangeTime(const QString& text, QString& out)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?$"));
    const QRegularExpressionMatch match = re.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!time.isValid())
        return false;
    out = time.toString(QStringLiteral("HH:mm:ss"));
    if (!match.captured(4).isEmpty())
        out += u'.' + match.captured(4);
    return true;
}

QString FileNamed(const QString& fileName)
{
    return QStringLiteral("Файл \"") + QFileInfo(fileName).fileName() + u'"';
}

// The header's own messages ("Чужой файл" …) with the file they are about, as
// the body's name it.
TExchangeHeader ReadNamedHeader(QIODevice& file, const QString& fileName)
{
    try {
        return ReadExchangeHeader(file);
    } catch (const EExchangeError& e) {
        throw EExchangeError(FileNamed(fileName) + QStringLiteral(": ") + e.Message());
    }
}

// Keeps a message readable when a damaged row turns a long stretch into one value: beyond 40
// characters only the first 40 and an ellipsis are shown.
QString Shown(const QString& text)
{
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

} // namespace

// Walks the row once, with i as the only position. The row 'a'+NCHAR(9731)+'b',NULL,5 gives a text
// of three characters, a null and a bare 5. An empty row gives one empty value and a comma at the
// end adds another; the number of values is not compared with the columns here. On false, values
// holds those finished before the fault.
bool SplitExchangeRow(const QString& row, std::vector<TExchangeValue>& values, QString& problem)
{
    values.clear();
    const qsizetype n = row.size();
    qsizetype i = 0;
    for (;;) {
        TExchangeValue value;
        // One value: pieces joined by "+", each a quoted text or NCHAR(n),
        // or a single bare token.
        bool expectPiece = true;
        bool bare = false;
        while (i < n && row.at(i) == u' ')
            ++i;
        while (expectPiece) {
            expectPiece = false;
            if (i < n && row.at(i) == u'\'') {
                value.Quoted = true;
                ++i;
                for (;;) {
                    if (i >= n) {
                        problem = QStringLiteral("не закрыта кавычка");
                        return false;
                    }
                    const QChar c = row.at(i++);
                    if (c == u'\'') {
                        // Two quotes in a row stand for one in the text, so 'a''b' gives a'b; a
                        // single one ends the piece.
                        if (i < n && row.at(i) == u'\'') {
                            value.Text += u'\'';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    value.Text += c;
                }
            } else if (row.mid(i, 6).compare(QLatin1String("NCHAR("), Qt::CaseInsensitive) == 0) {
                const qsizetype close = row.indexOf(u')', i + 6);
                bool ok = false;
                // Without a closing parenthesis ok stays false, so the test below catches that
                // too. A code is one 16-bit unit: the two halves of a character beyond 0xFFFF come
                // as two pieces and join up again in Text.
                const uint code = close < 0 ? 0 : row.mid(i + 6, close - i - 6).trimmed().toUInt(&ok);
                if (!ok || code == 0 || code > 0xFFFF) {
                    problem = QStringLiteral("неправильный код символа NCHAR");
                    return false;
                }
                value.Quoted = true;
                value.Text += QChar(char16_t(code));
                i = close + 1;
            } else {
                // Quoted can be true here only after an earlier piece and its "+", and a bare
                // token may not continue a text.
                if (value.Quoted) {
                    problem = QStringLiteral("после \"+\" нет значения");
                    return false;
                }
                const qsizetype start = i;
                // A "+" does not end the token, so +5 and 1.5e+20 stay whole. A quote does, and is
                // then refused, as in N'abc'.
                while (i < n && row.at(i) != u',' && row.at(i) != u'\'')
                    ++i;
                if (i < n && row.at(i) == u'\'') {
                    problem = QStringLiteral("кавычка внутри значения ") + Shown(row.mid(start, i - start + 1));
                    return false;
                }
                value.Text = row.mid(start, i - start).trimmed();
                bare = true;
                break;
            }
            while (i < n && row.at(i) == u' ')
                ++i;
            if (i < n && row.at(i) == u'+') {
                ++i;
                while (i < n && row.at(i) == u' ')
                    ++i;
                expectPiece = true;
            }
        }
        // Only the bare word is a null; 'NULL' in quotes stays a text of four letters.
        if (bare && value.Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
            value.Null = true;
            value.Text.clear();
        }
        values.push_back(value);
        if (i >= n)
            return true;
        // A bare token ends at a comma or at the end of the row, so this is reached only after a
        // quoted piece or NCHAR, as in 'a'b.
        if (row.at(i) != u',') {
            problem = QStringLiteral("лишние символы после значения: ") + Shown(row.mid(i));
            return false;
        }
        ++i;
    }
}

// A null leaves out empty and returns true, just as an empty text does, so value.Null is what
// tells them apart. Quotes matter only for binary data: '5' and 5 both pass as an integer. Tabs,
// line breaks and backslashes of a text are not escaped here.
bool ExchangeValueToCopy(const TExchangeValue& value, TExchangeKind kind, int width, QString& out, QString& problem)
{
    out.clear();
    if (value.Null)
        return true;
    const QString& text = value.Text;
    switch (kind) {
    case TExchangeKind::Integer:
        if (!IsIntegerToken(text.trimmed())) {
            problem = QStringLiteral("неправильное целое число \"") + Shown(text) + u'"';
            return false;
        }
        out = text.trimmed();
        return true;
    case TExchangeKind::Number:
        if (!IsNumberToken(text.trimmed())) {
            problem = QStringLiteral("неправильное число \"") + Shown(text) + u'"';
            return false;
        }
        out = text.trimmed();
        return true;
    case TExchangeKind::Boolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t"))
            out = QStringLiteral("t");
        else if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("f"))
            out = QStringLiteral("f");
        else {
            problem = QStringLiteral("неправильное логическое значение \"") + Shown(text) + u'"';
            return false;
        }
        return true;
    }
    case TExchangeKind::Date:
        if (!ParseExchangeDate(text, out)) {
            problem = QStringLiteral("неправильная дата \"") + Shown(text) + u'"';
            return false;
        }
        return true;
    case TExchangeKind::Time:
        if (!ParseExchangeTime(text, out)) {
            problem = QStringLiteral("неправильное время \"") + Shown(text) + u'"';
            return false;
        }
        return true;
    case TExchangeKind::Guid: {
        QString t = text.trimmed();
        // Braces are removed only as a pair; a single one stays and fails the pattern. Hyphens are
        // optional, and the case of the digits is kept.
        if (t.startsWith(u'{') && t.endsWith(u'}'))
            t = t.mid(1, t.size() - 2);
        static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{8}-?([0-9A-Fa-f]{4}-?){3}[0-9A-Fa-f]{12}$"));
        if (!re.match(t).hasMatch()) {
            problem = QStringLiteral("неправильный идентификатор \"") + Shown(text) + u'"';
            return false;
        }
        out = t;
        return true;
    }
    case TExchangeKind::Bytes: {
        static const QRegularExpression re(QStringLiteral("^0[xX]([0-9A-Fa-f]{2})*$"));
        // Binary data has to be bare, so '0x41' in quotes is refused. 0x1aff becomes \x1aff, and
        // 0x alone becomes \x, which is an empty value.
        if (value.Quoted || !re.match(text.trimmed()).hasMatch()) {
            problem = QStringLiteral("неправильные двоичные данные \"") + Shown(text) + u'"';
            return false;
        }
        out = QStringLiteral("\\x") + text.trimmed().mid(2);
        return true;
    }
    case TExchangeKind::Text:
    case TExchangeKind::Other:
        // A negative width means no limit. Length is counted in QString's 16-bit units, and a text
        // of exactly width passes.
        if (width >= 0 && text.size() > width) {
            problem = QStringLiteral("слишком длинное значение (") + QString::number(text.size())
                      + QStringLiteral(" символов при длине поля ") + QString::number(width) + QStringLiteral("): \"")
                      + Shown(text) + u'"';
            return false;
        }
        out = text;
        return true;
    }
    return true;
}

// Size and position are asked of the device once, and ReadString then counts pos_ on by itself.
// The body must therefore stand at the first string, and nothing else may move it while this
// reader is in use.
TExchangeBodyReader::TExchangeBodyReader(QIODevice& body, const QString& fileName)
    : body_(body), fileName_(fileName), size_(body.size()), pos_(body.pos())
{}

// Reads as ReadLenString does, but counts the bytes into pos_. False does not say why; Next
// decides that by whether the body has bytes left.
bool TExchangeBodyReader::ReadString(QByteArray& out)
{
    out.clear();
    char count[4];
    if (body_.read(count, 4) != 4)
        return false;
    pos_ += 4;
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uchar(count[i]);
    const qint32 size = qint32(value);
    if (size < 0)
        return false;
    if (size == 0)
        return true;
    // A damaged count must not make it allocate what the body cannot give.
    if (!body_.isSequential() && size_ - pos_ < size)
        return false;
    out = body_.read(size);
    pos_ += out.size();
    if (out.size() != size) {
        out.clear();
        return false;
    }
    return true;
}

bool TExchangeBodyReader::Next(QString& text)
{
    QByteArray bytes;
    if (!ReadString(bytes)) {
        // Bytes left behind a string that could not be read mean broken data. With none left, it
        // is taken as the end and text stays as it was.
        if (!body_.atEnd())
            throw EExchangeError(Place(QStringLiteral("данные файла обрываются")));
        return false;
    }
    NotCp1251 = false;
    bool high = false;
    for (char c : std::as_const(bytes))
        if (uchar(c) >= 0x80) {
            high = true;
            break;
        }
    // Russian text in code page 1251 is rarely valid UTF-8: "Да" is 0xC4 0xE0 there, and 0xE0
    // cannot follow 0xC4. Plain ASCII is the same in both and is not flagged. The flag concerns
    // the latest string only, which is still decoded as code page 1251 below.
    if (high)
        NotCp1251 = QByteArrayView(bytes).isValidUtf8();
    text = FromCp1251(bytes);
    return true;
}

qint64 TExchangeBodyReader::Position() const
{
    return pos_;
}

qint64 TExchangeBodyReader::Size() const
{
    return size_;
}

// Block and Row are named only when set, so a problem outside a table gives just the file, and one
// in row 5 of a table gives file, table and "строка 5".
QString TExchangeBodyReader::Place(const QString& problem) const
{
    QString place = FileNamed(fileName_);
    if (!Block.isEmpty())
        place += QStringLiteral(", таблица ") + Block;
    if (Row > 0)
        place += QStringLiteral(", строка ") + QString::number(Row);
    return place + QStringLiteral(": ") + problem;
}

TExchangeHeader ReadExchangeFileHeader(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        throw EExchangeError(QStringLiteral("Нет имени файла"));
    QFile file(fileName);
    // isFile refuses a directory, which gets the same message as a missing file.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw EExchangeError(QStringLiteral("Нет такого файла"));
    return ReadNamedHeader(file, fileName);
}

void UnpackExchangeFile(const QString& fileName, QIODevice& body)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EExchangeError(QStringLiteral("Нет такого файла"));
    // The header is read for its checks and to bring the file to the packed data, where LzhUnpack
    // starts; its values are not kept.
    ReadNamedHeader(file, fileName);
    body.seek(0);
    // A file used before is emptied, or the end of longer old contents would follow the new body.
    // A device of another class is only rewound and keeps its old bytes beyond what is written.
    if (auto* f = qobject_cast<QFileDevice*>(&body))
        f->resize(0);
    try {
        LzhUnpack(file, body);
    } catch (const ELzhError& e) {
        QString why = e.Message();
        // The causes are told apart by their message texts; one that matches none of these is
        // passed on in its own words.
        if (why == QString::fromUtf16(kLzhSizeMismatch))
            why = QStringLiteral("сжатые данные обрываются");
        else if (why == QString::fromUtf16(kLzhCrcError))
            why = QStringLiteral("контрольная сумма не сходится");
        else if (why == QString::fromUtf16(kLzhNotPacked))
            why = QStringLiteral("нет сжатых данных");
        else if (why == QString::fromUtf16(kLzhTrailingData))
            why = QStringLiteral("после сжатых данных лишние байты");
        throw EExchangeError(FileNamed(fileName) + QStringLiteral(" поврежден: ") + why);
    }
    // Unpacking leaves the device at the end of what it wrote, and TExchangeBodyReader starts from
    // the current position.
    body.seek(0);
}
