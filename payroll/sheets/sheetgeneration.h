#pragma once

#include "payroll/work/poststatement.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>

class PgConnection;

// What one generation of payment sheets is asked: the dialog's values, the
// place and its calculation month (whose results are paid), and the
// section's defaults.
struct TSheetGenParams {
    QString VedNum; // the first sheet's number; empty: the next one
    TDateTime VedDate;
    TDateTime VedPer;    // written into the headers
    TDateTime CalcMonth; // the place's calculation month: the results read
    int Place = 0;
    int Ruz = 0; // the user's branch, for the numbering
    int ClcID = 0;
    int ShzCode = 0; // the expense item written into the results
    int Bud = 0;     // 0: every budget with results
    int Podr = 0;    // a subdivision (with those below it)
    int Ved = 0;     // a group of subdivisions (ZpRpt, Type 10)
    QString Comm;
    int MakeCode = 0;   // KasCode of the headers
    int CheckCode = 0;  // BuhCode of the headers
    int NuCode = 0;     // the "to pay" code
    int NewBolCode = 0; // the code of role "NewBol"
    // Several banks: only employees of BankId (0 or -1: none given).
    bool SeveralBanks = false;
    int BankId = 0;
    // 0 every employee, 1 only with a personal account, 2 only without.
    int AccountFilter = 0;
    // "Создать проводки": each sheet kept is posted (registered on VedPer,
    // dated VedDate) in the same transaction, its documents and their
    // postings as the card's "Проводки" makes them (RecreateSheetPostings).
    bool Postings = false;
    TPostingContext PostingContext;
    // With Postings: the first day open for postings of a budget (the
    // accounting's closed period). A sheet whose period lies before it
    // refuses the whole generation; unset, every date is open.
    std::function<TDateTime(int budget)> PostingsOpenFrom;
};

// The refusals of a generation; each keeps the dialog open.
inline const QString kSheetNumberRefusal = QStringLiteral("Есть ведомость с таким же номером!");
inline const QString kSheetChildRefusal = QStringLiteral("Генерация по дочерним расчетам невозможна");
inline const QString kSheetPeriodRefusal = QStringLiteral("Период ведомости должен совпадать с расчетным периодом");
inline const QString kSheetClosedPeriodRefusal =
    QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок");
// Without the "to pay" code every line would pay 0,00 and still close the
// employees' month, so a generation without it is refused before anything.
inline const QString kSheetPayCodeRefusal =
    QStringLiteral("Не задан \"Код Н/У к выдаче\". Укажите его в меню \"Настройка\" → \"Настройка ведомостей\" →"
                   " \"Платежная ведомость\".");

struct TSheetGenResult {
    // The sheet to show: the first kept (the child's when a child
    // calculation made one).
    int First = 0;
    int Count = 0;
    // The calculation has a child calculation: its sheets come in pairs.
    bool HasChild = false;
    // A refusal that keeps the dialog open; empty otherwise.
    QString Refusal;
};

// Makes the sheets of the month in one transaction: for the employees
// given (employees non-null; they reach the server as one array
// parameter), else for the chosen subdivision, group, or every subdivision
// with results (each group's subdivisions go to the group's sheet), one
// sheet per budget, with a linked sheet of the child calculation when
// there is one. An employee whose calculation carries a sheet of an
// earlier generation gets no line; within one generation he gets a line on
// the sheet of each budget he has results in (never two of one budget),
// and his mark names the last of them. A line is made when his "to pay"
// total or any accrual, deduction or transfer is not zero; only those with
// a line are marked, and a sheet without lines is not kept.
// Refused: "Есть ведомость с таким же номером!", "Генерация по дочерним
// расчетам невозможна", a period other than the calculation month (the
// sheet would pay one month's results under another's name), a "to pay"
// code not set or not in the codes book, and, with postings, a period in
// the closed period of a sheet's budget (nothing is then written).
TSheetGenResult GenerateSheets(PgConnection& connection, const TSheetGenParams& params,
                               const QList<int>* employees = nullptr);

// What is calculated before a generation: the chosen calculation and then
// its child when it has one, over Subdivisions (empty with Everyone: every
// employee of the place), or over the employees given (Subdivisions then
// holds their keys and ListIsKeys is set). Nothing when there is nobody to
// calculate (Calculations empty). A refusal the generation would give (a
// period, a taken number, a child calculation) comes back first, so that
// nothing is calculated for a generation that cannot run.
struct TSheetGenCalcPlan {
    QList<int> Calculations;
    QString Subdivisions;
    bool Everyone = false;
    bool ListIsKeys = false;
    QString Refusal;
};
TSheetGenCalcPlan PlanSheetGenCalc(PgConnection& connection, const TSheetGenParams& params,
                                   const QList<int>* employees = nullptr);

// The expense item a calculation pays from by default (a TblToTbl link
// 'ZpCalcs' → 'ZpShz'); 0 without one.
int DefaultExpenseItem(PgConnection& connection, int clcId);

// The recent comments with comment put first (moved there when present),
// at most limit of them. An empty comment, or one holding ";" (the list is
// kept as one ";"-joined text), leaves the list as it is.
QStringList PushRecentComment(QStringList recent, const QString& comment, int limit = 32);
