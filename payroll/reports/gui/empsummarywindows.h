#pragma once

#include "libmain/forms/gridprint.h"
#include "payroll/reports/empsummaries.h"

class TCustomFltPeriod;
class TFltField;
class TFltSelect;
class TFltString;

// The report windows over employees: their filter fields give the
// builder's conditions, the rows are built anew at every opening and the
// columns follow them; the total row shows "ВСЕГО:" under "Работник".
class TGridEmpSummary : public TGridPrint {
    Q_OBJECT

public:
    explicit TGridEmpSummary(QWidget* parent = nullptr);

    TCustomFltPeriod* FltCalcMY() const { return calcMY_; }
    TFltSelect* FltKat() const { return kat_; }
    TFltString* FltFio() const { return fio_; }
    // The conditions of the fields that are on.
    TEmpSummaryConds Conds();

    void PrepareQuery() override;
    void DoAfterOpen() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;

protected:
    virtual void Fill(const TEmpSummaryConds& conds) = 0;
    virtual QString ListSql() const = 0;
    virtual void DropTables() = 0;
    // The field's condition on another column (the field's own is kept).
    static QString CondOn(TFltField* field, const QString& column);

    TCustomFltPeriod* calcMY_ = nullptr;
    TFltSelect* kat_ = nullptr;
    TFltString* fio_ = nullptr;
};

// "Сводная ведомость по работникам": accruals and deductions by code, the
// sum to pay, transfers by bank registry and cash payments by sheet, the
// columns under the headers "Начислено", "Удержано", "Перечислено в банк"
// and "Выдано из кассы".
class TGridSvVedByEmp : public TGridEmpSummary {
    Q_OBJECT

public:
    explicit TGridSvVedByEmp(QWidget* parent = nullptr);
    const TSvVedByEmpBuilder& Builder() const { return builder_; }
    void GetColumnDefs(QStringList& lines) override;

protected:
    void Fill(const TEmpSummaryConds& conds) override { builder_.Fill(conds); }
    QString ListSql() const override { return builder_.ListSql(); }
    void DropTables() override { TSvVedByEmpBuilder::Drop(); }

private:
    TSvVedByEmpBuilder builder_;
};

// "Оборотная ведомость по работникам" of the codes chosen (204 at first).
class TGridOborbyempOneNu : public TGridEmpSummary {
    Q_OBJECT

public:
    explicit TGridOborbyempOneNu(QWidget* parent = nullptr);
    TFltSelect* FltNu() const { return nu_; }
    void GetColumnDefs(QStringList& lines) override;
    void UpdateCaption() override;

protected:
    void Fill(const TEmpSummaryConds& conds) override;
    QString ListSql() const override { return TOborByEmpBuilder::ListSql(); }
    void DropTables() override { TOborByEmpBuilder::Drop(); }

private:
    TOborByEmpBuilder builder_;
    TFltSelect* nu_ = nullptr;
};

// The reports menu's "Сводная ведомость по работникам" and "Оборотная
// ведомость по жилью, вещевке и пр.".
void RegisterEmpSummaryCommands();
