/*
 * Builds the fixed-width registry file and runs the save that other registry formats share: lock,
 * build, write, read back, compare, count. SaveRegistryFile knows nothing of a layout and gets its
 * Build and Check through TRegistryFileKind. For the fixed-width format the two meet in the column
 * geometry: TextCell lays out the cells, and SumColumnPosition repeats its arithmetic to find the
 * sum again, so a change to one needs the same change to the other.
 */
#include "payroll/sheets/registryfiles/textregistry.h"

#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kCannotSave = QStringLiteral(
    "Невозможно сохранить файл.\r\nДля выяснения причины обратитесь к своему системному администратору.");
const QString kCannotRead = QStringLiteral(
    "Ошибка чтения при проверке файла.\r\nДля выяснения причины обратитесь к своему системному администратору.");

// A value without "=" is taken whole; otherwise the "=" and what follows it stay out of the file.
QString TitleLine(const QPair<QString, QString>& title)
{
    const int eq = title.second.indexOf(u'=');
    return title.first + (eq < 0 ? title.second : title.second.left(eq));
}

// Any name not matched above the last line gets the sum, so a new kind of column needs its own
// branch here.
QString ColumnValue(const TBEOptions& options, const TBEColumn& column, const TRegistryLine& line, int recNo)
{
    if (column.Name == QStringLiteral("RecNo"))
        return QString::number(recNo);
    if (column.Name == QStringLiteral("TabNum"))
        return line.TabNum;
    if (column.Name == QStringLiteral("FIO"))
        return line.FIO;
    if (column.Name == QStringLiteral("Account"))
        return line.Account;
    return options.FormatSum(line.BankSum);
}

// The sum of the lines with an account, read by the database itself, so
// that the check does not take the writer's word for it.
Currency AccountLinesTotal(PgConnection& connection, int id)
{
    const PgResult r = connection.Exec(QStringLiteral("SELECT COALESCE(SUM(Lst.BankSum),0) FROM ZpBankExportLst Lst"
                                                      " JOIN ZpEmp emp ON emp.KeyEmp = Lst.EmpCode"
                                                      " WHERE Lst.HdrCode = ")
                                       + SqlInt(id) + QStringLiteral(" AND COALESCE(btrim(emp.Account),'')<>''"));
    return Currency::Parse(r.TextAt(0, 0));
}

// Lists each omitted line under a heading with their count and sum, so the clerk can see how much
// money the file does not cover.
QString OmittedText(const QList<TRegistryLine>& omitted)
{
    Currency sum;
    QStringList rows;
    for (const TRegistryLine& line : omitted) {
        sum += line.BankSum;
        rows.append(line.TabNum + u' ' + line.FIO + u' ' + line.BankSum.ToShortString());
    }
    return QStringLiteral("Работники без лицевого счета не записаны в файл (%1, на сумму %2):\r\n")
               .arg(omitted.size())
               .arg(sum.ToShortString())
           + rows.join(QStringLiteral("\r\n"));
}

} // namespace

QString TextCell(const TBEColumn& column, int lineLength, const QString& value)
{
    if (!column.Visible)
        return QString();
    QString cell;
    // Start is 1-based: with Start 10 and 6 characters already in the line, 3 blanks go in and the
    // value begins at 10. When earlier values have run past the start, the gap is zero or negative
    // and the cell simply follows them, shifted to the right.
    const int gap = column.Start - lineLength - 1;
    if (gap > 0)
        cell.fill(u' ', gap);
    const QString padded =
        column.RightAligned ? value.rightJustified(column.Width, u' ') : value.leftJustified(column.Width, u' ');
    // For a column without a start the separating blank goes on the side where the value touches
    // the cell's edge: before a right-aligned value, after a left-aligned one.
    if (column.Start == 0 && column.RightAligned)
        cell += u' ';
    cell += padded;
    if (column.Start == 0 && !column.RightAligned)
        cell += u' ';
    return cell;
}

