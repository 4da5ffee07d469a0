/*
 * Checks the way from a report definition and a workbook template to a finished workbook. The
 * static helpers for names, copies and SQL text come first, then the template class alone with
 * small workbooks, then whole runs against a database. Python scripts using openpyxl write these
 * small templates and read results back, so a mistake shared by the program's own reading and
 * writing would still show. In a full run, Build refuses a source that is its own master before
 * anything else happens; otherwise the script before, the data and the script after follow, the
 * last even when a source fails.
 */
#include "libmain/print/xlreports/xlreportrun.h"

#include "libmain/filter/fltreglist.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/print/xlreports/xlsxtemplate.h"
#include "libmain/util/sqltext.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/print/xlreports/xlfixture.h"
#include "tests/support/testdatabase.h"
#include "tests/support/xlsxread.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using xltest::kNamesScript;
using xltest::kNasty;

TEST(XLReportRun, file_names_and_copies_from_what_the_user_typed)
{
    // Slashes of both kinds and blanks become underscores, so the name typed by the user cannot
    // turn into a path with folders. The second argument picks the .xlsm ending.
    EXPECT_EQ(TXLReportRun::TemplateFileName(QStringLiteral("Мой отчет\\1")), QStringLiteral("Мой_отчет_1.xlsx"));
    EXPECT_EQ(TXLReportRun::TemplateFileName(QStringLiteral("a/b"), true), QStringLiteral("a_b.xlsm"));
    // Anything that is not a positive number means one copy; blanks around a number do not matter.
    const std::pair<const char*, int> copies[] = {{"", 1}, {"0", 1}, {"-2", 1}, {"x", 1}, {"3", 3}, {" 2 ", 2}};
    for (const auto& [text, n] : copies)
        EXPECT_EQ(TXLReportRun::CopiesFromText(QString::fromLatin1(text)), n) << text;
}

TEST(XLReportRun, a_detail_sql_gets_the_masters_values_as_literals_by_whole_name)
{
    // The double colon of x::int is a cast, not a parameter. The name :empcodex begins like
    // :EmpCode but is another one, so a replacement by prefix would leave 5x behind.
    const QString sql = QStringLiteral("SELECT x::int FROM t WHERE EmpCode=:EmpCode AND k = :empcodex AND n = :Name "
                                       "AND m = :Нет");
    const QStringList names = TXLReportRun::SqlParamNames(sql);
    EXPECT_EQ(names, (QStringList{"EmpCode", "empcodex", "Name", "Нет"}));
    // The callback returns a finished literal, quotes included, which goes in unchanged; false
    // makes the parameter NULL. The $1 and \1 in the value must stay plain text and not act as
    // references of a pattern replacement.
    const QString out = TXLReportRun::SubstituteParams(sql, names, [](const QString& name, QString& literal) {
        if (name.compare(QLatin1String("EmpCode"), Qt::CaseInsensitive) == 0)
            literal = QStringLiteral("5");
        else if (name == QLatin1String("Name"))
            literal = QStringLiteral("'$1 \\1 О''Брайен'");
        else
            return false;
        return true;
    });
    EXPECT_EQ(out, QStringLiteral("SELECT x::int FROM t WHERE EmpCode=5 AND k = NULL AND n = '$1 \\1 О''Брайен' "
                                  "AND m = NULL"));
}

// A master row's value that names another parameter stays a value: the
// text of the next value never leaves its quotes, on the real server too.
TEST(XLReportRun, a_masters_value_naming_another_parameter_lets_no_value_out_of_its_quotes)
{
    const QString sql = QStringLiteral("SELECT :Name || '|' || :Extra");
    const QStringList names = TXLReportRun::SqlParamNames(sql);
    const QString extra = QStringLiteral(" || (SELECT max(rolname) FROM pg_roles WHERE rolsuper) || ");
    // All names must be replaced in one pass over the original text. Done one after another, the
    // :Extra inside the quotes of the first value would be replaced too, its quotes would end the
    // literal early, and the SELECT in the second value would run.
    const QString out = TXLReportRun::SubstituteParams(sql, names, [&](const QString& name, QString& literal) {
        literal = SqlValue(QVariant(name == QLatin1String("Name") ? QStringLiteral(":Extra") : extra));
        return true;
    });
    EXPECT_EQ(out,
              QStringLiteral("SELECT ':Extra' || '|' || ' || (SELECT max(rolname) FROM pg_roles WHERE rolsuper) || '"));
    TestDatabase db;
    // The server must hand back both values as plain text; had the inner SELECT run, a role name
    // would stand in its place.
    EXPECT_EQ(db.Connection().Exec(out).TextAt(0, 0), QStringLiteral(":Extra|") + extra);
}

