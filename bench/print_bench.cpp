// The page recorder over a 300-page report: pages recorded a second and the
// bytes a recorded page holds, beside writing the same pages straight into
// a PDF file with QPdfWriter, and the recorded pages replayed into one.
//
//   QT_QPA_PLATFORM=offscreen build/bench/print_bench

#include "libmain/print/engine/pdfprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/engine/printunits.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The page count drives the drawing loop and is also the numerator of the page rates and the
// divisor of the PDF sizes, so the figures stay right if it changes.
constexpr int kPages = 300;

// A pay-slip line: name, code, days and two amounts, framed.
struct SlipBand {
    TPrintPanel panel{rpDetail};
    TprLabel* name;
    TprLabel* code;
    TprLabel* days;
    TprLabel* accrued;
    TprLabel* paid;

    SlipBand()
    {
        // The labels adjoin: each starts where the one before ends (0, 300, 360, 420, 570, up to
        // 720), and 2 + 18 keeps them inside the height of 22.
        panel.Height = 22;
        name = panel.Add<TprLabel>(0, 2, 300, 18);
        code = panel.Add<TprLabel>(300, 2, 60, 18);
        days = panel.Add<TprLabel>(360, 2, 60, 18);
        accrued = panel.Add<TprLabel>(420, 2, 150, 18);
        paid = panel.Add<TprLabel>(570, 2, 150, 18);
        for (TprLabel* l : {name, code, days, accrued, paid}) {
            // Only left and bottom edges are asked for: the left edge of the next label closes the
            // one before it, so no line is drawn twice.
            l->FrameType = LwFrLeft | LwFrBottom;
            l->HMargin = 2;
        }
        accrued->Alignment = paid->Alignment = 1;
    }
    void Fill(int row)
    {
        // The remainders vary the text from row to row while keeping it within a small set, here
        // 97 different captions.
        name->Caption = QStringLiteral("Иванов Иван Иванович, оклад по должности %1").arg(row % 97);
        code->Caption = QString::number(100 + row % 40);
        days->Caption = QString::number(row % 23);
        // The part after the dash is padded to two digits: row 5 gives 10185-05.
        accrued->Caption = QStringLiteral("%1-%2").arg(10000 + row * 37).arg(row % 100, 2, 10, QLatin1Char('0'));
        paid->Caption = QStringLiteral("%1-50").arg(5000 + row * 11);
    }
};

// Draws the report's pages: every page as many lines as fit, through
// newPage between pages, on the canvas of the page (the recorder's canvas
// is another painter on every page).
void DrawReport(const std::function<QPainter&()>& canvas, const std::function<void()>& newPage)
{
    // One band serves the whole report: Fill overwrites its captions, so each row must be printed
    // before the next is filled.
    SlipBand band;
    // The 60 covers the top offset of 30 and as much at the bottom. A page 1122 high, for example,
    // takes 48 rows, the last ending at 1086.
    const int rows = (ScaleToScreenY(kPageHeightPortrait) - 60) / band.panel.Height;
    int row = 0;
    for (int page = 0; page < kPages; ++page) {
        // BeginDoc has already opened the first page, so 300 pages take 299 calls.
        if (page > 0)
            newPage();
        for (int i = 0; i < rows; ++i) {
            band.Fill(row++);
            PrintPanelTo(canvas(), band.panel, 30 + i * band.panel.Height, 10);
        }
    }
}

void BM_RecordReport(benchmark::State& state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        // Releasing and fetching the recorder happens inside the timed loop, so its cost is part
        // of the figure.
        FreePrinterPreview();
        TPrinterPreview* recorder = GetPrinterPreview();
        recorder->ShowPreviewMode = true;
        recorder->BeginDoc();
        DrawReport([&]() -> QPainter& { return *recorder->GetCanvas(); }, [&] { recorder->NewPage(); });
        recorder->EndDoc();
        bytes = recorder->PagesSize() / recorder->PageCount();
        benchmark::DoNotOptimize(bytes);
    }
    // kIsRate divides the total by the measured time: 10 iterations in 2 seconds give 1500 pages a
    // second.
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes_per_page"] = double(bytes);
    FreePrinterPreview();
}
BENCHMARK(BM_RecordReport)->Unit(benchmark::kMillisecond);

void BM_RecordedPagesToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    FreePrinterPreview();
    TPrinterPreview* recorder = GetPrinterPreview();
    recorder->ShowPreviewMode = true;
    // The report is recorded once, before the loop, so that only the replay is timed.
    recorder->BeginDoc();
    DrawReport([&]() -> QPainter& { return *recorder->GetCanvas(); }, [&] { recorder->NewPage(); });
    recorder->EndDoc();
    for (auto _ : state)
        SavePagesToPdf(*recorder, 0, dir.filePath(QStringLiteral("replayed.pdf")));
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    // Every iteration writes the same path, so this is the size of the last file; it must be read
    // while dir lives, since its destructor removes the directory.
    state.counters["pdf_bytes_per_page"] =
        double(QFileInfo(dir.filePath(QStringLiteral("replayed.pdf"))).size()) / kPages;
    FreePrinterPreview();
}
BENCHMARK(BM_RecordedPagesToPdf)->Unit(benchmark::kMillisecond);

void BM_PdfWriterAlone(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("direct.pdf"));
    for (auto _ : state) {
        TPdfPrinter printer(file);
        QPainter* painter = printer.BeginDoc();
        DrawReport([&]() -> QPainter& { return *painter; }, [&] { printer.NewPage(); });
        printer.EndDoc();
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["pdf_bytes_per_page"] = double(QFileInfo(file).size()) / kPages;
}
BENCHMARK(BM_PdfWriterAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QGuiApplication is constructed, so the default must be
    // set before it; a value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
