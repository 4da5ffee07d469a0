#pragma once

#include "libmain/print/engine/printunits.h"
#include "libmain/print/engine/virtualprinter.h"

#include <QFont>
#include <QPicture>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TPrinterPreview;

// A recorded page: a picture whose painter measures and draws on the page
// device (600 pixels per inch, the page geometry of TVirtualPrinter), so
// fonts are sized and text measured alike on every machine.
class TPagePicture : public QPicture {
public:
    explicit TPagePicture(int orientation = 0) : orientation_(orientation) {}

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int orientation_;
};

// The device text is measured on while pages are laid out (the page
// device, portrait).
const QPaintDevice* PageDevice();

// What the recorder tells the window that shows it (the preview box).
class IPreviewBox {
public:
    virtual ~IPreviewBox() = default;
    // The number of recorded pages changed.
    virtual void SetPageCount(int count) = 0;
    // Shows printed page n (1-based).
    virtual void ShowPrintedPage(int n) = 0;
    // A document ended in preview mode: the window prepares itself and is
    // shown modally.
    virtual void OpenPreview(TPrinterPreview& recorder) = 0;
    // The pages went to the printer: the window closes (freeing itself, the
    // box and the recorder once control returns to the event loop).
    virtual void ClosePreview() = 0;
};

// The page recorder: everything the suite prints is drawn here, one
// picture a page (TPagePicture), and at the end of the document shown in
// the preview window (ShowPreviewMode) or printed at once. There is one in
// a running program, reached through GetPrinterPreview.
//
// A caller that prints sets ShowPreviewMode for its run and restores it
// afterwards. Several reports make one document when wrapped in
// BeginUpdate ... EndUpdate; each report after the first starts on a new
// page. With PassThrough set, every document operation goes to the
// platform printer and nothing is recorded.
//
// Split pages (a wide grid): a recorded page LogicalWidth wide is printed
// as PartsPerPage pages side by side, each within the margins and, with
// Pagination on, numbered.
//
// All positions are printer pixels of the page device. Main thread only.
class TPrinterPreview : public TVirtualPrinter {
public:
    TPrinterPreview();
    ~TPrinterPreview() override;

    bool GetAborted() override;
    // The painter of the page being recorded: another one on every page, so
    // ask for it again after NewPage. Null only in pass-through mode outside
    // a document.
    QPainter* GetCanvas() override;
    int GetOrientation() override;
    int GetPageNumber() override;
    bool GetPrinting() override;
    void SetOrientation(int orientation) override;
    // Starts a document: clears the pages and opens page 1; inside an open
    // group, starts a new page instead.
    void BeginDoc() override;
    void NewPage() override;
    // Ends the document (inside a group: keeps it open): the preview opens,
    // or every page is printed.
    void EndDoc() override;
    // Stops the document: the pages recorded stay, nothing is shown or
    // printed, the group ends, and the recorder is idle again.
    void Abort() override;

    bool ShowPreviewMode = false;
    bool SplitPages = false;

    void BeginUpdate() { ++updateCount_; }
    // Ends the group at the outermost level, unless the document was
    // aborted.
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Recorded pages; GetPage is 0-based.
    int PageCount() const { return int(pages_.size()); }
    int PrintedPageCount() const { return PageCount() * PartsPerPage(); }
    const QPicture& GetPage(int index) const { return *pages_.at(size_t(index)); }
    // The bytes the recorded pages hold.
    qint64 PagesSize() const;
    // Draws printed page n (1-based) on a painter in page coordinates.
    void DrawPage(QPainter& painter, int n) const;
    // Prints every page on the platform printer, then closes the preview.
    // A printer that is missing, cannot start the document or refuses it is
    // told to the user through the dialog seam; PrintError keeps the text.
    bool PrintAll();
    // Prints pages from..to (1-based) on the platform printer; started runs
    // once the printer has taken the document. Gives the Russian text of
    // what failed, empty when every page went to the printer.
    QString PrintPages(int from, int to, const std::function<void()>& started = {});
    // Why the last printing of pages failed, or why the last document drawn
    // straight on the printer (pass-through) did not print; empty after a
    // good one.
    const QString& PrintError() const { return printError_; }
    // Why nothing can be printed now (no printer at all), else empty.
    QString PrintRefusal();
    // The selected printer as the messages name it: «name», or
    // "по умолчанию".
    QString PrinterCaption();

