/*
 * Turns a database grid into a printed report, using the grid's visible columns, fonts and
 * captions and a set of print parameters. PrintGrid sets up a TPrnGridStruct, whose Print saves
 * the state it will disturb, splits the columns into page groups and runs one report form per
 * group inside a single recorder update. RunGroup fills the title, header, detail and footer bands
 * of the form held in form_, which is set only during that group. Scope guards put back column
 * widths, the dataset position, the printer and the recorder modes on every exit. Two text-fitting
 * helpers for labels stand apart at the end.
 */
#include "libmain/print/gui/prngridstruct.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/data/datasource.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printtext.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/util/dates.h"
#include "libmain/util/fieldtype.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "platform/dialogs.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>

namespace {

constexpr TLwFrameTypes kSideLines = LwFrLeft | LwFrRight;
constexpr TLwFrameTypes kRowLines = LwFrTop | LwFrBottom;

// Drawing type 1 adds the lines between rows, 2 the lines between columns and 3 both; another
// value leaves just the base that the band asks for.
TLwFrameTypes LineFrame(int drawingType, TLwFrameTypes base)
{
    TLwFrameTypes lines = base;
    if (drawingType == 2 || drawingType == 3)
        lines |= kSideLines;
    if (drawingType == 1 || drawingType == 3)
        lines |= kRowLines;
    return lines;
}

// A grid's font given in pixels of the screen, in points for the page.
QFont PageFont(QFont font, const QWidget* control)
{
    // Qt answers -1 for the point size of a font set in pixels. At 96 dpi a font of 16 pixels
    // becomes 16 * 72 / 96 = 12 points.
    if (font.pointSizeF() <= 0) {
        const int dpi = control ? control->logicalDpiY() : kReportScreenPixelsPerInch;
        font.setPointSizeF(font.pixelSize() * 72.0 / dpi);
    }
    return font;
}

// A one-line label's own height in screen pixels.
int OwnHeight(const QFont& font)
{
    return ScaleToScreenY(QFontMetrics(font, const_cast<QPaintDevice*>(PageDevice())).height());
}

// Codes used by the labels: 0 left, 1 right, 2 centred. An explicit horizontal alignment of the
// column wins; without one, numbers go right and everything else left.
int LabelAlignment(Qt::Alignment alignment, bool numeric)
{
    if (alignment & Qt::AlignRight)
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    if (alignment & Qt::AlignLeft)
        return 0;
    return numeric ? 1 : 0;
}

// The marked rows of the grid, in the order they were marked.
class GridSelection : public IPrRowSelection {
public:
    explicit GridSelection(const ILwDBGrid* grid) : grid_(grid) {}
    int Count() const override { return grid_->GetSelectedCount(); }
    TBookmark Bookmark(int i) const override { return grid_->GetSelectedBookmark(i); }

private:
    const ILwDBGrid* grid_;
};

// The border is switched off first so that the whole height is available to the contents.
void SetClientHeight(TPrintPanel* panel, int height)
{
    panel->Border = false;
    panel->Height = height;
}

// Every row as high as its tallest cell, all its cells equally high.
void RemeasureBand(TPrintPanel& panel)
{
    if (panel.Part != rpDetail)
        return;
    QPainter* canvas = GetPrinterPreview()->GetCanvas();
    if (!canvas)
        return;
    QList<TPrCustomLabel*> labels;
    for (const auto& control : panel.Controls())
        if (auto* label = dynamic_cast<TPrCustomLabel*>(control.get()))
            labels << label;
    int largest = 0;
    const QFont saved = canvas->font();
    for (TPrCustomLabel* label : labels) {
        const int left = ScaleToPrinterX(label->Left + label->HMargin);
        const int right = ScaleToPrinterX(label->Left + label->Width - label->HMargin);
        // The width is the text area between the margins in printer units. CalcTextRect() works on
        // this rectangle, whose height is then converted back to screen units.
        QRect rect(left, 0, right - left, ScaleToPrinterY(label->Height));
        canvas->setFont(label->Font);
        CalcTextRect(*canvas, rect, label->Text(), label->ByWord, true, false, label->WordWrap, label->Alignment);
        const bool lines = label->FrameType & kRowLines;
        // With row lines the label is one pixel taller than the band, so that its bottom line
        // falls on the next row's top line. Text heights of 15 and 30 give bottoms of 16 and 31:
        // the band becomes 30 high and labels at the top of it 31.
        const int bottom = label->Top + ScaleToScreenY(rect.height()) + (lines ? 1 : 0);
        if (bottom > largest) {
            largest = bottom;
            SetClientHeight(&panel, bottom - (lines ? 1 : 0));
        }
    }
    canvas->setFont(saved);
    // A second pass is needed because the tallest cell is known only after all have been measured.
    // Subtracting Top makes the bottoms meet even if the labels start at different heights.
    if (largest > 0)
        for (TPrCustomLabel* label : labels)
            label->Height = largest - label->Top;
}

// The finishing common to the labels of the table: a zero height becomes
// the label's own (plus extra), lines widen the label by the pixel they
// share with the next one.
void FinishLabel(TPrCustomLabel* label, int extraHeight, bool headerMargin)
{
    label->Layout = 1;
    label->AutoSize = false;
    label->SetTruncate(true);
    // The zero test has to come before the line pixel is added below, or the label's own height
    // would never be filled in. An own height of 13 with 2 extra gives 15, and 16 with row lines.
    if (label->Height == 0)
        label->Height = extraHeight + OwnHeight(label->Font);
    if (label->FrameType & kSideLines) {
        label->HMargin = headerMargin ? label->HMargin + 1 : 2;
        label->Width += 1;
    }
    if (label->FrameType & kRowLines)
        label->Height += 1;
}

// Gives the left edge of the next column, undoing the pixel that FinishLabel() added. A column 100
// wide at 0 has a label 101 wide, and the next one starts at 0 + 101 - 1 = 100, so both draw the
// same line.
int NextX(const TPrCustomLabel* label)
{
    return label->Left + label->Width - ((label->FrameType & kSideLines) ? 1 : 0);
}

} // namespace

