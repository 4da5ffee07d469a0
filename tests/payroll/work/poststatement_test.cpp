#include "payroll/work/poststatement.h"

#include "platform/pg/pgconnection.h"
#include "tests/payroll/paydatabase.h"

#include <QThread>

#include <thread>

namespace {

// Sheet 1 pays calculation 1 of March to employees 1 (on two lines) and 2.
// Employee 3 is not on it; February, calculation 2 and the reference code 9
// do not belong to it. Posting rows: A for any code of subdivision 10, B for
// code 1 anywhere, C for everything else.
class PostStatementTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (1, 1, 0, 'Оклад'), (2, 2, 0, 'Налог'),"
            " (9, 5, 0, 'Справочный');"
            "INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID) VALUES (1, '7', '2024-04-05', '2024-03-01', "
            "1);"
            "INSERT INTO LSLPVed (VedCode, EmpCode) VALUES (1, 1), (1, 1), (1, 2), (2, 3);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, Rez, ClcID, Podr) VALUES"
            " (1, 1, '2024-03-01', 100, 1, 10), (2, 1, '2024-03-01', 50, 1, 20), (1, 2, '2024-03-01', 30, 1, 10),"
            " (2, 2, '2024-03-01', 4, 1, 20), (3, 1, '2024-03-01', 1000, 1, 10), (1, 9, '2024-03-01', 5, 1, 10),"
            " (1, 1, '2024-02-01', 7, 1, 10), (1, 1, '2024-03-01', 8, 2, 10);"
            "INSERT INTO ZpCfgProv (NuCode, Podr, ClcID, Deb, Cre, Oper) VALUES"
            " (0, 10, 0, '20', '70', 1), (1, 0, 0, '26', '70', 2), (0, 0, NULL, '91', '68', 3)"));
        context_.PlanId = QStringLiteral("1");
        context_.Place = QStringLiteral("1");
        context_.Shuser = QStringLiteral("kassir");
    }
    void Post()
    {
        PostStatement(database_.Connection(), 1, QStringLiteral("7"), TDateTime::FromDate(2024, 4, 5),
                      TDateTime::FromDate(2024, 3, 1), context_);
    }
    QString Documents()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(Comm || ':' || COALESCE(Deb,'-') || '/' || COALESCE(Cre,'-') || '/' || OperCode || '='"
            " || SumDoc::numeric(19,2), ' ' ORDER BY Deb, Comm) FROM BuhOperDoc WHERE HTable_Id='LSHPVed' AND "
            "HDoc_Id=1"));
    }
    TPostingContext context_;
};

} // namespace

TEST_F(PostStatementTest, each_result_of_the_sheet_is_posted_once_under_its_most_specific_row)
{
    Post();
    // Code 1 takes its own row B though A names the subdivision; code 2 of
    // subdivision 10 takes A, of subdivision 20 the general row C.
    EXPECT_EQ(Documents(), QStringLiteral("2:20/70/1=30.00 1:26/70/2=150.00 2:91/68/3=4.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Plan_Id || Place || Shuser || NumDoc || DateDoc ||"
                                    " DateReg || Doc_Id || Table_Id, ',') FROM BuhOperDoc")),
              QStringLiteral("11kassir72024-04-052024-03-011LSHPVed"));
}

TEST_F(PostStatementTest, a_row_for_a_category_group_posts_its_categories_unless_a_larger_category_row_names_one)
{
    // Group G (50) holds categories 51 and 52; 60 stands outside any group.
    // Employee 1 is of 51, employee 2 of 52, which has a row of its own.
    Exec(QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, FlgGrp, Path) VALUES"
                        " (50, 'kateg', 'G', 'Группа', '*', '\\'), (51, 'kateg', 'A', 'Рядовые', NULL, '\\G\\'),"
                        " (52, 'kateg', 'B', 'Сержанты', NULL, '\\G\\'), (60, 'kateg', 'X', 'Вне групп', NULL, '\\'),"
                        " (70, 'Rank', 'G', 'Не категория', '*', '\\');"
                        "UPDATE ZpRez SET Kat=51 WHERE EmpCode=1; UPDATE ZpRez SET Kat=52 WHERE EmpCode=2;"
                        "INSERT INTO ZpCfgProv (NuCode, Kat, Podr, ClcID, Deb, Cre, Oper) VALUES"
                        " (0, 50, 0, 0, '69', '70', 4), (0, 52, 0, 0, '73', '70', 5)"));
    Post();
    EXPECT_EQ(Documents(), QStringLiteral("1:26/70/2=150.00 2:69/70/4=30.00 2:73/70/5=4.00"));

    // A category outside the group goes by the other rows.
    Exec(QStringLiteral("UPDATE ZpRez SET Kat=60 WHERE EmpCode=1"));
    Post();
    EXPECT_EQ(Documents(), QStringLiteral("2:20/70/1=30.00 1:26/70/2=150.00 2:73/70/5=4.00"));
}

TEST_F(PostStatementTest, posting_again_leaves_only_the_new_documents)
{
    Post();
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=60 WHERE EmpCode=2 AND NuCode=1;"
                        "INSERT INTO BuhOperDoc (HTable_Id, HDoc_Id, SumDoc) VALUES ('LSHPVed', 2, 1)"));
    Post();
    EXPECT_EQ(Documents(), QStringLiteral("2:20/70/1=30.00 1:26/70/2=160.00 2:91/68/3=4.00"));
    // Another sheet's documents stay.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BuhOperDoc WHERE HDoc_Id=2")), QStringLiteral("1"));
}

TEST_F(PostStatementTest, two_clerks_posting_one_sheet_at_once_leave_one_set)
{
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE VedKey=1 FOR UPDATE"));
    std::thread clerk([&] { Post(); });
    for (int i = 0;
         i < 1000
         && other.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid=%1").arg(database_.Spid))
                    .TextAt(0, 0)
                == QStringLiteral("0");
         ++i)
        QThread::msleep(10);
    // The other clerk's posting completes while this one waits.
    other.Exec(QStringLiteral("INSERT INTO BuhOperDoc (HTable_Id, HDoc_Id, Comm, Deb, Cre, OperCode, SumDoc)"
                              " VALUES ('LSHPVed', 1, '1', '26', '70', 2, 150)"));
    other.Commit();
    clerk.join();
    EXPECT_EQ(Documents(), QStringLiteral("2:20/70/1=30.00 1:26/70/2=150.00 2:91/68/3=4.00"));
}
