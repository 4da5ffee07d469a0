#pragma once

#include "libmain/containers/numericitems.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/print/engine/printunits.h"

#include <QFont>
#include <QString>

#include <memory>
#include <vector>

// Banded form reports.
//
// A report is a class derived from TPrDetailForm (title, page header,
// detail, page footer and report footer bands with a title and a detail
// query) or TPrTitleForm (a title band alone), built in code:
//
//   class TMySlip : public TPrDetailForm {
//   public:
//       TMySlip() {
//           ReportTitle = "Расчетный листок";
//           SetTotalNames({"Summa"});                 // running totals
//           auto* name = TitlePP->Add<TprDBText>(8, 8, 300, 18);
//           name->DataSource = &TitleDS; name->DataField = "FIO";
//           auto* sum = DetailPP->Add<TprLabel>(400, 2, 120, 16);
//           sum->Alignment = 1;
//           sum->OnBeforePrint = [this](TPrCustomLabel& l) {
//               l.Caption = DetailQR->FieldByName("Summa").DisplayText(); };
//           FooterPP->BeforePrint = [this, total](TPrintPanel&) {
//               total->Caption = FormatMoney(GetTotal("Summa")); };
//       }
//   protected:
//       void BeforePrint() override {                 // build the queries
//           DetailQR->SetSqlText("select ... where Emp = :Key");
//           DetailQR->SetParam("Key", Key);
//       }
//   };
//
//   TMySlip slip;  slip.Key = 17;
//   RunFormReport(slip, /*previewMode=*/true);   // or slip.Execute()
//
// Band sizes and control positions are screen pixels at 96 per inch; the
// form's margins are print units (1/2500 inch). The bands are printed on
// the page recorder (GetPrinterPreview()): a title, one detail band per row
// of the detail query (page footer, page break and page header when a row
// does not fit), the report footer at the end; with Copies, the whole
// report again into the same document. Several reports make one document
// when the caller wraps them in the recorder's BeginUpdate ... EndUpdate.

// The rows a grid print prints instead of the detail query's own order.
class IPrRowSelection {
public:
    virtual ~IPrRowSelection() = default;
    virtual int Count() const = 0;
    // The bookmark of selected row i (from 0).
    virtual TBookmark Bookmark(int i) const = 0;
};

// The engine: finds the bands among its panels by kind, opens their
// queries and prints them on the recorder.
class TPrForm {
public:
    TPrForm();
    virtual ~TPrForm();
    TPrForm(const TPrForm&) = delete;
    TPrForm& operator=(const TPrForm&) = delete;

    // The running totals: one per name, summed over the detail rows from the
    // detail query's field of that name.
    TNumericItems Totals;
    TPaginationOptions Pagination;
    // The document's title; its first line goes into the print job's title.
    QString ReportTitle;
    // Print units.
    int LeftMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 1000;
    // 0 portrait, 1 landscape; handed to the recorder by the entry points.
    int Orientation = 0;
    // Copies built one after another into the document; 0 counts as 1.
    int Copies = 1;
    // Band heights are the panels' client heights.
    bool UseClientHeight = false;
    // Replace the title and report footer bands found among the panels.
    TPrintPanel* TitleBand = nullptr;
    TPrintPanel* FooterBand = nullptr;
    // Rows to print instead of the detail query's order (owned).
    std::unique_ptr<IPrRowSelection> Selection;
    // The last detail row is not left alone on a page without the report
    // footer.
    bool KeepLastRowWithFooter = false;
    // The font of the page numbers.
    QFont Font = QFont(QStringLiteral("Arial"), 8);

    // Run-time state, readable by the bands' events.
    int CurrentCopy = 0;
    int RecordCount = 0;
    int CurrentRow = 0;
    int RowsOnPage = 0;
    // Current vertical position, screen pixels.
    int Y = 0;
    int PageBase = 0;
    int PageStart = 0;