// Starts from the common defaults but with totals off and lines between the columns only (type 2).
TPrnGridStruct::TPrnGridStruct(QWidget* owner) : owner_(owner)
{
    parms_.AssignDefaults();
    parms_.Totals.Enabled = false;
    parms_.DrawingType = 2;
}

TPrnGridStruct::~TPrnGridStruct() = default;

// Besides checking the printer and the dataset it sets the recorder's orientation. Print() depends
// on that side effect, because the page widths it reads afterwards follow from the orientation.
bool TPrnGridStruct::CanPrint()
{
    if (CheckPrinter())
        return false;
    TLwDataSet* data = GridDataSet(grid_);
    if (!data || !data->Active())
        return false;
    GetPrinterPreview()->SetOrientation(parms_.Orientation);
    return true;
}

// The guards run in reverse order of declaration: first the dataset returns to its row, then the
// column widths, then the grid's update lock, and the recorder modes last. The widths are thus
// restored before the grid may repaint.
bool TPrnGridStruct::Print()
{
    if (!grid_)
        return false;
    TPrinterPreview* recorder = GetPrinterPreview();
    const bool savedMode = recorder->ShowPreviewMode;
    const bool savedPass = recorder->PassThrough();
    recorder->ShowPreviewMode = parms_.IsShowPreview && !parms_.DirectToPrinter;
    const auto restoreModes = qScopeGuard([&] {
        // Closing the preview window drops the recorder, so the saved pointer may be stale here.
        // It is compared with the current one before being used.
        if (PrinterPreviewIfAny() != recorder)
            return;
        recorder->ShowPreviewMode = savedMode;
        if (!recorder->GetPrinting())
            recorder->SetPassThrough(savedPass);
    });
    recorder->SetPassThrough(parms_.DirectToPrinter);
    if (!CanPrint())
        return false;

    grid_->BeginUpdate();
    const auto unlock = qScopeGuard([this] { grid_->EndUpdate(); });
    // By page width: the screen widths are put back afterwards.
    QList<QPair<TLwGridColumn*, int>> snapshot;
    if (parms_.ByPageWidth) {
        // The same width formula as in BuildPageGroups(); the two must stay equal, or columns
        // fitted here would spill into another group.
        const int available =
            ScaleToScreen(recorder->GetPageWidth()) - MulDivScreen(parms_.LMargin) - MulDivScreen(parms_.RMargin);
        int total = 0;
        for (int i = 0; i < grid_->GetColumnCount(); ++i) {
            TLwGridColumn* column = grid_->GetColumn(i);
            const int width = grid_->GetColumnWidth(column);
            if (grid_->GetColumnVisible(column) && width > 0) {
                snapshot.append({column, width});
                total += width;
            }
        }
        if (total > 0)
            for (const auto& [column, width] : snapshot)
                grid_->SetColumnWidth(column, MulDiv(width, available, total) - 1);
        else
            snapshot.clear();
    }
    const auto restoreWidths = qScopeGuard([&] {
        for (const auto& [column, width] : snapshot)
            grid_->SetColumnWidth(column, width);
    });

    // Must follow the width change above, since it reads the widths from the grid.
    BuildPageGroups();
    if (printColumns_.isEmpty())
        return false;
    TLwDataSet* data = GridDataSet(grid_);
    // Printing moves the dataset through its rows, so the user's current row is remembered and
    // restored.
    const TBookmark bookmark = data->GetBookmark();
    const auto back = qScopeGuard([&] { data->GotoBookmark(bookmark); });
    return RunGroups();
}

