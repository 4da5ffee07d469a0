#pragma once

#include "libmain/print/engine/platformprinter.h"

#include <QPageLayout>
#include <QString>

#include <memory>

class QPdfWriter;
class TPrinterPreview;

// A PDF file as the printer: A4 with the page geometry's border, 600 pixels
// per inch, so recorded pages are replayed on it one to one. Text stays
// text (a PDF reader finds it).
class TPdfPrinter : public TDevicePrinter {
public:
    explicit TPdfPrinter(QString fileName);
    ~TPdfPrinter() override;

    QStringList Printers() const override { return {QStringLiteral("PDF")}; }
    int PrinterIndex() const override { return 0; }
    QPaintDevice* Device() override;

protected:
    QPaintDevice* StartDevice() override;
    bool NextDevicePage() override;
    void DeviceEnded(bool aborted) override;

private:
    QString fileName_;
    std::unique_ptr<QPdfWriter> writer_;
};

// A4 with the sheet's non-printable border of the page geometry, so that
// what a page draws at (0, 0) lands where the geometry says.
QPageLayout RecorderPageLayout(int orientation);

// Writes every printed page of the recorder to a PDF file; false when the
// file cannot be written.
bool SavePagesToPdf(const TPrinterPreview& recorder, int orientation, const QString& fileName);
