#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// The card certificate ("Карточка-справка") of one employee for one
// calendar year: the title data, the characteristics in force, the orders
// that changed characteristics, the vacations and transfers of the year, and
// for every month the sums of each accrual and deduction code, the month
// totals, the pay-slip totals and the difference of two codes in one
// calculation. Everything is gathered as the template's named values and
// rows; the report fills its workbook from them.

// The codes the certificate names; kept in the payroll report settings
// (section "Карточка-справка"), these values by default.
struct TCardCertCodes {
    int DiffPlus = 1008;                            // "КодПлюс": added in the difference
    int DiffMinus = 7020;                           // "КодМинус": subtracted
    QString CalcShifr = QStringLiteral("01");       // "ШифрРасчета": the calculation of the difference
    int MaxCode = 1014;                             // "КодМакс": the result an order's date value takes
    QString GradeTable = QStringLiteral("ТЗВАНИЕ"); // "РазрТабл": the grade table of rank values
};

// The settings' section and keys; a key equal to its default is not stored.
TCardCertCodes CardCertCodesFromSettings(const QString& databaseName = QString());
void SaveCardCertCodes(const TCardCertCodes& codes, const QString& databaseName = QString());

// The genitive month name: "января" … "декабря".
QString CardCertMonthGen(int month);
// A sum as the certificate prints it: "###0.##", zero as "-".
QString CardCertSum(double value);

// Rows of a data source: the field names and the rows' values in order.
struct TCardCertRows {
    QStringList Fields;
    QList<QVariantList> Rows;
};

struct TCardCertData {
    QMap<QString, QVariant> Params; // "z2_3", "n4", "Zvan", …
    TCardCertRows Title;            // "QTitle"
    TCardCertRows Orders;           // "QSt"
    TCardCertRows Vacations;        // "QOtp"
    TCardCertRows Transfers;        // "QAlim"
};

// The month cells and the code names of the year (the parameters "z…",
// "n…", "n2…", "u…", "u2…").
void CardCertMonthCells(const QString& databaseName, int empCode, int year, const TCardCertCodes& codes,
                        QMap<QString, QVariant>& params);

// Everything the certificate prints for the month `month` (its year is the
// certificate's). Reading only. An error of any statement is thrown: the
// certificate is then not printed with part of its data.
TCardCertData CardCertGather(const QString& databaseName, int empCode, TDateTime month, const TCardCertCodes& codes,
                             const QString& firmName);
