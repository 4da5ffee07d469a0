#pragma once

#include "payroll/sheets/registries/bankregistry.h"
#include "tests/payroll/sheets/sheetdata.h"

// Sheet data with registries: employees 1..3 of place 1 (branch 1) and
// employee 4 of place 3 (branch 2), the same person as employee 1; a
// context with every right, link mode and budgets.
class RegistryDataTest : public SheetDataTest {
protected:
    void SetUp() override
    {
        SheetDataTest::SetUp();
        Exec(QStringLiteral(
            "ALTER TABLE ZpEmp ADD COLUMN IF NOT EXISTS Account varchar(20), ADD COLUMN IF NOT EXISTS BankId int;"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr, MainSpr, MainCode) VALUES"
            " (4, '40', 'Иванов Иван Иванович', 3, 10, 2, 501);"
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный'), (2, 'Северный') ON CONFLICT (Id) DO UPDATE SET "
            "Name=EXCLUDED.Name"));
        context_.Sheet.UserCode = 7;
        context_.Sheet.SheetActions = ActionSetOf({1, 2, 3, 4});
        context_.Sheet.CardActions = ActionSetOf({1, 2, 3, 4, 8});
        context_.LinkMode = true;
        context_.HasBud = true;
    }

    // An open registry of place 1 dated 02.04.2024; its key.
    int Registry(int id, const QString& number = QStringLiteral("1"), int bud = 0)
    {
        Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place, Bud)"
                            " VALUES (%1, '%2', '2024-04-02', '2024-03-01', 0, 1, %3)")
                 .arg(id)
                 .arg(number)
                 .arg(bud));
        return id;
    }
    void HandLine(int registry, int emp, const QString& sum)
    {
        Exec(QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (%1, %2, %3)")
                 .arg(registry)
                 .arg(emp)
                 .arg(sum));
    }
    // "emp:sum:sheet" of the registry's lines in key order.
    QString Lines(int registry)
    {
        return Scalar(
            QStringLiteral("SELECT COALESCE(string_agg(EmpCode || ':' || BankSum::numeric(19,2) || ':' ||"
                           " COALESCE(VedCode,0), ' ' ORDER BY Id), '') FROM ZpBankExportLst WHERE HdrCode=%1")
                .arg(registry));
    }
    // "closing date/paid total" of a sheet, "open" for no date.
    QString SheetState(int sheet)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') || '/' || COALESCE(PaySum,0)::numeric(19,2)"
                                     " FROM LSHPVed WHERE VedKey=%1")
                          .arg(sheet));
    }

    TRegistryContext context_;
};