TEST(XLReportRun, a_template_in_the_old_binary_format_is_refused_with_advice)
{
    // Only the first eight bytes tell the format here, the rest being zeros, so the advice must
    // come from the start of the file before it is opened as a package.
    QByteArray bytes = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0');
    try {
        TXlsxTemplate t(bytes);
        // FAIL returns from the test instead of throwing, so the handler below does not catch it.
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("старом двоичном формате .xls"))) << e.Message().toStdString();
    }
    // Bytes of no known format are refused as well, without any check of the message.
    EXPECT_THROW(TXlsxTemplate(QByteArray("not a workbook")), Exception);
}

// A template written at path by the independent reader: lines run with its
// new workbook as wb and the active sheet as ws.
TXlsxTemplate MadeByReader(const char* lines, const QString& path)
{
    // The lines are pasted at the top level of the script, so they must start without indentation.
    const QByteArray script = QByteArray("import sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n") + lines
                              + "\nwb.save(sys.argv[1])\n";
    RunPython(script.constData(), path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("no template at ") + path);
    // The template is built from the bytes; the file stays at path, and a test can read it again
    // for an unfilled copy.
    return TXlsxTemplate(file.readAll());
}

// Named values only, as a form's page headers and footers take them.
class TFooterValues : public TXlsxTemplateData {
public:
    // There are no rows and no fields, so a tag such as {Data.Field} finds no value and whatever
    // gets filled in comes from ParamValue.
    int OpenRows(const QString&) override { return 0; }
    void SetRow(const QString&, int) override {}
    bool FieldValue(const QString&, const QString&, QVariant&) override { return false; }
    bool ParamValue(const QString& name, QVariant& value) override
    {
        // The first name is compared without regard to case, which lets {подпись} find it; the
        // date's name must match exactly. Returning false tells the caller that the name is
        // unknown.
        if (name.compare(QStringLiteral("Подпись"), Qt::CaseInsensitive) == 0)
            value = kNasty + QStringLiteral(" & <Ко>");
        else if (name == QStringLiteral("Дата"))
            value = QVariant::fromValue(TDateTime::FromDate(2012, 3, 5));
        else
            return false;
        return true;
    }
};

TEST(XLReportRun, page_headers_and_footers_take_named_values_with_their_ampersands_doubled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("footer.xlsx"));
    // Two sheets, a header and footers, odd and even pages: each has to be reached. The right
    // footer mixes unknown tags with the page code &P, all of which must survive.
    TXlsxTemplate workbook = MadeByReader(R"(
ws['A1'] = 'Лист'
ws.oddHeader.center.text = 'от {Дата}'
ws.oddFooter.left.text = '{подпись}'
ws.oddFooter.right.text = '{Нет} {Data.Field} &P'
wb.create_sheet('Второй').evenFooter.left.text = 'Второй {Подпись}'
)",
                                          path);
    TFooterValues values;
    EXPECT_TRUE(workbook.FillPageHeaders(values));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    workbook.Write(out);
    const QString read = QString::fromUtf8(RunPython(R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
a, b = wb.worksheets
print(json.dumps([a.oddHeader.center.text, a.oddFooter.left.text, a.oddFooter.right.text, b.evenFooter.left.text],
                 ensure_ascii=False))
)",
                                                     out))
                             .trimmed();
    // An ampersand starts a code in header and footer text, so those in a value are doubled to
    // show as one. The template's own &P stays single, or the page number would be lost.
    const QString signedBy = QString(kNasty).replace(u'&', QStringLiteral("&&")) + QStringLiteral(" && <Ко>");
    EXPECT_EQ(QJsonDocument::fromJson(read.toUtf8()).array(),
              (QJsonArray{QStringLiteral("от 05.03.2012"), signedBy, QStringLiteral("{Нет} {Data.Field} &P"),
                          QStringLiteral("Второй ") + signedBy}))
        << read.toStdString();

    // A workbook whose footers name nothing known stays as it was.
    class TNoValues : public TFooterValues {
    public:
        // Knows no name at all, so no tag in the footers can be filled.
        bool ParamValue(const QString&, QVariant&) override { return false; }
    } none;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read from the file again because workbook has had its tags filled already. The false result
    // tells the caller that nothing was changed.
    TXlsxTemplate untouched(file.readAll());
    EXPECT_FALSE(untouched.FillPageHeaders(none));
}

