#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/sheets/gui/sheetwidgets.h"

class TFltCou;
class TZpEmpFilter;
class TZpLSHVedFilter;

// "Отчет по депоненту": the deposited (unpaid) sums of payment-sheet lines,
// line by line with their sheets ("Депонент по документам") or summed per
// employee ("Депонент по сотрудникам"), under the sheet and employee
// filters and the user's branch. Lines whose deposited sum rounds to 0.00
// are not shown.
class TRepDeponent : public TGridTools {
    Q_OBJECT

public:
    explicit TRepDeponent(QWidget* parent = nullptr);

    // By documents (true) or by employees; each keeps its own settings.
    void SetDeponentMode(bool byDocuments);
    bool ByDocuments() const { return byDocuments_; }
    TZpLSHVedFilter* SheetFilter() const { return filters_.Sheet; }
    TZpEmpFilter* EmpFilter() const { return filters_.Emp; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // "Реестр депонированных сумм": the lines under the window's filter and
    // order on form 0504414, dated the end of the period.
    void PrintRegister();

private:
    QStringList SelectLines(bool byDocuments);

    bool byDocuments_ = true;
    TSheetLineFilters filters_;
};

// Opens the report of the mode as a free window of the main window, or
// brings the one open to the front.
void ShowDeponentReport(QWidget* mainForm, bool byDocuments);
