#pragma once

#include "libmain/forms/gridtools.h"

// "Сверка с данными "Вагебука"": for one month, the payroll results of
// every person against the month lines of the person's tax card, code by
// code. Per payroll code the list reads the payroll's heading, the
// catalogue's heading, then either "Различий не обнаружено" or the persons
// whose two sums differ. The month is asked before every opening (the
// filter); a result of an earlier year's month calculated in this month
// counts in this month.
class TGridCheckImport : public TGridTools {
    Q_OBJECT
public:
    explicit TGridCheckImport(int year, int month, QWidget* parent = nullptr);

    int Year() const { return year_; }
    int Month() const { return month_; }
    // The caption of the month: "Сверка с данными "Вагебука" <месяц> <год>г.".
    static QString CaptionOf(int year, int month);

    bool AskFilter() override;
    bool CheckCanOpen() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetOrderBy() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    int year_;
    int month_;
};

// Opens the reconciliation of the income program's current month.
void ShowImportCheck(QWidget* mainForm);
