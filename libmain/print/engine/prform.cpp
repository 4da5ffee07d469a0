/*
 * Lays out banded reports on the page recorder and gives callers the functions that run them.
 * Execute works out the limits of the page in screen pixels, then Build walks the detail rows once
 * per copy, with PrintBand moving Y down and PageBreak starting a page when the next row would
 * pass the limit. An exception from Build aborts the recorder's document and goes on to the
 * caller. Bands, margins and copies must be settled when BeforePrint returns, because Execute
 * reads them right after it.
 */
#include "libmain/print/engine/prform.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// The space a page number takes at the foot, or its drop at the top from
// the second page on, screen pixels.
constexpr int kNumberSpace = 15;

// Puts back the recorder's preview mode and the cursor when the run ends,
// however it ends.
class ReportRun {
public:
    ReportRun(TPrinterPreview* recorder, bool previewMode) : recorder_(recorder), savedMode_(recorder->ShowPreviewMode)
    {
        recorder_->ShowPreviewMode = previewMode;
    }
    ~ReportRun()
    {
        // The recorder may have gone with its preview window meanwhile.
        if (PrinterPreviewIfAny() == recorder_)
            recorder_->ShowPreviewMode = savedMode_;
    }
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

private:
    TPrinterPreview* recorder_;
    bool savedMode_;
    TWaitCursor cursor_;
};

// Runs the report and tells the user when it fails or cannot start.
bool ExecuteReported(TPrForm& form)
{
    try {
        if (form.Execute())
            return true;
        // A text in PrintError means the recorder has already shown the printer's failure, so a
        // second message is left out.
        if (GetPrinterPreview()->PrintError().isEmpty())
            ShowError(QStringLiteral("Печать не закончена"));
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    return false;
}

// With tryOnly the failure of a plain data set ends in a message and the caller goes on; without
// it the exception leaves, which is how a failing detail query makes Execute abort.
void OpenQuery(TLwDataSet* data, bool tryOnly)
{
    if (auto* query = dynamic_cast<TLwQuery*>(data)) {
        if (tryOnly)
            TryRunQuery(query, true);
        else
            RunQuery(query, true);
    } else if (tryOnly) {
        try {
            data->Open();
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    } else {
        data->Open();
    }
}

void SetKeyParam(TLwDataSet* data, int key)
{
    if (auto* query = dynamic_cast<TLwQuery*>(data)) {
        // A query without the parameter is left as it is.
        for (const TLwParam& param : query->Parameters())
            if (param.name.compare(QStringLiteral("Key"), Qt::CaseInsensitive) == 0) {
                query->SetParam(QStringLiteral("Key"), key);
                return;
            }
        if (query->ParamCheck && query->SqlText().contains(QStringLiteral(":Key"), Qt::CaseInsensitive))
            query->SetParam(QStringLiteral("Key"), key);
    }
}

QString ProgramName()
{
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(path).completeBaseName();
}

} // namespace

double FieldNumValue(const TLwDataSet& data, const QString& name)
{
    const QVariant value = data.FieldValue(name);
    return VarIsEmptyOrNull(value) ? 0.0 : VarToNumber(value);
}

TPrForm::TPrForm()
{
    Pagination.Enabled = false;
    Pagination.Position = 1;
    Pagination.Alignment = 2;
}

TPrForm::~TPrForm() = default;

TPrintPanel* TPrForm::AddPanel(TReportPart part, const QString& name, int top)
{
    // The vector holds pointers, so a panel keeps its address when later panels make the vector
    // grow, and the returned pointer stays valid as long as the form.
    auto panel = std::make_unique<TPrintPanel>(part);
    panel->Name = name;
    panel->Top = top;
    panels_.push_back(std::move(panel));
    return panels_.back().get();
}

void TPrForm::SetTotalNames(const QStringList& names)
{
    Totals.Clear();
    for (const QString& name : names)
        Totals.Add()->Name = name;
}

double TPrForm::GetTotal(const QString& name) const
{
    const TNumericItem* item = FindNumericItem(Totals, name);
    return item ? item->Value : 0.0;
}

TPrintPanel* TPrForm::FindBand(TReportPart part) const
{
    if (part == rpTitle && TitleBand)
        return TitleBand;
    if (part == rpFooter && FooterBand)
        return FooterBand;
    for (const auto& panel : panels_)
        if (panel->Part == part)
            return panel.get();
    return nullptr;
}

int TPrForm::BandHeight(const TPrintPanel& panel) const
{
    return UseClientHeight ? panel.ClientHeight() : panel.Height;
}

void TPrForm::NewPage()
{
    GetPrinterPreview()->NewPage();
}

bool TPrForm::Execute()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    // Inside an update group the recorder stays in its printing state between reports, so only an
    // ungrouped run is refused.
    if (recorder->UpdateCount() == 0 && recorder->GetPrinting())
        return false;
    BeforePrint();
    topY_ = MulDivScreen(TopMargin);
    leftX_ = MulDivScreen(LeftMargin);
    // bottom_ is the limit for detail rows. From 1000 screen pixels, a number at the foot takes 15
    // and a page footer of 40 takes its height, which leaves 945. A number at the top takes
    // nothing here, since PageBreak moves Y down instead.
    bottom_ = ScaleToScreenY(recorder->ContentHeight()) - MulDivScreen(BottomMargin);
    if (Pagination.Enabled && Pagination.Position == 1)
        bottom_ -= kNumberSpace;
    if (Copies == 0)
        Copies = 1;
    detail_ = FindBand(rpDetail);
    const TPrintPanel* pageFooter = FindBand(rpPageFooter);
    pageFooterHeight_ = pageFooter ? BandHeight(*pageFooter) : 0;
    bottom_ -= pageFooterHeight_;
    recorder->SetTitle(ProgramName() + QStringLiteral(" - ") + ReportTitle.section(u'\r', 0, 0));
    recorder->BeginDoc();
    try {
        Build();
    } catch (...) {
        // The document is given up, so the recorder takes the next report.
        recorder->Abort();
        throw;
    }
    recorder->EndDoc();
    // The printer's failure was told where it happened.
    if (!recorder->PrintError().isEmpty())
        return false;
    // In an update group the recorded pages are not shown or printed until the group ends, so
    // AfterPrint can run before that.
    AfterPrint();
    return true;
}

