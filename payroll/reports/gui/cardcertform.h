#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "payroll/reports/cardcert.h"

#include <memory>

class TFldEdit;
class TMonthYearEdit;
class TTableRec;

// "Период для печати карточки": the month of the card certificate and its
// executor's name and position, remembered between prints.
class TFormPer : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormPer(QWidget* parent = nullptr);
    ~TFormPer() override;

    TMonthYearEdit* EPeriod() const { return ePeriod_; }
    TFldEdit* EIsp() const { return eIsp_; }
    TFldEdit* EDol() const { return eDol_; }
    TDateTime Period() const;
    QString Isp() const;
    QString Dol() const;

    QString GetOkCaption() const override { return QStringLiteral("Сохранить"); }
    QString GetCancelCaption() const override { return QStringLiteral("Отказ"); }
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    std::unique_ptr<TTableRec> rec_;
    TMonthYearEdit* ePeriod_;
    TFldEdit* eIsp_;
    TFldEdit* eDol_;
};

// "Карточка-справка": the card certificate of one employee (EmpCode) for
// the month the clerk chooses, filled into the workbook template of that
// name.
class TRepSpravka : public TXLObjectSimple {
public:
    TRepSpravka();

    int EmpCode = 0;
    // What the last print filled (read by tests).
    const TCardCertData& Data() const { return data_; }

    // The period dialog, the data and the workbook; nothing when the dialog
    // is cancelled or the data cannot be read whole.
    bool Print(bool toPrinter, bool showDialog) override;

private:
    TCardCertData data_;
};

// The report item's click of a kind: 1 and 2 the current employee, 3 each
// marked one, 5 every one of the list, 6 the print settings, 7 the template.
// keys: the employees in order (the caller's list).
bool RunCardCertificate(int kind, const QList<int>& keys);
