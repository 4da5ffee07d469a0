#pragma once

#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/reports/payslipfixture.h"

// The pay slip data with a page recorder of the test's own, no printer
// installed, and a preview box that counts.
class PaySlipPrintTest : public PaySlipDataTest {
protected:
    void SetUp() override
    {
        PaySlipDataTest::SetUp();
        FreeTakenPrinterPreview();
        previousPrinter = SetPlatformPrinter(nullptr);
        recorder = GetPrinterPreview();
        recorder->Box = &box;
    }
    void TearDown() override
    {
        recorder->Box = nullptr;
        FreeTakenPrinterPreview();
        SetPlatformPrinter(previousPrinter);
        PaySlipDataTest::TearDown();
    }
    // The recorded pages, read back.
    PageReader Pages() const
    {
        PageReader reader;
        for (int i = 0; i < recorder->PageCount(); ++i)
            reader.Read(recorder->GetPage(i), i + 1);
        return reader;
    }

    CountingBox box;
    TPlatformPrinter* previousPrinter = nullptr;
    TPrinterPreview* recorder = nullptr;
};