// Collects the visible columns and divides them among pages. With CutColumn there is one group as
// wide as all the columns together, and the recorder splits the wide page; otherwise a column that
// does not fit starts a new group.
void TPrnGridStruct::BuildPageGroups()
{
    groups_.clear();
    printColumns_.clear();
    if (!grid_)
        return;
    for (int i = 0; i < grid_->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid_->GetColumn(i);
        const int width = grid_->GetColumnWidth(column);
        // Zero widths are left out for another reason too: AddToGroup() takes used == 0 as the
        // sign of a new group, so each placed column has to add something.
        if (grid_->GetColumnVisible(column) && width > 0)
            printColumns_.append({column, width});
    }
    if (parms_.CutColumn) {
        pageWidth_ = 0;
        for (const TPrnPageColumn& column : printColumns_)
            pageWidth_ += column.Width;
        groups_.append(printColumns_);
        return;
    }
    pageWidth_ = ScaleToScreen(GetPrinterPreview()->GetPageWidth()) - MulDivScreen(parms_.LMargin)
                 - MulDivScreen(parms_.RMargin);
    int used = 0;
    int index = 0;
    while (index < printColumns_.size()) {
        // Each later group begins with the first column again, provided it takes less than half
        // the page. On a page 500 wide, columns of 100, 200, 250 and 150 give the groups 100+200,
        // 100+250 and 100+150, as 350 + 150 is not below 500.
        if (parms_.RepeatFirstColumn && !groups_.isEmpty() && used == 0
            && printColumns_.first().Width < pageWidth_ / 2) {
            AddToGroup(0, used, false);
            index = AddToGroup(index, used, true);
        } else {
            index = AddToGroup(index, used, false);
        }
    }
}

