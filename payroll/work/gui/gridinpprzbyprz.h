#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "platform/datetime.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class TFltIntSimple;
class TMTable;

// "Введите значение": the number or percentage a fill of the marked
// employees uses; the percentage may be rounded up to the rouble.
class TFormInpPrzByPrz : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormInpPrzByPrz(QWidget* parent = nullptr);

    QLineEdit* EValue() const { return eValue_; }
    QCheckBox* EIsPrc() const { return eIsPrc_; }
    QCheckBox* ERound() const { return eRound_; }

private:
    void IsPrcClicked();

    QLineEdit* eValue_;
    QCheckBox* eIsPrc_;
    QCheckBox* eRound_;
};

// "Ввод дополнительных признаков": one numeric employee characteristic
// entered for many employees under one order: the characteristic and the
// employees are chosen in the filter, each number typed is written at once
// as a value of the order dated with its start (clearing the number deletes
// it). Reopened, the window shows the numbers this order already gave, and
// typing again changes them. A value another clerk wrote meanwhile is shown,
// never overwritten unseen.
class TGridInpPrzByPrz : public TGridTools {
    Q_OBJECT

public:
    explicit TGridInpPrzByPrz(QWidget* parent = nullptr);
    ~TGridInpPrzByPrz() override;

    // Called after each value written.
    std::function<void()> OnValueWritten;

    TFltIntSimple* FltPrz() const { return fltPrz_; }
    TFltIntSimple* FltPodr() const { return fltPodr_; }
    int PrzCode() const;
    TMTable* Rows() const { return rows_.get(); }

    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override;
    void SetDataSetActive(bool active) override;
    bool AskFilter() override;
    void UpdateCaption() override;

    // Writes the row's number (deletes its value when cleared); false with
    // the reason shown when it could not.
    bool SaveRow(int row);
    // Marks the rows that hold a value of the order.
    void MarkFilled();
    // The fill dialog, then each marked row (the current one when none is)
    // gets the number, or its value in force changed by the percentage.
    bool FillMarked();
    // Deletes the values of the marked rows and takes the rows off the list.
    bool DeleteMarkedRows();

private:
    int OrderCode() const;
    TDateTime OrderDate() const;
    QList<int> MarkedRows();
    void SetRowValues(int row, const QVariant& id, const QVariant& number);

    std::unique_ptr<TMTable> rows_;
    TFltIntSimple* fltPrz_ = nullptr;
    TFltIntSimple* fltPodr_ = nullptr;
    QLabel* title_ = nullptr;
    bool saving_ = false;
};

// The percentage fill: the value raised by the percentage, to kopecks, and
// up to the next rouble when asked (1001 + 5 % = 1052).
double PercentFill(double value, double percent, bool roundUp);
