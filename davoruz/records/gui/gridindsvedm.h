#pragma once

#include "davoruz/records/gui/gridindsved.h"

class TFldComboBox;
class TLwFldSqlLookup;

namespace davoruz {

// "Индивидуальные сведения для ПФР СЗВ-M": the monthly records of a year,
// by month, pack, pack kind and branch. The pack list opens it on one pack.
class TGridIndSvedM : public TGridIndSvedBase {
    Q_OBJECT

public:
    explicit TGridIndSvedM(QWidget* parent = nullptr);

    TFltIntSimple* FltMonth() const { return fltMonth_; }

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QStringList PackKindNames() const override;

private:
    TFltIntSimple* fltMonth_ = nullptr;
};

// The card "Индивидуальные сведения для ПФР СЗВ-M" of one monthly record.
class TFormIndSvedM : public TFormIndSvedCard {
    Q_OBJECT

public:
    explicit TFormIndSvedM(QWidget* parent = nullptr);

    TFldComboBox* EPackType() const { return ePackType_; }
    TLwFldSqlLookup* ECard() const { return eCard_; }

    int PageCount() const override { return 0; }
    // The key fields and the name; the period of work may stay empty.
    bool CheckAll() override;

private:
    TFldComboBox* ePackType_;
    TLwFldSqlLookup* eCard_;
};

} // namespace davoruz
