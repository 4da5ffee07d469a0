#pragma once

#include "libmain/arm/virtualarm.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/gridfltref.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/sprref.h"
#include "libmain/util/dates.h"
#include "tests/libmain/filter/gui/fltgridlines.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/modalrunnerfor.h"

#include <memory>

// The employees table emp of the real server filtered through a shown grid
// whose lines choose from two reference books; today is 10 December 2026.
//
//  Налоги (kTax, plain)    Товары (kGoods, grouped)       emp
//  code | shifr            code | shifr | path  | group  Id | Tax  | Podr | Sh   | D
//   1   | A                 1   | A     | \     | *       1 | 1    | 2    | 12   | 05.12.2026
//   2   | B                 2   | A1    | \A\   |         2 | 2    | 4    | 125  | 20.11.2026
//   3   | C                 3   | B     | \A\   | *       3 | 3    | 5    | 15   | 10.01.2027
//  (4 | D of another type)  4   | B1    | \A\B\ |         4 | NULL | NULL | 16   | NULL
//                           5   | C     | \     |         5 | 1    | 0    | NULL | 31.12.2026
//                                                          6 | 2    | 3    | 1    | 01.12.2026
//
// Lines: "Налог..." (several taxes), "Товар..." (several goods, groups take
// in their members by path), "Шифр" (shifr patterns of goods on Sh), "Дата"
// (a December range on D).
class FltBookGrid : public RefWindows {
protected:
    static constexpr int kTax = 9211;
    static constexpr int kGoods = 9212;

    void SetUp() override
    {
        RefWindows::SetUp();
        // The properties window lists chosen records as the programs do.
        InstallFltSelectionList();
        SetTodayClock([] { return TDateTime::FromDate(2026, 12, 10); });
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Налог на имущество"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Сбор"));
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Пошлина"));
        AddRow(4, QStringLiteral("Fee"), QStringLiteral("D"), QStringLiteral("Чужой"));
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookFilterRows());
        admin.Exec(QStringLiteral("CREATE TABLE emp (Id int PRIMARY KEY, Tax int, Podr int, Sh varchar(10) COLLATE ci,"
                                  " D date)"));
        admin.Exec(
            QStringLiteral("INSERT INTO emp VALUES (1, 1, 2, '12', '2026-12-05'), (2, 2, 4, '125', '2026-11-20'),"
                           " (3, 3, 5, '15', '2027-01-10'), (4, NULL, NULL, '16', NULL),"
                           " (5, 1, 0, NULL, '2026-12-31'), (6, 2, 3, '1', '2026-12-01')"));
        RefRegList().Register(kTax, QStringLiteral("Tax"), QStringLiteral("Налоги"));
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), kTax);
        RefRegList().Register(kGoods, QStringLiteral("Goods"), QStringLiteral("Товары"));
        RefRegList().SetRefClass(RefClassOf<TTestGroupBook>(), kGoods);
        arm.SetCurrent();

        // A book's list window that a test did not expect closes at once
        // instead of waiting for a user.
        previousRunner = SetModalRunnerFor<TFormDataSet>([](TFormDataSet& form) {
            ADD_FAILURE() << "unexpected list window " << form.metaObject()->className();
            return int(QDialog::Rejected);
        });

        filter = std::make_unique<TDBFlt>();
        tax = Select(kTax, "Tax", true, QStringLiteral("Налог"), QStringLiteral("FltTax"));
        goods = Select(kGoods, "Podr", true, QStringLiteral("Товар"), QStringLiteral("FltGoods"));
        shifr = Select(kGoods, "Sh", false, QStringLiteral("Шифр"), QStringLiteral("FltSh"));
        shifr->ByShifr = true;
        date = new TFltDate(filter.get());
        PlaceFltField(date, filter.get(), nullptr, QStringLiteral("D"), QString(), QStringLiteral("Дата"),
                      QStringLiteral("FltD"), 99);

        grid = ShowFltGrid(filter.get(), QSize(500, 300));
    }
    void TearDown() override
    {
        SetModalRunner(previousRunner);
        grid.reset();
        filter.reset();
        a->RefList->Clear();
        RefRegList().Unregister(kTax);
        RefRegList().Unregister(kGoods);
        SetTodayClock(nullptr);
        SetFltSelectionListMaker(nullptr);
        RefWindows::TearDown();
    }

    TFltSelect* Select(int book, const char* column, bool multi, const QString& title, const QString& name)
    {
        TFltSelect* field = AddFltSelect(filter.get(), nullptr, 99, QString(), multi, book, QString::fromLatin1(column),
                                         QString(), title, name);
        EXPECT_NE(field->Ref(), nullptr) << name.toStdString();
        if (field->Ref())
            field->Ref()->MultiSelect = true;
        return field;
    }

    QStringList Titles() const { return GridTitles(*grid); }
    void GoTo(const QString& title) { GoToTitle(*grid, title); }
    // The employees the server finds for the filter's condition.
    QList<int> Ids()
    {
        const QString where = filter->GetSql();
        RunQueryLines(qa.get(), true,
                      {QStringLiteral("SELECT Id FROM emp") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE "))
                       + where + QStringLiteral(" ORDER BY Id")});
        QList<int> ids;
        for (qa->First(); !qa->Eof(); qa->Next())
            ids << qa->FieldByName(QStringLiteral("Id")).AsInteger();
        return ids;
    }
    // The book's choice window: the user clicks the row of the shifr and
    // presses Enter; an empty shifr closes it with Esc.
    void UserChooses(const QString& shifr)
    {
        SetModalRunnerFor<TFormDataSet>([this, shifr](TFormDataSet& form) {
            auto* list = dynamic_cast<TGridSpr*>(&form);
            EXPECT_NE(list, nullptr);
            if (!list)
                return int(QDialog::Rejected);
            ++choices;
            list->show();
            QApplication::processEvents();
            list->Grid()->setFocus();
            if (shifr.isEmpty()) {
                QTest::keyClick(list->Grid(), Qt::Key_Escape);
            } else {
                ClickRow(list, shifr);
                QTest::keyClick(list->Grid(), Qt::Key_Return);
            }
            const int result = list->result();
            list->hide();
            return result;
        });
    }

    TVirtualArm arm{QStringList{QStringLiteral("wagebook")}};
    std::unique_ptr<TDBFlt> filter;
    TFltSelect* tax = nullptr;
    TFltSelect* goods = nullptr;
    TFltSelect* shifr = nullptr;
    TFltDate* date = nullptr;
    std::unique_ptr<TFltGrid> grid;
    TModalRunner previousRunner;
    int choices = 0;
};
