#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

// The printed certificate of average daily earnings as a workbook: the
// person (name and personnel number of the main employee card), the two
// years with their caps, the previous employer's sums and days, the amount
// lines and the unworked-day lines by code, both averages and the date of
// printing.
struct TSumFoBolPrintLine {
    int NuCode = 0;
    QString NuName;
    Currency Sum1, Sum2;  // amount lines
    int NeRab1 = 0;       // unworked-day lines
    int NeRab2 = 0;
};

struct TSumFoBolReport {
    bool Found = false; // the certificate exists
    TDateTime RegDate;
    QString Fio;    // empty without a main employee card
    QString TabNum;
    int Year1 = 0;
    int Year2 = 0;
    Currency MSum1, MSum2, OtherSum1, OtherSum2, MidSum, MidSumDeti;
    int Nerab1 = 0;
    int Nerab2 = 0;
    QList<TSumFoBolPrintLine> Sums; // earnings and deductions, by code
    QList<TSumFoBolPrintLine> Days; // unworked days, by code
    TDateTime PrintDate;
};

TSumFoBolReport BuildSumFoBolReport(const QString& databaseName, int id, TDateTime today);
// Writes the workbook; the writer's error throws.
void WriteSumFoBolWorkbook(const TSumFoBolReport& report, const QString& path);