    virtual void SetPageStart(int value) { PageStart = value; }
    // Builds the report on the recorder: false (nothing recorded) while
    // another document is being recorded outside a group. An error (a query
    // that cannot be opened, a total that names no field) leaves the
    // exception after the recorder's document is aborted, so the recorder
    // is free for the next report. Printed straight away (no preview), a
    // printer that fails is told to the user and answers false too.
    virtual bool Execute();

    void SetTotalNames(const QStringList& names);
    // The first total of that name, case ignored; 0 when none.
    double GetTotal(const QString& name) const;
    // For rpTitle TitleBand and for rpFooter FooterBand when set, else the
    // first panel of that kind; nullptr when none.
    TPrintPanel* FindBand(TReportPart part) const;
    int BandHeight(const TPrintPanel& panel) const;

    // The form's panels, in the order they were added (owned).
    TPrintPanel* AddPanel(TReportPart part, const QString& name, int top);
    const std::vector<std::unique_ptr<TPrintPanel>>& Panels() const { return panels_; }

protected:
    // Builds or parameterises the queries; runs once at the start of Execute.
    virtual void BeforePrint() {}
    virtual void AfterPrint() {}
    // Starts a new recorder page.
    virtual void NewPage();

    void PrintBand(TReportPart part);
    void PageBreak();
    void PrintPageNumber(int y);
    void AccumulateTotals();

private:
    void Build();
    void OpenDetail(TLwDataSet* query);

    std::vector<std::unique_ptr<TPrintPanel>> panels_;
    int topY_ = 0;
    int leftX_ = 0;
    int bottom_ = 0;
    int pageFooterHeight_ = 0;
    TPrintPanel* detail_ = nullptr;
};

// A report with a title band whose query shows one record, by Key.
class TPrTitleForm : public TPrForm {
public:
    TPrTitleForm();
    ~TPrTitleForm() override;

    TPrintPanel* TitlePP;
    std::unique_ptr<TLwQuery> TitleQR;
    TLwDataSource TitleDS;
    // The key of the record the title shows; the queries' parameter "Key".
    int Key = 0;
    QFont TitleFont;
    QFont DataFont;

    virtual void SetTitleValue(int value) { Key = value; }
    // Called instead of the title query when there is no key.
    virtual void PrepareTitle() {}
    // The font of the last label with a positive Tag (the data labels), or
    // a default font; call after the layout is built.
    void TakeDataFont();
};

// A report with all five bands and a detail query.
class TPrDetailForm : public TPrTitleForm {
public:
    TPrDetailForm();
    ~TPrDetailForm() override;

    TPrintPanel* PageHeaderPP;
    TPrintPanel* DetailPP;
    TPrintPanel* PageFooterPP;
    TPrintPanel* FooterPP;
    std::unique_ptr<TLwQuery> DetailQR;
    TLwDataSource DetailDS;
};

// The entry points. Each sets the recorder's orientation and preview mode
// for its run and puts the mode back, and the cursor, whatever happens; a
// report that fails or cannot start is reported to the user and answers
// false.
bool RunFormReport(TPrForm& form, bool previewMode);
template <class Form>
bool RunFormReport(bool previewMode)
{
    Form form;
    return RunFormReport(form, previewMode);
}
// Several reports as one document, shown or printed as a whole when the
// last is recorded; stops at the first that fails (told to the user). The
// recorder's mode is put back whatever happens. True when all were recorded.
bool RunFormReportsAsOne(const std::vector<TPrForm*>& forms, bool previewMode);
// With useGridSettings the preview flag of the grid print defaults
// ("IsShowPreview" of section "prngridDefault"), else the recorder's mode.
bool RunGridFormReport(TPrForm& form, bool useGridSettings);
// Prints a title form for a key after CheckPrinter; a key below 1 prints
// the title without its query (PrepareTitle).
bool PrintTitleForm(TPrTitleForm& form, int key);
template <class Form>
bool PrintTitleForm(int key)
{
    Form form;
    return PrintTitleForm(form, key);
}
bool PrintTitleFormByKey(TPrTitleForm& form, int key);

// The numeric value of a field of the current row (NULL as 0); an unknown
// field throws Exception "Поле '<name>' не найдено".
double FieldNumValue(const TLwDataSet& data, const QString& name);
