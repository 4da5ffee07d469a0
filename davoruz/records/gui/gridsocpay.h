#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class TDateEdit;
class TFldComboBox;
class TLwEditCustom;
class TMonthYearEdit;

namespace davoruz {

// "Социальные платежи": the organisation's payments of contributions, each
// with the reporting month it is for and its kind by name.
class TGridSocPay : public TGridTools {
    Q_OBJECT

public:
    explicit TGridSocPay(QWidget* parent = nullptr);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
};

// "Социальный платеж": one payment.
class TFormSocPay : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSocPay(QWidget* parent = nullptr);

    TDateEdit* ERegDate() const { return eRegDate_; }
    TMonthYearEdit* ERepMY() const { return eRepMY_; }
    TLwEditCustom* EPaySum() const { return ePaySum_; }
    TFldComboBox* EPayType() const { return ePayType_; }
    TLwEditCustom* EComm() const { return eComm_; }

    void BindControls() override;

private:
    TDateEdit* eRegDate_;
    TMonthYearEdit* eRepMY_;
    TLwEditCustom* ePaySum_;
    TFldComboBox* ePayType_;
    TLwEditCustom* eComm_;
};

// The reporting month as the list shows it: the month's name and the year
// without a space ("Март2012").
QString RepMonthText(const QDate& date);

} // namespace davoruz
