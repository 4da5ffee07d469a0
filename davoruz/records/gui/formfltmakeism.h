#pragma once

#include "davoruz/records/gui/formfltmakebase.h"
#include "davoruz/records/svedmgen.h"

class TZpEmpFilter;

namespace davoruz {

// "Генерация индивидуальных сведений для ПФР СЗВ-M": the filter on the
// payroll's employees above "Выполнить", which makes one new pack of the
// month's records for the branch the caller gave. Cards missing an
// insurance or taxpayer number, and people without contributions or end
// date, are shown in two lists afterwards.
class TFormFltMakeISM : public TFormFltMakeBase {
    Q_OBJECT

public:
    explicit TFormFltMakeISM(QWidget* parent = nullptr);
    ~TFormFltMakeISM() override;

    void SetPeriod(int year, int month, int reg);
    // The new pack, -1 when no record was made (after "Выполнить").
    int PackNum() const { return outcome_.PackNum; }
    const TSvedMOutcome& Outcome() const { return outcome_; }

protected:
    void RunPass(const QString& filterSql) override;
    void AfterPass() override;

private:
    void ShowCards(const QList<int>& cards, bool withDates, const QString& caption);

    int year_ = 0;
    int month_ = 0;
    int reg_ = 0;
    TSvedMOutcome outcome_;
    TZpEmpFilter* fltEmp_ = nullptr;
};

// Shows the dialog for the year, month and branch; true when the user
// pressed "Выполнить", pack then holding the new pack or -1.
bool MakeIndSvedMDialog(int& pack, int year, int reg, int month, QWidget* parent = nullptr);

} // namespace davoruz