// Lines without an account go to Omitted and count neither in Written nor in Total. The total line
// therefore matches the lines in the file, not the whole registry.
TBuiltRegistry BuildTextLines(const TBEOptions& options, const QList<TRegistryLine>& lines)
{
    TBuiltRegistry built;
    for (const auto& title : options.TitleLines)
        built.Lines.append(TitleLine(title));
    const QList<TBEColumn> columns = options.OrderedVisibleColumns();
    for (const TRegistryLine& line : lines) {
        if (line.Account.trimmed().isEmpty()) {
            built.Omitted.append(line);
            continue;
        }
        // Raised before the cells are built because it also serves as RecNo: numbering starts at 1
        // and has no gaps where lines were left out.
        ++built.Written;
        QString text;
        for (const TBEColumn& column : columns)
            text += TextCell(column, text.size(), ColumnValue(options, column, line, built.Written));
        built.Lines.append(text);
        built.Total += line.BankSum;
    }
    // The total in words depends on the total line: with an empty TotalStr neither is written.
    if (!options.TotalStr.isEmpty()) {
        built.Lines.append(options.TotalStr + u' ' + options.FormatSum(built.Total));
        if (options.TotalProp)
            built.Lines.append(u'(' + SumInWords(built.Total) + u')');
    }
    return built;
}

// Walks the columns as TextCell would. For a left-aligned column without a start and 6 wide,
// length becomes 7; a right-aligned sum without a start then has its blank at 8 and its field at
// 9, so 9 is returned. With no BankSum column both the position and the width are 0.
int SumColumnPosition(const TBEOptions& options, int* width)
{
    // The cells as they are built when every value fits its width: this is
    // exact also for columns without a fixed start.
    int length = 0;
    for (const TBEColumn& column : options.OrderedVisibleColumns()) {
        const int before = std::max(length, column.Start - 1);
        if (column.Name == QStringLiteral("BankSum")) {
            if (width)
                *width = column.Width;
            return before + (column.Start == 0 && column.RightAligned ? 1 : 0) + 1;
        }
        length = before + column.Width + (column.Start == 0 ? 1 : 0);
    }
    if (width)
        *width = 0;
    return 0;
}

bool CheckTextFileSum(const TBEOptions& options, const QStringList& lines, Currency expected)
{
    int width = 0;
    const int position = SumColumnPosition(options, &width);
    Currency sum;
    // BuildTextLines writes one line per title, so the employee lines begin at this index.
    for (int i = options.TitleLines.size(); i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Without a total text there is no total line, and the loop runs to the end of the file.
        if (!options.TotalStr.isEmpty() && line.trimmed().startsWith(options.TotalStr))
            break;
        // The position is 1-based, while mid counts from 0.
        sum += options.ParseSum(line.mid(position - 1, width));
    }
    return sum == expected;
}

// The last line gets its CR LF too, which DecodeLines relies on when it drops the empty piece
// after the final break.
QByteArray EncodeLines(const QStringList& lines, bool oem866)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += oem866 ? ToOem866(line) : ToCp1251(line);
        bytes += "\r\n";
    }
    return bytes;
}

