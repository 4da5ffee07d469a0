/*
 * Prepares what the printed unified social tax report needs. SetEsnPrintData copies report lines
 * and band figures from the year-to-date list and up to three month lists into flat arrays whose
 * positions carry the meaning. EsnDisabilitySql builds the query for the accompanying list of
 * disability certificates.
 */
#include "davoruz/reports/esnprint.h"

#include "davoruz/reports/rptlst.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"

QString TEsnPrintData::Mes() const
{
    // July gives "07" as a single month's report but "03", its quarter, as a cumulative one.
    if (ReportMonths == 1)
        return QStringLiteral("%1").arg(Month, 2, 10, QLatin1Char('0'));
    return QStringLiteral("0") + QString::number(Quarter);
}

QString TEsnPrintData::AmountText(double value)
{
    // Only an exact zero becomes a dash; a tiny non-zero remainder still goes through the number
    // format.
    return value == 0.0 ? QStringLiteral("-") : FormatDisplayNumber(QStringLiteral("#,##0.00"), value);
}

void SetEsnPrintData(TEsnPrintData& data, const TEsnRptLst& yearToDate, const TEsnRptLst* month1,
                     const TEsnRptLst* month2, const TEsnRptLst* month3)
{
    data.Month = yearToDate.PeriodMonth();
    data.Year = yearToDate.PeriodYear();
    data.Reg = yearToDate.Reg;
    // Integer division rounds the month up to its quarter: month 6 gives 8 / 3 = 2 and month 7
    // gives 9 / 3 = 3.
    data.Quarter = (data.Month + 2) / 3;
    data.ReportMonths = data.Quarter == 4 ? 0 : data.Quarter * 3;
    // Must follow the quarter rule above, because it overrides that result for a list that is not
    // cumulative.
    if (!yearToDate.Cumulative)
        data.ReportMonths = 1;
    // The loops below do not reach the last entries of either array, so clearing first keeps
    // values of an earlier fill out of them.
    data.FSum.fill(0.0);
    data.FReg.fill(0.0);
    const TEsnRptLst* months[] = {month1, month2, month3};
    for (int k = 0; k <= 8; ++k) {
        const int line = (k + 1) * 100;
        for (int j = 0; j <= 3; ++j) {
            const int fund = j + 2;
            data.FSum[20 * k + j] = yearToDate.ReportLine(line, fund).ToDouble();
            double quarter = 0.0;
            for (int m = 0; m < 3; ++m) {
                const double value = months[m] ? months[m]->ReportLine(line, fund).ToDouble() : 0.0;
                data.FSum[20 * k + 8 + 4 * m + j] = value;
                quarter += value;
            }
            // The quarter is added up from the month lists and not taken from the year-to-date
            // list, so a missing month lowers it.
            data.FSum[20 * k + 4 + j] = quarter;
        }
    }
    for (int m = 0; m <= 3; ++m)
        for (int j = 0; j <= 3; ++j)
            data.FSum[180 + 4 * m + j] = yearToDate.ReportLine(1000 + 100 * m, j + 2).ToDouble();
    for (int t = 0; t <= 7; ++t) {
        const int line = TEsnRptLst::FigureLineOfRow(t);
        const int columns[] = {0, 1, 7, 8};
        for (int c = 0; c < 4; ++c)
            data.FReg[4 * t + c] = yearToDate.Figure(line, columns[c]).ToDouble();
    }
}

QStringList EsnDisabilitySql(int year, int month, int quarter, int reliefKey, int reg)
{
    // A subquery per certificate keeps the certificate rows from being multiplied by card lines.
    // COALESCE matters because one NULL month would make Mes1+Mes2+Mes3 NULL as well.
    auto relief = [&](const QString& months) {
        return QStringLiteral("(SELECT COALESCE(SUM(l.LstSum),0) FROM IncLst l WHERE l.CardCode=s.CardCode AND l.")
               + months + QStringLiteral(" AND l.IncCode=") + SqlInt(reliefKey) + u')';
    };
    // The quarter's first month: quarter 3 gives 7, so the three columns take months 7, 8 and 9.
    const int first = quarter * 3 - 2;
    // The ID settles the order of equal names, in the numbering and in the final sort alike, so
    // ID1 rises row by row.
    return {QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY FIO, ID) AS ID1, FIO, Num, Dat, Gr, Srok, AllSum,"),
            QStringLiteral(" Mes1+Mes2+Mes3 AS QuarterSum, Mes1, Mes2, Mes3 FROM ("),
            QStringLiteral("SELECT s.ID, LTRIM(c.iFamily)||' '||LTRIM(c.iName)||' '||LTRIM(c.iPatronymic) AS FIO,"),
            QStringLiteral(" s.Num, s.Dat, CASE s.GrInv WHEN 0 THEN 'I группа' WHEN 1 THEN 'II группа'"),
            QStringLiteral(" WHEN 2 THEN 'III группа' ELSE '' END AS Gr, s.Srok,"),
            QStringLiteral(" ") + relief(QStringLiteral("iMonth<=") + SqlInt(month)) + QStringLiteral(" AS AllSum,"),
            QStringLiteral(" ") + relief(QStringLiteral("iMonth=") + SqlInt(first)) + QStringLiteral(" AS Mes1,"),
            QStringLiteral(" ") + relief(QStringLiteral("iMonth=") + SqlInt(first + 1)) + QStringLiteral(" AS Mes2,"),
            QStringLiteral(" ") + relief(QStringLiteral("iMonth=") + SqlInt(first + 2)) + QStringLiteral(" AS Mes3"),
            QStringLiteral("FROM IncInvSprav s JOIN IncCards c ON c.CardKey=s.CardCode"),
            // A branch's report counts the cards of its places only (as its
            // computation does): the relief listed is the relief reported.
            reg != 0 ? QStringLiteral("JOIN ZpPlace Plc ON Plc.KeyPlc=c.Place AND Plc.Reg=") + SqlInt(reg) : QString(),
            QStringLiteral("WHERE c.iYear=") + SqlInt(year) + QStringLiteral(") inv"),
            QStringLiteral("ORDER BY FIO, ID")};
}
