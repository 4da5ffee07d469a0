#pragma once

#include "libmain/forms/childformavto.h"

#include <memory>

class TFldEdit;
class TIncSqlTStrings;
class TTableRec;

// "Реквизиты предприятия": the enterprise parameters that the certificates,
// the pension-fund records and the insurance reports print and export, as a
// card of labelled fields on two pages ("Главная" and "Данные для РСВ").
// The tax numbers and the three parts of the pension-fund registration
// number are required. OK stores every field into its parameter; the
// registration number ("RRR-RRR-CCCCCC") is made of the three parts only
// while it is empty. The post address is shown, never stored.
class TFormCfgPar : public TChildFormAvto {
    Q_OBJECT

public:
    // Edits pars (not owned); nothing reaches it before OK.
    explicit TFormCfgPar(TIncSqlTStrings& pars, QWidget* parent = nullptr);
    ~TFormCfgPar() override;

    TTableRec* Record() const { return rec_.get(); }
    TFldEdit* Editor(const QString& field) const;

    bool ApplyRec(int state, TTableRec* rec) override;

private:
    void ComposePostAddress();

    TIncSqlTStrings& pars_;
    std::unique_ptr<TTableRec> rec_;
};

// Opens the card over the enterprise parameters of the current branch, read
// anew, while nobody else has them open; another user's open card refuses
// with his name. True when OK saved them.
bool ShowEnterpriseRequisites(QWidget* parent = nullptr);
