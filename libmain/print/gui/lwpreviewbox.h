#pragma once

#include "libmain/print/engine/printerpreview.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

class TLwPreviewBox;

// The white page the preview paints the current printed page on, within a
// white border standing for the sheet's non-printable margin. A click
// zooms in or out, a drag pans.
class TDrawPanel : public QWidget {
    Q_OBJECT

public:
    explicit TDrawPanel(TLwPreviewBox* box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TLwPreviewBox* box_;
    QPoint pressed_;
    bool panning_ = false;
};

// The scroll box of the preview: owns the page recorder (and tells it that
// it shows it), lays the page out at one of ten scales and shows one printed
// page at a time.
//
// Scales: 0 500 %, 1 200 %, 2 150 %, 3 100 %, 4 75 %, 5 50 %, 6 25 %,
// 7 10 %, 8 the page's width, 9 the whole page.
class TLwPreviewBox : public QScrollArea, public IPreviewBox {
    Q_OBJECT

public:
    explicit TLwPreviewBox(QWidget* parent = nullptr);
    ~TLwPreviewBox() override;

    TPrinterPreview* Recorder() const { return recorder_.get(); }
    TDrawPanel* PagePanel() const { return pagePanel_; }
    QWidget* ShadowPanel() const { return shadowPanel_; }

    int PageCount = 0;
    int CurPage = 1;
    int CurPart = 1;
    int ScaleIndex() const { return scaleIndex_; }
    int ZoomPercent() const { return zoomPercent_; }
    // The printed page shown.
    int CurrentPage() const;
    // Shows printed page n (clamped to the pages).
    void GotoPage(int n);
    void SetScale(int index);
    void Layout();
    void RefreshPage();
    // Prints the pages: in the preview with the print dialog's range,
    // otherwise all of them.
    void PrintDocument();
    void PrinterSetup();

    std::function<void(TLwPreviewBox&)> OnPrinterSetupDialog;
    std::function<void(TPrinterPreview&)> OnBeforeOpenPreview;
    std::function<void(TLwPreviewBox&)> OnChangeScale;
    std::function<void(TLwPreviewBox&)> OnBeginPrinting;
    std::function<void(TLwPreviewBox&)> OnEndPrinting;
    // Another page is shown.
    std::function<void(TLwPreviewBox&)> OnPageChange;
    // What the window does when the recorder opens or closes it.
    std::function<void()> OnOpenPreview;
    std::function<void()> OnClosePreview;

    // IPreviewBox
    void SetPageCount(int count) override;
    void ShowPrintedPage(int n) override;
    void OpenPreview(TPrinterPreview& recorder) override;
    void ClosePreview() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class TDrawPanel;
    void ClickZoom(const QPoint& at);

    std::unique_ptr<TPrinterPreview> recorder_;
    QWidget* page_;
    TDrawPanel* pagePanel_;
    QWidget* shadowPanel_;
    int scaleIndex_ = 9;
    int zoomPercent_ = 0;
};
