#pragma once

#include "libmain/print/engine/platformprinter.h"

#include <QString>

#include <memory>

class QPdfWriter;
class TPrinterPreview;

// A PDF file as the printer: A4 with the page geometry's border, 600 pixels
// per inch, so recorded pages are replayed on it one to one. Text stays
// text (a PDF reader finds it).
class TPdfPrinter : public TPlatformPrinter {
public:
    explicit TPdfPrinter(QString fileName);
    ~TPdfPrinter() override;

    QStringList Printers() const override { return {QStringLiteral("PDF")}; }
    int PrinterIndex() const override { return 0; }
    QPaintDevice* Device() override;
    QPainter* BeginDoc() override;
    bool NewPage() override;
    bool EndDoc() override;
    void Abort() override;
    bool Printing() const override { return painter_ != nullptr; }
    bool Aborted() const override { return aborted_; }
    QPainter* Canvas() override { return painter_.get(); }
    int PageNumber() const override { return painter_ ? page_ : 0; }

private:
    QString fileName_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    int page_ = 0;
    bool aborted_ = false;
};

// Writes every printed page of the recorder to a PDF file; false when the
// file cannot be written.
bool SavePagesToPdf(const TPrinterPreview& recorder, int orientation, const QString& fileName);
