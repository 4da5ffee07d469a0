#pragma once

#include <QString>
#include <QStringList>

#include <array>

class TEsnRptLst;

// What the printed unified social tax advance-payment report is given: the
// reporting period and two arrays of amounts in roubles. FSum holds the
// report lines: for line k (100 … 900 as k = 0 … 8) and fund j (0 federal
// budget, 1 social insurance fund, 2 federal, 3 territorial medical fund)
// entry 20k + j the year to date, 20k + 8 + j, 20k + 12 + j and 20k + 16 + j
// the three months of the last quarter and 20k + 4 + j their sum; entry
// 180 + 4m + j the year-to-date value of line 1000 + 100m. FReg holds the
// distribution by bands: 4t … 4t + 3 the two bases and head counts of the
// band line t (10, 20, 21, 22, 30, 31, 32, 40).
struct TEsnPrintData {
    int Month = 0;
    int Year = 0;
    int Quarter = 0;
    // The branch of the report (0: the report of every branch).
    int Reg = 0;
    // The months of the reporting period: 3, 6, 9, and 0 for the year; 1
    // for a single month's report.
    int ReportMonths = 0;
    std::array<double, 201> FSum{};
    std::array<double, 44> FReg{};

    // "0" and the quarter, or the month in two digits for a single month.
    QString Mes() const;
    // An amount as the form prints it: "-" for exactly zero, else "1 234 567,89"
    // (the system separators, two decimals).
    static QString AmountText(double value);
};

// Fills the print data from the year-to-date list and the lists of the
// three months of the last quarter (a missing month counts as empty).
void SetEsnPrintData(TEsnPrintData& data, const TEsnRptLst& yearToDate, const TEsnRptLst* month1,
                     const TEsnRptLst* month2, const TEsnRptLst* month3);

// The disability certificates of the year's cards, one row per certificate
// (a card with two certificates gives two rows): number in the list, name,
// certificate number and date, group, term, the relief (card line "06") of
// the year to the month, of the quarter and of its three months. With a
// branch (reg not 0) only the cards of its places, as the report's figures.
QStringList EsnDisabilitySql(int year, int month, int quarter, int reliefKey, int reg);
