// Filling a report template: a master of 1 000 rows with 10 detail rows each,
// beside libxlsxwriter writing the same cells into a new workbook.
#include "libmain/print/xlreports/xlsxtemplate.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

namespace {

// The two row counts size both benchmarks and their rate counters, so changing one keeps the
// comparison even.
constexpr int kMasters = 1000;
constexpr int kDetails = 10;

// Computes its values from the current row numbers alone, so filling the template isn't charged
// for a data source. Amount is master * 10 + detail * 0.25: master 3 with detail 2 gives 30.5.
class TMemoryData : public TXlsxTemplateData {
public:
    // An alias other than "Emp" counts as the detail range, so a third range would need its own
    // branch here, in SetRow and in FieldValue.
    int OpenRows(const QString& alias) override { return alias == QLatin1String("Emp") ? kMasters : kDetails; }
    void SetRow(const QString& alias, int row) override { (alias == QLatin1String("Emp") ? master_ : detail_) = row; }
    // Relies on SetRow having stored the row numbers. Lines.Amount reads both of them, so the
    // master row must still be current while its details are filled.
    bool FieldValue(const QString& alias, const QString& field, QVariant& value) override
    {
        if (alias == QLatin1String("Emp"))
            value = field == QLatin1String("Name") ? QVariant(QStringLiteral("Работник %1").arg(master_))
                                                   : QVariant(master_);
        else
            value = field == QLatin1String("Note") ? QVariant(QStringLiteral("Строка %1").arg(detail_))
                                                   : QVariant(master_ * 10.0 + detail_ * 0.25);
        return true;
    }
    bool ParamValue(const QString&, QVariant& value) override
    {
        value = 2024;
        return true;
    }

private:
    int master_ = 0;
    int detail_ = 0;
};

// Builds the template on disk and returns its bytes. The writer counts rows from 0 while formulas
// and names count from 1, so row 1 in these calls is row 2 in "$A$2".
QByteArray MakeTemplate(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    worksheet_write_string(sheet, 0, 0, "Отчет за {Год}", nullptr);
    worksheet_write_string(sheet, 1, 0, "{Emp.Name}", nullptr);
    worksheet_write_string(sheet, 1, 1, "{Emp.Code}", nullptr);
    worksheet_write_string(sheet, 2, 0, "{Lines.Note}", nullptr);
    worksheet_write_string(sheet, 2, 1, "{Lines.Amount}", nullptr);
    worksheet_write_formula(sheet, 3, 1, "=SUM(B3:B3)", nullptr);
    // Emp_Range covers the master row and the detail row, and Lines_Range only the latter, so the
    // details nest inside their master. The total in row 4 stays outside both.
    workbook_define_name(book, "Emp_Range", "=Sheet1!$A$2:$B$3");
    workbook_define_name(book, "Lines_Range", "=Sheet1!$A$3:$B$3");
    // Closing is what writes the file, so it has to come before the read below.
    workbook_close(book);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TemplateFill(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray bytes = MakeTemplate(dir.filePath(QStringLiteral("template.xlsx")));
    for (auto _ : state) {
        // Constructed inside the loop, so loading the template from its bytes is timed along with
        // the fill; making those bytes is not.
        TXlsxTemplate workbook(bytes);
        TMemoryData data;
        workbook.Fill({{QStringLiteral("Emp"), QStringLiteral("Emp_Range")},
                       {QStringLiteral("Lines"), QStringLiteral("Lines_Range")}},
                      data, dir.filePath(QStringLiteral("out.xlsx")));
    }
    // One iteration counts 1000 * (10 + 1) = 11000 rows; the title and total rows are left out.
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * kMasters * (kDetails + 1), benchmark::Counter::kIsRate);
}
BENCHMARK(TemplateFill)->Unit(benchmark::kMillisecond);

void XlsxWriterSameCells(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("plain.xlsx")));
    for (auto _ : state) {
        // workbook_close frees the book, so every iteration needs a new one.
        lxw_workbook* book = workbook_new(path.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "Отчет за 2024", nullptr);
        lxw_row_t row = 1;
        for (int m = 0; m < kMasters; ++m) {
            // The temporary UTF-8 buffer lives until the end of the full statement, long enough
            // for the call.
            worksheet_write_string(sheet, row, 0, QStringLiteral("Работник %1").arg(m).toUtf8().constData(), nullptr);
            worksheet_write_number(sheet, row++, 1, m, nullptr);
            for (int d = 0; d < kDetails; ++d) {
                worksheet_write_string(sheet, row, 0, QStringLiteral("Строка %1").arg(d).toUtf8().constData(), nullptr);
                worksheet_write_number(sheet, row++, 1, m * 10.0 + d * 0.25, nullptr);
            }
        }
        workbook_close(book);
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(state.iterations()) * kMasters * (kDetails + 1), benchmark::Counter::kIsRate);
}
BENCHMARK(XlsxWriterSameCells)->Unit(benchmark::kMillisecond);

} // namespace
