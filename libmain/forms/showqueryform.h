#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <functional>

class ILwDBGrid;
class TLwDataSet;

// The query-report window: the rows of any dataset as a list that prints,
// exports, totals and saves itself as a saved report; without a dataset of
// its own it opens a saved report ("Загрузить отчет", in the "Файл" menu
// after "Сохранить отчет ..."). No record operations, no filter.
class TShowQueryForm : public TGridMTable {
    Q_OBJECT

public:
    explicit TShowQueryForm(QWidget* parent = nullptr);

    // The print caption; the window's caption is the same text on one line.
    void SetReportCaption(const QString& caption);
    // Asks for a saved report and shows it; false when none was shown.
    bool LoadReport();
    // Print settings are kept under "ShowQuery_" + the key when it is set.
    QString ReportKey;
    void LoadPrintParms() override;

    void ShowSetup() override;

private:
    // The rows shown are a caller's, not a saved report's.
    bool HasCallerData() const;

    TMTable report_;
};

// The key a caller sets before ShowQueryReport to keep the window's print
// settings per report; each call clears it.
QString& QueryReportKey();
// Shows the dataset (opened when closed) in a query-report window run
// modally; window: one the caller made (else one made and freed here).
// With a report key the window's print settings are read from "ShowQuery_"
// + key and written back there after the run.
void ShowQueryReport(TLwDataSet* data, const QString& caption, TShowQueryForm* window = nullptr);
// As ShowQueryReport, with the window's (hidden) filter button turned into a
// button of the caller's: its caption (kept when empty) and click handler.
void ShowQueryReportEx(TLwDataSet* data, const QString& caption, const QString& buttonCaption, TShowQueryForm* window,
                       std::function<void()> onClick);

// "Сохранить отчет ...": what the grid shows saved under a name the user
// gives (the proposal offered), with the print caption. The data file is
// written before the label file, so a failure leaves no report that cannot
// be opened. False when nothing was saved.
bool SaveQueryReport(ILwDBGrid* grid, const QString& nameProposal, const QString& printCaption);
