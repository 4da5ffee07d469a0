#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "platform/currency.h"
#include "platform/datetime.h"

#include <memory>

class TFldEdit;
class TFltNuCode;
class TFltPeriodSimple;
class TFltSelect;
class TFltZpPlaces;
class TLwQuery;
class TSqlTStrings;
class TZpCommonFilter;
struct TStatRep1Params;

// "Статистический отчет №1": the income groups with the number of the
// employees who worked the whole month and their pay, and the total of the
// employees of every group, each once. The groups are kept here ("Добавить",
// "Копия", "Изменить", "Просмотр", "Удалить" on a group row; a new group
// starts from the largest upper bound); "Расшифровка" lists the employees of
// the current row. The filter is asked before the list opens; the three
// code lists are kept between runs in the report settings.
class TGridStatRep1 : public TGridTools {
    Q_OBJECT

public:
    explicit TGridStatRep1(QWidget* parent = nullptr);
    ~TGridStatRep1() override;

    TFltPeriodSimple* FltCalcMY() const { return calcMY_; }
    TFltPeriodSimple* FltCalcMYPrem() const { return calcMYPrem_; }
    TFltNuCode* FltDenDov() const { return denDov_; }
    TFltNuCode* FltKvartPrem() const { return kvartPrem_; }
    TFltNuCode* FltExcept() const { return except_; }
    TFltZpPlaces* FltPlace() const { return place_; }
    // What the next opening computes, from the filter as it stands.
    TStatRep1Params Params();

    int Execute() override;
    bool ShowSettings(int page) override;
    void BeforeOperation(int& code, QVariant& key) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void PrepareOpen() override;
    void Reopen() override;
    void DoAfterOpen() override;
    void UpdateCaption() override;
    bool DoAction(int code) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    void LoadLists();
    void ShowBreakdown();

    std::unique_ptr<TLwQuery> work_;
    std::unique_ptr<TSqlTStrings> lists_;
    TFltPeriodSimple* calcMY_ = nullptr;
    TFltPeriodSimple* calcMYPrem_ = nullptr;
    TZpCommonFilter* common_ = nullptr;
    TFltNuCode* denDov_ = nullptr;
    TFltNuCode* kvartPrem_ = nullptr;
    TFltNuCode* except_ = nullptr;
    TFltZpPlaces* place_ = nullptr;
    TFltSelect* cou_ = nullptr;
};

// "Группа доходов": the bounds of one income group.
class TFormStatRep1 : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormStatRep1(QWidget* parent = nullptr);
    TFldEdit* EMinSum() const { return eMinSum_; }
    TFldEdit* EMaxSum() const { return eMaxSum_; }

private:
    TFldEdit* eMinSum_;
    TFldEdit* eMaxSum_;
};

// "Расшифровка": the employees of one income group (both bounds 0: of
// every group) with their pay; "Просмотр" opens the employee's card on the
// report's month.
class TGridStatRep1Lst : public TGridTools {
    Q_OBJECT

public:
    TGridStatRep1Lst(QWidget* parent, Currency minSum, Currency maxSum, TDateTime month);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void InitCardForm(int code, QDialog* card) override;

private:
    Currency minSum_;
    Currency maxSum_;
    TDateTime month_;
};

// The menu item "Статистический отчет №1": the one window, made on first use
// and brought up again afterwards.
TGridStatRep1* ShowStatRep1(QWidget* mainForm);
void RegisterStatRep1();
