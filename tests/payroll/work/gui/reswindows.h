/*
 * Supplies fixtures for tests of calculation results: one adds results, a task and rights to the
 * base task data, the other opens a window of a given type over them. The window fixture answers
 * modal dialogs from a table of steps and gives helpers to read rows, click them and press toolbar
 * buttons. Rights, user settings and the last chosen employee are shared by the whole program, so
 * SetUp sets them and TearDown puts them back. A test registers its dialog steps before the action
 * that opens the dialog.
 */
#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/zprights.h"
#include "payroll/work/gui/gridres.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/taskdata.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

// Results of March 2024 besides the tasks of taskdata.h, at place 1 unless
// said (codes 101 and 300 are printed in the payslip, 102 is not):
//   1 employee 1, code 101, "Основной", 1000 from task 1;
//   2 employee 1, code 101, "Основной", 500 by hand;
//   3 employee 6, code 300 (a transfer), "Основной", 200 from task 10 (its
//     fixed sum 250, pSum 7);
//   4 employee 7 at place 2, code 101, 700;
//   5 employee 1, code 102, the closed "Аванс", 300;
//   6 employee 6, code 101, "Основной", February, 900.
// Employee 6 has an open mark of March "Основной". The user may change
// tasks and add results.
class ResultDataTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        // Prz | 256 adds one flag and keeps the others of codes that are already there, so this
        // must run after the base fixture. The sequence moves to 100, which gives added results
        // keys from 101 on.
        Exec(QStringLiteral(
            "UPDATE ZpNu SET Prz = Prz | 256 WHERE Code IN (101, 300);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, FixSum, Place) VALUES"
            " (10, 6, 300, DATE '2024-03-01', DATE '2024-03-01', 1, 7, 250, 1);"
            "INSERT INTO ZpRez(KeyRez, EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode, Place, Calced, Podr) VALUES"
            " (1, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 1, 1, 0, 11),"
            " (2, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 0, 1, 1, 11),"
            " (3, 6, 300, DATE '2024-03-01', DATE '2024-03-01', 1, 200, 10, 1, 0, 11),"
            " (4, 7, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 700, 4, 2, 0, 11),"
            " (5, 1, 102, DATE '2024-03-01', DATE '2024-03-01', 2, 300, 2, 1, 0, 11),"
            " (6, 6, 101, DATE '2024-02-01', DATE '2024-02-01', 1, 900, 5, 1, 0, 11);"
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (6, DATE '2024-03-01', 1, 0);"
            "SELECT setval(pg_get_serial_sequence('zprez', 'keyrez'), 100);"));
        // A copy taken before the changes below; TearDown assigns it back through the same
        // reference.
        savedRights = ZpRights();
        ZpRights().SetValue(TZpRights::TaskChange, true);
        ZpRights().SetValue(TZpRights::ResultAdd, true);
        ZpRights().SetValue(TZpRights::CalcRun, true);
    }
    void TearDown() override
    {
        ZpRights() = savedRights;
        TaskDataTest::TearDown();
    }
    // Tells three states apart: "none" without a mark, as MAX over no rows is null, "0" for an
    // open mark, and otherwise the number of the closing sheet. Employee 6 with calculation 1
    // gives "0" for March.
    QString Mark(int emp, int clc, const char* month = "2024-03-01")
    {
        return Scalar(QStringLiteral("SELECT COALESCE(MAX(VedCode)::text, 'none') FROM ZpClcEmp WHERE EmpCode=%1"
                                     " AND ClcID=%2 AND CalcMY=DATE '%3'")
                          .arg(emp)
                          .arg(clc)
                          .arg(QLatin1String(month)));
    }

    TZpRights savedRights;
};

// A window of the results over that data, with the modal dialogs played by
// the test: each dialog that opens runs the step registered for its object
// name (none: cancelled).
template <class TWindow>
class ResultWindowTest : public ResultDataTest {
protected:
    void SetUp() override
    {
        ResultDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The settings lie in a temporary directory, so no test meets what another has kept.
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // Cleared before and after a test, or a window could open on the employee chosen in an
        // earlier one.
        LastResultEmp() = 0;
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            // Taking the step out makes it serve one dialog: a second opening under the same name
            // is cancelled unless a new step was registered. The name is noted either way.
            auto step = steps.take(dialog.objectName());
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // The window goes first, while the settings it may use still exist, and the settings are
        // withdrawn before their object is destroyed.
        list.reset();
        driver.reset();
        LastResultEmp() = 0;
        SetUserSettings(nullptr);
        settings.reset();
        ResultDataTest::TearDown();
    }
    // Opens a window of the results, for one master if a number other than 0 is given, which is
    // set before Execute. The fixture owns the window, so the pointer holds until the next Open()
    // or the end of the test.
    TWindow* Open(int master = 0)
    {
        list = std::make_unique<TWindow>();
        list->IsChild = true;
        if (master)
            list->SetMasterValue(master);
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list.get();
    }
    // The values of the column in the rows the grid shows, top to bottom.
    QStringList Column(const char* field)
    {
        QStringList out;
        TLwDataSet* rows = list->GetDataSet();
        if (!rows || !rows->Active())
            return out;
        // Values come from the data set and not from the cells, so a field needs no visible
        // column. Without an active data set the list is empty.
        const int column = rows->FieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < rows->RowCount(); ++row)
            out.append(rows->RowValue(row, column).toString());
        return out;
    }
    QList<int> Shown()
    {
        QList<int> keys;
        for (const QString& key : Column("KeyRez"))
            keys.append(key.toInt());
        return keys;
    }
    void ClickRow(int row)
    {
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        // A row outside the visible part has no point in the viewport to click, so it is scrolled
        // in first.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    void ClickKey(int key)
    {
        // A key that is not shown gives -1 and fails here, before a click on a wrong row.
        const int row = Shown().indexOf(key);
        ASSERT_GE(row, 0) << key;
        ClickRow(row);
    }
    bool Enabled(const char* button) { return list->Button(QString::fromLatin1(button))->isEnabled(); }
    void Press(const char* button)
    {
        QAction* action = list->Button(QString::fromLatin1(button));
        // Clicks the tool button as a user would; if it is not visible, for example on a toolbar
        // that is too narrow, the action is triggered directly.
        if (QWidget* tool = list->ButtonBar()->widgetForAction(action); tool && tool->isVisible())
            QTest::mouseClick(tool, Qt::LeftButton);
        else
            action->trigger();
        QApplication::processEvents();
    }

public:
    // A second step for the same dialog name replaces the one still waiting, so steps for repeated
    // openings must be registered one at a time.
    void Step(const QString& dialog, std::function<void(QDialog&)> step) { steps.insert(dialog, std::move(step)); }

protected:
    template <class T>
    static T* Child(QWidget& parent, const char* name)
    {
        // A missing child marks the test failed but does not stop it, and null is returned.
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Reads a task, not a result: the columns of one ZpZdn row joined by "|". A null column is
    // left out together with its separator, so it shortens the text.
    QString Row(const QString& columns, int key)
    {
        return Scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM ZpZdn WHERE KeyZdn=%2").arg(columns).arg(key));
    }
    QStringList Messages() { return dialogs_.MessageTexts(); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TWindow> list;
    QHash<QString, std::function<void(QDialog&)>> steps;
    // Object names of the dialogs in the order they opened, cancelled ones included.
    QStringList opened;
};
