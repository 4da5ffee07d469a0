#pragma once

#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/certs/ndfl6fixture.h"

// The clerk of RUZ 5 with every right of the return, in February 2026, at
// place 1 with the enterprise parameters of its branch.
class Ndfl6ClerkTest : public Ndfl6DatabaseTest {
protected:
    void SetUp() override
    {
        Ndfl6DatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (5, 'Школы'), (7, 'Сады') ON CONFLICT DO NOTHING"));
        ResetCouNames();
        SetCurCou(5);
        IncMainParams().Year = 2026;
        IncMainParams().Month = 2;
        IncRights().EsnRptLevel = 3;
        davoruz::TFormFltNdfl6::ResetKept();
        // The enterprise parameters of the place's branch, as the session reads them.
        StoreCertRequisites(db_.Connection(), 5);
        ASSERT_TRUE(SetCurrentPlace(1));
        ASSERT_TRUE(LoadIncSettings());
    }
    void TearDown() override
    {
        ZpCurrent() = TZpCurrentState();
        IncRights() = TIncRights();
        ResetCouNames();
        Ndfl6DatabaseTest::TearDown();
    }
};
