/*
 * Runs the generation of individual records in three forms, told apart by TIndSvedForm. The
 * constructor fills the filter for the chosen form, SetPeriod stores the year, kind and branch,
 * and RunPass combines these with the filter's SQL into one selection for MakeIndSvedPass. The
 * Run... functions at the end tie the steps together and hand the pack number back to the caller.
 */
#include "davoruz/records/gui/formfltmakeis.h"

#include "davoruz/records/indsvedops.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpfilters.h"

namespace davoruz {

namespace {

// Sved4 with "FltMakeIS" gives "FltMakeIS4", while the plain form keeps the bare base. The forms
// thus have different window and filter names.
QString MakeISName(TIndSvedForm form, const char* base)
{
    const char* suffix = form == TIndSvedForm::Sved3 ? "3" : (form == TIndSvedForm::Sved4 ? "4" : "");
    return QString::fromLatin1(base) + QString::fromLatin1(suffix);
}

QString MakeISCaption(TIndSvedForm form)
{
    if (form == TIndSvedForm::Sved3)
        return QStringLiteral("Генерация СЗВ-6-3");
    return QStringLiteral("Генерация индивидуальных сведений для ПФР")
           + (form == TIndSvedForm::Sved4 ? QStringLiteral(" СЗВ-6-4") : QString());
}

} // namespace

// The base is built before form_ is set, so its arguments are made from the parameter form and not
// from the member.
TFormFltMakeIS::TFormFltMakeIS(TIndSvedForm form, QWidget* parent)
    : TFormFltMakeBase(MakeISName(form, "FormFltMakeIS"), MakeISCaption(form), MakeISName(form, "FltMakeIS"), parent),
      form_(form)
{
    TDBFlt* filter = Filter();
    // COALESCE turns a missing value into 0, so people without one can still be compared with the
    // codes chosen in the filter.
    AddFltSbd(*filter, nullptr, filter->Count(), QStringLiteral("COALESCE(zp.Podr,0)"), QStringLiteral("FltSbdCode"));
    AddFltSelect(filter, nullptr, filter->Count(), QString(), true, kKatRefNumber, QStringLiteral("COALESCE(zp.Kat,0)"),
                 QString(), QStringLiteral("Категория"), QStringLiteral("FltKategCode"));
    AddGrpCodeFilter(*filter, nullptr, QStringLiteral("COALESCE(zp.GrpCode,0)"));
    AddPlaceField(QStringLiteral("e.Place"));
    if (form == TIndSvedForm::Sved3 || form == TIndSvedForm::Sved4) {
        fltCertified_ = new TFltBoolean(filter);
        PlaceFltField(fltCertified_, filter, nullptr, QString(), QString(), QStringLiteral("Включать аттестованных"),
                      QStringLiteral("FltCertified"), filter->Count());
        // The switch is kept out of the filter's SQL; RunPass reads its value and passes it on as
        // a separate argument.
        fltCertified_->ToSQL = false;
    }
    ShowFilter(true);
}

TFormFltMakeIS::~TFormFltMakeIS() = default;

// Call it before the dialog runs, since RunPass takes the year, branch and dates from here. The
// yearly form asks for its dates with -1 in place of the kind given.
void TFormFltMakeIS::SetPeriod(int year, int kind, int reg)
{
    year_ = year;
    kind_ = kind;
    reg_ = reg;
    const TIndSvedPeriod period = form_ == TIndSvedForm::Sved3 ? IndSvedPeriod(year, -1) : IndSvedPeriod(year, kind);
    first_ = period.First;
    last_ = period.Last;
}

void TFormFltMakeIS::RunPass(const QString& filterSql)
{
    TIndSvedSelection selection;
    selection.Year = year_;
    selection.First = first_;
    selection.Last = last_;
    selection.Filter = filterSql;
    selection.RegCond = MakeCouWhere(QString(), reg_, nullptr, QStringLiteral("Plc.Reg"));
    // The plain form has no such field, so the null test comes first; a field that is switched off
    // counts as false.
    const bool certified = fltCertified_ && fltCertified_->IsOn() && fltCertified_->Value();
    pack_ = MakeIndSvedPass(form_, selection, form_ == TIndSvedForm::Sved3 ? 0 : kind_, reg_, certified, &outcome_);
}

namespace {

bool RunMakeDialog(TFormFltMakeIS& dialog, int& pack)
{
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // A cancelled dialog leaves the caller's pack as it was.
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
    // The 0 is a filler: for Sved3 neither SetPeriod nor RunPass uses the stored kind.
    dialog.SetPeriod(year, 0, reg);
    return RunMakeDialog(dialog, pack);
}

} // namespace davoruz
