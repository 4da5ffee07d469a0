/*
 * Checks the reading of Linux memory figures, mostly from sample text handed straight to the
 * parsers, so that the results do not depend on the machine. One test reads the live system and
 * can only check ranges.
 */
#include "libmain/util/memoryinfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// The load is the share not available: (16000000 - 4000000) / 16000000 = 75 percent.
TEST(MemoryInfo, meminfo_gives_total_and_available_memory_and_the_load)
{
    const TSystemMemory m = ParseMemInfo("MemTotal:       16000000 kB\n"
                                         "MemFree:         1000000 kB\n"
                                         "MemAvailable:    4000000 kB\n"
                                         "Buffers:          200000 kB\n"
                                         "HugePages_Total:       0\n");
    EXPECT_EQ(m.TotalKb, 16000000);
    EXPECT_EQ(m.AvailableKb, 4000000);
    EXPECT_EQ(m.LoadPercent(), 75);
}

// Without a MemAvailable line the sum 100 + 50 + 250 = 400 stands in for it, which leaves 600 of
// 1000 in use.
TEST(MemoryInfo, an_old_kernel_without_available_memory_counts_free_memory_buffers_and_cache)
{
    const TSystemMemory m = ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n");
    EXPECT_EQ(m.AvailableKb, 400);
    EXPECT_EQ(m.LoadPercent(), 60);
}

// Unknown is -1, distinct from a real 0, and it carries through: the load becomes -1 too, and the
// formatted text is empty.
TEST(MemoryInfo, figures_that_cannot_be_read_are_unknown)
{
    const TSystemMemory empty = ParseMemInfo(QByteArray());
    EXPECT_EQ(empty.TotalKb, -1);
    EXPECT_EQ(empty.AvailableKb, -1);
    EXPECT_EQ(empty.LoadPercent(), -1);
    EXPECT_EQ(ParseMemInfo("MemTotal: lots kB\nMemAvailable: 5 MB\n").TotalKb, -1);
    EXPECT_EQ(ReadSystemMemory(QStringLiteral("/nonexistent/meminfo")).TotalKb, -1);
    EXPECT_EQ(ReadProcessMemory(QStringLiteral("/nonexistent/status")).ResidentKb, -1);
    EXPECT_EQ(FormatKb(-1), QString());
}

// The resident peak comes from VmHWM; VmPeak is the peak of virtual memory and must not be taken
// for it.
TEST(MemoryInfo, the_process_status_gives_resident_peak_and_virtual_memory)
{
    const TProcessMemory p = ParseProcessStatus("Name:\twagebook\nVmPeak:\t  500000 kB\nVmSize:\t  480000 kB\n"
                                                "VmHWM:\t   90000 kB\nVmRSS:\t   85000 kB\nThreads:\t4\n");
    EXPECT_EQ(p.ResidentKb, 85000);
    EXPECT_EQ(p.PeakResidentKb, 90000);
    EXPECT_EQ(p.VirtualKb, 480000);
}

TEST(MemoryInfo, this_machine_and_this_process_report_plausible_figures)
{
    const TSystemMemory m = ReadSystemMemory();
    EXPECT_GT(m.TotalKb, 0);
    EXPECT_GE(m.LoadPercent(), 0);
    EXPECT_LE(m.LoadPercent(), 100);
    const TProcessMemory p = ReadProcessMemory();
    EXPECT_GT(p.ResidentKb, 0);
    EXPECT_LE(p.ResidentKb, m.TotalKb);
}

// The separator is a no-break space, which keeps a number on one line.
TEST(MemoryInfo, amounts_are_shown_in_kb_with_thousands_separated)
{
    EXPECT_EQ(FormatKb(16384), QStringLiteral("16\u00A0384 KB"));
    EXPECT_EQ(FormatKb(512), QStringLiteral("512 KB"));
    EXPECT_EQ(FormatKb(0), QStringLiteral("0 KB"));
}