TEST(XLReportRun, values_among_text_are_written_as_accountants_read_them)
{
    const QString nbsp(QChar(0x00A0));
    // The type decides the form. Currency gets two decimals, a comma and groups parted by no-break
    // spaces, so -1234567.891 becomes -1 234 567,89; a plain double only changes its point to a
    // comma, and whole numbers stay ungrouped. A date shows its time only when it has one, and an
    // empty date or a null gives empty text.
    const std::pair<QVariant, QString> cases[] = {
        {QVariant::fromValue(Currency::Parse(QStringLiteral("1500.5"))), QStringLiteral("1") + nbsp + "500,50"},
        {QVariant::fromValue(Currency::Parse(QStringLiteral("-1234567.891"))),
         QStringLiteral("-1") + nbsp + "234" + nbsp + "567,89"},
        {QVariant::fromValue(Currency()), QStringLiteral("0,00")},
        {QVariant(2.5), QStringLiteral("2,5")},
        {QVariant(qlonglong(12345678901)), QStringLiteral("12345678901")},
        {QVariant(42), QStringLiteral("42")},
        {QVariant::fromValue(TDateTime::FromDate(2020, 12, 5)), QStringLiteral("05.12.2020")},
        {QVariant::fromValue(TDateTime::FromDate(2020, 12, 5) + TDateTime::FromTime(14, 30).Value()),
         QStringLiteral("05.12.2020 14:30")},
        {QVariant::fromValue(TDateTime()), QString()},
        {QVariant(true), QStringLiteral("Да")},
        {QVariant(false), QStringLiteral("Нет")},
        {VarNull(), QString()},
        {QVariant(), QString()},
        {QVariant(QStringLiteral("Иванов")), QStringLiteral("Иванов")},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(TXlsxTemplate::ValueText(value), text) << value.typeName() << " " << text.toStdString();
}

// One named amount, as every amount reaches a template from a data source.
class TAmountValue : public TFooterValues {
public:
    bool ParamValue(const QString& name, QVariant& value) override
    {
        // Other names go to the base class, which is how {Дата} in the same cell gets its value.
        if (name != QStringLiteral("Сумма"))
            return TFooterValues::ParamValue(name, value);
        value = QVariant::fromValue(Currency::Parse(QStringLiteral("1500.5")));
        return true;
    }
};

TEST(XLReportRun, an_amount_inside_a_text_cell_keeps_its_digits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("amount.xlsx"));
    TXlsxTemplate workbook = MadeByReader(R"(
ws['A1'] = 'Сумма: {Сумма} руб. на {Дата}'
ws['A2'] = '{Сумма}'
)",
                                          path);
    TAmountValue values;
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    // With an empty list here and no rows in the data, the cells are filled from the named values
    // alone.
    workbook.Fill({}, values, out);
    const QString read = QString::fromUtf8(RunPython(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(json.dumps([ws['A1'].value, ws['A2'].value], ensure_ascii=False))
)",
                                                     out))
                             .trimmed();
    const QJsonArray cells = QJsonDocument::fromJson(read.toUtf8()).array();
    // Unreadable output parses to an empty array, so the size is checked before the elements are
    // used.
    ASSERT_EQ(cells.size(), 2) << read.toStdString();
    EXPECT_EQ(cells[0].toString(),
              QStringLiteral("Сумма: 1") + QChar(0x00A0) + QStringLiteral("500,50 руб. на 05.03.2012"));
    // A cell that holds nothing but the tag receives the number itself, so it can still be
    // calculated with; only an amount among other text becomes formatted text.
    EXPECT_DOUBLE_EQ(cells[1].toDouble(), 1500.5);
}

