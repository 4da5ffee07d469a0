/*
 * Tests TBranchMerge on a real database. Stage writes an exchange file for branch 2 and imports it
 * in branch mode, which fills the staging tables; Merge then copies the staged rows of March 2023
 * into the central ones. The merge leaves each new central key in NewCouId of the staging row,
 * where Central reads it back to find what was written. Rows takes whole-table snapshots that show
 * whether a stopped merge changed anything.
 */
#include "payroll/exchange/branchmerge.h"

#include "payroll/exchange/periodimport.h"
#include "tests/payroll/exchange/exchangefixture.h"

#include <QBuffer>
#include <QTemporaryDir>

// The central office takes in March 2023 of branch 2 (place 2 "Запад"):
// the branch's file goes into its staging tables, then the merge copies it.
class BranchMerge : public ExchangePeriod {
protected:
    void SetUp() override
    {
        // Must come first: the updates below need employees 7 and 8, which the base inserts.
        ExchangePeriod::SetUp();
        // The base inserts both employees without Reg; the tax card test depends on the two values
        // differing.
        Exec(QStringLiteral("UPDATE Employee SET Reg=1 WHERE KeyEmp=7; UPDATE Employee SET Reg=2 WHERE KeyEmp=8;"
                            "INSERT INTO IncCards (CardKey, iYear, MainSpr, MainCode, iFamily) VALUES"
                            " (900, 2023, 3, 7, 'Центр7'), (901, 2023, 3, 8, 'Центр8')"));
    }

    // Branch keys differ from the central ones: person 71 is the central 7 and subdivision 5 the
    // central 11. The strings in extra follow the IncCards rows, so they must open with a # block
    // name or they would count as more cards.
    void Stage(const QStringList& extra = {})
    {
        QStringList strings = {
            "#ZpPlace",
            "KeyPlc,Shifr,Name,Reg,CalcMY",
            "1,'02','Запад',2,'03/01/2023'",
            "#subdivision",
            "ikey,KeySbd,Shifr,Name",
            "5,5,'11','Склад'",
            "#Employee",
            "KeyEmp,TabNum,Family",
            "71,'7','Кассирова'",
            "72,'8','Лишний'",
            "#ZpNu",
            "Code,Name",
            "100,'Оклад'",
            "#RefWithC",
            "Code,Shifr,Name,Type",
            "60,'R1','Капитан','ranks'",
            "#ZpEmp",
            "KeyEmp,TabNum,Fio,MainSpr,MainCode,Place,Podr",
            "1,'2001','Филиалова',3,71,1,5",
            "#ZpZdn",
            "KeyZdn,EmpCode,NuCode,CalcMY,Place,Podr,GrpZdn,OrdCode",
            "10,1,100,'03/01/2023',1,5,0,77",
            "11,1,100,'03/01/2023',1,5,10,0",
            "#ZpRez",
            "KeyRez,EmpCode,NuCode,CalcMY,Place,Podr,Rez,ZdCode",
            "20,1,100,'03/01/2023',1,5,500.25,10",
            "#ZpValPrz",
            "ID,RecCode,Spr,SysNo,IntVal,OrdCode",
            "30,1,3,257,60,5",
            "31,1,3,0,60,5",
            "#IncCards",
            "CardKey,iYear,MainSpr,MainCode,iFamily",
            "1,2023,3,71,'Филиал7'",
            "2,2023,3,72,'Филиал8'",
        };
        strings += extra;
        const QString path = dir_.filePath(QStringLiteral("branch2.dat"));
        WriteExchangeFile(path, strings, 2);
        TImportParams params;
        params.FileName = path;
        params.BranchMode = true;
        params.Cou = 2;
        // ASSERT_TRUE needs a function returning void and leaves only Stage when it fails; the
        // calling test goes on.
        ASSERT_TRUE(TPeriodImport().Run(params));
    }

    bool Merge()
    {
        // A new object for each run keeps results of an earlier one out; it stays in merge_ so
        // that Unmapped can be read afterwards.
        merge_ = TBranchMerge();
        return merge_.Run(2, Day(2023, 3, 1), Day(2023, 3, 31));
    }

    // Rows are cast to text and sorted by it, so two snapshots are equal when the table holds the
    // same rows in whatever order; an empty table gives an empty string.
    QString Rows(const QString& table)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(t::text, E'\\n' ORDER BY t::text), '') FROM ") + table
                      + QStringLiteral(" t"));
    }

    // Any staging table but CouZpZdn is looked up by KeyEmp, so one with another key column needs
    // its own case here.
    QString Central(const QString& staging, int key)
    {
        return Scalar(QStringLiteral("SELECT NewCouId FROM ") + staging + QStringLiteral(" WHERE Cou=2 AND ")
                      + (staging == "CouZpZdn" ? QStringLiteral("KeyZdn=") : QStringLiteral("KeyEmp="))
                      + QString::number(key));
    }

    TBranchMerge merge_;
    QTemporaryDir dir_;
};

TEST_F(BranchMerge, an_unmapped_calendar_stops_the_merge_before_anything_changes)
{
    Stage({"#ZpHClnd", "ID,Shifr,Name", "3,'K9','Календарь филиала'"});
    // Taken after staging, so that the comparison covers the merge alone.
    const QString zdn = Rows("ZpZdn");
    const QString emp = Rows("ZpEmp");
    EXPECT_FALSE(Merge());
    EXPECT_EQ(merge_.Unmapped(),
              QStringLiteral("Не проставлено соответствие K9, Календарь филиала\r\nВ справочнике Календари"));
    EXPECT_EQ(Rows("ZpZdn"), zdn);
    EXPECT_EQ(Rows("ZpEmp"), emp);
}