// Places one column and answers the index to continue with: the next one when the column was
// placed, the same one when it must be tried in a new group. Setting used to 0 closes the current
// group. forced says that the group already holds the repeated first column, which then does not
// count as content; otherwise a column too wide to stand beside it would be put off for ever.
int TPrnGridStruct::AddToGroup(int index, int& used, bool forced)
{
    if (used == 0)
        groups_.append(TPrnPageColumns());
    TPrnPageColumns& group = groups_.last();
    const TPrnPageColumn& column = printColumns_.at(index);
    if (used + column.Width < pageWidth_) {
        group.append(column);
        used += column.Width;
        return index + 1;
    }
    used = 0;
    if (group.size() > (forced ? 1 : 0))
        return index; // tried again in the next group
    if (forced) {
        // It does not fit beside the repeated first column: it gets the
        // page to itself rather than running over the page's edge.
        group.clear();
        group.append({column.Column, std::min(column.Width, pageWidth_)});
        return index + 1;
    }
    // A column at least as wide as the page, met in an empty group, is narrowed to the page width.
    // used stays 0, so the next column opens a new group.
    group.append({column.Column, pageWidth_});
    return index + 1;
}

// Prints all groups as one document on the requested printer and paper, then returns to the
// previous ones. Answers false as soon as one group fails, and the remaining groups are skipped.
bool TPrnGridStruct::RunGroups()
{
    TPrinterPreview* recorder = GetPrinterPreview();
    const int printer = recorder->GetPrinters().isEmpty() ? -1 : recorder->GetPrinterIndex();
    // The paper size is read before the printer is switched, because it belongs to the printer
    // that will be restored.
    const int paper = parms_.PaperSize != -1 ? GetPrinterPaperSize() : -1;
    if (!parms_.PrinterName.isEmpty()) {
        // A name that is not in the printer list gives -1 and leaves the current printer selected.
        const int wanted = int(recorder->GetPrinters().indexOf(parms_.PrinterName));
        if (wanted >= 0 && wanted != printer)
            recorder->SelectPrinter(wanted);
    }
    if (parms_.PaperSize != -1)
        SetPrinterPaperSize(parms_.PaperSize);
    // The printer is put back before its paper size, so that the size is applied to the right one.
    // Nothing is touched if the recorder has been replaced meanwhile.
    const auto restorePrinter = qScopeGuard([&] {
        if (PrinterPreviewIfAny() != recorder)
            return;
        recorder->SplitPages = false;
        recorder->ResetLayout();
        if (!recorder->GetPrinters().isEmpty() && recorder->GetPrinterIndex() != printer)
            recorder->SelectPrinter(printer);
        if (parms_.PaperSize != -1)
            SetPrinterPaperSize(paper);
    });
    // In this mode the recorder itself handles the margins and page numbers of the parts;
    // RunGroup() gives the form zero margins and no numbering so that they are not applied twice.
    if (parms_.CutColumn) {
        recorder->SplitPages = true;
        recorder->SetLogicalWidth(ScaleToPrinterX(pageWidth_));
        recorder->LeftMargin = UnitsToPrinterX(parms_.LMargin);
        recorder->RightMargin = UnitsToPrinterX(parms_.RMargin);
        recorder->TopMargin = UnitsToPrinterY(parms_.TMargin);
        recorder->BottomMargin = UnitsToPrinterY(parms_.BMargin);
        recorder->SetPagination(&parms_.Pagination);
        const QFont font = PageFont(grid_->GetFont(), grid_->GetControl());
        recorder->SetNumberFont(&font);
    }
    // The update is held open across the loop, so the groups' reports join one document instead of
    // each ending its own.
    recorder->BeginUpdate();
    bool done = true;
    for (int group = 0; group < groups_.size() && done; ++group) {
        TPrGridForm form;
        form_ = &form;
        // Declared after the form, so form_ is cleared before the form is destroyed and does not
        // dangle between groups.
        const auto forget = qScopeGuard([this] { form_ = nullptr; });
        RunGroup(group);
        done = RunGridFormReport(form, false);
    }
    // A failed group has ended the document already.
    if (recorder->UpdateCount() > 0)
        recorder->EndUpdate();
    return done;
}