// Gives the tests below their own suite name; the report object, the folder and the log come from
// the shared fixture.
class XLReportRuns : public xltest::XLReportDb {};

TEST_F(XLReportRuns, a_master_with_details_fills_its_band_once_per_row_with_the_details_inside)
{
    QString folder;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        // The inner block ends the run's life before the checks, since its temporary folder is
        // there from construction and goes with the object.
        TXLReportRun run(*object, nullptr);
        folder = QFileInfo(run.OutputPath()).absolutePath();
        EXPECT_TRUE(QDir(folder).exists());
        run.Build(path);
        EXPECT_TRUE(run.Notes.isEmpty());
    }
    EXPECT_FALSE(QDir(folder).exists()) << "the run's temporary folder goes with it";
    // Both scripts ran once and in order, the first with the year's value.
    EXPECT_EQ(Log(), QStringLiteral("before 2024|after"));
    const QJsonObject book = ReadXlsx(path);
    // The reader reports its own failure under the key error; stopping here shows that text
    // instead of a row of failed cells.
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_EQ(Cell(book, "A1"), QStringLiteral("Отчет за 2024 год"));
    EXPECT_EQ(Cell(book, "A2"), QStringLiteral("Иванов"));
    // The type is checked beside the value: a number written as text would look the same in the
    // sheet.
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B2")).value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("B2")).value(QStringLiteral("v")).toDouble(), 1.0);
    EXPECT_EQ(Cell(book, "C2"), QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"));
    // The first master is in row 2 with its details in rows 3 to 5, the second in row 6 with rows
    // 7 to 9, which pushes the total to row 10.
    const char* lines[][3] = {{"A3", "C3", "а"}, {"A4", "C4", "б"}, {"A5", "C5", "в"},
                              {"A7", "C7", "г"}, {"A8", "C8", "д"}, {"A9", "C9", "е"}};
    const double amounts[] = {10, 20, 30, 1, 2, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Cell(book, lines[i][0]), QStringLiteral("Строка ") + QString::fromUtf8(lines[i][2])) << lines[i][0];
        EXPECT_EQ(XlsxCell(book, QString::fromLatin1(lines[i][1])).value(QStringLiteral("v")).toDouble(), amounts[i]);
        // Skips the second master's row: i = 2 gives D5 and i = 3 gives D7.
        EXPECT_EQ(Cell(book, (QStringLiteral("D") + QString::number(i < 3 ? 3 + i : 4 + i)).toLatin1().constData()),
                  QStringLiteral("{Нет.Такого}"))
            << "an unknown tag stays";
    }
    EXPECT_EQ(Cell(book, "A6"), kNasty);
    EXPECT_EQ(Cell(book, "B6"), QStringLiteral("2"));
    EXPECT_EQ(Cell(book, "A10"), QStringLiteral("Итого"));
    // The sum has to cover the grown band from the first detail to the last, row 6 between them
    // included.
    EXPECT_EQ(Cell(book, "C10"), QStringLiteral("=SUM(C3:C9)"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A11")).value(QStringLiteral("v")).toDouble(), 2024.0);
    const QStringList merged = book.value(QStringLiteral("merged")).toVariant().toStringList();
    // Each copy of the detail row needs its own merged cells, while the master rows 2 and 6 have
    // none.
    EXPECT_EQ(merged, (QStringList{"A1:D1", "A3:B3", "A4:B4", "A5:B5", "A7:B7", "A8:B8", "A9:B9"}));
    const QJsonObject names = QJsonDocument::fromJson(RunPython(kNamesScript, path)).object();
    // The defined names grow with the rows. Lines_Range runs from the first detail of the first
    // master to the last of the second, so it also takes in the second master's row.
    EXPECT_EQ(names.value(QStringLiteral("Emp_Range")).toString(), QStringLiteral("'Лист1'!$A$2:$D$9"));
    EXPECT_EQ(names.value(QStringLiteral("Lines_Range")).toString(), QStringLiteral("'Лист1'!$A$3:$D$9"));
}

TEST_F(XLReportRuns, a_failing_data_source_still_runs_the_script_after)
{
    // The table does not exist, so the error comes from the server after the script before has
    // already run.
    static_cast<TXLQueryItem*>(object->Queries.Item(1))->Lines = {QStringLiteral("SELECT * FROM нет_такой_таблицы")};
    TXLReportRun run(*object, nullptr);
    EXPECT_ANY_THROW(run.Build(dir.filePath(QStringLiteral("out.xlsx"))));
    EXPECT_EQ(Log(), QStringLiteral("before 2024|after"));
    // A failed run must leave no file at the target path, where it could be taken for a finished
    // report.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.xlsx"))));
}

TEST_F(XLReportRuns, a_source_that_is_its_own_master_is_refused_before_anything_runs)
{
    // The alias differs from the source's own name Lines in case only, so the comparison has to
    // ignore case to find the loop.
    static_cast<TXLQueryItem*>(object->Queries.Item(1))->MasterAlias = QStringLiteral("lines");
    TXLReportRun run(*object, nullptr);
    try {
        run.Build(dir.filePath(QStringLiteral("out.xlsx")));
        FAIL() << "built";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Источник данных \"Lines\" не может быть главным сам для себя"));
    }
    // An empty log shows that not even the script before has run.
    EXPECT_EQ(Log(), QString());
}

