/*
 * Checks that a transfer order which fails for want of the person's Employee row leaves both the
 * database and the order record as they were, so that the same objects can write it later. The
 * fixture keeps an order record and a card record on one database, and the test changes the card
 * only in memory before writing. State packs the tables concerned into one string, taken before
 * and after the failed write and once more after the successful one.
 */
#include "payroll/work/emptransfer.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"
#include "platform/exception.h"
#include "tests/payroll/work/hiringdata.h"

#include <memory>

namespace {

// Card 1 is person 100's main card in subdivision 11 (hiringdata.h).
class EmpTransferTest : public HiringDataTest {
protected:
    void SetUp() override
    {
        HiringDataTest::SetUp();
        // The flag is set before ReadByKey below, so that the record in memory is read as a main
        // card.
        Exec(QStringLiteral("UPDATE ZpEmp SET FlgMain=1 WHERE KeyEmp=1"));
        orderRec = std::make_unique<TZpDocsRec>(QStringLiteral("PayDb"));
        empRec = std::make_unique<TZpEmpRec>(QStringLiteral("PayDb"));
        InitDocRecord(*orderRec, kDocTransfer, 0);
        orderRec->FieldByName(QStringLiteral("RegNum"))->SetAsString(QStringLiteral("7-п"));
        orderRec->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 10));
        ASSERT_TRUE(empRec->ReadByKey(1));
    }
    QString State()
    {
        // concat_ws leaves out a part that is NULL, so with no tasks at all the string would end
        // after the count of moves.
        return Scalar(
            QStringLiteral("SELECT concat_ws('|', (SELECT Podr FROM ZpEmp WHERE KeyEmp=1),"
                           " (SELECT count(*) FROM ZpDocs), (SELECT count(*) FROM ZpEmpMove),"
                           " (SELECT string_agg(concat_ws(':', KeyZdn, COALESCE(Podr,0)), ',' ORDER BY KeyZdn)"
                           "  FROM ZpZdn))"));
    }

    void TearDown() override
    {
        orderRec.reset();
        empRec.reset();
        HiringDataTest::TearDown();
    }

    std::unique_ptr<TZpDocsRec> orderRec;
    std::unique_ptr<TZpEmpRec> empRec;
};

} // namespace

TEST_F(EmpTransferTest, a_main_card_whose_person_is_missing_is_not_moved_and_nothing_is_written)
{
    Exec(QStringLiteral("DELETE FROM Employee WHERE keyemp=100"));
    // Taken after the person is deleted and before the write, so that a difference can come only
    // from the write.
    const QString before = State();
    TZpDocsRec& order = *orderRec;
    TZpEmpRec& emp = *empRec;
    TEmpTransfer transfer(order, emp);
    transfer.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    transfer.ChangeChars = false;
    emp.FieldByName(QStringLiteral("Podr"))->SetAsInteger(12);
    TLwQuery query(QStringLiteral("PayDb"));
    try {
        transfer.Write(query);
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Не найден сотрудник"))) << e.Message().toStdString();
    }
    EXPECT_EQ(State(), before);
    // The order may be written again once the person is there.
    EXPECT_EQ(order.FieldByName(QStringLiteral("ID"))->GetAsInteger(), 0);
    Exec(QStringLiteral("INSERT INTO Employee (keyemp, tabnum, family) VALUES (100, '1001', 'Иванов')"));
    transfer.Write(query);
    // The card is in subdivision 12 with one document and one move; tasks 1 and 3 went along,
    // while 2, 4 and 5 show 0, the mark of no subdivision.
    EXPECT_EQ(State(), QStringLiteral("12|1|1|1:12,2:0,3:12,4:0,5:0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode FROM Employee WHERE keyemp=100")), QStringLiteral("12"));
}
