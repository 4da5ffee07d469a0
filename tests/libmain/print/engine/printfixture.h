#pragma once

#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/recordingdialogs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

// A window for the recorder that counts what it is told.
class CountingBox : public IPreviewBox {
public:
    int pageCount = 0;
    int shownPage = 0;
    int opened = 0;
    int closed = 0;
    void SetPageCount(int count) override { pageCount = count; }
    void ShowPrintedPage(int n) override { shownPage = n; }
    void OpenPreview(TPrinterPreview&) override { ++opened; }
    void ClosePreview() override { ++closed; }
};

// Every test starts with a recorder of its own, no printer installed, the
// dialog seam recording, and a box that counts.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FreePrinterPreview();
        previousPrinter = SetPlatformPrinter(nullptr);
        recorder = GetPrinterPreview();
        recorder->Box = &box;
    }
    void TearDown() override
    {
        recorder->Box = nullptr;
        FreePrinterPreview();
        SetPlatformPrinter(previousPrinter);
    }
    // Installs the fake printer for the recorder.
    void UsePrinter(QStringList names = {QStringLiteral("Кабинет 12"), QStringLiteral("Бухгалтерия")})
    {
        printer.names = std::move(names);
        recorder->SetPrinterObject(&printer);
        SetPlatformPrinter(&printer);
    }
    // The texts of printed page n that consist of digits only (page numbers).
    QStringList NumbersOn(int n, int left = 0, int right = kPageWidthPortrait)
    {
        PageReader reader;
        reader.ReadPrinted(*recorder, n);
        QStringList numbers;
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        for (const PageReader::Text& t : reader.texts)
            if (digits.match(t.text).hasMatch() && t.at.x() >= left && t.at.x() < right)
                numbers << t.text;
        return numbers;
    }

    RecordingDialogs dialogs;
    ScopedDialogs seam{dialogs};
    CountingBox box;
    FakePrinter printer;
    TPlatformPrinter* previousPrinter = nullptr;
    TPrinterPreview* recorder = nullptr;
};
