#include "davoruz/records/gui/formfltmakeism.h"

#include "davoruz/core/incarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/forms/showqueryform.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace davoruz {

TFormFltMakeISM::TFormFltMakeISM(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormFltMakeISM"));
    const QString caption = QStringLiteral("Генерация индивидуальных сведений для ПФР СЗВ-M");
    setWindowTitle(caption);
    SetBaseCaption(caption);
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);

    filter_ = new TDBFlt(this);
    filter_->Title = QStringLiteral("Фильтр");
    filter_->SetName(QStringLiteral("FltMakeISM"));
    fltPlace_ = AddPlaceFilter(*filter_, nullptr, QStringLiteral("ZpEmpPlace"), false, QStringLiteral("Emp.Place"));
    // Dismissed employees belong to the month they worked in: the
    // employee group's "Уволенные" stays off.
    fltEmp_ = TZpEmpFilter::CreateHidden(*filter_);
    fltEmp_->FltIsUv()->SetIsOn(false);

    auto* layout = new QVBoxLayout(Body());
    auto* panel = new QGroupBox(Body());
    panel->setObjectName(QStringLiteral("pFlt"));
    panel->setMinimumSize(420, 260);
    fltForm_ = new TFltForm(panel);
    fltForm_->SetFilter(filter_);
    fltForm_->Embed(panel);
    layout->addWidget(panel, 1);
    // The clerk's place is offered, not imposed.
    if (IncMainParams().Place != 0) {
        fltPlace_->SetValue(IncMainParams().Place);
        fltPlace_->SetIsOn(false);
    }
    BtnOk()->setText(GetOkCaption());
    resize(520, 420);
}

TFormFltMakeISM::~TFormFltMakeISM() = default;

void TFormFltMakeISM::SetPeriod(int year, int month, int reg)
{
    year_ = year;
    month_ = month;
    reg_ = reg;
}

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

bool TFormFltMakeISM::CheckAll()
{
    if (!TChildFormAvto::CheckAll() || !fltForm_->CheckFields())
        return false;
    TSvedMSelection selection;
    selection.Year = year_;
    selection.Month = month_;
    selection.Filter = filter_->GetSql();
    selection.RegCond = MakeCouWhere(QString(), reg_, nullptr, QStringLiteral("Plc.Reg"));
    try {
        outcome_ = MakeSvedMPack(selection, reg_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    fltForm_->SaveLastConfig();
    try {
        ShowCards(outcome_.NoNumbers, false, kSvedMNoNumbersCaption);
        ShowCards(outcome_.Unpaid, true, kSvedMUnpaidCaption);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    return true;
}

bool MakeIndSvedMDialog(int& pack, int year, int reg, int month, QWidget* parent)
{
    TFormFltMakeISM dialog(parent);
    dialog.SetPeriod(year, month, reg);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    pack = dialog.PackNum();
    return true;
}

} // namespace davoruz
