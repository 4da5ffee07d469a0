#pragma once

#include <QDialog>

class QAction;
class QActionGroup;
class QMenu;
class QStatusBar;
class QToolBar;
class TLwPreviewBox;
class TPrinterPreview;

// "Предварительный просмотр": the recorded pages one printed page at a
// time, with the scales, page navigation, printing of a page range, printer
// set-up, copying a page, saving the pages as PDF or as a document of page
// pictures ("В Word"). There is one at a time: GetPrinterPreview makes it
// (once InstallPreviewWindow ran) and the recorder shows it modally at the
// end of a document in preview mode. Closing it frees the window, the box
// and the recorder; the next GetPrinterPreview makes new ones.
//
// Component names: PreviewBox, Status, ToolBar, BtnPrint, BtnScale, mni500,
// mni200, mni150, mni100, mni75, mni50, mni25, mni10, mniWidth, mniFull,
// BtnFirst, BtnPrior, BtnNext, BtnLast, BtnPrnSet, NToClipboard, NToWord,
// NToPdf, BtnStop, BtnClose.
class TPreviewForm : public QDialog {
    Q_OBJECT

public:
    explicit TPreviewForm(QWidget* parent = nullptr);
    ~TPreviewForm() override;

    TLwPreviewBox* PreviewBox() const { return box_; }
    QStatusBar* Status() const { return status_; }
    void UpdateNavigation();
    // Readies the window for the recorder's pages (the buttons, the scale
    // item, the caption).
    void BeforeOpenPreview(TPrinterPreview& recorder);

    // The pages as a document of page pictures, one page each; false when
    // the file cannot be written.
    bool SaveToWord(const QString& fileName);
    bool SaveToPdf(const QString& fileName);

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* AddButton(const char* name, const QString& caption, int image, const QString& hint = QString());
    void Go(int page);
    void SetPrintingButtons(bool printing);
    bool PrinterPrinting() const;
    void CopyPage();
    void ToWord();
    void ToPdf();
    void ShowWindow();
    void CloseWindow();

    TLwPreviewBox* box_;
    QToolBar* toolBar_;
    QStatusBar* status_;
    QActionGroup* scales_;
    QAction* btnPrint_;
    QAction* btnFirst_;
    QAction* btnPrior_;
    QAction* btnNext_;
    QAction* btnLast_;
    QAction* btnPrnSet_;
    QAction* toClipboard_;
    QAction* toWord_;
    QAction* toPdf_;
    QAction* btnStop_;
    QAction* btnClose_;
    bool closing_ = false;
};

// Makes GetPrinterPreview build the preview window and puts the system's
// printers under the recorder.
void InstallPreviewWindow();
