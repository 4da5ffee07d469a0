#pragma once

#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltselect.h"

#include <QList>

class TDBFlt;
class TFltBits;
class TFltBoolean;
class TFltDateBounds;
class TFltExist;
class TFltPeriodSimple;
class TFltReal;
class TFltSelectValue;
class TFltString;

// The payroll's ready-made filter fields and groups: the lists, task input,
// results and reports put one of these into their filter instead of
// declaring the same fields again.

// A choice of accrual/deduction codes. For the time of every choice the
// codes book offers only the codes of CodeList (when not empty), of the
// types of PresetType (a bit set, 0: all) and, with Flag, only codes that
// take tasks; the book's own narrowing is back afterwards.
class TFltNuCode : public TFltSelect {
public:
    explicit TFltNuCode(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltNuCode"); }

    QString CodeList;
    quint8 PresetType = 0;
    quint8 Flag = 0;

    bool DoSelect(bool dialog, QVariant& code, bool quiet, QString& text) override;
};

// A choice of calculation places; with UserPlacesOnly the choice offers,
// and the query keeps to, the places open to the user even while the
// field is off.
class TFltZpPlaces : public TFltSelect {
public:
    explicit TFltZpPlaces(QObject* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TFltZpPlaces"); }

    bool UserPlacesOnly = false;

    QString GetSelectWhere() const override;
    QString GetFixSQL() const override;
};

// A payroll group: made with the filter as owner and attached to it as a
// top-level field. Renaming it names its reference choices after it
// (name + "_" + their own name, once: a second rename replaces the first);
// its prefix qualifies the field names of its sub-fields that have none.
class TZpCustomFilter : public TFltLook {
public:
    explicit TZpCustomFilter(TDBFlt& filter);

    void Rename(const QString& name);
    void SetPrefix(const QString& prefix) override;

protected:
    // A choice the group names after itself; baseName is its own name.
    void NameAfterGroup(TFltField* field, const QString& baseName);
    // The field leaves the choices the group names (it is about to go).
    void ForgetNamed(const TFltField* field);
    // Fields outside the group that take the group's prefix as well.
    QList<TFltField*> companions_;

private:
    struct Named {
        TFltField* field;
        QString baseName;
    };
    QList<Named> named_;
};

// Subdivision, category, employee group, payment system and budget.
class TZpCommonFilter : public TZpCustomFilter {
public:
    explicit TZpCommonFilter(TDBFlt& filter);

    TFltSelect* FltSbd() const { return sbd_; }
    TFltSelect* FltKat() const { return kat_; }
    TFltSelect* FltGrpCode() const { return grp_; }
    TFltSelect* FltVidOpl() const { return vidOpl_; }
    TFltSelect* FltBud() const { return bud_; }

    // The one subdivision chosen while the subdivision field is on; 0 when
    // it is off or holds several.
    int SingleSbdCode() const;
    // The category field gives its place to "Группы категорий" (KatGrp on
    // Kat): a group chosen takes in every category under it.
    void ReplaceKatByGroups();

protected:
    // The subclass decides where the five fields come (the constructor
    // adds none).
    void AddCommonFields();

private:
    TFltSelect* sbd_ = nullptr;
    TFltSelect* kat_ = nullptr;
    TFltSelect* grp_ = nullptr;
    TFltSelect* vidOpl_ = nullptr;
    TFltSelect* bud_ = nullptr;
};

// "Работник" (FltEmp, prefix Emp).
class TZpEmpFilter : public TZpCommonFilter {
public:
    explicit TZpEmpFilter(TDBFlt& filter);
    // Hidden and expanded, by default only employees not dismissed and
    // with cards that are not empty.
    static TZpEmpFilter* CreateHidden(TDBFlt& filter);

    TFltString* FltFio() const { return fio_; }
    TFltString* FltTabNum() const { return tabNum_; }
    TFltSelect* FltEmpCode() const { return empCode_; }
    TFltSelectValue* FltSex() const { return sex_; }
    TFltExist* FltIsUv() const { return isUv_; }
    TFltBoolean* FltIsEmpty() const { return isEmpty_; }

private:
    TFltString* fio_ = nullptr;
    TFltString* tabNum_ = nullptr;
    TFltSelect* empCode_ = nullptr;
    TFltSelectValue* sex_ = nullptr;
    TFltExist* isUv_ = nullptr;
    TFltBoolean* isEmpty_ = nullptr;
};

// The codes group: the five common fields and "Ручные суммы"; "Коды НУ",
// "Расчет" and "Отчетный период" stand at top level right before it.
class TZpNuFilter : public TZpCommonFilter {
public:
    explicit TZpNuFilter(TDBFlt& filter);

    TFltNuCode* FltNu() const { return nu_; }
    TFltSelect* FltCalc() const { return calc_; }
    TFltPeriodSimple* FltRepMY() const { return repMY_; }

private:
    TFltNuCode* nu_ = nullptr;
    TFltSelect* calc_ = nullptr;
    TFltPeriodSimple* repMY_ = nullptr;
};

// "Задание" (FltZdn, prefix Zdn): the codes group and "Пачка".
class TZpZdnFilter : public TZpNuFilter {
public:
    explicit TZpZdnFilter(TDBFlt& filter);
};

// "Результат" (FltResult, prefix Res): the codes group, "Типы НУ" on the
// code's type and "Результат".
class TZpResFilter : public TZpNuFilter {
public:
    explicit TZpResFilter(TDBFlt& filter);
    TFltBits* FltNuType() const { return nuType_; }

private:
    TFltBits* nuType_ = nullptr;
};

// Creation functions: each appends its field to the group (nullptr: the
// filter's top level) and returns it.
TFltNuCode* AddNuCodeFilter(TDBFlt& filter, TFltField* group, const QString& name, quint8 presetType,
                            const QString& codeList, const QString& fieldName, const QString& title);
TFltSelect* AddCalcFilter(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& name);
TFltSelect* AddGrpCodeFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltSelect* AddVidOplFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltSelect* AddBudFilter(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& name);
TFltZpPlaces* AddPlaceFilter(TDBFlt& filter, TFltField* group, const QString& name, bool userPlacesOnly,
                             const QString& fieldName);
TFltSelect* AddEmpCodeFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltBits* AddZpFmtFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltBits* AddZpPrzFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltBits* AddZpSprFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltPeriodSimple* AddCalcMYFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
TFltDateBounds* AddDateBoundsFilter(TDBFlt& filter, TFltField* group, const QString& name, const QString& endColumn,
                                    const QString& beginColumn);
TFltSelect* AddKatGrpFilter(TDBFlt& filter, TFltField* group, const QString& fieldName);
