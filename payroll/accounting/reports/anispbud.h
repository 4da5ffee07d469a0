#pragma once

#include "payroll/accounting/reports/accreportframe.h"
#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TLwQuery;

// "Анализ использования бюджета": per КБК and КОСГУ the cash expenditure of
// the period beside the expenses accrued, the notices and movements, the
// cash balance, the money of the previous period, what was written off or
// received through income, materials moved to fixed assets and the balances
// of the pair's accounts, with a control sum that is zero when they agree.
// The accounts come from the chart's settings (BuhSetAnIspBud); the pairs'
// accounts, linked КОСГУ and exclusions from the total from BuhSetCbcAcc.

struct TAnIspBudOptions {
    // 0 open RUZ only, 1 closed RUZ only, 2 all.
    int IsClose = 0;
    bool ByBranch = false;
};

// The work table the rows are read from.
extern const QString kAnIspBudTable;
// Builds the rows inside the caller's report transaction: NN 1 a pair, NN 2
// the total "Всего" (pairs marked NotIt left out). The condition's sources
// (none: all), RUZ, budget and period hold.
void BuildAnIspBud(TLwQuery& query, const TAccReportCond& cond, const TAnIspBudOptions& options);
QStringList AnIspBudSelect();

// One derived amount: a caption, and its terms each with a sign, a column
// and the words the legend shows for it. The UPDATE and the legend are both
// written from this, so they never disagree.
struct TAnIspBudTerm {
    int Sign = 1;
    QString Column;
    QString Words;
};
struct TAnIspBudFormula {
    // Formulas of one stage are one statement: each reads the values the
    // earlier stages left.
    int Stage = 1;
    QString Column;
    QString Caption;
    QList<TAnIspBudTerm> Terms;
};
// The derived amounts in the order they are computed (a later one may use
// an earlier one), over the current chart's account settings.
QList<TAnIspBudFormula> AnIspBudFormulas();
// "<caption> = <words> - <words> + ..." of a formula.
QString AnIspBudFormulaText(const TAnIspBudFormula& formula);
// The SQL sum of a formula's terms (NULLs as 0).
QString AnIspBudFormulaSql(const TAnIspBudFormula& formula);

// The legend's entries: a text and its colours.
enum class TAnIspBudLegendColor { Plain, Red, Magenta, SkyBlue, Lime };
struct TAnIspBudLegendItem {
    QString Text;
    TAnIspBudLegendColor Color = TAnIspBudLegendColor::Plain;
};
QList<TAnIspBudLegendItem> AnIspBudLegend();

// The mark of a row by its linked-КОСГУ group, control sum, exclusion from
// the total and ended КБК, the later winning as the grid paints it.
struct TAnIspBudMark {
    TAnIspBudLegendColor Background = TAnIspBudLegendColor::Plain;
    bool Struck = false;
    bool RedFont = false;
};
TAnIspBudMark AnIspBudRowMark(const QString& cgs, double chk, int notIt, int cbcOld);

// The column caption (with its account where the caption names one).
struct TAnIspBudColumn {
    QString Field;
    QString Caption;
    int Width = 15;
};
QList<TAnIspBudColumn> AnIspBudColumns();

// The two postings lists behind an amount: the accounts and extra
// conditions of the debit (upper) and the credit (lower) list, with their
// caption parts. Empty Title: "Нельзя развернуть".
struct TAnIspBudDrillSide {
    QString DebAcc;
    QString CreAcc;
    // An SQL condition; the accounts of SpisAcc_999 are an OR of conditions.
    QString Extra;
    QString Caption;
    // КБК and КОСГУ taken on the credit side for this list.
    bool OnCredit = false;
    bool Empty() const { return DebAcc.isEmpty() && CreAcc.isEmpty() && Extra.isEmpty(); }
};
struct TAnIspBudDrill {
    QString Title;
    TAnIspBudDrillSide Upper;
    TAnIspBudDrillSide Lower;
};
TAnIspBudDrill AnIspBudDrillFor(const QString& field);

// --- saving a quarter ---

// The year and quarter of a period from 1 January to the end of a quarter;
// otherwise Message says what is wrong.
struct TAnIspBudPeriod {
    bool Ok = false;
    int Year = 0;
    int Quarter = 0;
    QString Message;
};
TAnIspBudPeriod CheckAnIspBudPeriod(TDateTime begin, TDateTime end);

// folder + "A" + department + "Y" + year + "M" + quarter, the folder
// ending in a separator.
QString AnIspBudHdrPath(const QString& folder, int department, int year, int quarter);

// A row of the analysis as stored.
struct TAnIspBudSaveRow {
    QString Cbc;
    QString Cosgu;
    QString Acc;
    Currency DT, KT, DTend, KTend, Kt304, S401, Otklon, Izvesh, VPer, DT210KT304, Chk;
};

// Replaces the rows of the department's quarter with rows, in one
// transaction, while no other user saves the same department and quarter
// (refused, naming that user). When rows of that quarter are there already,
// replace is asked ("Записи уже есть.Заменить?"); false keeps them. False
// (after the message) when nothing was stored. Without replace the user is
// asked (AskAnIspBudReplace).
bool SaveAnIspBud(const QList<TAnIspBudSaveRow>& rows, int department, const QString& departmentName, int quarter,
                  int year, const std::function<bool()>& replace = {});
// "Записи уже есть.Заменить?" titled "Сохранение отчета", Yes/No; true on Yes.
bool AskAnIspBudReplace();
// The save of a department's quarter takes the server's work lock
// kAnIspBudLock of this key: the quarter ((year * 10 + quarter) * 2^32) and
// the department.
inline const QString kAnIspBudLock = QStringLiteral("BuhAnIspBud");
qint64 AnIspBudLockKey(int year, int quarter, int department);

// The stored rows of a quarter as the workbook takes them: the "Lst" fields
// in order, one list per row.
QStringList AnIspBudSheetFields();
QList<QVariantList> ReadAnIspBudRows(int department, int year, int quarter);
// "1 квартал", "1 полугодие", "9 месяцев", "год".
QString AnIspBudPeriodName(int quarter);

// The department, its name and the folder of the saved workbooks: section
// "buh" of the settings ("CurReg", "CurRegName", "CurPathCbc") and the
// section's values, written at once.
void SaveAnIspBudSettings(const QString& folder, int department, const QString& departmentName);
