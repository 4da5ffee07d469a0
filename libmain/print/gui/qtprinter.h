#pragma once

#include "libmain/print/engine/platformprinter.h"

#include <QPrinter>

// The system's printers (through the print system's list) as the page
// recorder's printer. Documents print on the selected printer in the page
// geometry: the painter is scaled from 600 pixels per inch to the printer's
// resolution, its origin at the sheet's non-printable border.
class TQtPrinter : public TDevicePrinter {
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
    QList<QPageSize::PageSizeId> PageSizes() const override;
    void SetPageSize(QPageSize::PageSizeId id) override;

    // The printer the print and set-up dialogs work on.
    QPrinter& Printer() { return printer_; }

protected:
    QPaintDevice* StartDevice() override { return &printer_; }
    bool NextDevicePage() override { return printer_.newPage(); }
    void AbortDevice() override { printer_.abort(); }

private:
    void ApplyLayout();

    QPrinter printer_{QPrinter::HighResolution};
};

// The program's printer object, installed by InstallPreviewWindow.
TQtPrinter& QtPrinter();
