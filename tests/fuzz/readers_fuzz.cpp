/*
 * Feeds changed copies of well-formed files to three readers: the xlsx template, the rowset file
 * and the dBase table. Each test builds its seeds with helpers or writers, hands them to TFuzzRun
 * with tokens of that format, and gives it a callback that reads one input as far as a program
 * would. The callback returns true once the reading is through, which lets a changed input join
 * the corpus; an Exception leaves it out, and another standard exception fails the test. TFuzzData
 * stands behind the template as its source of values.
 */
#include "libmain/memtable/mtable.h"
#include "libmain/print/recordsetfile.h"
#include "libmain/print/xlreports/xlsxtemplate.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/dbftable.h"
#include "platform/dbfwriter.h"
#include "tests/fuzz/mutator.h"
#include "tests/support/zipparts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Data for a template: a band "Emp" of two rows and a named value.
class TFuzzData : public TXlsxTemplateData {
public:
    int OpenRows(const QString&) override { return 2; }
    void SetRow(const QString&, int row) override { row_ = row; }
    // The band's name is ignored and any field is answered, so a placeholder damaged by a mutation
    // still gets a value. Row 1 gives 1005 for Sum and day number 46001 for Day; other names get a
    // text with Cyrillic letters, an ampersand and angle brackets, which the filler has to escape
    // in XML.
    bool FieldValue(const QString&, const QString& field, QVariant& value) override
    {
        if (field == QLatin1String("Sum"))
            value = QVariant::fromValue(Currency::FromInt(row_ * 1000 + 5));
        else if (field == QLatin1String("Day"))
            value = QVariant::fromValue(TDateTime(46000.0 + row_));
        else
            value = QStringLiteral("Иванов & <Ко> %1").arg(row_);
        return true;
    }
    bool ParamValue(const QString& name, QVariant& value) override
    {
        // The value is set even when the answer is false; only the one known name is reported as
        // found.
        value = name;
        return name == QLatin1String("Год");
    }

private:
    int row_ = 0;
};

TZipParts TemplateParts()
{
    // Row 2 is the band and row 3 holds a sum over it, so filling two rows has a formula, a named
    // cell and a merge below the band to deal with.
    TZipParts parts = MinimalWorkbookParts(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Отчет за {Год}</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>{Emp.Name}</t></is></c>"
        "<c r=\"B2\" t=\"inlineStr\"><is><t>{Emp.Sum}</t></is></c><c r=\"C2\" s=\"1\" t=\"inlineStr\"><is><t>{Emp.Day}"
        "</t></is></c></row>"
        "<row r=\"3\"><c r=\"B3\"><f>SUM(B2:B2)</f><v>0</v></c></row>",
        "<definedName name=\"Emp_Range\">'Лист1'!$2:$2</definedName>"
        "<definedName name=\"Итог\">'Лист1'!$B$3</definedName>");
    // Relies on the sheet being the last part: in another part the replacement would find no
    // closing sheetData tag and quietly change nothing.
    QByteArray& sheet = parts.last().second;
    sheet.replace("</sheetData>", "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A3:A3\"/></mergeCells>"
                                  "<headerFooter><oddHeader>&amp;C{Год}</oddHeader></headerFooter>");
    return parts;
}