    bool PassThrough() const { return passThrough_; }
    // Throws Exception "Печать не закончена" while a document is recorded.
    void SetPassThrough(bool value);

    const QFont& NumberFont() const { return numberFont_; }
    void SetNumberFont(const QFont* font);
    const TPaginationOptions& Pagination() const { return pagination_; }
    TPaginationOptions& Pagination() { return pagination_; }
    void SetPagination(const TPaginationOptions* options);

    int LeftMargin = 0;
    int TopMargin = 0;
    int RightMargin = 0;
    int BottomMargin = 0;
    void SetLogicalWidth(int width) { logicalWidth_ = width; }
    // Margins 0, the logical width the page width, no page numbers.
    void ResetLayout();
    int LogicalWidth();
    int PartWidth();
    int PartsPerPage() const;
    int LeftOffset() const;
    int RightOffset() const;
    int TopOffset() const;
    int BottomOffset() const;
    int NumberHeight() const;
    int ContentHeight();

    // The canvas's pen position, for drawing from point to point.
    QPoint PenPos;
    void MoveTo(int x, int y) { PenPos = QPoint(x, y); }
    void LineTo(int x, int y);

    // The window showing this recorder (not owned; it owns the recorder).
    IPreviewBox* Box = nullptr;
    // The printer the recorder prints on; PlatformPrinter() unless set.
    void SetPrinterObject(TPlatformPrinter* printer) { printer_ = printer; }
    TPlatformPrinter& PrinterObject() { return Printer(); }

protected:
    TPlatformPrinter& Printer() override;

private:
    void StartPageCanvas(QPicture* page);
    void DrawPageNumbers();
    int PageWidthFixed() const;
    int PageHeightFixed() const;

    std::vector<std::unique_ptr<TPagePicture>> pages_;
    std::unique_ptr<TPagePicture> scratch_;
    std::unique_ptr<QPainter> canvas_;
    TPlatformPrinter* printer_ = nullptr;
    QString printError_;
    int pageNumber_ = 0;
    bool printing_ = false;
    bool aborted_ = false;
    int noPrinterOrientation_ = 0;
    int updateCount_ = 0;
    bool passThrough_ = false;
    int logicalWidth_ = 0;
    TPaginationOptions pagination_;
    QFont numberFont_;
};

// The program's recorder; made on first use by the installed maker (the
// windows layer makes the preview window, whose box owns the recorder),
// else a recorder of its own without a window.
TPrinterPreview* GetPrinterPreview();
// The program's recorder, nullptr when there is none now (makes none).
TPrinterPreview* PrinterPreviewIfAny();
// Replaces the program's recorder reference; answers the previous one.
TPrinterPreview* SetPrinterPreview(TPrinterPreview* recorder);
using TPreviewMaker = std::function<TPrinterPreview*()>;
TPreviewMaker SetPreviewMaker(TPreviewMaker maker);
// Frees the recorder made without a window (tests start afresh).
void FreePrinterPreview();

// Draws a recorded page with its top left at (x, y) in the painter's
// coordinates, one to one whatever the painter's device. (A picture
// replayed by itself is scaled from the screen's resolution to the
// device's.)
void PlayPicture(QPainter& painter, qreal x, qreal y, const QPicture& picture);

// Writes text with its top left at (x, y), as printers place text.
void TextOutAt(QPainter& painter, qreal x, qreal y, const QString& text);
