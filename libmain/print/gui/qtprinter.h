#pragma once

#include "libmain/print/engine/platformprinter.h"

#include <QPrinter>

#include <memory>

class QPainter;

// The system's printers (through the print system's list) as the page
// recorder's printer. Documents print on the selected printer in the page
// geometry: the painter is scaled from 600 pixels per inch to the printer's
// resolution, its origin at the sheet's non-printable border.
class TQtPrinter : public TPlatformPrinter {
public:
    TQtPrinter();
    ~TQtPrinter() override;

    QStringList Printers() const override;
    int PrinterIndex() const override;
    void SetPrinterIndex(int index) override;
    void SelectDefault() override;
    bool SelectByName(const QString& device) override;
    QPaintDevice* Device() override;
    void SetCopies(int copies) override;
    void SetOrientation(int orientation) override;
    void SetTitle(const QString& title) override;

    QPainter* BeginDoc() override;
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override { return painter_ != nullptr; }
    bool Aborted() const override { return aborted_; }
    QPainter* Canvas() override { return painter_.get(); }
    int PageNumber() const override { return painter_ ? page_ : 0; }

    // The printer the print and set-up dialogs work on.
    QPrinter& Printer() { return printer_; }

private:
    void ApplyLayout();

    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<QPainter> painter_;
    int page_ = 0;
    bool aborted_ = false;
};

// The program's printer object, installed by InstallPreviewWindow.
TQtPrinter& QtPrinter();