// Fills form_ for one column group; nothing is printed until RunGridFormReport() in the caller.
// The bands' widths and fonts are set before the labels are built.
void TPrnGridStruct::RunGroup(int group)
{
    TPrGridForm* form = form_;
    TLwDataSet* data = GridDataSet(grid_);
    form->UseClientHeight = true;
    form->ReportTitle = parms_.Caption;
    if (SelectedOnly)
        form->Selection = std::make_unique<GridSelection>(grid_);
    form->PrintParms = parms_;
    form->Orientation = parms_.Orientation;
    if (parms_.CutColumn) {
        form->LeftMargin = form->TopMargin = form->BottomMargin = 0;
        form->Pagination.Enabled = false;
    } else {
        // The right margin is not passed on: pageWidth_ has already been reduced by it.
        form->LeftMargin = parms_.LMargin;
        form->TopMargin = parms_.TMargin;
        form->BottomMargin = parms_.BMargin;
        form->Pagination = parms_.Pagination;
    }
    form->KeepLastRowWithFooter = false;
    form->DetailDS.SetDataSet(data);
    form->TitlePP->SetQuery(nullptr);
    const QFont titleFont = PageFont(grid_->GetTitleFont(), grid_->GetControl());
    const QFont font = PageFont(grid_->GetFont(), grid_->GetControl());
    form->Font = font;
    for (TPrintPanel* panel : {form->TitlePP, form->PageHeaderPP, form->DetailPP, form->PageFooterPP, form->FooterPP})
        panel->Width = pageWidth_;
    form->PageHeaderPP->Font = titleFont;
    form->PageFooterPP->Font = titleFont;
    form->DetailPP->Font = font;
    form->DetailPP->SetQuery(data);
    form->PageFooterPP->SetQuery(data);
    const TPrnPageColumns& columns = groups_.at(group);
    BuildTitle(group);
    BuildHeader(columns);
    BuildDetail(columns);
    form->PageFooterPP->Visible = false;
    BuildFooter(group, columns);
}

// Adds the date line at the given height and returns it, so that the caller can hide it in later
// groups and add its height to the band. When the page is cut into parts the label is one part
// wide, which keeps its alignment within the first sheet and not across the whole table.
TprLabel* TPrnGridStruct::MakeDateLabel(TPrintPanel* panel, int top)
{
    TPrinterPreview* recorder = GetPrinterPreview();
    const int width = parms_.CutColumn ? ScaleToScreen(recorder->PartWidth()) : pageWidth_;
    auto* label = panel->Add<TprLabel>(0, top, width, 0, QStringLiteral("CurDateLabel"));
    label->Font = PageFont(grid_->GetFont(), grid_->GetControl());
    label->AutoSize = false;
    label->SetTruncate(true);
    label->Alignment = parms_.CurrentDate.Alignment;
    label->Caption = parms_.CurrentDate.Text + u' ' + DateToLongStr(Today());
    label->Height = OwnHeight(label->Font);
    return label;
}

