/*
 * Turns table rows into comma-separated text and back. Saving has WriteCsv walk the cursor over
 * the rows while FieldToCsv makes a cell from the current row's value; the finished text is then
 * encoded and written in one piece. Loading decodes the bytes, and ReadCsv matches heading cells
 * to fields by display name, then appends a row per line through ReadCsvCell and CsvToValue. Both
 * directions move the table's own cursor, so they start with CheckBrowseMode and put the position
 * back through a scope guard.
 */
#include "libmain/memtable/mtable.h"

#include "platform/codepage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <cmath>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Inner quotes are doubled, so a"b,c becomes "a""b,c"; ReadCsvCell undoes this.
QString CsvQuoted(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"'))
        return text;
    QString inner = text;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// The reader splits lines before it looks at quotes, so a line break inside a value would cut the
// row in two. CR LF goes first so that the pair becomes one space, not two.
QString OnOneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The precision counts significant digits, not decimals: 1234.5 with precision 2 gives 1.2e+03.
QString FloatText(double value, int precision)
{
    return QString::number(value, 'g', precision > 0 ? precision : 15);
}

// Day before month, as ParseDateTime expects. Date-only and time-only fields get both halves too,
// and milliseconds are dropped.
QString CsvDateTime(const TDateTime& value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    value.Decode(y, mo, d);
    value.DecodeTime(h, mi, s, ms);
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
}

// Takes a date, a time or both, with seconds optional. Blank text matches the pattern, hence the
// extra check that one half is present. out changes only on success.
bool ParseDateTime(const QString& text, TDateTime& out)
{
    static const QRegularExpression full(
        QStringLiteral(R"(^\s*(?:(\d{1,2})/(\d{1,2})/(\d{1,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = full.match(text);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(4).isEmpty()))
        return false;
    try {
        double days = 0;
        if (!m.captured(1).isEmpty())
            days = TDateTime::FromDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).Value();
        // A day count of -2 with 06:00 (0.25) gives -2.25, not -1.75.
        double time = 0;
        if (!m.captured(4).isEmpty())
            time = TDateTime::FromTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).Value();
        // Before the epoch the day count is negative and the time still counts forward.
        out = TDateTime(days < 0 ? days - time : days + time);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// Null and unsupported types give an empty cell, so the cells stay lined up with the heading. An
// empty string looks the same as null in the file.
QString FieldToCsv(const TMTableField& f)
{
    if (f.IsNull())
        return QString();
    switch (f.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
        return CsvQuoted(OnOneLine(f.AsString()));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return QString::number(f.AsInteger());
    case ftBoolean:
        return f.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case ftFloat:
        return FloatText(f.AsFloat(), f.Precision());
    case ftCurrency:
    case ftBCD:
        return f.AsCurrency().ToShortString();
    case ftDate:
    case ftTime:
    case ftDateTime:
        return CsvDateTime(f.AsDateTime());
    default:
        return QString();
    }
}

// Blobs other than memos are left out whatever the options. An invisible field needs
// csvInvisibleFields as well as the bit for its kind: options 1 skips an invisible data field, 9
// writes it.
bool IsWritten(const TMTableField& f, int options)
{
    if (f.IsBlob() && f.DataType() != ftMemo && f.DataType() != ftFmtMemo)
        return false;
    if (!f.Visible() && !(options & csvInvisibleFields))
        return false;
    switch (f.FieldKind()) {
    case TFieldKind::Data:
        return options & csvDataFields;
    case TFieldKind::Calculated:
        return options & csvCalcFields;
    case TFieldKind::Lookup:
        return options & csvLookupFields;
    default:
        return true;
    }
}

// One cell from pos: up to the next comma outside double quotes or the end
// of the line; pos moves past the comma.
QString ReadCsvCell(const QString& line, int& pos)
{
    const int start = pos;
    int quotes = 0;
    int i = pos;
    for (; i < line.size(); ++i) {
        // A doubled quote adds two, so the count stays odd inside quotes. In "a,""b""",c the first
        // comma comes at count 1 and is kept; the second, at count 6, ends the cell, which
        // unquotes to a,"b".
        if (line[i] == u'"')
            ++quotes;
        else if (line[i] == u',' && quotes % 2 == 0)
            break;
    }
    if (quotes % 2 != 0)
        throw EMTableError(QStringLiteral("Ошибка формата CSV"));
    // At the end of the line this gives size + 1, which also ends the caller's loop.
    pos = i + 1;
    QString cell = line.mid(start, i - start);
    if (cell.size() >= 2 && cell.startsWith(u'"') && cell.endsWith(u'"')) {
        cell = cell.mid(1, cell.size() - 2);
        cell.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return cell;
}

// The line number counts data rows: 1 is the first line below the heading.
[[noreturn]] void ValueFormatError(const TMTableField& f, const QString& text, int line)
{
    throw EMTableError(
        QStringLiteral("Ошибка формата CSV.\nКолонка \"%1\", Строка № %2\nЗначение \"%3\" неверного формата")
            .arg(f.DisplayName())
            .arg(line)
            .arg(text));
}

// The cell's value for the field; an invalid QVariant leaves the field empty.
QVariant CsvToValue(const TMTableField& f, const QString& text, int line)
{
    bool ok = true;
    QVariant value;
    switch (f.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
        return text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        value = text.toLongLong(&ok);
        break;
    case ftBoolean:
        // Any whole number other than 0 is true; a word such as "true" fails the conversion.
        value = text.toLongLong(&ok) != 0;
        break;
    case ftFloat: {
        const double d = text.toDouble(&ok);
        ok = ok && std::isfinite(d);
        value = d;
        break;
    }
    case ftCurrency:
    case ftBCD: {
        Currency c;
        ok = Currency::TryParse(text, c);
        value = QVariant::fromValue(c);
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        TDateTime d;
        ok = ParseDateTime(text, d);
        value = QVariant::fromValue(d);
        break;
    }
    default:
        return QVariant();
    }
    if (!ok)
        ValueFormatError(f, text, line);
    // Coerce may refuse a value that parsed; its error is replaced by one naming the column, line
    // and text.
    try {
        return f.Coerce(value);
    } catch (const EMTableError&) {
        ValueFormatError(f, text, line);
    }
}

} // namespace

// Rows are reached through the cursor because calculated and lookup fields read only on the
// current row. Rows hidden by an active record filter are therefore not written.
void TMTable::WriteCsv(QString& out, int options)
{
    CheckBrowseMode();
    QList<const TMTableField*> written;
    for (const auto& f : fields_)
        if (IsWritten(*f, options))
            written.append(f.get());

    QStringList cells;
    for (const TMTableField* f : written)
        cells.append(CsvQuoted(f->DisplayName()));
    out += cells.join(u',') + kLineEnd;

    DisableControls();
    const TBookmark saved = GetBookmark();
    // Runs on exceptions too, so DisableControls gets its matching EnableControls.
    const auto restore = qScopeGuard([&] {
        GotoBookmark(saved);
        EnableControls();
    });
    for (First(); !Eof(); Next()) {
        cells.clear();
        for (const TMTableField* f : written)
            cells.append(FieldToCsv(*f));
        out += cells.join(u',') + kLineEnd;
    }
}

void TMTable::ReadCsv(const QString& text)
{
    CheckBrowseMode();
    // Lines end in CR LF, LF or a CR alone; a byte-order mark is no part of
    // the first column's name.
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    // The pair must go first: replacing CR alone beforehand would make two line ends of one, and
    // the empty line between them would raise an error below.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    QStringList lines = body.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    DisableControls();
    const TBookmark saved = GetBookmark();
    // After an error this cancels the row being filled. Bookmarks are row positions and new rows
    // go after the last, so the saved one still means the same row.
    const auto restore = qScopeGuard([&] {
        Cancel();
        if (saved)
            GotoBookmark(saved);
        else if (!rows_.isEmpty())
            First();
        EnableControls();
    });

    // One entry per heading cell, in file order; nullptr marks a heading without a field, whose
    // cells are read and dropped. With "Name,Foo,Age" and no field Foo, the third cell still
    // reaches Age.
    QList<TMTableField*> columns;
    const QString header = lines.isEmpty() ? QString() : lines.first().trimmed();
    bool anyBound = false;
    for (int pos = 0; pos < header.size();) {
        const QString cell = ReadCsvCell(header, pos);
        TMTableField* bound = nullptr;
        for (const auto& f : fields_) {
            if (f->DisplayName().compare(cell, Qt::CaseInsensitive) != 0)
                continue;
            // With two headings for one field, the later cell would overwrite the earlier one.
            if (columns.contains(f.get()))
                throw EMTableError(QStringLiteral("Колонка \"%1\" дублируется!").arg(cell));
            bound = f.get();
            break;
        }
        columns.append(bound);
        anyBound = anyBound || bound;
    }
    if (!anyBound)
        throw EMTableError(QStringLiteral("Нет совпадения ни по одной колонке!"));

    for (int n = 1; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        if (line.isEmpty())
            throw EMTableError(QStringLiteral("Строка № %1 пустая").arg(n));
        Append();
        int column = 0;
        for (int pos = 0; pos < line.size(); ++column) {
            // More cells than headings is an error; fewer is accepted, and the remaining fields
            // keep what Append gave them.
            if (column >= columns.size())
                throw EMTableError(QStringLiteral("Строка № %1. Количество колонок несовпадает с заданным").arg(n));
            const QString cell = ReadCsvCell(line, pos);
            // An empty cell skips conversion, so it is no format error in a number or date column.
            if (TMTableField* f = columns.at(column))
                f->SetValue(cell.isEmpty() ? QVariant() : CsvToValue(*f, cell, n));
        }
        Post();
    }
}

bool TMTable::SaveToStream(QIODevice& stream, int options, int format)
{
    if (format != 0)
        return false;
    QString text;
    WriteCsv(text, options);
    const QByteArray bytes = ToCp1251(text);
    if (stream.write(bytes) != bytes.size())
        throw EMTableError(QStringLiteral("Stream write error"));
    return true;
}

bool TMTable::SaveToFile(const QString& fileName, int options, int format)
{
    if (format != 0)
        return false;
    // The old file stays whole until the new text is complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EMTableError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    // If this throws, commit is not reached and QSaveFile discards the new text.
    SaveToStream(file, options, format);
    if (!file.commit())
        throw EMTableError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    return true;
}

bool TMTable::LoadFromStream(QIODevice& stream, int format)
{
    if (format != 0)
        return false;
    // Written in code page 1251; a file saved by another program in UTF-8
    // (with or without a byte-order mark) is read as such.
    ReadCsv(DecodeTextAuto(stream.readAll()));
    return true;
}

bool TMTable::LoadFromFile(const QString& fileName, int format)
{
    if (format != 0)
        return false;
    // Opened without QIODevice::Text, since ReadCsv settles the line ends itself.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EMTableError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return LoadFromStream(file, format);
}