QStringList DecodeLines(const QByteArray& bytes, bool oem866)
{
    const QString text = oem866 ? FromOem866(bytes) : FromCp1251(bytes);
    QStringList lines = text.split(u'\n');
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty piece; only that last piece is removed,
    // so blank lines inside the file survive. An empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QString TextRegistryFileName(const TRegistryFileHeader& header)
{
    return u'r' + header.RegNum + u'_' + DateDdMmYy(header.RegDate) + QStringLiteral(".txt");
}

// The count and the sum are the header's, so they cover all the registry's lines, those left out
// of the file included.
QString RegistrySaveLogText(const TRegistryFileHeader& header, const QString& fileName)
{
    return QStringLiteral("Реестр № ") + header.RegNum + QStringLiteral(" от ") + DateToStrDMY(header.RegDate)
           + QStringLiteral("; Записей: ") + QString::number(header.RecCount) + QStringLiteral("; Сумма: ")
           + header.RSum.ToShortString() + QStringLiteral("; Код реестра: ") + QString::number(header.Id)
           + QStringLiteral("; Имя файла: ") + fileName;
}

// Leaves the commit to the caller, so the counter and the log entry stand or fall together.
// COALESCE is needed because NULL + 1 would stay NULL.
void RecordRegistrySave(PgConnection& connection, const TRegistryFileHeader& header, const QString& fileName)
{
    connection.Exec(QStringLiteral("UPDATE ZpBankExportHdr SET SavesCount=COALESCE(SavesCount,0)+1 WHERE Id=")
                    + SqlInt(header.Id));
    connection.Exec(QStringLiteral("SELECT LwWriteLog(") + SqlStr(QStringLiteral("Сохранение реестра")) + u','
                    + SqlStr(QStringLiteral("ZpBankExportHdr")) + u',' + SqlStr(RegistrySaveLogText(header, fileName))
                    + u')');
}

// Returns true only after the commit; the earlier exits leave the transaction uncommitted. Lines
// without an account do not make the save fail, they only bring a warning.
bool SaveRegistryFile(PgConnection& connection, int registryId, const QString& fileName, const TRegistryFileKind& kind)
{
    // The registry stays locked from reading its lines to counting the
    // save: a clerk cannot reopen and change it in between, and a second
    // save of it waits and then counts as well.
    PgTransaction transaction(connection);
    const TRegistryFileHeader header = LoadRegistryHeader(connection, registryId, true);
    if (kind.ClosedOnly && !header.IsClosed) {
        ShowError(QStringLiteral("Реестр открыт. Сохранить в файл можно только закрытый реестр."));
        return false;
    }
    // Uses the order of the lines list, so the file follows what the clerk last sorted by.
    const QList<TRegistryLine> lines = LoadRegistryLines(connection, registryId, RegistryLinesOrderBy());
    const Currency expected = AccountLinesTotal(connection, registryId);
    const TBuiltRegistry built = kind.Build(header, lines);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier file of that name as it was.
    QSaveFile file(fileName);
    const QByteArray bytes = EncodeLines(built.Lines, kind.Oem866);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowError(kCannotSave);
        return false;
    }

    bool matches = false;
    try {
        // The file is opened anew from its final name, so the check covers the encoding and the
        // write as well as the built lines. An Exception from Check, such as a sum that is not a
        // number, also ends in the read error below.
        QFile back(fileName);
        if (!back.open(QIODevice::ReadOnly))
            throw Exception(back.errorString());
        matches = kind.Check(DecodeLines(back.readAll(), kind.Oem866), expected);
    } catch (const Exception&) {
        ShowError(kCannotRead);
        return false;
    }
    if (!matches) {
        ShowError(QStringLiteral("Сумма реестра не совпадает с суммой, сохраненной в файл."));
        return false;
    }

    try {
        RecordRegistrySave(connection, header, fileName);
        // Committed only after the file has passed its check; this also releases the lock on the
        // registry.
        transaction.Commit();
    } catch (const Exception&) {
        // A file whose save is not counted must not pass for a saved one.
        QFile::remove(fileName);
        ShowError(kCannotSave);
        return false;
    }
    if (!built.Omitted.isEmpty())
        ShowWarning(OmittedText(built.Omitted));
    ShowMessage(QStringLiteral("Сохранение завершено."));
    return true;
}

namespace {

// Build and Check share one options object, so the sum is looked for where it was laid out. They
// hold it by reference, which works because SaveRegistryFile calls them before it returns.
bool SaveWithOptions(PgConnection& connection, int registryId, const QString& fileName, bool moscow)
{
    TBEOptions options;
    options.Load();
    if (moscow)
        options.ApplyMoscowLayout();
    TRegistryFileKind kind;
    kind.ClosedOnly = !moscow;
    kind.Oem866 = true;
    kind.Build = [&options](const TRegistryFileHeader&, const QList<TRegistryLine>& lines) {
        return BuildTextLines(options, lines);
    };
    kind.Check = [&options](const QStringList& lines, Currency expected) {
        return CheckTextFileSum(options, lines, expected);
    };
    return SaveRegistryFile(connection, registryId, fileName, kind);
}

} // namespace

bool SaveTextRegistry(PgConnection& connection, int registryId, const QString& fileName)
{
    return SaveWithOptions(connection, registryId, fileName, false);
}

bool SaveMoscowTextRegistry(PgConnection& connection, int registryId, const QString& fileName)
{
    return SaveWithOptions(connection, registryId, fileName, true);
}
