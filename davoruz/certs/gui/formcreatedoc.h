#pragma once

#include "davoruz/certs/newdocsparams.h"
#include "libmain/forms/childformavto.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TDateEdit;
class TDBFlt;
class TFltCou;
class TFltForm;
class TFltIntSimple;

// "Справка о доходах (Составление)": the parameters of a generation of
// outgoing certificates. In the batch mode the panel "Фильтр на
// работников" chooses the places, the branches and the employees. The
// number fields must hold whole numbers: a text that is not one is refused
// on OK and the dialog stays open.
class TCreateDocForm : public TChildFormAvto {
    Q_OBJECT

public:
    TCreateDocForm(bool batch, QWidget* parent = nullptr);
    ~TCreateDocForm() override;

    void ShowParams(const TNewDocsParams& params);
    // The record as the controls hold it (valid after CheckAll accepted).
    TNewDocsParams ReadParams(const TNewDocsParams& from) const;

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

    TDBFlt* Filter() const { return filter_; }
    TFltIntSimple* FltPlace() const { return fltPlace_; }
    TFltForm* FilterForm() const { return fltForm_; }

private:
    bool batch_;
    TDateEdit* eDateReg_;
    QLineEdit* eNumReg_;
    QLineEdit* ePacket_;
    QLineEdit* eYear_;
    QCheckBox* cbEmpty_;
    QCheckBox* cbInn_;
    QCheckBox* cbBad_;
    QCheckBox* cbDelByReg_;
    QComboBox* eBegMonth_;
    QComboBox* eEndMonth_;
    TDBFlt* filter_ = nullptr;
    TFltIntSimple* fltPlace_ = nullptr;
    TFltCou* fltCou_ = nullptr;
    TFltForm* fltForm_ = nullptr;
    int numReg_ = 0, packet_ = 0, year_ = 0;
};

// Shows the dialog over the record; true with the record filled on
// "Выполнить", the record untouched otherwise.
bool EditNewDocsParams(TNewDocsParams& params, bool batch);
