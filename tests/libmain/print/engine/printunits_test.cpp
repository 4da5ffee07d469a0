/*
 * Checks the conversions between 2500 units, 96 screen pixels and 600 printer pixels an inch, the
 * rounding and alignment helpers, and the check that decides whether printing may go on.
 * CheckPrinter returns true when printing must stop. It tells the user once and keeps a note of
 * that in the program settings; ResetPrinterNote makes the next check read the note from there
 * again. The printer tests change the fake printer between calls, and since the note carries over
 * from call to call, the order of the steps is part of what they check.
 */
#include "libmain/print/engine/printunits.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/print/engine/printfixture.h"

#include <QTemporaryDir>

namespace {

// The conversion is held as a function pointer, so one test body serves all of them.
struct UnitCase {
    const char* name;
    int (*convert)(int);
    int value;
    int expected;
};

void PrintTo(const UnitCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(PrintUnits, convert_with_2500_units_an_inch_96_screen_and_600_printer_pixels)
{
    EXPECT_EQ(GetParam().convert(GetParam().value), GetParam().expected);
}

// Results are rounded to whole pixels: 1000 * 96 / 2500 = 38.4 gives 38, 1 * 600 / 96 = 6.25 gives
// 6, and 4676 * 96 / 600 = 748.16 gives 748.
INSTANTIATE_TEST_SUITE_P(Table, PrintUnits,
                         ::testing::Values(UnitCase{"screen_from_1000_units", MulDivScreen, 1000, 38},
                                           UnitCase{"screen_from_an_inch", MulDivScreen, 2500, 96},
                                           UnitCase{"printer_from_an_inch", UnitsToPrinterX, 2500, 600},
                                           UnitCase{"printer_y_from_a_millimetre", UnitsToPrinterY, 100, 24},
                                           UnitCase{"printer_from_a_screen_inch", ScaleToPrinterX, 96, 600},
                                           UnitCase{"printer_y_from_a_screen_pixel", ScaleToPrinterY, 1, 6},
                                           UnitCase{"screen_from_the_page_width", ScaleToScreen, 4676, 748},
                                           UnitCase{"screen_from_the_page_height", ScaleToScreenY, 6744, 1079}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintUnits, muldiv_rounds_halves_away_from_zero)
{
    // 5 / 2 = 2.5 goes to 3 and its negative to -3, while 7 / 3 = 2.33 goes down to 2. A zero
    // divisor gives -1 instead of a division error. In the last case the product is 60 000 000
    // 000, which does not fit in 32 bits although the result does.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(5, -1, 2), -3);
    EXPECT_EQ(MulDiv(7, 1, 3), 2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(100000000, 600, 96), 625000000) << "no overflow inside";
}

TEST(PrintUnits, align_offset_places_a_width_in_a_space)
{
    // Kind 2 centres: (100 - 31) / 2 = 34.5 is cut to 34, and (10 - 31) / 2 = -10.5 to -10, so a
    // width larger than the space overhangs to the left. Kind 1 aligns right, 100 - 31 = 69. Other
    // kinds, such as 7, start at 0.
    EXPECT_EQ(AlignOffset(2, 100, 31), 34);
    EXPECT_EQ(AlignOffset(2, 10, 31), -10);
    EXPECT_EQ(AlignOffset(0, 100, 31), 0);
    EXPECT_EQ(AlignOffset(1, 100, 31), 69);
    EXPECT_EQ(AlignOffset(7, 100, 31), 0);
}

// The printer check over a settings file of its own.
class PrinterCheck : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(settings.get());
        // Comes after the new settings are installed, so that a note remembered from an earlier
        // test does not decide this one.
        ResetPrinterNote();
    }
    void TearDown() override
    {
        // The program holds a plain pointer to the settings, so it is cleared before the fixture
        // destroys them.
        SetProgramSettings(nullptr);
        ResetPrinterNote();
        RecorderTest::TearDown();
    }
    bool Note() const
    {
        return settings->ReadBool(QStringLiteral("Printer"), QStringLiteral("NoPrinterMessaged"), false);
    }

    // Declared before the settings, so the folder is removed after the settings object that uses a
    // file in it has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
};

TEST_F(PrinterCheck, without_printers_the_user_is_told_once_and_printing_stops)
{
    EXPECT_TRUE(CheckPrinter());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет принтеров")});
    EXPECT_TRUE(Note());
    EXPECT_TRUE(CheckPrinter());
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << "told once";
    ResetPrinterNote();
    EXPECT_TRUE(CheckPrinter()) << "the note read back in the next run";
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);
}

TEST_F(PrinterCheck, the_preview_goes_on_without_a_printer)
{
    recorder->ShowPreviewMode = true;
    // The fixture installs no printer, and outside the preview mode the same call returns true.
    EXPECT_FALSE(CheckPrinter());
}

TEST_F(PrinterCheck, a_good_printer_passes_and_clears_the_note)
{
    EXPECT_TRUE(CheckPrinter());
    UsePrinter();
    EXPECT_FALSE(CheckPrinter());
    EXPECT_FALSE(Note());
    EXPECT_FALSE(settings->ValueExists(QStringLiteral("Printer"), QStringLiteral("NoPrinterMessaged")))
        << "a default value is not written";
}

TEST_F(PrinterCheck, a_printer_lost_after_a_good_check_is_told_and_stops_the_printing)
{
    // The steps share one note. The device that does not open sets it, so the empty printer list
    // that follows stops the printing silently. The passing check clears it, and the next empty
    // list is told to the user again.
    UsePrinter();
    EXPECT_FALSE(CheckPrinter());
    printer.deviceOpens = false;
    EXPECT_TRUE(CheckPrinter());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неправильно определен принтер")});
    EXPECT_TRUE(CheckPrinter()) << "a failing printer never passes for a note once set";
    EXPECT_EQ(dialogs.MessageTexts().size(), 1);
    printer.names.clear();
    printer.deviceOpens = true;
    EXPECT_TRUE(CheckPrinter());
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << "the user already knows the printer is not there";
    printer.names = QStringList{QStringLiteral("Кабинет 12")};
    EXPECT_FALSE(CheckPrinter());
    printer.names.clear();
    EXPECT_TRUE(CheckPrinter());
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Нет принтеров")) << "told again after a good check";
}

} // namespace
