#pragma once

#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlsxtemplate.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TLwDataSet;

// What a fixed-template report fills its workbook with: named values
// ("{Name}" in a cell) and data sources, each the rows of a dataset or rows
// given in memory, repeated over the named range of the template ("{Alias.
// Field}" in the range's cells). The report class puts them in before it
// prints; Clear empties both.
class TXLSimpleEngine : public TXlsxTemplateData {
public:
    TXLSimpleEngine();
    ~TXLSimpleEngine() override;

    void Clear();
    void AddParam(const QString& name, const QVariant& value);
    // The open dataset's rows (not owned; it must outlive the print) fill
    // rangeName ("Lst_range").
    void AddDataSource(const QString& alias, const QString& rangeName, const TLwDataSet* dataset);
    // Rows given in memory, each holding the values of fields in order.
    void AddRows(const QString& alias, const QString& rangeName, const QStringList& fields,
                 const QList<QVariantList>& rows);

    // Rows of a detail band: those whose key fields equal the master
    // source's current row, read again for every row of the master.
    void AddDetailRows(const QString& alias, const QString& rangeName, const QStringList& fields,
                       const QList<QVariantList>& rows, const QString& master, const QStringList& keys);

    QList<TXlsxBand> Bands() const;
    int ParamCount() const { return int(params_.size()); }
    int SourceCount() const { return int(sources_.size()); }

    int OpenRows(const QString& alias) override;
    void SetRow(const QString& alias, int row) override;
    bool FieldValue(const QString& alias, const QString& field, QVariant& value) override;
    bool ParamValue(const QString& name, QVariant& value) override;

private:
    struct TSource;
    TSource* Find(const QString& alias) const;

    QMap<QString, QVariant> params_; // by lower-case name
    std::vector<std::unique_ptr<TSource>> sources_;
};

// A printed form built from a fixed workbook template: the template is the
// header row of the spreadsheet reports (XLReportHdr) of the report's name
// and workstation code, the newest when there are several; the report class
// supplies every value itself (Engine). Printing and showing go through the
// desktop's programs (officefiles.h); the copies and the print dialog are
// kept per report in the database settings, section "Reports", keys
// ReportName + "_Copies" and ReportName + "_DialogPrint".
//
// A report class sets Arm, calls SetReportName and sets Comm in its
// constructor; a caller then calls FindReport and, by the menu's kind,
// EditPrintSettings, Execute (FindReport's mode), or fills Engine and
// calls Print ("Нет шаблона" when FindReport found nothing).
class TXLObjectSimple : public TXLObject {
public:
    TXLObjectSimple();
    ~TXLObjectSimple() override;

    // "Wgbk" in the payroll program, "Davoruz" in the income program.
    QString Arm;
    QString Comm;
    bool DialogPrint = false;
    // Before printing more than two sheets the user chooses the order:
    // fronts then backs, or sheet by sheet.
    bool AskPrintOrder = false;
    // Fronts then backs without asking.
    bool FrontsFirst = false;
    // A template in the old binary format is converted to .xlsx (through
    // LibreOffice) before building; without it such a template is refused.
    bool ConvertToXlsx = false;
    // The named values go into the page headers and footers as well (a
    // form that signs every page).
    bool FillPageFooters = false;
    TXLSimpleEngine Engine;

    const QString& ReportName() const { return reportName_; }
    // A name other than the current one (case ignored) is taken and, when
    // not empty, its Copies and DialogPrint are read from the settings
    // (1 and false without them).
    void SetReportName(const QString& name);

    // Finds the template row (the newest of the name and workstation) and
    // reads it into Hdr; a new header (Name, Arm, Comm) when there is none.
    // True when a row exists.
    bool FindReport();
    // The template editor on the header in mode 1 (add) or 2 (change); true
    // when the user saved.
    bool Execute(int mode);
    // "Настройка печати"; true on OK (the settings then written).
    bool EditPrintSettings();

    // PrintEx without a file, closing what it built.
    virtual bool Print(bool toPrinter, bool showDialog);
    // Builds the workbook from the template and the engine. Without
    // ToPrinter it is shown (no file name: a file of the office folder) or
    // written into fileName (shown as well with keepOpen). With ToPrinter it
    // is printed Copies times (at least once), through the print dialog with
    // showDialog, in the print order when one is asked for; a file of its
    // own is removed afterwards. False after the reason was shown.
    virtual bool PrintEx(bool keepOpen, const QString& fileName, bool toPrinter, bool showDialog);
    // Whether the sheet (from 1) goes into a print order.
    virtual bool PrepareData(int sheetIndex);

    // The settings keys of a report.
    static QString CopiesKey(const QString& reportName) { return reportName + QStringLiteral("_Copies"); }
    static QString DialogPrintKey(const QString& reportName) { return reportName + QStringLiteral("_DialogPrint"); }

private:
    bool PrintInOrder(const QString& path, int copies);
    bool PrintShowing(const QString& source, const QString& folder, const QSet<int>& hidden, int copies);

    QString reportName_;
};

// What a report menu item of a fixed-template report does, by its kind:
// 6 "Настройка печати", 7 the template editor (changing the found template,
// adding one when there is none); any other kind prints (2 shows) after
// Print has been given the report's data, or says "Нет шаблона" when the
// report has no template. True when something was done.
bool RunXLSimpleReport(TXLObjectSimple& report, int kind);
// The same for the documents of keys, each given to the report by setKey
// before it prints: every one printed (stopping at the first that fails),
// or the first shown with kind 2; "Нет шаблона" without a template. True
// when something was done.
bool RunXLSimpleReportFor(TXLObjectSimple& report, int kind, const QList<int>& keys,
                          const std::function<void(int key)>& setKey);
