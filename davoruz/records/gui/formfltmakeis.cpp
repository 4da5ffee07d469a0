#include "davoruz/records/gui/formfltmakeis.h"

#include "davoruz/core/incarm.h"
#include "davoruz/records/indsvedops.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/gui/fltform.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpfilters.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace davoruz {

TFormFltMakeIS::TFormFltMakeIS(TIndSvedForm form, QWidget* parent) : TChildFormAvto(parent), form_(form)
{
    const bool yearly = form == TIndSvedForm::Sved3;
    const bool late = form == TIndSvedForm::Sved4;
    setObjectName(yearly ? QStringLiteral("FormFltMakeIS3")
                         : (late ? QStringLiteral("FormFltMakeIS4") : QStringLiteral("FormFltMakeIS")));
    const QString caption = yearly ? QStringLiteral("Генерация СЗВ-6-3")
                                   : QStringLiteral("Генерация индивидуальных сведений для ПФР")
                                         + (late ? QStringLiteral(" СЗВ-6-4") : QString());
    setWindowTitle(caption);
    SetBaseCaption(caption);
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);

    filter_ = new TDBFlt(this);
    filter_->Title = QStringLiteral("Фильтр");
    filter_->SetName(yearly ? QStringLiteral("FltMakeIS3")
                            : (late ? QStringLiteral("FltMakeIS4") : QStringLiteral("FltMakeIS")));
    AddFltSbd(*filter_, nullptr, filter_->Count(), QStringLiteral("COALESCE(zp.Podr,0)"), QStringLiteral("FltSbdCode"));
    AddFltSelect(filter_, nullptr, filter_->Count(), QString(), true, kKatRefNumber,
                 QStringLiteral("COALESCE(zp.Kat,0)"), QString(), QStringLiteral("Категория"),
                 QStringLiteral("FltKategCode"));
    AddGrpCodeFilter(*filter_, nullptr, QStringLiteral("COALESCE(zp.GrpCode,0)"));
    fltPlace_ = AddPlaceFilter(*filter_, nullptr, QStringLiteral("ZpEmpPlace"), false, QStringLiteral("e.Place"));
    if (yearly || late) {
        fltCertified_ = new TFltBoolean(filter_);
        PlaceFltField(fltCertified_, filter_, nullptr, QString(), QString(), QStringLiteral("Включать аттестованных"),
                      QStringLiteral("FltCertified"), filter_->Count());
        fltCertified_->ToSQL = false;
    }

    auto* layout = new QVBoxLayout(Body());
    auto* panel = new QGroupBox(Body());
    panel->setObjectName(QStringLiteral("pFlt"));
    panel->setMinimumSize(420, 260);
    fltForm_ = new TFltForm(panel);
    fltForm_->SetFilter(filter_);
    fltForm_->Embed(panel);
    layout->addWidget(panel, 1);
    // The saved configuration first, then the place the clerk works at.
    if (IncMainParams().Place != 0) {
        fltPlace_->SetValue(IncMainParams().Place);
        fltPlace_->SetIsOn(true);
    }
    BtnOk()->setText(GetOkCaption());
    resize(520, 420);
}

TFormFltMakeIS::~TFormFltMakeIS() = default;

void TFormFltMakeIS::SetPeriod(int year, int kind, int reg)
{
    year_ = year;
    kind_ = kind;
    reg_ = reg;
    const TIndSvedPeriod period = form_ == TIndSvedForm::Sved3 ? IndSvedPeriod(year, -1) : IndSvedPeriod(year, kind);
    first_ = period.First;
    last_ = period.Last;
}

bool TFormFltMakeIS::CheckAll()
{
    if (!TChildFormAvto::CheckAll() || !fltForm_->CheckFields())
        return false;
    TIndSvedSelection selection;
    selection.Year = year_;
    selection.First = first_;
    selection.Last = last_;
    selection.Filter = filter_->GetSql();
    selection.RegCond = MakeCouWhere(QString(), reg_, nullptr, QStringLiteral("Plc.Reg"));
    const bool certified = fltCertified_ && fltCertified_->IsOn() && fltCertified_->Value();
    try {
        pack_ = MakeIndSvedPass(form_, selection, form_ == TIndSvedForm::Sved3 ? 0 : kind_, reg_, certified, &outcome_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    fltForm_->SaveLastConfig();
    return true;
}

namespace {

bool RunMakeDialog(TFormFltMakeIS& dialog, int& pack)
{
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    pack = dialog.PackNum();
    return true;
}

} // namespace

bool RunMakeIndSved(int year, int kind, int reg, int& pack, QWidget* parent)
{
    TFormFltMakeIS dialog(TIndSvedForm::Sved, parent);
    dialog.SetPeriod(year, kind, reg);
    return RunMakeDialog(dialog, pack);
}

TFormFltMakeIS4::TFormFltMakeIS4(QWidget* parent) : TFormFltMakeIS(TIndSvedForm::Sved4, parent)
{}

bool RunMakeIndSved4(int year, int kind, int reg, int& pack, QWidget* parent)
{
    TFormFltMakeIS4 dialog(parent);
    dialog.SetPeriod(year, kind, reg);
    return RunMakeDialog(dialog, pack);
}

bool RunMakeIndSved3(int year, int reg, int& pack, QWidget* parent)
{
    TFormFltMakeIS dialog(TIndSvedForm::Sved3, parent);
    dialog.SetPeriod(year, 0, reg);
    return RunMakeDialog(dialog, pack);
}

} // namespace davoruz
