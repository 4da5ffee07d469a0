#pragma once

#include "libmain/forms/gridprint.h"
#include "libmain/print/gui/gridtoexcel.h"
#include "payroll/reports/incbyage.h"

#include <memory>

class TFltBoolean;
class TFltIntSimple;
class TFltNuCode;
class TFltPeriod;
class TFltSelect;
class TFltZpPlaces;
class TLwQuery;
class TZpCommonFilter;

// "Доходы по возрастным категориям" (mode 1) and "Взносы на обязательное
// пенсионное страхование" (mode 2): the incomes of the staff by year of
// birth and staff kind, per top-level subdivision and, "По фамилиям", per
// employee, computed anew at every opening; mode 2 adds the pension
// contributions. The count row shows, in the group columns, how many
// employees have incomes in each group and, under "Превышение", the rows
// with an excess. The code lists of "Дополнительные начисления" and
// "Удержания" are kept between runs in the report settings.
class TGridIncByAge : public TGridPrint {
    Q_OBJECT

public:
    explicit TGridIncByAge(QWidget* parent = nullptr);
    ~TGridIncByAge() override;

    // Each mode keeps its own settings and layout.
    void SetIncomeByAgeMode(int mode);
    int Mode() const { return mode_; }
    const TIncByAgeCounts& Counts() const { return counts_; }
    // P: the percent of the funded part.
    int FundedPercent() const;
    // What the next opening computes, from the filter as it stands.
    TIncByAgeParams Params();

    TFltPeriod* FltCalcMY() const { return calcMY_; }
    TFltIntSimple* FltPrc() const { return prc_; }
    TFltNuCode* FltNach() const { return nach_; }
    TFltNuCode* FltPrev() const { return prev_; }
    TFltNuCode* FltUd() const { return ud_; }
    TFltBoolean* FltByFio() const { return byFio_; }
    TFltZpPlaces* FltPlace() const { return place_; }

    int Execute() override;
    bool ShowSettings(int page) override;
    QString GetWhere() override;
    void PrepareOpen() override;
    void PrepareQuery() override;
    void Reopen() override;
    void DoAfterOpen() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void UpdateCaption() override;
    std::unique_ptr<TGridToExcel> CreateGridToExcel() override;
    void LoadPrintParms() override;

    // The workbook of the list: the group columns hold the amounts as
    // numbers, and on the count row the counts in the general format.
    class TGridToExcel_ : public TGridToExcel {
    public:
        using TGridToExcel::TGridToExcel;

    protected:
        QVariant CellValue(int row, TLwGridColumn* column) override;
        QString CellFormat(int row, TLwGridColumn* column) override;

    private:
        bool IsCountCell(int row, TLwGridColumn* column, int& field) const;
    };

private:
    // The saved code lists into the fields, where they differ.
    void LoadLists();
    void SetTextHandlers(TLwQuery& query);

    int mode_ = 1;
    TIncByAgeCounts counts_;
    std::unique_ptr<TLwQuery> work_;
    TFltPeriod* calcMY_ = nullptr;
    TFltIntSimple* prc_ = nullptr;
    TZpCommonFilter* common_ = nullptr;
    TFltZpPlaces* place_ = nullptr;
    TFltSelect* cou_ = nullptr;
    TFltSelect* calc_ = nullptr;
    TFltNuCode* nach_ = nullptr;
    TFltNuCode* prev_ = nullptr;
    TFltNuCode* ud_ = nullptr;
    TFltBoolean* byFio_ = nullptr;
};

// The menu items "Доходы по возрастным категориям" (1) and "Взносы на
// обязательное пенсионное страхование" (2): one window per mode, made on
// first use and brought up again afterwards.
TGridIncByAge* ShowIncByAge(QWidget* mainForm, int mode);
void RegisterIncByAge();
