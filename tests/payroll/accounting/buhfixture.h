#pragma once

#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "payroll/accounting/buhsection.h"
#include "tests/payroll/paydatabase.h"

#include <QTemporaryDir>

#include <memory>

// A fresh payroll database with the chart "ПЛАН" current and the
// workstation's settings in a file of the test's own.
class BuhDatabaseTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        SetProgramSettings(ini_.get());
        ResetBuhSchema();
        ResetReportAccounts();
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
    }
    void TearDown() override
    {
        SetBuhCurrentPlan(QString());
        ResetBuhSchema();
        ResetReportAccounts();
        SetProgramSettings(nullptr);
        PayrollDatabaseTest::TearDown();
    }

    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
};
