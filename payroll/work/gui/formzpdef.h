#pragma once

#include "libmain/forms/childformavto.h"

class QLineEdit;
class QTabWidget;

// "Значения по умолчанию": how many months of earnings sick pay and
// vacation pay are counted over. Only where tasks keep their count of
// months; elsewhere the window shows no fields and saves nothing. A value
// another user changed while the window was open is not overwritten: the
// save is refused and the new value shown.
class TFormZpDef : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TFormZpDef(QWidget* parent = nullptr);

    QLineEdit* EBolMonthCnt() const { return eBolMonthCnt_; }
    QLineEdit* EOtpMonthCnt() const { return eOtpMonthCnt_; }
    QTabWidget* Pages() const { return pages_; }

    QString GetBaseCaption() const override { return QStringLiteral("Значения по умолчанию"); }
    QString GetModeCaption() const override { return QString(); }
    bool CanSave() override;

protected:
    void FormShow() override;

private:
    QTabWidget* pages_;
    QLineEdit* eBolMonthCnt_;
    QLineEdit* eOtpMonthCnt_;
    bool hasMonthCnt_ = false;
    int shownBol_ = 0;
    int shownOtp_ = 0;
};

// Shows the window, for changing with the right to set up calculations and
// for viewing otherwise; true on OK.
bool EditZpDefaults();
