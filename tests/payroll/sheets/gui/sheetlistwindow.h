/*
 * Test fixture that fills a database with a small set of payroll sheets and drives the sheet list
 * window through its grid and toolbars. SetUp seeds the rows, and a test then calls Open, which
 * builds the window and keeps it in list_. Shown, Column and StandOn read that same window through
 * the grid's model, so they need Open first. TearDown destroys the window before the base fixture
 * is taken down.
 */
#pragma once

#include "libmain/books/commonbooks.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/dates.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/sheets/gui/gridlshved.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/sheets/lsrecords.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

// The clerk "kassir" over place 1 (month March 2024) with every action on
// sheets. Subdivisions 3, 5 and 7; group 40 "Цеха 3 и 5" of place 1.
// Sheets of March: 1 (number 1, subdivision 7, two lines), 2 (number 2, the
// group's, one line), 3 (number 3, of February); sheet 4 of place 2.
class SheetListWindow : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // The rights row is copied from DefRights, so that row must already exist: with no match
        // the SELECT inserts nothing and raises no error. Header sums agree with their lines, as
        // in sheet 1: 1500.5 + 200 = 1700.5. SbdSrc tells how to read SbdCode: 0 with 7 is a
        // subdivision, 1 with 40 is the ZpRpt group. Explicit keys don't advance the sequence,
        // hence setval: the next generated VedKey is 11 and can't collide with 1 to 4.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, 3, 'Просмотр;Добавление;Изменение;"
            "Удаление' FROM DefRights WHERE Path='Вагебук' AND Name='Платежные ведомости';"
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (3, '03', 'Цех 3', '\\'),"
            " (5, '05', 'Цех 5', '\\'), (7, '07', 'Склад', '\\');"
            "INSERT INTO ZpRpt (ID, Type, Kind, Name, Codes) VALUES (40, 10, 1, 'Цеха 3 и 5', '3,5');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (50, 4, 'К выдаче');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) VALUES (1, '1', 'Иванов Иван Иванович', 1, 7),"
            " (2, '2', 'Петров Петр Петрович', 1, 7), (3, '3', 'Сидоров Сидор', 1, 3);"
            "INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, SbdSrc, SbdCode, SalSum, PaySum,"
            " DepSum) VALUES (1, '1', '2024-03-05', '2024-03-01', 1, 1, 0, 7, 1700.5, 0, 0),"
            " (2, '2', '2024-03-06', '2024-03-01', 1, 1, 1, 40, 300, 0, 0),"
            " (3, '3', '2024-02-20', '2024-02-01', 1, 1, 0, 7, 10, 0, 0),"
            " (4, '4', '2024-03-06', '2024-03-01', 1, 2, 0, 7, 0, 0, 0);"
            "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (1, 1, 1500.5), (1, 2, 200), (2, 3, 300),"
            " (3, 1, 10);"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 1),"
            " (2, '2024-03-01', 1, 1), (3, '2024-03-01', 1, 2);"
            "SELECT setval(pg_get_serial_sequence('lshpved', 'vedkey'), 10)"));
        Remember(1, 1);
    }
    void TearDown() override
    {
        // Does nothing if the test never called Open.
        list_.reset();
        SetTodayClock(nullptr);
        // A generation calculates first: the run window goes with the test.
        FreeCalcForm();
        WgbkStartTest::TearDown();
    }

    // The list as the menu item "Платежные ведомости" opens it: the book's
    // own list window.
    TGridLsHVed* Open()
    {
        TCustomRef* book = GetLsRef();
        EXPECT_NE(book, nullptr);
        const TRefListMaker maker = RefListClass(book->GetListFormClass());
        EXPECT_TRUE(maker);
        // The window is made without a parent, so list_ is its only owner. A second Open destroys
        // the earlier window, and pointers returned before it dangle.
        list_.reset(dynamic_cast<TGridLsHVed*>(maker(nullptr)));
        list_->IsChild = true;
        list_->SetRef(book);
        list_->Execute();
        // Lets events queued by Execute run before the grid takes focus and the test looks at it.
        QApplication::processEvents();
        list_->Grid()->setFocus();
        return list_.get();
    }
    // The texts a column shows, row by row.
    QStringList Shown(const QString& field) const
    {
        // Despite its name, the parameter is matched against the column title, since it goes to
        // Column.
        QStringList texts;
        QAbstractItemModel* model = list_->Grid()->model();
        const int column = Column(field);
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, column).data().toString();
        return texts;
    }
    // The column under the title.
    int Column(const QString& title) const
    {
        QAbstractItemModel* model = list_->Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return column;
        // Marks the test failed but doesn't stop it, so the caller carries on with -1.
        ADD_FAILURE() << "no column " << title.toStdString();
        return -1;
    }
    void StandOn(const QString& number)
    {
        QAbstractItemModel* model = list_->Grid()->model();
        const int column = Column(QStringLiteral("Номер"));
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, column).data().toString().trimmed() == number) {
                list_->Grid()->setCurrentIndex(model->index(row, column));
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no sheet " << number.toStdString();
    }
    static void Click(QToolBar* bar, QAction* action)
    {
        // widgetForAction gives null for an action that isn't on this bar. The ASSERT then leaves
        // only Click, and the calling test goes on.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        // A mouse click, unlike triggering the action directly, also depends on the button being
        // enabled.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<TGridLsHVed> list_;
};
