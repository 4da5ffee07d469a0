#pragma once

#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/engine/prform.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class ILwDBGrid;
class QObject;
class QPainter;
class QWidget;
class TLwGridColumn;

// A column as it is printed: the grid's column and its width in screen
// pixels.
struct TPrnPageColumn {
    TLwGridColumn* Column = nullptr;
    int Width = 0;
};
using TPrnPageColumns = QList<TPrnPageColumn>;

// The form one group of columns is printed with: the five bands of a detail
// form, filled with labels by the grid print, over the grid's dataset.
class TPrGridForm : public TPrDetailForm {
public:
    TGridPrintParms PrintParms;
};

// One printing of a grid. The visible columns of positive width are
// distributed over groups that fit the page width, each group printed as a
// report of its own into one document of the page recorder: the pages of
// the first group for all rows, then those of the second, and so on. With
// CutColumn the table is laid out whole and the recorder cuts its sheets.
//
// Each group's report has the caption (first group only), the column titles
// on every page, one row a data row (as high as its tallest cell with
// DetailAutoHeight) and, with totals, the sums of the numeric columns (the
// totals text in the first group only), and the date line.
class TPrnGridStruct {
public:
    // owner: the window that prints (may be absent).
    explicit TPrnGridStruct(QWidget* owner = nullptr);
    virtual ~TPrnGridStruct();
    TPrnGridStruct(const TPrnGridStruct&) = delete;
    TPrnGridStruct& operator=(const TPrnGridStruct&) = delete;

    void SetGrid(ILwDBGrid* grid) { grid_ = grid; }
    ILwDBGrid* Grid() const { return grid_; }
    // A copy of the program's defaults with no totals and vertical lines,
    // until the caller's settings are assigned over it.
    void SetPrintParms(const TGridPrintParms& parms) { parms_ = parms; }
    TGridPrintParms& PrintParms() { return parms_; }
    // Only the grid's marked rows, in the order they were marked.
    bool SelectedOnly = false;
    // A report window's own title and footer bands, printed under the
    // caption and after the totals of the first group (not owned).
    TPrintPanel* TitlePanel = nullptr;
    TPrintPanel* FooterPanel = nullptr;

    // Prints (or previews, by IsShowPreview) the grid; false when nothing
    // could be printed.
    bool Print();

    // The layout, also for those who check it.
    void BuildPageGroups();
    const TPrnPageColumns& PrintColumns() const { return printColumns_; }
    const QList<TPrnPageColumns>& Groups() const { return groups_; }
    int PageWidth() const { return pageWidth_; }
    // Header sections are not offered by the grids: the table is laid out
    // by its columns.
    bool SectionMode() const { return false; }

protected:
    // Every header, data and totals label the layout makes.
    virtual void LabelCreated(TPrCustomLabel& label) { Q_UNUSED(label); }
    virtual void BuildTitle(int group);
    TPrGridForm* Form() const { return form_; }

private:
    bool CanPrint();
    bool RunGroups();
    void RunGroup(int group);
    void BuildHeader(const TPrnPageColumns& columns);
    void BuildDetail(const TPrnPageColumns& columns);
    void BuildFooter(int group, const TPrnPageColumns& columns);
    TprLabel* MakeDateLabel(TPrintPanel* panel, int top);
    int AddToGroup(int index, int& used, bool forced);

    QPointer<QWidget> owner_;
    ILwDBGrid* grid_ = nullptr;
    TGridPrintParms parms_;
    TPrnPageColumns printColumns_;
    QList<TPrnPageColumns> groups_;
    int pageWidth_ = 0;
    TPrGridForm* form_ = nullptr;
};

// Prints the grid of component (nothing when it is no grid, or when only
// the marked rows are asked and none is marked) under the hourglass; the
// caption goes into the settings. parms may be null: the program's
// defaults.
bool PrintGrid(QObject* component, bool selectedOnly, const QString& caption, const TGridPrintParms* parms);
bool PrintGridDefault(QObject* component, const QString& caption, const TGridPrintParms* parms);

// One text spread over a row of labels:
// every label but the last takes what fits its width from the rest of the
// text, cut after a blank or punctuation; the last takes what remains.
void FitLabelTexts(const QList<TPrCustomLabel*>& labels, const QString& text);
// The head of text that fits width printer pixels on the canvas, cut after
// the last of " -/.,\:;?!~&*=+)" that makes it fit (else by characters);
// text keeps the rest without its leading blanks.
QString CutLineToWidth(QPainter& canvas, QString& text, int width);
