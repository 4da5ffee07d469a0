#pragma once

#include "payroll/absence/sumfobol.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

// The certificate of a person's earnings for sick-leave and maternity
// benefits: the earnings of two earlier calendar years and of the current
// one, and the days of temporary disability, maternity leave and child-care
// leave in each of them. The earnings are those the certificate of average
// daily earnings gathers (every employee card of the person, accruals
// without the summation list's codes, the deduction codes taken off); the
// days are the periods of the listed tasks, cut to each year, both ends
// counted.

// The task codes of the three kinds of absence (section "NU").
struct TSickCertAbsenceCodes {
    QList<int> VremNetr; // temporary disability (kind 1)
    QList<int> Dekret;   // maternity leave (kind 2)
    QList<int> UhodDeti; // child-care leave (kind 3)
};

// One year of the certificate: its earnings and its absence days.
struct TSickCertYear {
    int God = 0;
    Currency Sum;
    int Days = 0;
};

// One absence period inside a year.
struct TSickCertPeriod {
    int God = 0;
    int Kind = 0; // 1, 2, 3 as above
    TDateTime BDate;
    TDateTime EDate;
    int Days = 0;
};

struct TSickCertData {
    // Y1, Y2 and Y3 in the order given, each present (zero when empty).
    QList<TSickCertYear> Years;
    // By year, then start date.
    QList<TSickCertPeriod> Periods;
};

// The checks of the years and settings in order: the first failing one's
// message, else empty.
QString SickCertCheck(int y1, int y2, int y3, const TSumFoBolRoles& roles);
// "Временная нетрудоспособность", "Отпуск по беременности и родам",
// "Отпуск по уходу за ребенком"; empty for another kind.
QString SickCertKindName(int kind);

// Reading only (databaseName empty: the current database). The years are
// exactly Y1, Y2 and Y3, whatever their order.
TSickCertData SickCertGather(const QString& databaseName, int mainSpr, int mainCode, int y1, int y2, int y3,
                             const TSumFoBolRoles& roles, const TSickCertAbsenceCodes& codes);

TSickCertAbsenceCodes SickCertCodesFromSettings();
