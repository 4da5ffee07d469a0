// The program's questions and messages around the month moves.
#include "payroll/work/monthtransition.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/util/msgbox.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zpsections.h"
#include "platform/dialogs.h"

namespace {

const QString kRefused = QStringLiteral("Операция недопустима.\n");

// With no current database UserCode stays 0 and UserName empty. The month is copied here, so a
// change made while a question is on screen does not alter the scope.
TMonthScope CurrentScope(int empKey)
{
    TMonthScope scope;
    scope.PlaceCode = ZpCurrent().CurPlaceCode;
    scope.EmpKey = empKey;
    scope.Month = ZpCurrent().CurCalcMY;
    if (TLwDatabase* db = CurDatabase()) {
        scope.UserCode = db->UserCode();
        scope.UserName = db->GetShortUserName();
    }
    return scope;
}

// The other clerk's move is taken: the program works in the place's month.
void FollowPlace(TDateTime placeMonth)
{
    ShowMessage(kRefused + QStringLiteral("Расчетный период уже изменен другим пользователем: ")
                + MonthYearName(placeMonth) + u'.');
    // A zero month comes from a place that has no row or no month; the program then keeps its own
    // month instead of switching to an empty date.
    if (placeMonth.Value() > 0)
        ZpCurrent().CurCalcMY = placeMonth;
}

} // namespace

// Answers a reference to the one stored function, so assigning to the result installs the report.
// The static is built on the first call, which lets code that runs before main install it too.
std::function<void(const QString&, const QList<TUnclosedCalc>&)>& UnclosedReportHook()
{
    static std::function<void(const QString&, const QList<TUnclosedCalc>&)> hook;
    return hook;
}

std::function<bool(int)>& MonthTaxRecalcHook()
{
    static std::function<bool(int)> hook;
    return hook;
}

bool NextPeriod(int empKey)
{
    TNUSection* nu = GetNUSection();
    TMonthCarryCodes codes{nu->Codes(QStringLiteral("NextPeriodPSum")), nu->Codes(QStringLiteral("NextPeriodPDays"))};
    // With no codes ResultSum would find nothing and the balances of the transfers would go into
    // the next month without the month's results, so the move is refused before anything is asked.
    if (codes.PSum.isEmpty() || codes.PDays.isEmpty()) {
        ShowMessage(kRefused + QStringLiteral("Отсутствует настройка кодов для процедуры перевода месяца"));
        return false;
    }
    const TMonthScope scope = CurrentScope(empKey);
    const TDateTime next = NextMonthStart(scope.Month);
    if (!AskYesNo(QStringLiteral("Новый расчетный период: ") + MonthYearName(next),
                  QStringLiteral("Переход к следующему месяцу")))
        return false;
    PgConnection& connection = CurDatabase()->Connection();
    // Read without a lock, so the answer may age while the tax hook runs; CarryToNextMonth reads
    // again once it holds the place.
    QList<TUnclosedCalc> unclosed = UnclosedCalcs(connection, scope);
    if (unclosed.isEmpty() && MonthTaxRecalcHook() && !MonthTaxRecalcHook()(scope.PlaceCode)) {
        // Every calculation is closed: the clerk left the tax recalculation,
        // and is told so rather than shown an empty list of unclosed ones.
        ShowMessage(kRefused + QStringLiteral("Пересчет ЕСН не выполнен."));
        return false;
    }
    TDateTime placeMonth;
    // Stays Unclosed when the first reading found something, so the carry is skipped and the
    // default branch below reports that list.
    TMonthMoveResult result = TMonthMoveResult::Unclosed;
    if (unclosed.isEmpty())
        result = CarryToNextMonth(connection, scope, codes, &unclosed, &placeMonth);
    switch (result) {
    case TMonthMoveResult::Done:
        // One employee moved alone: the program stays in the place's month.
        if (empKey <= 0)
            ZpCurrent().CurCalcMY = next;
        ShowMessage(QStringLiteral("Операция выполнена успешно."));
        return true;
    case TMonthMoveResult::PlaceMoved:
        FollowPlace(placeMonth);
        return false;
    default:
        ShowMessage(kRefused + QStringLiteral("Не все ведомости сформированы."));
        if (UnclosedReportHook())
            UnclosedReportHook()(QStringLiteral("Список незакрытых расчетов"), unclosed);
        return false;
    }
}

// Unlike the move forward, success is shown by no message. The refusals come in the order
// ReturnToPriorMonth checks them: closed month, moved place, sheets, transfers.
bool PriorPeriod(int empKey)
{
    const TMonthScope scope = CurrentScope(empKey);
    const TDateTime prior = PriorMonthStart(scope.Month);
    if (!AskYesNo(QStringLiteral("Новый расчетный период: ") + MonthYearName(prior),
                  QStringLiteral("Переход к предыдущему месяцу")))
        return false;
    const TDateTime closed(ZpCalcMYClose());
    TDateTime placeMonth;
    switch (ReturnToPriorMonth(CurDatabase()->Connection(), scope, closed, &placeMonth)) {
    case TMonthMoveResult::Done:
        // As in NextPeriod, a single employee leaves the program's month alone.
        if (empKey <= 0)
            ZpCurrent().CurCalcMY = prior;
        return true;
    case TMonthMoveResult::ClosedPeriod:
        ShowMessage(kRefused + QStringLiteral("Период ") + MonthYearName(closed) + QStringLiteral(" закрыт."));
        return false;
    case TMonthMoveResult::HasSheets:
        ShowMessage(kRefused + QStringLiteral("Есть ведомости в текущем периоде."));
        return false;
    case TMonthMoveResult::HasTransfers:
        ShowMessage(kRefused + QStringLiteral("В текущем периоде были переводы работников."));
        return false;
    // PlaceMoved is the one left: ReturnToPriorMonth never answers Unclosed.
    default:
        FollowPlace(placeMonth);
        return false;
    }
}
