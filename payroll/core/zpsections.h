#pragma once

#include "libmain/arm/armsection.h"
#include "libmain/settings/recarmsection.h"

#include <QString>

#include <memory>

class TSqlTStrings;
class TFldRec;

// The payroll settings lists of reports and calculations (section "ZpRep"),
// each a name=value list of ZpIniFile created and read on first use, with
// its defaults added for names that are absent.
class TZpRepSection : public TCustomArmSection {
public:
    TZpRepSection();
    ~TZpRepSection() override;

    TSqlTStrings& GetBudgetSettings();    // "Бюджеты"
    TSqlTStrings& GetRankTableSettings(); // "РазрТабл"
    TSqlTStrings& GetCalcOtherSettings(); // "CalcOtherCfg"
    TSqlTStrings& GetDenAttSettings();    // "Отч_ДенАтт"
    TSqlTStrings& GetDenSodSettings();    // "Отч_ДенСод"
    TSqlTStrings& GetIncByAgeSettings();  // "Отч_ДохВозрКат"
    TSqlTStrings& GetAvgEarnSettings();   // "Отч_СредЗар"
    TSqlTStrings& GetMonthEarnSettings(); // "Отч_МесЗар"
    TSqlTStrings& GetTaxSettings();       // "Отч_Налог"
    TSqlTStrings& GetAlimonySettings();   // "Отч_ПеречАлим"

    // The months of earnings behind sick pay and vacation pay; 0 when the
    // stored value is not a number. Setting writes the list at once.
    int GetBolMonthCnt();
    void SetBolMonthCnt(int months);
    int GetOtpMonthCnt();
    void SetOtpMonthCnt(int months);

    // Reads the closed tax year and calculation month from the shared
    // program settings.
    bool Init() override;

private:
    TSqlTStrings& List(int which);
    int ReadCount(const QString& name);
    void WriteCount(const QString& name, int months);
    std::unique_ptr<TSqlTStrings> lists_[10];
};

// Which additional characteristics, categories and lists play which role
// (section "Prz"; every field an integer in IntVal).
class TPrzSection : public TRecArmSection {
public:
    TPrzSection();

protected:
    void DefineFields() override;
    bool IsStored(const TFldRec* field) const override;
};

// Which codes play which role (section "NU"): integers in IntVal, the code
// lists (comma-separated) in Value.
class TNUSection : public TRecArmSection {
public:
    TNUSection();

    static bool IsTextField(const QString& fieldName);
    // The codes of a list field, in the order written.
    QList<int> Codes(const QString& fieldName) const;

protected:
    void DefineFields() override;
    bool IsStored(const TFldRec* field) const override;
    QString GetFieldSqlValue(const QString& fieldName, const QString& valueColumn) override;
    void SetFieldText(const QString& fieldName, const QString& valueColumn, const QString& text) override;
};

// Registers the three sections with the workstations (once).
void RegisterZpSections();
// The workstation's section of that name; the framework's error when it is missing.
TZpRepSection* GetZpRepSection();
TPrzSection* GetPrzSection();
TNUSection* GetNUSection();

// " AND  NOT (" + alias + "Kat IN (" + KatV_S + "," + KatMlN_S + "))": leaves
// out the two special categories of section "Prz".
QString MakeExcludeSpecialKatCond(const QString& alias);
QString MakeExcludeSpecialKatCond(const TPrzSection& section, const QString& alias);

// The closed periods the shared settings keep.
int& ZpGodEsnClose();
double& ZpCalcMYClose();
