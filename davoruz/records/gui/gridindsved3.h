#pragma once

#include "davoruz/records/gui/gridindsved.h"

class TFldComboBox;
class TFltBoolean;

namespace davoruz {

// "Индивидуальные сведения СЗВ-6-3": the yearly statements of a year, with a
// filter for statements holding negative month sums.
class TGridIndSved3 : public TGridIndSvedBase {
    Q_OBJECT

public:
    explicit TGridIndSved3(QWidget* parent = nullptr);

    TFltBoolean* FltNegative() const { return fltNegative_; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;

private:
    TFltBoolean* fltNegative_ = nullptr;
};

// The statement's card with its page "Записи о выплатах". The totals are
// the sums of the month lines: they are not typed, and follow every change
// of a line at once.
class TFormIndSved3 : public TFormIndSvedCard {
    Q_OBJECT

public:
    explicit TFormIndSved3(QWidget* parent = nullptr);

    TPageFormClass PageFormClass(int index) const override;
    void SetPosted(bool on) override;
};

// The month lines of a statement.
class TGridIndLst3 : public TGridTools {
    Q_OBJECT

public:
    explicit TGridIndLst3(QWidget* parent = nullptr);

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "Запись о выплатах": one month line. A month the statement has already
// is refused ("Такой месяц уже задан"), and so is a line without sums
// ("Не заданы суммы").
class TFormIndLst3 : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIndLst3(QWidget* parent = nullptr);

    TFldComboBox* EMonth() const { return eMonth_; }
    TLwEditCustom* EAllSum() const { return eAllSum_; }
    TLwEditCustom* EStrSum() const { return eStrSum_; }

    bool CheckAll() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    void BindControls() override;

private:
    bool Refused(const std::exception& e);
    TFldComboBox* eMonth_;
    TLwEditCustom* eAllSum_;
    TLwEditCustom* eStrSum_;
};

} // namespace davoruz
