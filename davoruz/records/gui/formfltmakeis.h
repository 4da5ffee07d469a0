#pragma once

#include "davoruz/records/gui/formfltmakebase.h"
#include "davoruz/records/indsvedgen.h"

#include <QDate>

class TFltBoolean;

namespace davoruz {

// "Генерация индивидуальных сведений для ПФР" (and "Генерация СЗВ-6-3" for
// the yearly statement): the filter on the payroll's people fills the window
// above "Выполнить", which makes one pass of records for the year, period
// and branch the caller gave.
class TFormFltMakeIS : public TFormFltMakeBase {
    Q_OBJECT

public:
    explicit TFormFltMakeIS(TIndSvedForm form = TIndSvedForm::Sved, QWidget* parent = nullptr);
    ~TFormFltMakeIS() override;

    void SetPeriod(int year, int kind, int reg);
    QDate FirstDay() const { return first_; }
    QDate LastDay() const { return last_; }
    // The last pack made, -1 when no record was written (after "Выполнить").
    int PackNum() const { return pack_; }
    const TIndSvedOutcome& Outcome() const { return outcome_; }

    TFltBoolean* FltCertified() const { return fltCertified_; }

protected:
    void RunPass(const QString& filterSql) override;

private:
    TIndSvedForm form_;
    int year_ = 0;
    int kind_ = 0;
    int reg_ = 0;
    QDate first_;
    QDate last_;
    int pack_ = -1;
    TIndSvedOutcome outcome_;
    TFltBoolean* fltCertified_ = nullptr;
};

// "Генерация индивидуальных сведений для ПФР СЗВ-6-4": the later quarterly
// form with its month lines; "Включать аттестованных" keeps the payments of
// certified workplaces in the sums and writes every month of the period.
class TFormFltMakeIS4 : public TFormFltMakeIS {
    Q_OBJECT

public:
    explicit TFormFltMakeIS4(QWidget* parent = nullptr);
};

// Shows the dialog for the year, period kind and branch; true when the user
// pressed "Выполнить", pack then holding the last pack made or -1.
bool RunMakeIndSved(int year, int kind, int reg, int& pack, QWidget* parent = nullptr);
// The same for the later quarterly form.
bool RunMakeIndSved4(int year, int kind, int reg, int& pack, QWidget* parent = nullptr);
// The same for the yearly statement of the year.
bool RunMakeIndSved3(int year, int reg, int& pack, QWidget* parent = nullptr);

} // namespace davoruz
