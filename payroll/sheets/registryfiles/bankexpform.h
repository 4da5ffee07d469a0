#pragma once

#include "libmain/print/engine/prform.h"

#include <QString>

// The paper registry: the registry's employees with their personnel
// numbers, names, accounts and sums, the total, and the signatures of the
// head and the chief accountant on every page and at the end; with
// WithPersonnelHead also the head of the personnel department.
class TprBankExpForm : public TPrDetailForm {
public:
    // The names and posts the signatures print.
    struct Signers {
        QString Institution;    // "Название организации"
        QString Head;           // "Руководитель"
        QString HeadPost;       // "Должность руководителя"
        QString Accountant;     // "Главный бухгалтер"
        QString AccountantPost; // "Должность (главного бухгалтера)"
        QString Personnel;      // "Начальник кадрового подразделения"
        QString PersonnelPost; // "Должность (начальника кадрового подразделения)"
        // From the organisation settings of the current place's branch.
        static Signers Current();
    };

    explicit TprBankExpForm(bool withPersonnelHead = false);
    ~TprBankExpForm() override;

    int RegistryKey = 0;
    Signers Org = Signers::Current();
    // The order of the lines (the registry lines list's), checked.
    QString OrderBy;

    // "Реестр №7 от 05 марта 2012г."
    static QString TitleText(const QString& regNum, TDateTime regDate);
    QString Title() const;

protected:
    void BeforePrint() override;

private:
    struct Labels;
    std::unique_ptr<Labels> labels_;
    bool withPersonnelHead_;
};