// Stacks the caption, the date and the caller's own panel from top to bottom, with height as the
// running offset. A band that stays empty is hidden.
void TPrnGridStruct::BuildTitle(int group)
{
    TPrGridForm* form = form_;
    TPrintPanel* title = form->TitlePP;
    QFont font = PageFont(grid_->GetTitleFont(), grid_->GetControl());
    if (parms_.IsLargeCaption) {
        font.setPointSizeF(font.pointSizeF() + 2);
        font.setBold(true);
    }
    title->Font = font;
    int height = 0;
    if (!parms_.Caption.isEmpty()) {
        const int width = parms_.CutColumn ? ScaleToScreen(GetPrinterPreview()->PartWidth()) : pageWidth_;
        auto* caption = title->Add<TprLabel>(0, 0, width, 0, QStringLiteral("CaptionLabel"));
        caption->AutoSize = false;
        caption->SetTruncate(true);
        caption->Alignment = 2;
        // Lines are separated by a carriage return, with any line feed removed, so "A\r\nB" gives
        // two lines and twice the label height.
        QStringList lines = parms_.Caption.split(u'\r');
        for (QString& line : lines)
            line.remove(u'\n');
        caption->Height = OwnHeight(font);
        if (lines.size() > 1) {
            caption->WordWrap = true;
            caption->Height *= int(lines.size());
        }
        caption->Caption = lines.join(QStringLiteral("\r\n"));
        // Later groups hide the caption but still count its height, so its space remains there.
        // The caller's panel below is different: it takes room in group 0 alone.
        caption->Visible = group == 0;
        height = caption->Height + MulDivScreen(parms_.CaptionBMargin);
    }
    if (parms_.CurrentDate.Enabled && parms_.CurrentDate.Position == 0) {
        TprLabel* date = MakeDateLabel(title, height);
        date->Visible = group == 0;
        height += date->Height;
    }
    if (group == 0 && TitlePanel) {
        const int top = height;
        TPrintPanel* own = TitlePanel;
        // The caller's panel is drawn after the band, shifted down by the height used so far. top
        // is captured by value because height goes on growing; the panel itself must outlive the
        // report.
        title->AfterPrint = [own, top](TPrintPanel& panel) { PrintPanel(*own, panel.PrintTop + top, panel.PrintLeft); };
        height += own->ClientHeight();
    }
    if (height == 0)
        title->Visible = false;
    else
        SetClientHeight(title, height + 1);
}

// Row lines are the base here, so the header is framed above and below whatever the drawing type;
// types 2 and 3 add the side lines.
void TPrnGridStruct::BuildHeader(const TPrnPageColumns& columns)
{
    TPrintPanel* header = form_->PageHeaderPP;
    const TLwFrameTypes lines = LineFrame(parms_.DrawingType, kRowLines);
    int x = 0;
    TprLabel* last = nullptr;
    for (const TPrnPageColumn& column : columns) {
        auto* label = header->Add<TprLabel>(x, 0, column.Width, 0);
        label->Caption = grid_->GetColumnCaption(column.Column);
        label->FrameType = lines;
        label->HMargin = 2;
        label->ByWord = !parms_.HeaderAutoHeight;
        FinishLabel(label, 0, true);
        // Called once the label is finished but before NextX(), so a changed width also moves the
        // columns after it.
        LabelCreated(*label);
        x = NextX(label);
        last = label;
    }
    // The shared bottom line is left out of the band height, which makes it coincide with the top
    // of the first row.
    if (last)
        SetClientHeight(header, last->Top + last->Height - ((last->FrameType & kRowLines) ? 1 : 0));
    if (parms_.HeaderAutoHeight)
        header->BeforePrint = RemeasureBand;
}

void TPrnGridStruct::BuildDetail(const TPrnPageColumns& columns)
{
    TPrintPanel* detail = form_->DetailPP;
    TLwDataSet* data = GridDataSet(grid_);
    const TLwFrameTypes lines = LineFrame(parms_.DrawingType, 0);
    int x = 0;
    TprDBText* last = nullptr;
    for (const TPrnPageColumn& column : columns) {
        auto* label = detail->Add<TprDBText>(x, 0, column.Width, 0);
        label->DataSource = &form_->DetailDS;
        label->DataField = grid_->GetColumnFieldName(column.Column);
        // A negative index means that the column has no dataset field; it is treated as text, and
        // the field type is not asked for.
        const int field = grid_->GetColumnField(column.Column);
        const bool numeric = field >= 0 && IsNumericFieldType(data->FieldDataType(field));
        label->Alignment = LabelAlignment(grid_->GetColumnAlignment(column.Column), numeric);
        // Automatic row height turns wrapping on for all columns, since a cell can grow only if
        // its text may wrap; otherwise the grid column decides.
        label->WordWrap = parms_.DetailAutoHeight || grid_->GetColumnWordWrap(column.Column);
        label->FrameType = lines;
        label->ByWord = !parms_.DetailAutoHeight;
        FinishLabel(label, MulDivScreen(parms_.BetweenLine), false);
        LabelCreated(*label);
        x = NextX(label);
        last = label;
    }
    if (last)
        SetClientHeight(detail, last->Top + last->Height - ((last->FrameType & kRowLines) ? 1 : 0));
    // Runs before the band is printed, when the labels hold the row's values, so each row gets a
    // height of its own.
    if (parms_.DetailAutoHeight)
        detail->BeforePrint = RemeasureBand;
}

