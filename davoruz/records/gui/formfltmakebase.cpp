/*
 * Frames a generation dialog around one filter object. The constructor creates the filter, a
 * derived constructor adds its fields and then calls ShowFilter, which embeds the form that edits
 * them. On acceptance CheckAll hands the filter's SQL to the derived RunPass and goes on to
 * AfterPass once that has returned without throwing.
 */
#include "davoruz/records/gui/formfltmakebase.h"

#include "davoruz/core/incarm.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/gui/fltform.h"
#include "payroll/refs/zpfilters.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace davoruz {

TFormFltMakeBase::TFormFltMakeBase(const QString& objectName, const QString& caption, const QString& filterName,
                                   QWidget* parent)
    : TChildFormAvto(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    SetBaseCaption(caption);
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    filter_ = new TDBFlt(this);
    filter_->Title = QStringLiteral("Фильтр");
    filter_->SetName(filterName);
}

TFormFltMakeBase::~TFormFltMakeBase() = default;

void TFormFltMakeBase::AddPlaceField(const QString& column)
{
    fltPlace_ = AddPlaceFilter(*filter_, nullptr, QStringLiteral("ZpEmpPlace"), false, column);
}

// Must have run before the dialog is accepted: CheckAll uses fltForm_, which stays null until
// here.
void TFormFltMakeBase::ShowFilter(bool placeOn)
{
    auto* layout = new QVBoxLayout(Body());
    auto* panel = new QGroupBox(Body());
    panel->setObjectName(QStringLiteral("pFlt"));
    panel->setMinimumSize(420, 260);
    fltForm_ = new TFltForm(panel);
    fltForm_->SetFilter(filter_);
    fltForm_->Embed(panel);
    layout->addWidget(panel, 1);
    // The saved configuration first, then the place the clerk works at.
    if (fltPlace_ && IncMainParams().Place != 0) {
        // With a clerk place of 0 this block is skipped, so placeOn then has no effect.
        fltPlace_->SetValue(IncMainParams().Place);
        fltPlace_->SetIsOn(placeOn);
    }
    BtnOk()->setText(GetOkCaption());
    resize(520, 420);
}

bool TFormFltMakeBase::CheckAll()
{
    if (!TChildFormAvto::CheckAll() || !fltForm_->CheckFields())
        return false;
    try {
        RunPass(filter_->GetSql());
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Reached after a pass that did not throw, so a filter that failed is not stored as the last
    // configuration.
    fltForm_->SaveLastConfig();
    AfterPass();
    return true;
}

} // namespace davoruz
