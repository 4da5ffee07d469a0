#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QLabel;
class TLwEditCustom;
class TLwFldRefLookup;

// The card of an allowed or a forbidden account pair of the current chart:
// debit, credit and a description of at most 70 characters; a forbidden
// pair also shows who changed it last and when.
class TFormPrvPair : public TChildFormAvto {
    Q_OBJECT

public:
    TFormPrvPair(bool invalid, QWidget* parent);

    TLwFldRefLookup* EDeb() const { return eDeb_; }
    TLwFldRefLookup* ECre() const { return eCre_; }
    TLwEditCustom* EName() const { return eName_; }
    QLabel* LUser() const { return lUser_; }

    void AfterRecAssigned() override;

private:
    TLwFldRefLookup* eDeb_;
    TLwFldRefLookup* eCre_;
    TLwEditCustom* eName_;
    QLabel* lUser_;
};

class TFormPrvRule : public TFormPrvPair {
    Q_OBJECT

public:
    explicit TFormPrvRule(QWidget* parent = nullptr) : TFormPrvPair(false, parent) {}
};

class TFormPrvInvalid : public TFormPrvPair {
    Q_OBJECT

public:
    explicit TFormPrvInvalid(QWidget* parent = nullptr) : TFormPrvPair(true, parent) {}
};

// "Допустимые проводки" and "Недопустимые проводки": the account pairs of the
// current chart, by debit and credit.
class TGridPrvPairs : public TGridTools {
    Q_OBJECT

public:
    TGridPrvPairs(bool invalid, QWidget* parent);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    bool invalid_;
};

class TGridPrvRule : public TGridPrvPairs {
    Q_OBJECT

public:
    explicit TGridPrvRule(QWidget* parent = nullptr) : TGridPrvPairs(false, parent) {}
};

class TGridPrvInvalid : public TGridPrvPairs {
    Q_OBJECT

public:
    explicit TGridPrvInvalid(QWidget* parent = nullptr) : TGridPrvPairs(true, parent) {}
};

// The menu items "Допустимые проводки" and "Недопустимые проводки".
void RegisterPrvPairCommands();
