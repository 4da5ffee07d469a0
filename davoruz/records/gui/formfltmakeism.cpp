/*
 * Generates one month's pack and then lists the people who need attention. RunPass builds the
 * selection from the month, the branch and the filter's SQL and keeps the result in outcome_, from
 * which AfterPass shows its two card lists and PackNum is read. SetPeriod has to come before the
 * dialog is run.
 */
#include "davoruz/records/gui/formfltmakeism.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/forms/showqueryform.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"

namespace davoruz {

TFormFltMakeISM::TFormFltMakeISM(QWidget* parent)
    : TFormFltMakeBase(QStringLiteral("FormFltMakeISM"),
                       QStringLiteral("Генерация индивидуальных сведений для ПФР СЗВ-M"), QStringLiteral("FltMakeISM"),
                       parent)
{
    AddPlaceField(QStringLiteral("Emp.Place"));
    // Dismissed employees belong to the month they worked in: the
    // employee group's "Уволенные" stays off.
    fltEmp_ = TZpEmpFilter::CreateHidden(*Filter());
    fltEmp_->FltIsUv()->SetIsOn(false);
    // The clerk's place is offered, not imposed.
    ShowFilter(false);
}

TFormFltMakeISM::~TFormFltMakeISM() = default;

void TFormFltMakeISM::SetPeriod(int year, int month, int reg)
{
    year_ = year;
    month_ = month;
    reg_ = reg;
}

// An empty list returns before any SQL is built, and a query without rows opens no report.
void TFormFltMakeISM::ShowCards(const QList<int>& cards, bool withDates, const QString& caption)
{
    if (cards.isEmpty())
        return;
    TLwQuery query;
    query.SetSql(SvedMCardsReportSql(cards, withDates));
    RunQuery(&query, true);
    if (query.RowCount() > 0)
        ShowQueryReport(&query, caption);
    query.Close();
}

void TFormFltMakeISM::RunPass(const QString& filterSql)
{
    TSvedMSelection selection;
    selection.Year = year_;
    selection.Month = month_;
    selection.Filter = filterSql;
    selection.RegCond = MakeCouWhere(QString(), reg_, nullptr, QStringLiteral("Plc.Reg"));
    outcome_ = MakeSvedMPack(selection, reg_);
}

// The base calls this outside its own try block, after the pass has succeeded. Errors are
// therefore caught here, and a list that can't be shown does not undo the acceptance. If the first
// list throws, the second is skipped.
void TFormFltMakeISM::AfterPass()
{
    try {
        ShowCards(outcome_.NoNumbers, false, kSvedMNoNumbersCaption);
        ShowCards(outcome_.Unpaid, true, kSvedMUnpaidCaption);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
}

bool MakeIndSvedMDialog(int& pack, int year, int reg, int month, QWidget* parent)
{
    TFormFltMakeISM dialog(parent);
    // Mind the order: this function takes the branch before the month, SetPeriod the month before
    // the branch. All are int, so a swap would compile.
    dialog.SetPeriod(year, month, reg);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    pack = dialog.PackNum();
    return true;
}

} // namespace davoruz