void TPrForm::OpenDetail(TLwDataSet* query)
{
    OpenQuery(query, false);
}

// Each copy starts again at topY_ with the title and goes through the same rows from the start.
// Without a detail band, its query or an active result, the rows and the page header are skipped
// and the report footer is still printed.
void TPrForm::Build()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    TPrintPanel* footer = FindBand(rpFooter);
    for (int copy = 1; copy <= Copies; ++copy) {
        RowsOnPage = 0;
        CurrentCopy = copy;
        Y = topY_;
        PrintBand(rpTitle);
        if (detail_) {
            int d = BandHeight(*detail_);
            if (TLwDataSet* query = detail_->Query()) {
                if (!query->Active())
                    OpenDetail(query);
                if (query->Active()) {
                    RecordCount = Selection ? Selection->Count() : query->RowCount();
                    // Each copy sums the rows anew, so a second copy does not start from the first
                    // one's totals.
                    ResetNumericItems(Totals);
                    if (Selection) {
                        if (RecordCount > 0)
                            query->GotoBookmark(Selection->Bookmark(0));
                    } else {
                        query->First();
                    }
                    // Limit for Y plus the report footer's height before the last row is printed,
                    // one row above bottom_. With bottom_ 945 and a row of 20 it is 925: a last
                    // row at Y 870 with a footer of 60 gives 930 and moves to a new page, although
                    // the row alone would end at 890.
                    const int lastLimit = bottom_ - d;
                    PrintBand(rpPageHeader);
                    for (int i = 1; i <= RecordCount; ++i) {
                        CurrentRow = i;
                        if (i > 1) {
                            if (Selection)
                                query->GotoBookmark(Selection->Bookmark(i - 1));
                            else
                                query->Next();
                        }
                        if (!Selection && query->Eof())
                            break;
                        // A row that would end exactly at bottom_ also moves on. The page footer
                        // is printed at the current Y, right below the last row, and must come
                        // before PageBreak resets Y.
                        if (Y + d >= bottom_) {
                            PrintBand(rpPageFooter);
                            PageBreak();
                        }
                        if (KeepLastRowWithFooter && i == RecordCount && footer
                            && BandHeight(*footer) + Y > lastLimit) {
                            PrintBand(rpPageFooter);
                            PageBreak();
                        }
                        // Totals and RowsOnPage are raised before the band is printed, so its
                        // events see values that include this row.
                        AccumulateTotals();
                        ++RowsOnPage;
                        PrintPanel(*detail_, Y, leftX_);
                        // The height is read again after printing, so Y moves by the band as it
                        // then stands and the next row is tested with that height.
                        d = BandHeight(*detail_);
                        Y += d;
                    }
                }
            }
        }
        if (footer) {
            // A copy's last page gets no page footer, so the report footer may run into its strip:
            // with bottom_ 945 and a page footer of 40 the limit is 985. When it does not fit,
            // this page is no longer the last and gets its page footer first.
            if (BandHeight(*footer) + Y >= bottom_ + pageFooterHeight_) {
                PrintBand(rpPageFooter);
                PageBreak();
            }
            PrintBand(rpFooter);
        }
        if (Pagination.Enabled && Pagination.Position == 1)
            PrintPageNumber(bottom_ + pageFooterHeight_);
        if (CurrentCopy < Copies)
            NewPage();
        // Numbers start again in each copy. If the first copy filled pages 1 to 3, NewPage has
        // moved to 4 and PageBase becomes 3, so the next copy's first page counts as 1.
        PageBase = recorder->GetPageNumber() - 1;
    }
}

