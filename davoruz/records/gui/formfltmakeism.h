#pragma once

#include "davoruz/records/svedmgen.h"
#include "libmain/forms/childformavto.h"

class TDBFlt;
class TFltForm;
class TFltZpPlaces;
class TZpEmpFilter;

namespace davoruz {

// "Генерация индивидуальных сведений для ПФР СЗВ-M": the filter on the
// payroll's employees above "Выполнить", which makes one new pack of the
// month's records for the branch the caller gave, as one transaction (a
// failure keeps the dialog open and writes nothing). Cards missing an
// insurance or taxpayer number, and people without contributions or end
// date, are shown in two lists afterwards.
class TFormFltMakeISM : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormFltMakeISM(QWidget* parent = nullptr);
    ~TFormFltMakeISM() override;

    void SetPeriod(int year, int month, int reg);
    // The new pack, -1 when no record was made (after "Выполнить").
    int PackNum() const { return outcome_.PackNum; }
    const TSvedMOutcome& Outcome() const { return outcome_; }

    TDBFlt* Filter() const { return filter_; }
    TFltForm* FilterForm() const { return fltForm_; }
    TFltZpPlaces* FltPlace() const { return fltPlace_; }

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

private:
    void ShowCards(const QList<int>& cards, bool withDates, const QString& caption);

    int year_ = 0;
    int month_ = 0;
    int reg_ = 0;
    TSvedMOutcome outcome_;
    TDBFlt* filter_ = nullptr;
    TFltForm* fltForm_ = nullptr;
    TFltZpPlaces* fltPlace_ = nullptr;
    TZpEmpFilter* fltEmp_ = nullptr;
};

// Shows the dialog for the year, month and branch; true when the user
// pressed "Выполнить", pack then holding the new pack or -1.
bool MakeIndSvedMDialog(int& pack, int year, int reg, int month, QWidget* parent = nullptr);

} // namespace davoruz
