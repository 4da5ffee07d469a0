#pragma once

#include "payroll/absence/clcvals.h"

// What the printed calculation of an absence fills its workbook template
// with: the heading ("Начисления больничных" or "Начисления отпускных", the
// period, the employee, the post and subdivision), the titles of the first
// five columns, one line per value row (three texts, two amounts) and the
// date of printing.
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
