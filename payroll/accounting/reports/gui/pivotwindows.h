#pragma once

#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "payroll/accounting/reports/pivotreports.h"

class QCheckBox;
class QComboBox;

// A drop-down of the current chart's journals, "" (all) first; the item's
// data is the journal's id.
QComboBox* NewJournalCombo(const char* name);

// "Выбор журнала-ордера" / "Выбор ведомости": the period, "Рабочее место",
// "Пользователь", the saved setting, "Ж/О", the account list, "Детализация"
// and the RUZ with "Для RUZ". "Выбрать" refuses an empty account list
// ("Введите счет") and "Для RUZ" without a RUZ ("Укажите RUZ"). A user
// outside the head RUZ always has "Для RUZ" on with his own RUZ.
class TFormFltOrv : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltOrv(TOrvKind kind, QWidget* parent = nullptr);

    QComboBox* EPlace() const { return ePlace_; }
    QComboBox* EUser() const { return eUser_; }
    QComboBox* EOrv() const { return eOrv_; }
    QComboBox* EZho() const { return eZho_; }
    TLwEditCustom* EFilter() const { return eFilter_; }
    QComboBox* EDetail() const { return eDetail_; }
    QCheckBox* EWithReg() const { return eWithReg_; }

    void SetOptions(const TAccReportCond& cond, const TOrvOptions& options);
    void GetOptions(TAccReportCond& cond, TOrvOptions& options) const;

    QString GetOkCaption() const override;
    bool CheckAll() override;

private:
    void SettingChosen();
    void AppendAccount(const QString& acc);

    TOrvKind kind_;
    QComboBox* ePlace_;
    QComboBox* eUser_;
    QComboBox* eOrv_;
    QComboBox* eZho_;
    TLwEditCustom* eFilter_;
    QComboBox* eDetail_;
    QCheckBox* eWithReg_;
};

// "Журнал-ордер" and "Ведомость" (TgridOrvrep): the chosen accounts'
// turnover spread by correspondent account, at the chosen detail. Its
// dialog comes first and again from "Фильтр"; the choices stay for the
// program run, one set per kind.
class TgridOrvrep : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TgridOrvrep(TOrvKind kind, QWidget* parent = nullptr);

    static TOrvOptions& Remembered(TOrvKind kind);
    TOrvOptions Options;

    QString ReportTitle() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    // The heading of the print: the caption and the kind's line with the
    // accounts.
    QString PrintHeading() const;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;

private:
    QStringList columns_;
    QString settingName_;
};

// The chess sheet's dialog: the period, "Рабочее место", "Пользователь",
// "№ Ж/О", "Счет" and "Группа счетов" (lists separated by ","), "С
// субсчетами" and the RUZ of a head-RUZ user.
class TFormFltSha : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltSha(QWidget* parent = nullptr);

    QComboBox* EPlace() const { return ePlace_; }
    QComboBox* EUser() const { return eUser_; }
    QComboBox* EZho() const { return eZho_; }
    TLwEditCustom* EAccounts() const { return eAccounts_; }
    TLwEditCustom* EGroups() const { return eGroups_; }
    QCheckBox* EWithSub() const { return eWithSub_; }

    void SetOptions(const TAccReportCond& cond, const TShaOptions& options);
    void GetOptions(TAccReportCond& cond, TShaOptions& options) const;

private:
    QComboBox* ePlace_;
    QComboBox* eUser_;
    QComboBox* eZho_;
    TLwEditCustom* eAccounts_;
    TLwEditCustom* eGroups_;
    QCheckBox* eWithSub_;
};

// "Шахматка" (TGridShaRep): debit accounts against credit accounts.
class TGridShaRep : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridShaRep(QWidget* parent = nullptr);

    TShaOptions Options;

    QString ReportTitle() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;

private:
    QStringList columns_;
};

// "Фильтр" of the day turnover sheet: the family's rows with the sources
// and "Расшифровывать по КБК"; a base account or a group is required.
class TFormFltDayObor : public TFormFltAcc {
    Q_OBJECT

public:
    explicit TFormFltDayObor(QWidget* parent = nullptr);
    QCheckBox* EByCbc() const { return eByCbc_; }

private:
    QCheckBox* eByCbc_;
};

// "Сальдо-оборотная ведомость" (TGridDayOb): a row per posting day with the
// debit turnover by credited correspondent, the credit turnover by debited
// correspondent, the day totals and the running balance, between the
// opening and the closing balance. "Печать дебета" and "Печать кредита"
// print one half; a double click on a correspondent's amount lists the
// postings of that day.
class TGridDayOb : public TAccReportWindow {
    Q_OBJECT

public:
    explicit TGridDayOb(QWidget* parent = nullptr);

    // "Расшифровывать по КБК", kept for the program run.
    static bool& ByCbc();

    int Execute() override;
    QString ReportTitle() const override;
    bool AskFilter() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    const QList<TDayObKorr>& Korrs() const { return korrs_; }
    // The fields a print of one half leaves out.
    QStringList OtherHalf(bool debit) const;
    // Prints the debit or the credit half.
    void PrintHalf(bool debit);

protected:
    void BuildReport(TLwQuery& query) override;
    QStringList SelectLines() const override;
    void DrillDown(const QString& field) override;

private:
    QString Account() const;
    QList<TDayObKorr> korrs_;
    QStringList hidden_;
};

void RegisterPivotReportCommands();
