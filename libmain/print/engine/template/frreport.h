#pragma once

#include "libmain/print/template/frevaluator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TLwDataSet;

// A report laid out in a template file and printed on the page recorder.
//
// The template is XML (UTF-8), kept read-only in the templates folder:
//
//   <report title="..." orientation="portrait|landscape" left-margin="750" top-margin="750"
//           bottom-margin="1000">                    (margins: print units, 1/2500 inch)
//     <variable name="BegMY"/>                       declared, empty until the window sets it
//     <dataset name="Rows">SELECT ... WHERE x = :BegMY</dataset>
//                                                    a query of the template's own, run on the
//                                                    current database when the report starts,
//                                                    its :Names bound to the variables
//     <script>Total := 0</script>                    run when the report starts
//     <band kind="title" height="60">               kinds: title, page-header, header, data,
//       <script>...</script>                         footer, page-footer, summary
//       <text left="0" top="4" width="700" height="18" align="left|center|right"
//             size="10" bold="1" italic="1" wrap="1" frame="all|top,bottom,left,right"
//             format="#,##0.00" print-if="expression">Период: [DATETOSTR(BegMY)]</text>
//       <line left="0" top="20" width="700"/>
//     </band>
//     <band kind="data" dataset="frDBDataSet1" height="18" print-if="...">...</band>
//   </report>
//
// Positions and sizes are screen pixels at 96 per inch. A text prints its
// content with every [expression] replaced by its value: numbers and dates
// by the text's format when it has one (a display pattern of numbers, or a
// date pattern such as "dd.MM.yyyy"), an empty value as nothing. Names in
// expressions are report variables, fields of the band's own dataset, and
// "Dataset.Field" of any dataset the window added. The bands between the
// title and the summary print in template order: a header, then a data band
// once per row of its dataset, a footer, and so on; the page header and page
// footer go around every page break.
class TFrReport {
public:
    TFrReport();
    ~TFrReport();
    TFrReport(const TFrReport&) = delete;
    TFrReport& operator=(const TFrReport&) = delete;

    // Loads a template: false when the file does not exist; a file that is
    // not a template throws Exception naming the file and the fault.
    bool LoadFromFile(const QString& path);
    void LoadFromText(const QString& xml, const QString& sourceName = QString());
    // An empty report (no bands) under fileName.
    void Clear(const QString& fileName = QString());

    QString FileName;
    QString Title;
    int Orientation = 0;
    // Whether printing shows the print dialog first.
    bool PrintDialog = true;

    TFrEvaluator& Evaluator() { return ev_; }
    // The names of the variables the template declares.
    const QStringList& DeclaredVariables() const { return declared_; }

    // The report's datasets by name (not owned; open them before the run).
    void AddDataset(const QString& name, TLwDataSet* data);
    void ClearDatasets();

    // Records the report as one document on the recorder; at its end the
    // recorder shows or prints it by its own preview mode. False when the
    // recorder is busy with another document. Errors throw after the
    // document was given up.
    bool PrepareReport();

    int BandCount() const { return int(bands_.size()); }
    // The names of the template's own queries.
    QStringList OwnDatasets() const;

private:
    struct TBand;
    struct TText;
    void PrintBand(TBand& band);
    void PageBreak();
    bool Fits(const TBand& band) const;
    QString Expand(const QString& text, const QString& format);
    bool ResolveField(const QString& name, QVariant& value) const;

    std::vector<std::unique_ptr<TBand>> bands_;
    std::vector<std::pair<QString, TLwDataSet*>> datasets_;
    struct TOwnQuery;
    std::vector<std::unique_ptr<TOwnQuery>> own_;
    void OpenOwnQueries();
    QStringList declared_;
    QString startScript_;
    int leftMargin_ = 750;
    int topMargin_ = 750;
    int bottomMargin_ = 1000;
    TFrEvaluator ev_;
    // While printing: the data band's dataset, the vertical position and the
    // page's bottom, screen pixels.
    TLwDataSet* current_ = nullptr;
    int y_ = 0;
    int top_ = 0;
    int left_ = 0;
    int bottom_ = 0;
};
