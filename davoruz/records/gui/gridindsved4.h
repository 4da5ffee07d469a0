#pragma once

#include "davoruz/records/gui/gridindsved3.h"

namespace davoruz {

// "Индивидуальные сведения для ПФР СЗВ 6-4": the later quarterly records of
// a year with their payments and bases of the quarter and of the year, the
// filters of the periods ("Записи о стаже") and of negative month sums, the
// check of the funded parts and "Расчет страховой части" (the insurance part
// from the base at the clerk's percentage).
class TGridIndSved4 : public TGridIndSved {
    Q_OBJECT

public:
    explicit TGridIndSved4(QWidget* parent = nullptr);

    TFltBoolean* FltNegative() const { return fltNegative_; }

    void UpdateCaption() override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
};

// "Индивидуальные сведения для ПФР СЗВ-6-4": the record with its pages
// "Записи о трудовом стаже" and "Записи о выплатах".
class TFormIndSved4 : public TFormIndSvedCard {
    Q_OBJECT

public:
    explicit TFormIndSved4(QWidget* parent = nullptr);

    TPageFormClass PageFormClass(int index) const override;
};

// The month lines of a record: payments, base and the part above the limit.
class TGridIndLst4 : public TGridIndLst3 {
    Q_OBJECT

public:
    explicit TGridIndLst4(QWidget* parent = nullptr);
    std::unique_ptr<TTableRec> CreateDataRecord() override;
};

// "Запись о выплатах" of the later form.
class TFormIndLst4 : public TFormIndLst3 {
    Q_OBJECT

public:
    explicit TFormIndLst4(QWidget* parent = nullptr);
    TLwEditCustom* EBaseSum() const { return ESum(1); }
    TLwEditCustom* EPrevSum() const { return ESum(2); }
};

} // namespace davoruz
