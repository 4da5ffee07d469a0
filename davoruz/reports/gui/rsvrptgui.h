#pragma once

#include "davoruz/reports/gui/pfrrpt.h"
#include "davoruz/reports/gui/pfrrptmonth.h"
#include "davoruz/reports/rsvcalc.h"

class QComboBox;
class QSpinBox;

// Section 1 of the quarterly calculation of contributions from 2014: the
// contributions charged, the insurance and accumulative parts and medical
// insurance.
class TGridRsvRpt : public TGridRptSection {
    Q_OBJECT

public:
    explicit TGridRsvRpt(QWidget* parent = nullptr);
    TRsvRptLst& List() { return static_cast<TRsvRptLst&>(BaseList()); }
    std::unique_ptr<TRptLst> NewList() const override;
    std::unique_ptr<TGridRptFigures> MakeFigures(TRptLst& list) override;
};

// "Распределение" of the calculation: its fifteen section-2 lines. A
// recalculation is asked first ("Пересчитать отчет ?").
class TGridRsvRptClc : public TGridRptFigures {
    Q_OBJECT

public:
    explicit TGridRsvRptClc(TRsvRptLst& list, QWidget* parent = nullptr);
    bool Recalculate() override;
};

// The persons of a recalculation of the calculation.
class TGridRecalcRsv : public TGridRecalcRows {
    Q_OBJECT

public:
    TGridRecalcRsv(const QList<TRsvPerson>& persons, const QString& caption, QWidget* parent = nullptr);
};

// "Расчеты платежей по ПФР для 2014 г (по месяцам)" (table IncRsvRptLst),
// computed from the individual records. "Сохранить XML" writes the quarter's
// files for the branch chosen in the quarter filter, dated the fill-in day
// the clerk names ("Дата заполнения").
class TGridRsvRptMonth : public TGridRptMonth {
    Q_OBJECT

public:
    explicit TGridRsvRptMonth(QWidget* parent = nullptr);
    QPushButton* BtnSaveXml() const { return btnXml_; }
    void SaveXml();

protected:
    std::unique_ptr<TRptLst> MakeList() const override;
    bool CalcList(TRptLst& list) override;
    std::unique_ptr<TChildFormAvto> MakeCard(int mode, const QDate& period) override;

private:
    QPushButton* btnXml_;
};

// "Расчет страховых взносов по ПФР": a month of the calculation.
class TFormRsvRptMonth : public TFormRptMonth {
    Q_OBJECT

public:
    TFormRsvRptMonth(int mode, int reg, const QDate& period, QWidget* parent = nullptr);
    TGridRsvRpt* Grid() const;
};

// "Фильтр": the reporting period ("квартальный" … "за год"), its year and
// the branch. The chosen period and year are kept for the program's run;
// only a head-branch user picks the branch.
class TFormFltIncQu : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormFltIncQu(int reg, QWidget* parent = nullptr);

    QSpinBox* EYear() const { return year_; }
    QComboBox* EPeriod() const { return period_; }
    QComboBox* EReg() const { return reg_; }
    int Quarter() const;
    int Year() const;
    int Reg() const;

    bool ApplyRec(int state, TTableRec* rec) override;
    QString GetOkCaption() const override { return QStringLiteral("Применить"); }

    // The period kept for the run: quarter 1 … 4 and year; at start the
    // quarter and year of the day the program started.
    static QPair<int, int>& Kept();

private:
    QSpinBox* year_;
    QComboBox* period_;
    QComboBox* reg_;
};

// The caption of a section-2 line of the calculation.
QString RsvCodeCaption(int code);

// The main menu's command "Расчет РСВ по месяцам с 2014 г", and the items
// of the printed forms of both editions after their monthly lists.
void RegisterRsvReportCommands();
