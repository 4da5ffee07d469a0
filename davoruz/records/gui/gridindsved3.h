#pragma once

#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/indsvedops.h"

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
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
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

protected:
    // The lines of another form, shown under the titles (one per sum).
    TGridIndLst3(QWidget* parent, const char* name, const TIndSvedLines& lines, const QStringList& titles);

    TIndSvedLines lines_;
    QStringList titles_;
};

// "Запись о выплатах": one month line. A month the record has already is
// refused ("Такой месяц уже задан"), and so is a line without payments and
// base ("Не заданы суммы"). The line is written on OK in one transaction
// holding the record, so two clerks cannot add one month twice.
class TFormIndLst3 : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIndLst3(QWidget* parent = nullptr);

    TFldComboBox* EMonth() const { return eMonth_; }
    TLwEditCustom* EAllSum() const { return sums_.value(0); }
    TLwEditCustom* EStrSum() const { return sums_.value(1); }
    // The editor of the lines' sum i.
    TLwEditCustom* ESum(int i) const { return sums_.value(i); }

    bool CheckAll() override;
    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    void BindControls() override;

protected:
    // The line of another form: an editor per sum (name, caption), the first
    // two being the payments and the base.
    TFormIndLst3(QWidget* parent, const char* name, const TIndSvedLines& lines,
                 const QList<QPair<const char*, QString>>& editors);

private:
    bool Refused(const std::exception& e);
    TIndSvedLines lines_;
    TFldComboBox* eMonth_;
    QList<TLwEditCustom*> sums_;
};

} // namespace davoruz