// A foot number belongs to the page being left, so it is drawn before NewPage; a top number
// belongs to the new page and is drawn after it, with Y moved below it. The page header comes last
// because it prints at the final Y.
void TPrForm::PageBreak()
{
    if (Pagination.Enabled && Pagination.Position == 1)
        PrintPageNumber(bottom_ + pageFooterHeight_);
    RowsOnPage = 0;
    GetPrinterPreview()->NewPage();
    Y = topY_;
    if (Pagination.Enabled && Pagination.Position == 0) {
        PrintPageNumber(topY_);
        Y = topY_ + kNumberSpace;
    }
    PrintBand(rpPageHeader);
}

// A hidden or missing band takes no height. The band's own query is opened before printing on the
// first copy, with tryOnly, and the height is read after printing, so Y moves by the size the band
// ends up with.
void TPrForm::PrintBand(TReportPart part)
{
    TPrintPanel* panel = FindBand(part);
    if (!panel || !panel->Visible)
        return;
    TLwDataSet* query = panel->Query();
    bool wasOpen = false;
    if (query && CurrentCopy == 1) {
        wasOpen = query->Active();
        if (!wasOpen)
            OpenQuery(query, true);
    }
    PrintPanel(*panel, Y, leftX_);
    if (query && CurrentCopy == Copies && !wasOpen)
        query->Close();
    Y += BandHeight(*panel);
}

void TPrForm::PrintPageNumber(int y)
{
    TPrinterPreview* recorder = GetPrinterPreview();
    const int n = recorder->GetPageNumber() - PageBase;
    if (!Pagination.Enabled || n == 1)
        return;
    QPainter* canvas = recorder->GetCanvas();
    if (!canvas)
        return;
    const QString text = QString::number(n);
    canvas->save();
    canvas->setFont(Font);
    const QFontMetricsF metrics(Font, canvas->device());
    const int x = AlignOffset(Pagination.Alignment, recorder->GetPageWidth(), qRound(metrics.horizontalAdvance(text)))
                  + ScaleToPrinterX(leftX_);
    TextOutAt(*canvas, x, ScaleToPrinterY(y), text);
    canvas->restore();
}

void TPrForm::AccumulateTotals()
{
    if (Totals.Count() == 0 || !detail_ || !detail_->Query())
        return;
    const TLwDataSet& query = *detail_->Query();
    for (int i = 0; i < Totals.Count(); ++i) {
        TNumericItem* total = Totals.GetItem(i);
        total->Value += FieldNumValue(query, total->Name);
    }
}

// TitleQR is declared before TitleDS in the class, so it exists when TitleDS takes its pointer;
// swapping the two members would pass a pointer that is not set yet.
TPrTitleForm::TPrTitleForm() : TitleQR(std::make_unique<TLwQuery>(GetCurDatabaseName())), TitleDS(TitleQR.get())
{
    TitlePP = AddPanel(rpTitle, QStringLiteral("TitlePP"), 0);
    TitlePP->SetQuery(TitleQR.get());
    TitleQR->ParamCheck = true;
    TitleQR->OnAfterCreateFields = [](TLwQuery& query) { SetCurrencyDisplayFormat(query); };
    TitleFont = TitlePP->Font;
    DataFont = QFont();
}

TPrTitleForm::~TPrTitleForm() = default;

void TPrTitleForm::TakeDataFont()
{
    DataFont = QFont();
    for (const auto& panel : Panels())
        for (const auto& control : panel->Controls())
            if (control->Tag > 0)
                if (auto* label = dynamic_cast<const TPrCustomLabel*>(control.get()))
                    DataFont = label->Font;
}

TPrDetailForm::TPrDetailForm() : DetailQR(std::make_unique<TLwQuery>(GetCurDatabaseName())), DetailDS(DetailQR.get())
{
    PageHeaderPP = AddPanel(rpPageHeader, QStringLiteral("PageHeaderPP"), 64);
    DetailPP = AddPanel(rpDetail, QStringLiteral("DetailPP"), 112);
    DetailPP->SetQuery(DetailQR.get());
    PageFooterPP = AddPanel(rpPageFooter, QStringLiteral("PageFooterPP"), 160);
    FooterPP = AddPanel(rpFooter, QStringLiteral("FooterPP"), 208);
    DetailQR->ParamCheck = true;
    DetailQR->OnAfterCreateFields = [](TLwQuery& query) { SetCurrencyDisplayFormat(query); };
    KeepLastRowWithFooter = true;
}

