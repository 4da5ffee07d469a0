#pragma once

#include "payroll/absence/clcvals.h"

// The printed calculation of an absence as a workbook: the heading
// ("Начисления больничных" or "Начисления отпускных", the period, the
// employee, the post and subdivision), the titles of the first five
// columns, one line per value row (three texts, two amounts) and the
// signature with the date of printing.
struct TClcValReport {
    QString Nach;
    QString FIO;
    QString Podr;
    QString DatePer;
    QString Date;
    QStringList Cols; // five titles
    QList<TClcPrintRow> Rows;
};

// The report of the task as of the date.
TClcValReport BuildClcValReport(const QString& databaseName, int taskKey, bool sickLeave, TDateTime today);
// Writes the workbook; the writer's error throws.
void WriteClcValWorkbook(const TClcValReport& report, const QString& path);
