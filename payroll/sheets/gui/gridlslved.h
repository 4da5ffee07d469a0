#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/sheets/gui/sheetwidgets.h"

class TFltCou;
class TZpEmpFilter;
class TZpLSHVedFilter;

// "Суммы платежных ведомостей": lines of payment sheets with the employee
// and the sums to pay, paid and on deponent. For one sheet (SetSheet) it
// lists that sheet's lines; on its own it lists the lines of every sheet
// the sheet and employee filters let through, with the sheet's number,
// period, date and closing date first. "Выплатить" and "На депонент" work
// on the marked lines (the current one when fewer than two are marked,
// then the cursor moves on); "Убрать выплаты" and "Убрать депонент" on the
// marked lines, all shown when none is. Lines of closed sheets are left as
// they are; the totals of the sheets follow their lines.
class TGridLSLVed : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLSLVed(QWidget* parent = nullptr);

    // The lines of one sheet only (the caption names its number); the
    // filters and the filter operation are off.
    void SetSheet(int sheetKey, const QString& number);
    int Sheet() const { return sheet_; }

    QAction* BtnPay() const { return btnPay_; }
    QAction* BtnDep() const { return btnDep_; }
    QAction* BtnDelPay() const { return btnDelPay_; }
    QAction* BtnDelDep() const { return btnDelDep_; }
    TZpLSHVedFilter* SheetFilter() const { return filters_.Sheet; }
    TZpEmpFilter* EmpFilter() const { return filters_.Emp; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void ApplyRights() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void UpdateMenus() override;

    // The four operations, as the buttons run them.
    void PayOrDeponent(bool pay);
    void Undo(bool pay);

signals:
    // Lines were changed (their sheets' totals with them).
    void LinesChanged();

private:
    bool CurrentOpen() const;
    int CurrentLine() const;
    QList<int> MarkedLines() const;
    // Runs the operation, reports a change and reads the list again on
    // the line standing current afterwards.
    void Apply(const QList<int>& lines, int operation, bool moveOn);

    int sheet_ = 0;
    TSheetLineFilters filters_;
    QAction* btnPay_ = nullptr;
    QAction* btnDep_ = nullptr;
    QAction* btnDelPay_ = nullptr;
    QAction* btnDelDep_ = nullptr;
};

// Opens the lines of every sheet as a free window of the main window, or
// brings the one open to the front.
void ShowSheetLines(QWidget* mainForm);
