#pragma once

#include "libmain/books/cbcref.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/formdataset.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/gui/buheventers.h"
#include "payroll/accounting/gui/optemplatewindows.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/wgbkarm.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/support/modalwatchdog.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

// The accounting windows' workstation over a fresh database: the books of
// the workstation's database with their list windows, the template windows
// in their places, as the program registers them, the user's settings in a
// file of the test's own. The workstation is the program's own, with the
// switches given, made before the test's database is current, as the
// program makes it before it connects (see arm_).
class AccWorkstation : public BuhDatabaseTest {
protected:
    explicit AccWorkstation(const QStringList& switches = {})
        : arm_(QStringList{QStringLiteral("/opt/wagebook")} + switches)
    {}
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        arm_.SetCurrent();
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
    }
    void TearDown() override
    {
        SetModalRunner(nullptr);
        SetUserSettings(nullptr);
        BuhValues() = TBuhValues();
        TemplateChoice() = TTemplateChoice();
        if (database_.RefList)
            database_.RefList->Clear();
        BuhDatabaseTest::TearDown();
    }

    // Moves the list window's current row to the row whose column holds
    // value, by keys; false when no row does.
    static bool GoToRow(TFormDataSet* list, const QString& column, const QString& value)
    {
        TLwDataSet* data = list->GetDataSet();
        const int index = data->FieldIndex(column);
        int target = -1;
        for (int row = 0; row < data->RowCount() && target < 0; ++row)
            if (data->RowValue(row, index).toString().trimmed() == value)
                target = row;
        if (target < 0)
            return false;
        QWidget* grid = QApplication::focusWidget();
        while (data->CurrentRow() < target)
            QTest::keyClick(grid, Qt::Key_Down);
        while (data->CurrentRow() > target)
            QTest::keyClick(grid, Qt::Key_Up);
        return true;
    }
    // The values of the column in the list window's rows, in order.
    static QStringList Rows(TFormDataSet* list, const QString& column)
    {
        QStringList values;
        TLwDataSet* data = list->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, data->FieldIndex(column)).toString().trimmed();
        return values;
    }

    // Made on the process's own database, which it names as the program's
    // start names the one it will connect; made while the test's database
    // is current, it would rename that one, and a look-up of the
    // workstation's database by name would then find the process's own,
    // unconnected one.
    TWgbkArm arm_;
    std::unique_ptr<TLwIniFile> settings_;
};

// The accounting windows over the chart of accounts below (401.20 with
// sub-accounts, its leaves, the budget account 302.11 and 101.1, stored
// balances closed on 1 January 2024), the КОСГУ book with the codes the
// chart lists for 401.20 and 302.11, two journals, the user in RUZ 5 at
// workplace "БУХ1".
class AccWindows : public AccWorkstation {
protected:
    using AccWorkstation::AccWorkstation;
    void SetUp() override
    {
        AccWorkstation::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, SrcFin) VALUES"
            " ('ПЛАН','401','401','Результат',1,0), ('ПЛАН','401.20','20','Расходы',1,0),"
            " ('ПЛАН','401.20.5','5','Оплата труда',0,1), ('ПЛАН','401.20.6','6','Начисления',0,1),"
            " ('ПЛАН','302','302','Расчеты',1,0), ('ПЛАН','302.11','11','Расчеты по зарплате',0,1),"
            " ('ПЛАН','101','101','Основные',1,0), ('ПЛАН','101.1','1','Здания',0,2);"
            "INSERT INTO BuhCOSGU (Shifr, Name) VALUES ('211','Заработная плата'),"
            " ('213','Начисления на выплаты по оплате труда'), ('226','Прочие работы, услуги');"
            "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES ('ПЛАН','401.20','211','*',''),"
            " ('ПЛАН','302.11','211','',''), ('ПЛАН','302.11','213','','');"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES ('ПЛАН','101.1','2024-01-01',1,1);"
            "INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Касса'), ('ПЛАН','2','Банк')"));
        ReloadCouNames();
        SetCurCou(5);
        SetCurPlace(QStringLiteral("БУХ1"));
        zho_ = Scalar(QStringLiteral("SELECT Id FROM BUHZHO WHERE Shifr='2'")).toInt();
        BuhValues().BuhZhoCode = zho_;
    }
    void TearDown() override
    {
        SetCurPlace(QString());
        SetCurCou(0);
        ResetCouNames();
        AccWorkstation::TearDown();
    }

    // Every modal window run through the framework's runner is shown and
    // handed to user; a card the user left open is cancelled.
    void Drive(std::function<void(QDialog&)> user)
    {
        SetModalRunner([user](QDialog& dialog) {
            // A window the test's steps wait for is theirs to answer.
            if (ModalWatchdog::Claimed(&dialog))
                return dialog.exec();
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return int(QDialog::Rejected);
            user(dialog);
            if (dialog.isVisible()) {
                if (auto* card = qobject_cast<TChildFormAvto*>(&dialog))
                    card->BtnCancel()->click();
                else
                    dialog.reject();
            }
            return dialog.result();
        });
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    static void Pick(QComboBox* box, const QString& start)
    {
        box->setFocus();
        int target = -1;
        for (int i = 0; i < box->count() && target < 0; ++i)
            if (box->itemText(i).startsWith(start))
                target = i;
        ASSERT_GE(target, 0) << start.toStdString();
        while (box->currentIndex() < target)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > target)
            QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    static void PressOk(QWidget* card) { QTest::keyClick(card, Qt::Key_F2); }

    int zho_ = 0;
};