TEST_F(XLReportRuns, required_parameters_are_checked_by_type_and_entry_point_names_are_not_asked)
{
    struct Case {
        int type;
        QVariant value;
        bool refused;
    };
    // What counts as empty depends on the type: 0 for an integer, blanks for a string, an unset
    // date. A float as small as 1e-12 counts as zero, the string 0 is a value, and false is a
    // valid answer for a boolean.
    const Case cases[] = {
        {TXLParamItem::ptInteger, 0, true},
        {TXLParamItem::ptInteger, 7, false},
        {TXLParamItem::ptString, QString(), true},
        {TXLParamItem::ptString, QStringLiteral("  "), true},
        {TXLParamItem::ptString, QStringLiteral("0"), false},
        {TXLParamItem::ptDate, QVariant::fromValue(TDateTime()), true},
        {TXLParamItem::ptFloat, 1e-12, true},
        {TXLParamItem::ptBoolean, false, false},
    };
    auto* year = static_cast<TXLParamItem*>(object->Params.FindByName(QStringLiteral("Год")));
    for (const Case& c : cases) {
        year->ParType = c.type;
        year->Value = c.value;
        // The run is made after the parameter is changed, and anew for each case, so no state is
        // carried over.
        TXLReportRun run(*object, nullptr);
        EXPECT_EQ(run.CheckParams(), c.refused ? QStringLiteral("Параметр \"Год\" не должен быть пустым") : QString())
            << c.type << ' ' << c.value.toString().toStdString();
    }
    year->ParType = TXLParamItem::ptInteger;
    // Back to a value refused above, so the empty result below can only be due to the entry
    // point's name.
    year->Value = 0;
    TXLPointParamData points;
    // Matches Год without regard to case. No value is set: the name alone is enough for the
    // parameter not to be asked for or checked.
    points.Add().Name = QStringLiteral("год");
    // The run gets a pointer to points, which is declared first and so outlives it.
    TXLReportRun run(*object, &points);
    EXPECT_TRUE(run.AskedParams().empty());
    EXPECT_EQ(run.CheckParams(), QString());
}

} // namespace
