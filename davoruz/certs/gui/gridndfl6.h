#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TMonthYearEdit;
class TFldEdit;
class TRepMenuItem;

namespace davoruz {

// "Фильтр": the year, the period ("квартальный", "за полугодие", "за 9
// месяцев", "за год") and the RUZ of a return; only a user of the head RUZ
// chooses another RUZ. The last accepted period and year are kept for the
// program's run (at first the quarter and year of today).
class TFormFltNdfl6 : public QDialog {
    Q_OBJECT
public:
    explicit TFormFltNdfl6(int reg, QWidget* parent = nullptr);

    QSpinBox* EYear() const { return eYear_; }
    QComboBox* EPeriod() const { return ePeriod_; }
    QComboBox* EReg() const { return eReg_; }
    QPushButton* BtnOk() const { return btnOk_; }

    int Period() const;
    int Year() const;
    int Reg() const;

    // The kept choice (reset: today's quarter and year again).
    static void ResetKept();

private:
    QSpinBox* eYear_;
    QComboBox* ePeriod_;
    QComboBox* eReg_;
    QPushButton* btnOk_;
};

// The dialog preset with the user's RUZ; false on cancel.
bool AskNdfl6Period(int& period, int& year, int& reg, QWidget* parent = nullptr);

// "НДФЛ 6 (по месяцам)": the monthly records of a year and RUZ. "Добавить"
// computes months (the chosen month, or every month from January up to it
// with "Пересчет с начала года"); change, view and delete work on the
// record's card. The tool bar prints the Excel form "Форма 6-НДФЛ" and
// writes the XML file ("Сохранить XML"), which marks the records it took
// as sent.
class TGridNdfl6 : public TGridTools {
    Q_OBJECT
public:
    explicit TGridNdfl6(QWidget* parent = nullptr);

    QSpinBox* YearSpinEdit() const { return yearSpinEdit_; }
    QCheckBox* EBegYear() const { return eBegYear_; }
    QComboBox* EReg() const { return eReg_; }
    QAction* SaveXmlButton() const { return saveXml_; }
    TRepMenuItem* ReportItem() const { return reportItem_; }
    int Year() const;
    int ChosenReg() const;

    // The add operation: asks the month and computes.
    void CalcMonths();
    void SaveXmlClick();
    void ReportClick(int kind);

    bool Operation(int code) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;

private:
    QSpinBox* yearSpinEdit_;
    QCheckBox* eBegYear_;
    QComboBox* eReg_;
    QAction* saveXml_ = nullptr;
    TRepMenuItem* reportItem_ = nullptr;
};

// "НДФЛ-6": a monthly record ("Период": its month and year) with its page
// "Записи о выплатах".
class TFormNdfl6 : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TFormNdfl6(QWidget* parent = nullptr);

    TFldEdit* Edit(const QString& field) const;
    TPageFormClass PageFormClass(int index) const override;
    void SetCheckRequired(bool on) override;
    void BindControls() override;

private:
    QList<TFldEdit*> edits_;
    TMonthYearEdit* eCalcMY_;
};

// The lines of a record, on its card's page.
class TGridNdfl6Lst : public TGridTools {
    Q_OBJECT
public:
    explicit TGridNdfl6Lst(QWidget* parent = nullptr);

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "НДФЛ-6": one line of a record, with the sheet it came from.
class TFormNdfl6Lst : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TFormNdfl6Lst(QWidget* parent = nullptr);

    QLabel* ESheet() const { return eSheet_; }
    void RecAssigned() override;

private:
    QLabel* eSheet_;
};

// Opens the main window's list or brings the open one to the front.
void ShowNdfl6List(QWidget* mainForm);

} // namespace davoruz