// Builds the totals row, then the date if it belongs at the bottom, then the caller's panel, with
// height as the running offset as in BuildTitle(). The footer is hidden when none of them is
// wanted.
void TPrnGridStruct::BuildFooter(int group, const TPrnPageColumns& columns)
{
    TPrGridForm* form = form_;
    TPrintPanel* footer = form->FooterPP;
    footer->Font = PageFont(grid_->GetTitleFont(), grid_->GetControl());
    TLwDataSet* data = GridDataSet(grid_);
    int height = 0;
    if (parms_.Totals.Enabled) {
        form->Totals.Clear();
        const TLwFrameTypes lines = LineFrame(parms_.DrawingType, 0);
        // In effect a flag for being past the first column: both branches below set it, so a
        // numeric first column means that the totals text is not printed at all.
        bool numericMet = false;
        int x = 0;
        TprLabel* last = nullptr;
        for (const TPrnPageColumn& column : columns) {
            const int field = grid_->GetColumnField(column.Column);
            const bool numeric = field >= 0 && IsNumericFieldType(data->FieldDataType(field));
            auto* label = footer->Add<TprLabel>(x, 0, column.Width, 0);
            label->Alignment = LabelAlignment(grid_->GetColumnAlignment(column.Column), numeric);
            label->FrameType = lines;
            FinishLabel(label, 0, false);
            LabelCreated(*label);
            if (numeric) {
                numericMet = true;
                const QString name = data->FieldName(field);
                // Registers the field with the form, which supplies the sum under this name when
                // the label is printed.
                form->Totals.Add()->Name = name;
                // The format is taken from the parameters, then from the field; if both are empty
                // the number is printed plainly.
                QString format = parms_.Totals.Format;
                if (format.isEmpty())
                    format = data->FieldDisplayFormat(field);
                // The total is unknown while the footer is being built, so it is fetched just
                // before printing. Name and format are captured by value, as both are locals of
                // this loop.
                label->OnBeforePrint = [form, name, format](TPrCustomLabel& l) {
                    const double value = form->GetTotal(name);
                    l.Caption = format.isEmpty() ? QString::number(value) : FormatDisplayNumber(format, value);
                };
            } else if (!numericMet) {
                numericMet = true; // the text goes into the first column only
                // The text label lies exactly over the cell label, and one of the two is visible:
                // the text in group 0, the empty cell in later groups, so the frame is drawn
                // either way. Its sizes are copied from the finished label, because a second
                // FinishLabel() would widen it again.
                auto* text = footer->Add<TprLabel>(label->Left, label->Top, label->Width, label->Height);
                text->Alignment = label->Alignment;
                text->FrameType = label->FrameType;
                text->HMargin = label->HMargin;
                text->Layout = 1;
                text->AutoSize = false;
                text->SetTruncate(true);
                text->Caption = parms_.Totals.Text;
                text->Visible = group == 0;
                label->Visible = !text->Visible;
            }
            x = NextX(label);
            last = label;
        }
        if (last)
            height = last->Top + last->Height + 1;
    }
    if (parms_.CurrentDate.Enabled && parms_.CurrentDate.Position != 0) {
        TprLabel* date = MakeDateLabel(footer, height);
        date->Visible = group == 0;
        height += date->Height;
    }
    if (group == 0 && FooterPanel) {
        const int top = height;
        TPrintPanel* own = FooterPanel;
        footer->AfterPrint = [own, top](TPrintPanel& panel) {
            PrintPanel(*own, panel.PrintTop + top, panel.PrintLeft);
        };
        height += own->ClientHeight();
    }
    if (height < 1)
        footer->Visible = false;
    else
        SetClientHeight(footer, height + 1);
}