TEST_F(BranchMerge, run_twice_replaces_the_period_and_updates_the_employees_in_place)
{
    Stage();
    // Listed in key order before the merge: the merged result gets a higher key and lands at the
    // end, so the later list must start with this one.
    const QString otherBranch = Scalar("SELECT string_agg(KeyRez::text, ',' ORDER BY KeyRez) FROM ZpRez");
    const QString emps = Scalar("SELECT count(*) FROM ZpEmp");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Merge()) << merge_.Unmapped().toStdString();
        // The first run adds the branch's one employee; the second must find it again and add
        // none.
        EXPECT_EQ(Scalar("SELECT count(*) FROM ZpEmp"), QString::number(emps.toInt() + 1));
        const QString emp = Central("CouZpEmp", 1);
        // The file gave 71, 1 and 5 for person, place and subdivision.
        EXPECT_EQ(Scalar("SELECT MainCode || ' ' || Place || ' ' || Podr FROM ZpEmp WHERE KeyEmp=" + emp), "7 2 11");
        // Looked up in each run, since tasks that are replaced may get new keys.
        const QString group = Central("CouZpZdn", 10);
        const QString grouped = Central("CouZpZdn", 11);
        EXPECT_EQ(Scalar("SELECT count(*) FROM ZpZdn WHERE Place=2 AND CalcMY='2023-03-01'"), "2");
        // Task 11 pointed to group 10 in the file and must now hold the central key of that task.
        EXPECT_EQ(Scalar("SELECT GrpZdn || ' ' || OrdCode || ' ' || EmpCode FROM ZpZdn WHERE KeyZdn=" + grouped),
                  group + " 0 " + emp);
        // The file gave this task OrdCode 77, which does not come over.
        EXPECT_EQ(Scalar("SELECT OrdCode FROM ZpZdn WHERE KeyZdn=" + group), "0");
        EXPECT_EQ(Scalar("SELECT string_agg(ZdCode || ' ' || Rez, ',') FROM ZpRez WHERE EmpCode=" + emp),
                  group + " 500.2500");
        // The rank's code is the central one; another value keeps its number.
        const QString rank = Scalar("SELECT NewCouId FROM CouRefWithC WHERE Code=60 AND Cou=2");
        // Both rows were staged with IntVal 60 and OrdCode 5, so only SysNo decides which value is
        // translated.
        EXPECT_EQ(Scalar("SELECT string_agg(SysNo || ':' || IntVal || ':' || OrdCode, ',' ORDER BY SysNo)"
                         " FROM ZpValPrz WHERE RecCode="
                         + emp),
                  "0:60:0,257:" + rank + ":0");
    }
    // Results of the other branch and of February stay.
    EXPECT_TRUE(Scalar("SELECT string_agg(KeyRez::text, ',' ORDER BY KeyRez) FROM ZpRez").startsWith(otherBranch));
}

TEST_F(BranchMerge, a_tax_card_of_a_person_now_elsewhere_gives_way_and_one_of_this_branch_replaces)
{
    // The staged cards carry the names Филиал7 and Филиал8, so iFamily tells whose card is left.
    Stage();
    ASSERT_TRUE(Merge());
    // Employee 7 belongs to branch 1 now: the central card stays, the
    // branch's card does not come.
    EXPECT_EQ(Scalar("SELECT string_agg(iFamily, ',' ORDER BY iFamily) FROM IncCards WHERE MainSpr=3 AND MainCode=7"),
              QStringLiteral("Центр7"));
    // Employee 8 is of this branch: its card replaces the central one.
    EXPECT_EQ(Scalar("SELECT string_agg(iFamily, ',' ORDER BY iFamily) FROM IncCards WHERE MainSpr=3 AND MainCode=8"),
              QStringLiteral("Филиал8"));
}

TEST_F(BranchMerge, the_plan_is_shown_first_and_a_refusal_changes_nothing)
{
    Stage();
    const QString zdn = Rows("ZpZdn");
    TBranchMerge merge;
    QList<TImportChange> plan;
    merge.OnConfirm = [&](const QList<TImportChange>& p) {
        plan = p;
        return false;
    };
    EXPECT_FALSE(merge.Run(2, Day(2023, 3, 1), Day(2023, 3, 1)));
    EXPECT_EQ(Rows("ZpZdn"), zdn);
    // Without this flag a plan that lacks ZpZdn would pass, as the checks in the loop would not
    // run.
    bool tasks = false;
    for (const TImportChange& c : plan)
        if (c.Table == QLatin1String("ZpZdn")) {
            tasks = true;
            // Tasks 10 and 11. Nothing is deleted because the fixture's task at place 2 is of
            // February.
            EXPECT_EQ(c.Add, 2);
            EXPECT_EQ(c.Delete, 0);
        }
    EXPECT_TRUE(tasks);
}

TEST_F(BranchMerge, a_second_clerk_meanwhile_is_refused_with_the_first_ones_name_and_nothing_half_written)
{
    Stage();
    const QString zdn = Rows("ZpZdn");
    // The other clerk's import or merge runs and holds the exchange.
    db_.Connection().Exec(QStringLiteral("BEGIN; SELECT LwWorkLock('ZpDataImport')"));
    try {
        Merge();
        ADD_FAILURE() << "merged";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().contains(QStringLiteral("Импорт данных уже выполняет пользователь ") + db_.Connection().User()))
            << e.Message().toStdString();
    }
    // Ending the transaction gives up the lock, so the same merge can go through next.
    db_.Connection().Exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(Rows("ZpZdn"), zdn);
    ASSERT_TRUE(Merge());
    // Shows that the table stayed the same above because of the refusal, not because there was
    // nothing to merge.
    EXPECT_NE(Rows("ZpZdn"), zdn);
}
