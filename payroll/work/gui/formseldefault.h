#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
struct TCurrentChoice;

// "Текущие значения": the user's current calculation, subdivision and
// calculation place, and whether to ask at every start. The place list holds
// only the places open to the user.
class TFormSelDefault : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelDefault(QWidget* parent = nullptr);

    // The user's current values and the start wish into the controls.
    void LoadCurrent();
    // The controls' choice becomes current (place, calculation, subdivision)
    // and the start wish is kept.
    void ApplyChoice();

    QComboBox* CalcBox() const { return eCalc_; }
    QComboBox* PodrBox() const { return ePodr_; }
    QComboBox* PlaceBox() const { return ePlace_; }
    QCheckBox* SelectAlwaysBox() const { return selectAll_; }

private:
    QComboBox* AddLookup(const QString& name, const QString& caption, const QList<TCurrentChoice>& rows);
    static void SelectCode(QComboBox* box, int code);
    static int CodeOf(const QComboBox* box);

    QComboBox* eCalc_ = nullptr;
    QComboBox* ePodr_ = nullptr;
    QComboBox* ePlace_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
};

// Makes the dialog the start's and the menu's choice of current values.
void InstallCurrentValuesDialog();