// Refuses a component that is no grid, and a selected-only print with nothing marked. Without
// parms the defaults of TPrnGridStruct apply.
bool PrintGrid(QObject* component, bool selectedOnly, const QString& caption, const TGridPrintParms* parms)
{
    ILwDBGrid* grid = SupportsGridView(component);
    if (!grid)
        return false;
    if (selectedOnly && grid->GetSelectedCount() == 0)
        return false;
    TWaitCursor cursor;
    TPrnGridStruct print(qobject_cast<QWidget*>(component));
    print.SetGrid(grid);
    print.SelectedOnly = selectedOnly;
    if (parms)
        print.SetPrintParms(*parms);
    // Set after the parameters, so the caption argument wins over one stored in them, even when it
    // is empty.
    print.PrintParms().Caption = caption;
    return print.Print();
}

bool PrintGridDefault(QObject* component, const QString& caption, const TGridPrintParms* parms)
{
    return PrintGrid(component, false, caption, parms);
}

// Returns the part of text that fits the width and leaves the remainder in text without its
// leading blanks. "red blue green" is first cut to "red blue " with "green" left over; if that is
// still too wide, to "red " with "blue green" left over. Empty text or a width of zero or less
// gives an empty result and leaves text untouched.
QString CutLineToWidth(QPainter& canvas, QString& text, int width)
{
    if (text.isEmpty() || width <= 0)
        return QString();
    static const QString kBreaks = QStringLiteral(" -/.,\\:;?!~&*=+)");
    const QFontMetrics metrics(canvas.font(), canvas.device());
    QString head = text;
    int cut = -1;
    while (metrics.horizontalAdvance(head) > width) {
        int position = -1;
        // The search skips the last character, so each pass shortens the head. The break character
        // itself stays at the end of the head.
        for (int i = int(head.size()) - 2; i >= 0; --i)
            if (kBreaks.contains(head.at(i))) {
                position = i + 1;
                break;
            }
        // With no break character left, the head loses one character at a time.
        if (position < 0)
            position = int(head.size()) - 1;
        // A cut that would leave a single character or none is not made, so the loop ends and the
        // head may stay wider than asked.
        if (position <= 1)
            break;
        cut = position;
        head = head.left(cut);
    }
    if (cut >= 0) {
        text.remove(0, cut);
        int blanks = 0;
        while (blanks < text.size() && text.at(blanks) == u' ')
            ++blanks;
        text.remove(0, blanks);
    } else {
        text.clear();
    }
    return head;
}

// Spreads one text over several labels: each takes what fits its width, and the last takes all the
// rest uncut. Labels reached after the text has run out get an empty caption.
void FitLabelTexts(const QList<TPrCustomLabel*>& labels, const QString& text)
{
    QString rest = text;
    // Measured on the page being recorded, else on a page of its own.
    TPagePicture scratch;
    // Declared after the scratch page, so the painter is destroyed before the device it paints on.
    QPainter own;
    QPainter* canvas = GetPrinterPreview()->GetCanvas();
    if (!canvas) {
        own.begin(&scratch);
        canvas = &own;
    }
    for (int i = 0; i < labels.size(); ++i) {
        TPrCustomLabel* label = labels.at(i);
        if (i == labels.size() - 1) {
            label->Caption = rest;
            rest.clear();
            continue;
        }
        canvas->setFont(label->Font);
        label->Caption = CutLineToWidth(*canvas, rest, ScaleToPrinterX(label->Width));
    }
}
