#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class TLwIniFile;
struct TFltRec;

// "Фильтр запросов": edits the SQL monitor's filter. Confirmed, it stores the
// values into the filter, puts them on top of the combos' histories and
// writes both to the settings (section SqlMonitor); a numbers list that
// cannot be read keeps the dialog open and stores nothing.
class TMonFltForm : public QDialog {
    Q_OBJECT
public:
    // ini may be nullptr (nothing is written then).
    TMonFltForm(TFltRec& filter, TLwIniFile* ini, QWidget* parent = nullptr);

    void accept() override;

private:
    void FillFromFilter();

    TFltRec& filter_;
    TLwIniFile* ini_;
    QComboBox* eKind_;
    QComboBox* eName_;
    QComboBox* eAction_;
    QComboBox* eFind_;
    QComboBox* eNum_;
    QCheckBox* eWhole_;
    QCheckBox* eCase_;
    QSpinBox* eHour_;
    QSpinBox* eMin_;
    QSpinBox* eSec_;
    QComboBox* eTimeComp_;
    QRadioButton* equal_;
    QRadioButton* notEqual_;
};
