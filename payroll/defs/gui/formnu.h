#pragma once

#include "libmain/refs/gui/formref.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The card of an accrual or deduction code: its number, name, flags, task
// format and rounding. The code is an integer from 1 to 32767, unique over
// all types; the three task parameters must be chosen. A new transfer starts
// long-term, optional, printed as a sum and never negative.
class TFormNU : public TFormRef {
    Q_OBJECT

public:
    explicit TFormNU(QWidget* parent = nullptr);

    // Whether the user may open the inclusion table for changing.
    bool RightLists = false;

    QComboBox* CbPar(int parNum) const { return cbPar_[parNum]; }
    QLabel* LFmt() const { return lFmt_; }
    // The check box of a flag bit, null for a bit without one.
    QCheckBox* FlagBox(int bit) const;
    QComboBox* CbSlip() const { return cbSlip_; }
    QSpinBox* ERound() const { return eRound_; }
    QComboBox* CbRoundDir() const { return cbRoundDir_; }
    QComboBox* CbBrkOkr() const { return cbBrkOkr_; }
    QPushButton* BtnInSLst() const { return btnInSLst_; }
    QPushButton* BtnRange() const { return btnRange_; }
    QTabWidget* Pages() const { return pages_; }

    // The type index (NuType - 1) and flag bits the card edits.
    int TypeIndex() const { return typeIndex_; }
    int Flags() const { return flags_; }

    QString GetBaseCaption() const override;
    void SetupControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool IsDuplicate() override { return false; }
    bool CanSave() override;

    // The formulas of the code (kind 0) on the first page.
    TPageFormClass PageFormClass(int index) const override;
    void RefreshPage(int index) override;

    // The inclusion table of the code; a new code is written first.
    void ShowInclusion();
    // "Порядок вычислений": adds the code to the calculation order when the
    // card is editable, else shows the order on it; a new code is written
    // first.
    void ShowRange();
    // The formulas page taken into use: a new code is written first.
    void OpenFormulas();

protected:
    void FormShow() override;

private:
    // A new code is written before its formulas, lists or order can name
    // it; false when the card refused to save.
    bool WriteEarly();
    bool Unwritten() const;
    void FillParams();
    void BindFlags();
    void FlagToggled(QCheckBox* box, bool on);
    void UpdateFmtCaption();
    void UpdateAccumulatorRule();
    void CodeExit();
    bool IsTransfer() const;

    int typeIndex_ = 0;
    int flags_ = 0;
    bool binding_ = false;
    QComboBox* cbPar_[3];
    QLabel* lFmt_;
    QList<QCheckBox*> flagBoxes_;
    QComboBox* cbSlip_;
    QSpinBox* eRound_;
    QComboBox* cbRoundDir_;
    QComboBox* cbBrkOkr_;
    QGroupBox* extra_;
    QPushButton* btnInSLst_;
    QPushButton* btnRange_;
    QTabWidget* pages_;
};

// "Код должен быть целым и меньше 32768"
QString BadNuCodeMessage();
// Whether a typed code is an integer from 1 to 32767.
bool IsValidNuCodeText(const QString& text, int& code);
