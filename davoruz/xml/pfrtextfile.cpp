/*
 * Builds the pension fund's comma-separated text files in code page 866: one per pack of
 * individual records and, for the quarterly form, a yearly payment statement. SavePfrTextFiles
 * asks for a folder, has BuildPfrTextFiles make the files in memory, and only then writes to disk.
 * Records and periods are read for the listed packs together and dealt out by pack number, so a
 * pack number may occur only once in a job. Lines are assembled field by field through TTextLine,
 * where the order of the calls is the file format. CheckPfrTextParameters is separate and is not
 * called on this path.
 */
#include "davoruz/xml/pfrtextfile.h"

#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>

namespace {

// Not the section of the XML pack files, kPfrFileSection, though the key name is the same: the
// text files have a remembered folder of their own.
const QString kTextFolderSection = QStringLiteral("ISPacks_SaveDir");
const QString kTextFolderKey = QStringLiteral("SaveDir");

// One line of the file: fields joined by commas, the whole in capitals.
class TTextLine {
public:
    // A text field: in double quotes, a quote inside doubled.
    TTextLine& Q(const QString& text)
    {
        // Trimming comes first, so spaces at the ends never reach the file. A value like ООО "Луч"
        // is written as "ООО ""ЛУЧ""", the capitals being added later by Text.
        QString value = text.trimmed();
        value.replace(u'"', QStringLiteral("\"\""));
        fields_ << u'"' + value + u'"';
        return *this;
    }
    // A field as it is: numbers, or nothing.
    TTextLine& N(const QString& text)
    {
        // Nothing is quoted or escaped here, so the text must hold no comma, or the fields after
        // it would shift. An empty string is a field too: it leaves two commas side by side and
        // keeps the positions.
        fields_ << text;
        return *this;
    }
    TTextLine& N(int value) { return N(QString::number(value)); }
    TTextLine& M(Currency sum) { return N(XmlMoney2(sum)); }
    TTextLine& D(const QDate& date)
    {
        // A missing date still fills its field, with 30/12/1899. The slashes are literal
        // characters of the Qt format, and the date is quoted like a text field.
        return Q(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("30/12/1899"));
    }
    // Capitals are applied to the joined line, so names, addresses and the program name change as
    // well as the fixed codes. The string is returned by value, which lets callers chain
    // everything on a temporary TTextLine.
    QString Text() const { return fields_.join(u',').toUpper(); }

private:
    QStringList fields_;
};

// A database null becomes an invalid QDate, the form TTextLine::D recognises as a missing date.
QDate TextFieldDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

// Keeps null apart from zero: null gives an empty field, a stored 0 gives the digit.
QString StoredInt(const TLwField& field)
{
    return field.IsNull() ? QString() : QString::number(field.AsInteger());
}

// The four opening lines shared by pack files and the statement: file, sender, pack, document
// type. A null sums pointer marks the statement, whose pack line has a blank in place of ИСХД and
// zero totals; amount goes to the last line as the number of documents.
QStringList FileHead(const TPfrTextJob& job, const TSqlTStrings& pars, int pack, const QString& kind, int amount,
                     const TPfrTextPack* sums)
{
    QStringList lines;
    lines << TTextLine()
                 .Q(QStringLiteral("ЗГЛВ"))
                 .Q(QStringLiteral("04.00"))
                 .Q(job.ProgramName)
                 .Q(QStringLiteral("4.00.0"))
                 .Text();
    lines << TTextLine()
                 .Q(QStringLiteral("РБТД"))
                 .Q(QStringLiteral("РБТД"))
                 .Q(EnterpriseValue(pars, kParPfrRegNumber))
                 .N(EnterpriseValue(pars, kParInn))
                 .N(EnterpriseValue(pars, kParKpp))
                 .Q(EnterpriseValue(pars, kParFullName))
                 .Text();
    TTextLine packLine;
    packLine.Q(QStringLiteral("ПАЧК"))
        .N(pack)
        .Q(QStringLiteral("ОПИСЬ"))
        .Q(QStringLiteral("ОП61"))
        .D(job.FillDate)
        .N(1)
        .N(job.Year)
        .Q(QStringLiteral("НР"))
        .Q(QString())
        .Q(QString())
        .Q(sums ? QStringLiteral("ИСХД") : QString())
        .Q(QString())
        .N(0)
        .N(0)
        .M(Currency())
        .M(Currency());
    // These are the last three of five sums in the line; the two before them are zero in both
    // kinds of file.
    if (sums)
        packLine.M(sums->StrSum).M(sums->NakSum).M(sums->DopSum);
    else
        packLine.M(Currency()).M(Currency()).M(Currency());
    lines << packLine.N(0).N(0).Text();
    lines << TTextLine().Q(QStringLiteral("ТИПД")).Q(kind).N(amount).Text();
    return lines;
}

struct TTextPeriod {
    QDate Beg, End;
    QString Code;
};

// The records' lines of every pack, by pack number; each record's periods
// follow it (a record is known by its key, so two records of one number
// keep their own periods).
QHash<int, QStringList> RecordLines(const TPfrTextJob& job, const QList<int>& packs)
{
    // The table names depend on the form, while the columns read below must exist under the same
    // names in the tables of each form used here.
    const TPfrPackTables tables = PfrPackTables(job.Form);
    QHash<int, QList<TTextPeriod>> periods;
    TLwQuery query;
    // job.Where is pasted in before an AND, so it must be a complete, non-empty condition, and an
    // OR at its top level needs its own brackets. Its columns have to fit the alias s, which both
    // queries here and the totals query of StatementFile give to the record table.
    query.SetSql(
        {QStringLiteral("SELECT g.HdrCode, g.BegDate, g.EndDate, g.CodUsl FROM ") + tables.Periods
             + QStringLiteral(" g JOIN ") + tables.Records + QStringLiteral(" s ON s.ID=g.HdrCode"),
         QStringLiteral("WHERE ") + job.Where + QStringLiteral(" AND s.PackNum = ANY(") + SqlIntArrayText(packs) + u')',
         QStringLiteral("ORDER BY g.HdrCode, g.BegDate, g.ID")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next())
        periods[query.Field(0).AsInteger()].append(
            {TextFieldDate(query.Field(1)), TextFieldDate(query.Field(2)), query.Field(3).AsString()});
    // The periods are all in memory by now, and the same query object is used again for the
    // records.
    query.Close();
    query.SetSql(
        {QStringLiteral("SELECT s.ID, s.PackNum, s.Num, s.StNom, s.iFamily, s.iName, s.iPatronymic,"
                        " s.Address, s.StrSum, s.NakSum, s.DopSum, s.BegDate, s.EndDate, s.BolMonths,"
                        " s.BolDays, s.BezMonths, s.BezDays"),
         QStringLiteral("FROM ") + tables.Records + QStringLiteral(" s"),
         QStringLiteral("WHERE ") + job.Where + QStringLiteral(" AND s.PackNum = ANY(") + SqlIntArrayText(packs) + u')',
         QStringLiteral("ORDER BY s.PackNum, s.Num, s.ID")});
    RunQuery(&query, true);
    // The record kind comes from the period count of the pack's row, not from the record's own
    // periods. It is the same test BuildPfrTextFiles makes for the document type line, so both
    // name one kind: in a pack with periods, a record without any is still ИН41.
    QHash<int, int> withPeriods;
    for (const TPfrTextPack& p : job.Packs)
        withPeriods.insert(p.PackNum, p.Periods);
    QHash<int, QStringList> lines;
    for (; !query.Eof(); query.Next()) {
        const int pack = query.Field(1).AsInteger();
        const QString kind = withPeriods.value(pack) > 0 ? QStringLiteral("ИН41") : QStringLiteral("ИН42");
        const QList<TTextPeriod> own = periods.value(query.Field(0).AsInteger());
        TTextLine record;
        record.Q(kind)
            .N(StoredInt(query.Field(2)))
            .Q(query.Field(3).AsString())
            .Q(query.Field(4).AsString())
            .Q(query.Field(5).AsString())
            .Q(query.Field(6).AsString())
            .N(job.Year)
            .Q(query.Field(7).AsString())
            .M(query.Field(8).AsCurrency())
            .M(query.Field(9).AsCurrency())
            .M(query.Field(10).AsCurrency())
            .D(TextFieldDate(query.Field(11)))
            .D(TextFieldDate(query.Field(12)));
        // Fields 13 to 16 are the two pairs of months and days, taken in the order of the SELECT
        // list; a new column has to go after them or the indexes here must move.
        for (int i = 13; i <= 16; ++i)
            record.N(StoredInt(query.Field(i)));
        // The record has 19 fields, the count of its periods the 20th; the
        // field list names 18, the 19th stays empty.
        record.D(job.FillDate).N(QString());
        // Without periods the 20th field is left out altogether, so the line ends with the comma
        // before the empty 19th.
        if (!own.isEmpty())
            record.N(static_cast<int>(own.size()));
        // The query's order by pack, number and key is the order in the file. The record must be
        // appended before its periods, since only their position ties them to it.
        lines[pack] << record.Text();
        // Period numbers start again from 1 for each record.
        int number = 0;
        for (const TTextPeriod& p : own)
            lines[pack] << TTextLine()
                               .Q(QStringLiteral("СТАЖ"))
                               .N(++number)
                               .D(p.Beg)
                               .D(p.End)
                               .Q(QString())
                               .Q(QString())
                               .Q(QString())
                               .N(0)
                               .N(0)
                               .N(QString())
                               .Q(p.Code)
                               .Q(QString())
                               .N(0)
                               .N(0)
                               .M(Currency())
                               .Q(QString())
                               .M(Currency())
                               .N(0)
                               .Text();
    }
    query.Close();
    return lines;
}

// Three sums side by side, in the order StrSum, NakSum, DopSum for records and PayType 1, 2, 3 for
// payments. The subtraction in DebtSql relies on the two orders matching.
struct TYearSums {
    Currency Parts[3];
    void Add(const TYearSums& other)
    {
        for (int i = 0; i < 3; ++i)
            Parts[i] += other.Parts[i];
    }
    // Negative sums count as well, so an overpaid year is kept; parts such as 100 and -100 do not
    // cancel each other out.
    bool Any() const { return Parts[0] != Currency() || Parts[1] != Currency() || Parts[2] != Currency(); }
};

// Year lines of the statement of one kind and their totals.
QStringList YearLines(TLwQuery& query, const QString& kind, const QStringList& sql, TYearSums& total)
{
    query.SetSql(sql);
    RunQuery(&query, true);
    QStringList lines;
    for (; !query.Eof(); query.Next()) {
        TYearSums sums;
        for (int i = 0; i < 3; ++i)
            sums.Parts[i] = query.Field(1 + i).AsCurrency();
        // A year with three zero sums gets no line, and so is not counted in the line counts of
        // the ВУПЛ line; the totals are the same either way.
        if (!sums.Any())
            continue;
        total.Add(sums);
        lines << TTextLine()
                     .Q(kind)
                     .N(query.Field(0).AsInteger())
                     .M(sums.Parts[0])
                     .M(sums.Parts[1])
                     .M(sums.Parts[2])
                     .Text();
    }
    query.Close();
    return lines;
}

// Turns payment rows into one row per year with a column per payment type. The year is that of
// RepMY, the period paid for, whereas callers limit the date of registration, RegDate, through
// cond. A type with no payments in a year gives null, hence the COALESCE in the callers.
QString PaidParts(const QString& cond)
{
    return QStringLiteral("SELECT EXTRACT(YEAR FROM RepMY)::int AS y,"
                          " SUM(CASE WHEN PayType=1 THEN PaySum END) AS p1,"
                          " SUM(CASE WHEN PayType=2 THEN PaySum END) AS p2,"
                          " SUM(CASE WHEN PayType=3 THEN PaySum END) AS p3 FROM IncPay WHERE ")
           + cond + QStringLiteral(" GROUP BY 1");
}

// The debt of every year up to the last one (counted by yearCmp against
// the year) less what was paid for it by the end of the payments' period.
QStringList DebtSql(int year, const QString& yearCmp)
{
    // For 2012, "<" takes records up to 2011 less payments registered up to 2011, and "<=" moves
    // both limits to 2012. If 500 was due for 2011, 300 of it paid in 2011 and 200 in 2012, the
    // opening debt of 2011 is 200 and the closing one 0, so its closing line is dropped.
    const QString y = SqlInt(year);
    return {QStringLiteral("WITH a AS (SELECT iYear AS y, SUM(StrSum) AS a1, SUM(NakSum) AS a2, SUM(DopSum) AS a3"
                           " FROM IncIndSved WHERE iYear ")
                + yearCmp + y + QStringLiteral(" GROUP BY iYear), p AS (")
                + PaidParts(QStringLiteral("EXTRACT(YEAR FROM RegDate) ") + yearCmp + y) + u')',
            QStringLiteral("SELECT a.y, COALESCE(a1,0)-COALESCE(p1,0), COALESCE(a2,0)-COALESCE(p2,0),"
                           " COALESCE(a3,0)-COALESCE(p3,0) FROM a LEFT JOIN p ON p.y=a.y ORDER BY a.y")};
}

// The ВУПЛ line stands before the year lines but carries their totals and counts, so the three
// groups are collected first and the file is put together at the end.
QStringList StatementFile(const TPfrTextJob& job, const TSqlTStrings& pars)
{
    TLwQuery query;
    const QString y = SqlInt(job.Year);
    TYearSums start, paid, end;
    const QStringList startLines =
        YearLines(query, QStringLiteral("ЗНЧЛ"), DebtSql(job.Year, QStringLiteral("<")), start);
    // Payments registered in the year for the year or earlier ones; a
    // payment for a later year is not the year's.
    const QStringList paidLines =
        YearLines(query, QStringLiteral("УПЛЧ"),
                  {QStringLiteral("SELECT y, COALESCE(p1,0), COALESCE(p2,0), COALESCE(p3,0) FROM (")
                   + PaidParts(QStringLiteral("EXTRACT(YEAR FROM RegDate)=") + y
                               + QStringLiteral(" AND EXTRACT(YEAR FROM RepMY)<=") + y)
                   + QStringLiteral(") p ORDER BY y")},
                  paid);
    const QStringList endLines = YearLines(query, QStringLiteral("ЗКНЦ"), DebtSql(job.Year, QStringLiteral("<=")), end);
    // An aggregate without GROUP BY gives exactly one row even when no record matches, which is
    // why the fields are read with no check for the end. The counts and sums follow job.Where,
    // while the debts above cover whole years of the table.
    query.SetSql({QStringLiteral("SELECT COUNT(DISTINCT s.PackNum), COUNT(*), SUM(s.StrSum), SUM(s.NakSum),"
                                 " SUM(s.DopSum) FROM IncIndSved s WHERE ")
                  + job.Where});
    RunQuery(&query, true);
    TTextLine statement;
    statement.Q(QStringLiteral("ВУПЛ"))
        .N(1)
        .N(job.Year)
        .D(QDate(job.Year, 12, 31))
        .N(query.Field(0).AsInteger())
        .N(query.Field(1).AsInteger())
        .Q(QStringLiteral("НР"))
        .Q(QString())
        .Q(QStringLiteral("М"))
        .M(query.Field(2).AsCurrency())
        .M(query.Field(3).AsCurrency())
        .M(query.Field(4).AsCurrency());
    query.Close();
    // Nine sums in the order opening debt, paid, closing debt. The line counts after them and the
    // groups of lines below keep that same order.
    for (const TYearSums* sums : {&start, &paid, &end})
        statement.M(sums->Parts[0]).M(sums->Parts[1]).M(sums->Parts[2]);
    statement.D(job.FillDate)
        .N(static_cast<int>(startLines.size()))
        .N(static_cast<int>(paidLines.size()))
        .N(static_cast<int>(endLines.size()));
    // The statement goes out as pack 1 with a single document, matching the file name
    // BuildPfrTextFiles gives it.
    QStringList lines = FileHead(job, pars, 1, QStringLiteral("ВУПЛ"), 1, nullptr);
    lines << statement.Text() << startLines << paidLines << endLines;
    return lines;
}

// Adds a file only if every character of its text exists in code page 866. Otherwise the error
// names the file and the characters, and the list stays as it was.
bool TakeTextFile(const QString& name, const QStringList& lines, QList<TPfrTextFile>& files, QString& error)
{
    // The join puts line breaks between lines only; the last line gets its own here.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QString losses = Oem866Losses(text);
    if (!losses.isEmpty()) {
        error = QStringLiteral("В данных файла ") + name + QStringLiteral(" есть знаки, которых нет в кодировке 866: ")
                + losses;
        return false;
    }
    files.append({name, ToOem866(text)});
    return true;
}

} // namespace

// The digits run on across the dot: code 123 and pack 7 give 000123 and 00007, together
// 00012300007, so the name is 00012300.007. Padding never cuts, so a code longer than six
// characters makes the part after the dot longer.
QString PfrTextFileName(const QString& enterpriseCode, int pack)
{
    const QString name =
        enterpriseCode.trimmed().rightJustified(6, u'0') + QStringLiteral("%1").arg(pack, 5, 10, QLatin1Char('0'));
    return name.left(8) + u'.' + name.mid(8);
}

QString CheckPfrTextParameters(const TSqlTStrings& pars)
{
    // One empty value is enough to return the message, which then lists all six names and not just
    // the empty one. An empty result means that all are filled in.
    const QStringList names{kParPfrRegion, kParPfrDistrict, kParPfrEnterprise, kParInn, kParKpp, kParFullName};
    for (const QString& name : names)
        if (EnterpriseValue(pars, name).isEmpty())
            return QStringLiteral(
                       "Невозможно создать файл.\r\nЗаполните в настройке предприятия следующие значения:\r\n")
                   + names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return QString();
}

// Puts the pack files in the list's order, then the statement. After a false result the list may
// already hold the earlier files, so the caller must drop it.
bool BuildPfrTextFiles(const TPfrTextJob& job, const TSqlTStrings& pars, QList<TPfrTextFile>& files, QString& error)
{
    const QString code = EnterpriseValue(pars, kParPfrEnterprise);
    const bool statement = job.Form == TPfrPackForm::Quarterly;
    QList<int> packs;
    for (const TPfrTextPack& p : job.Packs) {
        // A pack that the list shows in two rows (two branches, quarters or
        // pack types) has its records in one file, but its pack and
        // document type lines would speak for one row only: its count,
        // sums and kind would not be those of the records that follow.
        if (packs.contains(p.PackNum)) {
            error = QStringLiteral("Пачка №") + QString::number(p.PackNum)
                    + QStringLiteral(" занимает в списке несколько строк: файл пачки не может описать их одной.\r\n"
                                     "Перенумеруйте пачки, чтобы у каждой строки был свой номер.");
            return false;
        }
        packs << p.PackNum;
    }
    // Pack 1 is the statement's name: its file would be overwritten.
    if (statement && packs.contains(1)) {
        error = QStringLiteral("Пачка №1 получила бы имя файла ведомости уплаты ") + PfrTextFileName(code, 1)
                + QStringLiteral(".\r\nПеренумеруйте пачки, начиная с 2.");
        return false;
    }
    // Runs after the checks above, because the result has one entry per pack number. With no packs
    // the queries are skipped, yet a quarterly job still gets its statement.
    const QHash<int, QStringList> records = packs.isEmpty() ? QHash<int, QStringList>() : RecordLines(job, packs);
    for (const TPfrTextPack& p : job.Packs) {
        QStringList lines = FileHead(job, pars, p.PackNum,
                                     p.Periods > 0 ? QStringLiteral("ИН41") : QStringLiteral("ИН42"), p.Amount, &p);
        // A pack for which no record was found yields an empty list, and its file then consists of
        // the four head lines.
        lines << records.value(p.PackNum);
        if (!TakeTextFile(PfrTextFileName(code, p.PackNum), lines, files, error))
            return false;
    }
    if (statement && !TakeTextFile(PfrTextFileName(code, 1), StatementFile(job, pars), files, error))
        return false;
    return true;
}

bool SavePfrTextFiles(const TPfrTextJob& job, const TSqlTStrings& pars)
{
    TLwSqlIniFile* settings = ProgramSettings();
    // The settings object may be absent; the dialog then opens with no folder offered.
    const QString offered = settings ? settings->ReadString(kTextFolderSection, kTextFolderKey, QString()) : QString();
    const QString folder = Dialogs().ChooseFolder(QStringLiteral("Выберите папку"), offered);
    if (folder.isEmpty())
        return false;
    QList<TPfrTextFile> files;
    QString error;
    // Everything is built before the first write, so a refused pack or a character outside the
    // code page leaves the folder untouched.
    if (!BuildPfrTextFiles(job, pars, files, error)) {
        ShowError(error);
        return false;
    }
    QDir().mkpath(folder);
    for (const TPfrTextFile& f : files) {
        QSaveFile file(QDir(folder).filePath(f.Name));
        // QSaveFile writes to a temporary file and puts it under the final name only on commit.
        // The checks stop at the first failure, so after a short write there is no commit and an
        // existing file of that name stays as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(f.Bytes) != f.Bytes.size() || !file.commit()) {
            ShowError(QStringLiteral("Невозможно сохранить файл.\r\nДля выяснения причины обратитесь к своему "
                                     "системному администратору."));
            return false;
        }
    }
    return true;
}
