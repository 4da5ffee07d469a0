#include "libmain/filter/gui/fltgridrow.h"

#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/settings/programsettings.h"

#include <algorithm>

namespace {

// The field has a line of its own in the grid.
bool OwnLineShown(const TFltField* field)
{
    return field->Visible() && field->UsrVisible();
}

// Every enclosing group that the grid shows is shown by the user, and
// expanded when it has a line of its own. A group without a line of its own
// only gathers its sub-fields; a group the grid does not show at all (the
// host chose the sub-field itself) hides nothing.
bool AncestorsOpen(const TFltGridRows& rows, const TFltField* field)
{
    for (const TFltField* g = field->ParentField(); g; g = g->ParentField()) {
        if (!rows.Walked(g))
            break;
        if (!g->UsrVisible())
            return false;
        if (OwnLineShown(g) && !g->Zoomed())
            return false;
    }
    return true;
}

// A yes/no value shown as a check box (unless read-only or the common
// option asks for a drop-down list of "Нет"/"Да").
template <class Kind>
class TFltRowYesNo : public TFltGridRow {
public:
    using TFltGridRow::TFltGridRow;
    int EditStyle() const override
    {
        if (ReadOnly() || GlbOptions().VarFltBooleanAsCombo)
            return TFltGridRow::EditStyle();
        return fesCheck;
    }
    bool CheckValue() const override { return static_cast<const Kind*>(Field())->Value(); }
    // The field takes the opposite of its value as text.
    void ToggleCheck() override { SetText(CheckValue() ? QStringLiteral("Нет") : QStringLiteral("Да")); }
};

using TFltRowBoolean = TFltRowYesNo<TFltBoolean>;
using TFltRowExist = TFltRowYesNo<TFltExist>;

// Detail lines of a bit set are check boxes on the bit's on/off state.
class TFltRowBits : public TFltGridRow {
public:
    using TFltGridRow::TFltGridRow;
    int EditStyle() const override
    {
        if (Item() >= 1 && !ReadOnly())
            return fesCheck;
        return TFltGridRow::EditStyle();
    }
    bool TextReadOnly() const override { return Item() >= 1 || TFltGridRow::TextReadOnly(); }
    bool CheckValue() const override { return Checked(); }
    void ToggleCheck() override { SetChecked(!Checked()); }
};

// A reference selection: its button tells whether the book is searched by
// name or by its codes.
class TFltRowSelect : public TFltGridRow {
public:
    using TFltGridRow::TFltGridRow;
    int ButtonImage() const override
    {
        const auto* select = static_cast<const TFltSelect*>(Field());
        if (!select->Ref() || !HasEditButton())
            return TFltGridRow::ButtonImage();
        return select->ByName ? 33 : 34;
    }
};

// Dates and periods are chosen in the calendar.
class TFltRowCustomDate : public TFltGridRow {
public:
    using TFltGridRow::TFltGridRow;
    int ButtonImage() const override { return 35; }
};

} // namespace

TFltGridRow::TFltGridRow(TFltGrid* grid, TFltField* field, int item, int level)
    : grid_(grid), field_(field), item_(item), level_(level)
{}

int TFltGridRow::EditStyle() const
{
    if (ReadOnly())
        return fesNone;
    if (HasEditButton())
        return fesButton;
    if ((HasPickList() || ButtonAlways()) && (!ChoiceList().isEmpty() || ButtonAlways()))
        return fesList;
    return fesNone;
}

bool TFltGridRow::TextReadOnly() const
{
    return ReadOnly() || EditStyle() == fesCheck;
}

QString TFltGridRow::Title() const
{
    return field_ ? field_->GetRowTitle(item_) : QString();
}

QString TFltGridRow::Text() const
{
    return field_ ? field_->GetRowText(item_) : QString();
}

void TFltGridRow::SetText(const QString& text)
{
    if (field_)
        field_->SetRowText(item_, text);
}

bool TFltGridRow::Checked() const
{
    return field_ && field_->GetChecked(item_);
}

void TFltGridRow::SetChecked(bool on)
{
    if (field_)
        field_->SetChecked(item_, on);
}

bool TFltGridRow::Inverted() const
{
    return field_ && field_->GetRowInverted(item_);
}

void TFltGridRow::SetInverted(bool on)
{
    if (field_)
        field_->SetRowInverted(item_, on);
}

bool TFltGridRow::HasPickList() const
{
    return field_ && field_->HasPickList(item_);
}

bool TFltGridRow::HasEditButton() const
{
    return field_ && field_->HasEditButton(item_);
}

bool TFltGridRow::IsValidChar(QChar ch) const
{
    return field_ && field_->IsValidChar(item_, ch);
}

bool TFltGridRow::ReadOnly() const
{
    return !field_ || field_->UsrReadOnly;
}

bool TFltGridRow::ButtonAlways() const
{
    return field_ && field_->ButtonAlways;
}

QStringList TFltGridRow::ChoiceList() const
{
    return field_ ? field_->ChoiceList() : QStringList();
}

bool TFltGridRow::CanInvert() const
{
    return field_ && field_->CanInvert;
}

bool TFltGridRow::UsrVisible() const
{
    return field_ && field_->UsrVisible();
}

bool TFltGridRow::HasGlyph() const
{
    return field_ && item_ == 0 && field_->CanZoom();
}

bool TFltGridRow::Expanded() const
{
    return field_ && field_->Zoomed();
}

void TFltGridRow::ToggleExpanded()
{
    if (field_ && field_->CanZoom())
        field_->SetZoomed(!field_->Zoomed());
}

bool TFltGridRow::IsVisible() const
{
    if (!field_)
        return false;
    const TFltGridRows& rows = grid_->Rows();
    const bool ownLine = OwnLineShown(field_) && AncestorsOpen(rows, field_);
    if (item_ == 0)
        return ownLine;
    if (!field_->Zoomed() || !field_->UsrVisible())
        return false;
    return OwnLineShown(field_) ? ownLine : AncestorsOpen(rows, field_);
}

std::unique_ptr<TFltGridRow> CreateFltGridRow(TFltGrid* grid, TFltField* field, int item, int level)
{
    if (dynamic_cast<TFltBoolean*>(field))
        return std::make_unique<TFltRowBoolean>(grid, field, item, level);
    if (dynamic_cast<TFltExist*>(field))
        return std::make_unique<TFltRowExist>(grid, field, item, level);
    if (dynamic_cast<TFltSelect*>(field))
        return std::make_unique<TFltRowSelect>(grid, field, item, level);
    if (dynamic_cast<TFltBits*>(field))
        return std::make_unique<TFltRowBits>(grid, field, item, level);
    if (dynamic_cast<TCustomFltDate*>(field))
        return std::make_unique<TFltRowCustomDate>(grid, field, item, level);
    return std::make_unique<TFltGridRow>(grid, field, item, level);
}

void TFltGridRows::Add(TFltField* field, int item, int level)
{
    rows_.push_back(CreateFltGridRow(grid_, field, item, level));
}

void TFltGridRows::Clear()
{
    for (const auto& row : rows_)
        if (row->Field())
            row->Field()->ChangeHook = nullptr;
    rows_.clear();
    walked_.clear();
}

bool TFltGridRows::Walked(const TFltField* field) const
{
    return std::find(walked_.begin(), walked_.end(), field) != walked_.end();
}

std::vector<TFltGridRow*> TFltGridRows::VisibleRows() const
{
    std::vector<TFltGridRow*> shown;
    for (const auto& row : rows_)
        if (row->IsVisible())
            shown.push_back(row.get());
    return shown;
}
