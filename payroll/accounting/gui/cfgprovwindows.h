#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/refs/zpfilters.h"

class TLwFldRefLookup;
class QLabel;

// "Настройка проводок": one row of the posting configuration. A
// combination that another row has already is refused; the place appears
// only where the configuration has the column.
class TFormCfgProv : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCfgProv(QWidget* parent = nullptr);

    TLwFldRefLookup* ENuCode() const { return eNuCode_; }
    TLwFldRefLookup* EOper() const { return eOper_; }
    TLwFldRefLookup* EPodr() const { return ePodr_; }
    TLwFldRefLookup* EKat() const { return eKat_; }
    TLwFldRefLookup* EDeb() const { return eDeb_; }
    TLwFldRefLookup* ECre() const { return eCre_; }
    TLwFldRefLookup* EPlace() const { return ePlace_; }
    QWidget* PPlace() const { return pPlace_; }

    bool InsertRec(TTableRec* rec) override;
    bool UpdateRec(TTableRec* rec) override;
    void AfterRecAssigned() override;

private:
    // Checks the combination and writes the row in one transaction; false
    // after "Уже существует аналогичная настройка проводок".
    bool WriteUnique(TTableRec* rec, bool insert);

    TLwFldRefLookup* eNuCode_;
    TLwFldRefLookup* eOper_;
    TLwFldRefLookup* ePodr_;
    TLwFldRefLookup* eKat_;
    TLwFldRefLookup* eDeb_;
    TLwFldRefLookup* eCre_;
    TLwFldRefLookup* ePlace_;
    QWidget* pPlace_;
    QLabel* lChanged_;
};

// "Настройки проводок": the posting configuration; "ВСЕ" stands for an
// attribute that any value matches.
class TGridCfgProv : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCfgProv(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
};

// The payroll attributes of the configuration in the list's filter
// (prefix CP): subdivision, category groups, employee group, payment
// system and budget.
class TCfgProvCommonFilter : public TZpCommonFilter {
public:
    explicit TCfgProvCommonFilter(TDBFlt& filter);
};

void RegisterCfgProvCommands();
