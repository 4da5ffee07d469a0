#pragma once

#include "libmain/forms/childformavto.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TDateEdit;
class TFldComboBox;
class TFldEdit;
class TLwFldRefLookup;

// "Характеристика": the card of one dated characteristic value: which
// characteristic, whose, under which order, from which date, and the value
// in the control of its format (a number, a date, "Да"/"Нет", a text, a
// length of service typed as "99л 99м 99д" on a date, a reference entry).
// A length of service is kept as the date it counts from; "Снята" stops it.
class TFormValPrz : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormValPrz(QWidget* parent = nullptr);

    // Opened for a new value from the value list: the characteristic may
    // be chosen on the card.
    bool FromValueList = false;

    QWidget* Panel(int fmt) const;
    QLineEdit* EService() const { return eService_; }
    QCheckBox* EStopped() const { return eStopped_; }
    TLwFldRefLookup* EDefCode() const { return eDefCode_; }

    void SetRec(TTableRec* rec) override;
    QString GetBaseCaption() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CheckAll() override;
    bool CanSave() override;

private:
    int IntField(const char* name) const;
    void ApplySpr(int spr);
    void DefCodeChanged();
    void ApplyFmt(int fmt);

    TLwFldRefLookup* eDefCode_;
    QWidget* pOwner_;
    QLabel* lOwner_;
    TLwFldRefLookup* eRecCode_;
    QLabel* lOrder_;
    QWidget* panels_[6];
    TFldEdit* eNumVal_;
    TDateEdit* eDateVal_;
    TFldEdit* eStrVal_;
    TFldComboBox* eIntVal_;
    QLabel* lRefVal_;
    TLwFldRefLookup* eRefVal_;
    QLineEdit* eService_;
    TDateEdit* eYMDDate_;
    TDateEdit* eBegDate_;
    QCheckBox* eStopped_;
    int spr_ = -1;
    int defCode_ = -1;
    int fmt_ = -1;
};