TPrDetailForm::~TPrDetailForm() = default;

bool RunFormReport(TPrForm& form, bool previewMode)
{
    TPrinterPreview* recorder = GetPrinterPreview();
    // Set before Execute because each recorded page takes its orientation when it is created. It
    // is not put back after the run.
    recorder->SetOrientation(form.Orientation);
    ReportRun run(recorder, previewMode);
    return ExecuteReported(form);
}

bool RunFormReportsAsOne(const std::vector<TPrForm*>& forms, bool previewMode)
{
    TPrinterPreview* recorder = GetPrinterPreview();
    const bool savedMode = recorder->ShowPreviewMode;
    recorder->ShowPreviewMode = previewMode;
    const auto finish = [recorder, savedMode] {
        // EndUpdate shows or prints the collected pages, so it must run while previewMode is still
        // set, and the old mode comes back after it. After an abort the update count is already 0
        // and EndUpdate does nothing.
        recorder->EndUpdate();
        if (PrinterPreviewIfAny() == recorder)
            recorder->ShowPreviewMode = savedMode;
    };
    recorder->BeginUpdate();
    bool ok = true;
    try {
        for (TPrForm* form : forms)
            if (!(ok = RunFormReport(*form, previewMode)))
                break;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return ok;
}

bool RunGridFormReport(TPrForm& form, bool useGridSettings)
{
    bool preview = GetPrinterPreview()->ShowPreviewMode;
    if (useGridSettings) {
        const TLwSqlIniFile* settings = ProgramSettings();
        preview = settings ? settings->ReadBool(QStringLiteral("prngridDefault"), QStringLiteral("IsShowPreview"), true)
                           : true;
    }
    return RunFormReport(form, preview);
}

bool PrintTitleForm(TPrTitleForm& form, int key)
{
    if (CheckPrinter())
        return false;
    TPrinterPreview* recorder = GetPrinterPreview();
    recorder->SetOrientation(form.Orientation);
    form.SetTitleValue(key);
    // With no record to show, the band loses its query, so PrintBand has nothing to open, and
    // PrepareTitle runs in its place.
    if (key < 1) {
        form.TitlePP->SetQuery(nullptr);
        form.PrepareTitle();
    }
    const TLwSqlIniFile* settings = ProgramSettings();
    const bool preview =
        settings ? settings->ReadBool(QStringLiteral("prngridDefault"), QStringLiteral("IsShowPreview"), true) : true;
    ReportRun run(recorder, preview);
    return ExecuteReported(form);
}

// A TPrDetailForm goes through Execute. Another title form has its title band drawn straight on
// the recorder, once per copy, without BeforePrint, AfterPrint, page breaks or the form's own page
// numbers.
bool PrintTitleFormByKey(TPrTitleForm& form, int key)
{
    if (CheckPrinter())
        return false;
    TPrinterPreview* recorder = GetPrinterPreview();
    recorder->SetOrientation(form.Orientation);
    form.SetTitleValue(key);
    TPrintPanel* title = form.FindBand(rpTitle);
    if (title && key <= 0) {
        title->SetQuery(nullptr);
        form.PrepareTitle();
    }
    ReportRun run(recorder, recorder->ShowPreviewMode);
    if (dynamic_cast<TPrDetailForm*>(&form)) {
        if (title)
            SetKeyParam(title->Query(), key);
        if (TPrintPanel* detail = form.FindBand(rpDetail)) {
            if (key <= 0)
                detail->SetQuery(nullptr);
            SetKeyParam(detail->Query(), key);
        }
        return ExecuteReported(form);
    }
    if (recorder->UpdateCount() == 0 && recorder->GetPrinting()) {
        ShowError(QStringLiteral("Печать не закончена"));
        return false;
    }
    if (title && title->Query()) {
        SetKeyParam(title->Query(), key);
        OpenQuery(title->Query(), true);
    }
    const int copies = form.Copies == 0 ? 1 : form.Copies;
    recorder->BeginDoc();
    try {
        for (int copy = 1; copy <= copies; ++copy) {
            if (copy > 1)
                recorder->NewPage();
            if (title)
                PrintPanel(*title, MulDivScreen(form.TopMargin), MulDivScreen(form.LeftMargin));
        }
    } catch (const std::exception& e) {
        recorder->Abort();
        ShowQueryError(e);
        return false;
    }
    recorder->EndDoc();
    return true;
}
