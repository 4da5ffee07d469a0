#pragma once

#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "payroll/accounting/reports/gui/accountwindows.h"
#include "payroll/accounting/reports/gui/trialwindows.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/gui/accwindowsfixture.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

#include <QCheckBox>

// The report windows over the postings of the report fixture, the clerk in
// RUZ 5; the switches the windows share start as at program start.
class ReportWindows : public AccWorkstation {
protected:
    void SetUp() override
    {
        AccWorkstation::SetUp();
        ResetAccReportContext();
        FillReportFixture([this](const QString& sql) { Exec(sql); });
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        ReloadCouNames();
        SetCurCou(5);
        TGridObor::Shared() = TTrialBalanceOptions();
        TGridObor::Shared().ByCosgu = true;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TAccReportWindow*>(w))
                w->close();
        SetModalRunner(nullptr);
        SetCurCou(0);
        ResetCouNames();
        ResetAccReportContext();
        TGridProvAcc::WithCbc() = false;
        TGridOborAcc::ByCbc() = false;
        AccWorkstation::TearDown();
    }

    // The clerk types February 2024 and the account into the dialog.
    static void TypePeriodAndAccount(QDialog& dialog, const QString& acc)
    {
        auto* filter = qobject_cast<TFormFltAcc*>(&dialog);
        ASSERT_NE(filter, nullptr);
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
        ModalDriver::Retype(filter->EAcc(), acc);
        ModalDriver::Key(Qt::Key_Tab);
    }
    static void Apply() { ModalDriver::Key(Qt::Key_F2); }
    // The column titles as the grid's header shows them.
    static QStringList Titles(TAccReportWindow& window)
    {
        QStringList titles;
        QAbstractItemModel* model = window.Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            titles << model->headerData(column, Qt::Horizontal).toString().trimmed();
        return titles;
    }
    // The clerk clicks the cell and double-clicks it.
    static void DoubleClickCell(TAccReportWindow& window, int row, int column)
    {
        TLwDBGrid* grid = window.Grid();
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    // The clerk goes to the box and ticks it with the space bar.
    static void Tick(QCheckBox* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
};