// The template reader: the zip around the parts, then the parts themselves
// (a mutated part zipped again, so that the XML is reached past the check
// sums), filled into a workbook.
TEST(FuzzShort, the_xlsx_template_reader_refuses_or_fills_every_input)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = QDir(dir.path()).filePath(QStringLiteral("out.xlsx"));
    const TZipParts parts = TemplateParts();
    // Shared by both runs below. Each call makes a new workbook and new data, so nothing carries
    // over from one input to the next, while the output path is the same each time.
    auto fill = [&](const QByteArray& bytes) {
        TXlsxTemplate workbook(bytes);
        TFuzzData data;
        workbook.DefinedNames();
        workbook.FillPageHeaders(data);
        workbook.Fill({{QStringLiteral("Emp"), QStringLiteral("Emp_Range")}}, data, out);
        return true;
    };
    // Here the mutations hit the archive's own bytes, and the tokens are signatures of zip
    // records.
    TFuzzRun whole({ZipParts(parts), ZipParts(parts, true)}, {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06"});
    whole.Run(TFuzzRun::Runs(150), fill);

    QList<QByteArray> sheets;
    for (const auto& part : parts)
        sheets << part.second;
    // The tokens aim at limits: XFE1048577 is one column and one row past the last cell of an xlsx
    // sheet, XFD1048576, and $1:$0 is a range that ends before it starts.
    TFuzzRun inside(sheets, {"<row r=\"0\">", "<c r=\"XFE1048577\">", "<row r=\"2147483647\"/>", "<f>", "</f>",
                             "<definedName name=\"Emp_Range\">'Лист1'!$1:$0</definedName>", "{Emp.Name}", "{Год}",
                             "<mergeCell ref=\"A1:ZZZ9\"/>", "&amp;"});
    inside.Run(TFuzzRun::Runs(300), [&](const QByteArray& part) {
        TZipParts changed = parts;
        // The slot is drawn at random, so a part may also land in the place of another, such as
        // sheet XML where the workbook is expected. The draw uses the run's own generator, which
        // keeps it repeatable from the seed.
        changed[inside.Below(changed.size())].second = part;
        return fill(ZipParts(changed));
    });
}

// Every kind of field the rowset file knows, with values at their edges.
QByteArray RowsetSeed(const QString& path)
{
    TMTable table;
    table.AddField(QStringLiteral("Имя"), ftString, 20);
    table.AddField(QStringLiteral("Целое"), ftInteger);
    table.AddField(QStringLiteral("Малое"), ftSmallint);
    table.AddField(QStringLiteral("Большое"), ftLargeint);
    table.AddField(QStringLiteral("Дробь"), ftFloat);
    table.AddField(QStringLiteral("Сумма"), ftCurrency);
    table.AddField(QStringLiteral("Дата"), ftDateTime);
    table.AddField(QStringLiteral("Да"), ftBoolean);
    table.AddField(QStringLiteral("Текст"), ftMemo);
    table.AddField(QStringLiteral("Байты"), ftBlob);
    table.Open();
    // The integers sit at or next to the ends of their types. The memo holds a line break and the
    // character 1, which XML 1.0 does not allow in text, and the byte array is given its length
    // because its first byte is zero.
    const QVariantList rows[] = {
        {QStringLiteral("Год"), 2147483647, -32768, qlonglong(-9223372036854775807LL), 0.1,
         QVariant::fromValue(Currency::Parse(QStringLiteral("-1234.5678"))), QVariant::fromValue(TDateTime(46096.75)),
         true, QStringLiteral("строка\r\nвторая\x01"), QByteArray("\x00\xff", 2)},
        {QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false, QString(),
         QVariant()},
    };
    for (const QVariantList& row : rows) {
        table.Append();
        // Invalid variants are skipped, so those fields of the second record are never assigned
        // after Append.
        for (int f = 0; f < row.size(); ++f)
            if (!row[f].isNull())
                table.Field(f)->SetValue(row[f]);
        table.Post();
    }
    // The file is read back into memory at once, since the fuzz run later overwrites the same path
    // with each input.
    WriteRowsetFile(path, table);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FuzzShort, the_rowset_reader_refuses_or_reads_every_input)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath(QStringLiteral("rows.xml"));
    TFuzzRun run({RowsetSeed(path)},
                 {"<r>", "</r>", "<n/>", "<v enc=\"base64\">", "</v>", "<v>", "size=\"-1\"", "type=\"date\"",
                  "type=\"bytes\"", "type=\"guid\"", "type=\"variant\"",
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "<!DOCTYPE x [<!ENTITY a \"b\">]>"});
    run.Run(TFuzzRun::Runs(1500), [&](const QByteArray& input) {
        QFile file(path);
        // A runtime_error is not an Exception, so trouble with the disk fails the test and does
        // not pass for a refused input.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("no temporary file");
        file.write(input);
        // Closing writes out what QFile still buffers; the reader opens the file by its path and
        // could otherwise see only a part of it.
        file.close();
        TMTable table;
        ReadRowsetFile(path, table);
        // What was read shows as the windows show it.
        for (int r = 0; r < table.RowCount(); ++r)
            for (int f = 0; f < table.FieldCount(); ++f) {
                const QVariant v = table.RowValue(r, f);
                if (v.canConvert<TDateTime>() && v.metaType() == QMetaType::fromType<TDateTime>())
                    v.value<TDateTime>().ToQDateTime().toString();
            }
        // A second pass goes through the cursor and the field objects, as the first one went by
        // row and column numbers.
        for (table.First(); !table.Eof(); table.Next())
            for (int f = 0; f < table.FieldCount(); ++f)
                table.Field(f)->AsString();
        return true;
    });
}

TEST(FuzzShort, the_dbase_reader_refuses_or_reads_every_input)
{
    QList<QByteArray> seeds;
    // One seed per encoding, with the same fields and records, so the corpus starts with both
    // kinds of header and text.
    for (auto encoding : {TDbfTable::Encoding::Oem866, TDbfTable::Encoding::Windows1251}) {
        TDbfWriter writer(encoding);
        writer.AddField(QStringLiteral("GLAVA"), 'C', 3);
        writer.AddField(QStringLiteral("SUMMA"), 'N', 12, 2);
        writer.AddField(QStringLiteral("DATA"), 'D', 8);
        writer.AddField(QStringLiteral("NAME"), 'C', 40);
        writer.AddRecord({QStringLiteral("001"), QStringLiteral("1234.50"), QStringLiteral("20260315"),
                          QStringLiteral("Высшее должностное лицо")});
        // An empty date and a negative amount below one.
        writer.AddRecord({QStringLiteral("002"), QStringLiteral("-0.01"), QString(), QStringLiteral("Ёлки")});
        seeds << writer.Bytes(QDate(2026, 3, 15));
    }
    // The zero bytes are built by count, because a string literal of zeros would end at its first
    // byte.
    TFuzzRun run(seeds, {QByteArray(1, '\x0D'), QByteArray(263, '\0'), "*"});
    run.Run(TFuzzRun::Runs(20000), [](const QByteArray& input) {
        TDbfTable::DeclaredEncoding(input);
        // Oem866 is passed for both seeds, also for the one written in Windows1251.
        const TDbfTable table(input, QStringLiteral("kbk.dbf"), TDbfTable::Encoding::Oem866);
        for (int r = 0; r < table.RecordCount(); ++r) {
            // The answer is not used to skip anything: the texts of records marked as deleted are
            // read too.
            table.IsDeleted(r);
            for (int f = 0; f < table.Fields().size(); ++f)
                table.Text(r, f);
        }
        return true;
    });
}

} // namespace
