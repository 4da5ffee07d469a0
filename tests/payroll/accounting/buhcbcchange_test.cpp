/*
 * Checks the change of КВК on opening balances against a real database. RecordOldCbc first stores
 * the present codes in TempCbcCng, ReplaceCbc then writes the new code to the rows the clerk was
 * shown, and CngCbcSelectSql lists current, recorded and new code side by side. The recording has
 * to come first, because the list and the replacement both rely on its records. The tests read the
 * tables back as short strings, and also cover a second clerk, a failure halfway, deleted balances
 * and the check of a code typed by hand.
 */
#include "payroll/accounting/buhcbcchange.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

// The three codes differ in their first two characters, which is as much as List prints. Of the
// three, kNew alone is in the КБК book.
const QString kOld1 = QStringLiteral("11111111111111111111");
const QString kOld2 = QStringLiteral("22222222222222222222");
const QString kNew = QStringLiteral("44444444444444444444");

// Balances of 1 January 2024: two rows of the user's RUZ 5 with a КВК, one
// without, one of RUZ 7, one of an earlier date and one of another chart;
// the КБК book with a valid code, an expired one and a short one.
class CbcChangeTest : public BuhDatabaseTest {
protected:
    // RUZ 5 becomes the current one, so of the six balances two qualify for the list: 302.11 and
    // 302.12.
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QStringLiteral(
                 "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
                 " ('ПЛАН','302.11','2024-01-01',1,'%1',5,100,0), ('ПЛАН','302.12','2024-01-01',1,'%2',5,0,50),"
                 " ('ПЛАН','101.1','2024-01-01',1,NULL,5,7,0), ('ПЛАН','302.13','2024-01-01',1,'%1',7,1,0),"
                 " ('ПЛАН','302.14','2023-01-01',1,'%1',5,1,0), ('ДРУГОЙ','302.11','2024-01-01',1,'%1',5,1,0);"
                 "INSERT INTO CBCRef (Shifr, Name, BegDate, EndDate) VALUES ('%3','Новый','2023-01-01',NULL),"
                 " ('55555555555555555555','Истекший',NULL,'2023-12-31'), ('666','Короткий',NULL,NULL)")
                 .arg(kOld1, kOld2, kNew));
        SetCurCou(5);
        date_ = TDateTime::FromDate(2024, 1, 1);
    }
    // Sets the current RUZ back to 0, so that 5 does not carry over into a later test.
    void TearDown() override
    {
        SetCurCou(0);
        BuhDatabaseTest::TearDown();
    }
    // "Path OstCbc TmpCbc NewCbc" per listed row.
    QString List(int onlyOld)
    {
        // onlyOld filters by state: -1 lists both kinds, 1 the rows still without a replacement, 0
        // the replaced ones. A row without a new code ends in a blank, as in "302.11 11 11 ".
        auto query = NewBuhQuery();
        RunQueryLines(query.get(), true,
                      CngCbcSelectSql(date_, QString(), onlyOld, QStringLiteral("ORDER BY Ost.Path")));
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(query->Field(1).AsString(), query->Field(2).AsString().left(2),
                             query->Field(3).AsString().left(2), query->Field(4).AsString().left(2));
        query->Close();
        return rows.join(u'|');
    }
    // The two rows of RUZ 5 as the clerk sees them.
    QList<TShownCbc> Shown()
    {
        // Ordering by Path ties ids[0] to 302.11 and ids[1] to 302.12. The codes beside them are
        // the constants, not what the table holds now, so the pairs describe the balances before
        // any change. Both rows must exist, or ids[1] is out of range.
        const QStringList ids = Scalar(QStringLiteral("SELECT string_agg(Id::text, ',' ORDER BY Path) FROM buhost"
                                                      " WHERE Plan_Id='ПЛАН' AND Path IN ('302.11','302.12')"))
                                    .split(u',');
        return {{ids[0].toInt(), kOld1}, {ids[1].toInt(), kOld2}};
    }
    TDateTime date_;
};

} // namespace

TEST_F(CbcChangeTest, the_first_opening_records_the_codes_and_a_replacement_shows_old_and_new)
{
    auto query = NewBuhQuery();
    RecordOldCbc(*query, date_);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Path || ' ' || left(Cbc,2), '|' ORDER BY Path) FROM TempCbcCng")),
        QStringLiteral("302.11 11|302.12 22"));
    EXPECT_EQ(List(-1), QStringLiteral("302.11 11 11 |302.12 22 22 "));

    // The result is the number of balances changed.
    EXPECT_EQ(ReplaceCbc(*query, Shown(), kNew), 2);
    EXPECT_EQ(List(-1), QStringLiteral("302.11 44 11 44|302.12 44 22 44"));
    EXPECT_EQ(List(1), QString());
    EXPECT_EQ(List(0), QStringLiteral("302.11 44 11 44|302.12 44 22 44"));

    // A later opening keeps what was recorded first.
    RecordOldCbc(*query, date_);
    // The balances hold 44 by now, so recording afresh would turn the old codes 11 and 22 into 44.
    EXPECT_EQ(List(-1), QStringLiteral("302.11 44 11 44|302.12 44 22 44"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TempCbcCng")), QStringLiteral("2"));
}

TEST_F(CbcChangeTest, a_row_another_clerk_changed_meanwhile_keeps_his_code)
{
    auto query = NewBuhQuery();
    RecordOldCbc(*query, date_);
    const QList<TShownCbc> shown = Shown();
    // The second clerk gives 302.12 a code of his own after the first saw
    // the list.
    Exec(QStringLiteral("UPDATE buhost SET Cbc='55555555555555555555' WHERE Path='302.12'"));
    // 302.12 was shown with 22 but now holds 55, so it is skipped and the count is 1. Its record
    // gets no new code either.
    EXPECT_EQ(ReplaceCbc(*query, shown, kNew), 1);
    EXPECT_EQ(List(-1), QStringLiteral("302.11 44 11 44|302.12 55 22 "));
}

TEST_F(CbcChangeTest, a_failing_record_update_leaves_the_balances_as_they_were)
{
    auto query = NewBuhQuery();
    RecordOldCbc(*query, date_);
    // The trigger refuses the update of the record, so the change of the balance has to be undone
    // along with it.
    Exec(QStringLiteral(
        "CREATE FUNCTION RefuseCbc() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'отказ'; END$$;"
        "CREATE TRIGGER RefuseCbc BEFORE UPDATE ON TempCbcCng FOR EACH ROW EXECUTE FUNCTION RefuseCbc()"));
    EXPECT_ANY_THROW(ReplaceCbc(*query, Shown(), kNew));
    // Checked before List, since PostgreSQL refuses further queries in a transaction that has
    // failed.
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
    EXPECT_EQ(List(-1), QStringLiteral("302.11 11 11 |302.12 22 22 "));
}

TEST_F(CbcChangeTest, records_of_balances_deleted_since_are_cleared_at_the_next_opening)
{
    auto query = NewBuhQuery();
    RecordOldCbc(*query, date_);
    Exec(QStringLiteral("DELETE FROM buhost WHERE Path='302.12'"));
    // The second call drops the record of 302.12, whose balance is gone, and keeps that of 302.11.
    RecordOldCbc(*query, date_);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path, '|' ORDER BY Path) FROM TempCbcCng")),
              QStringLiteral("302.11"));
}

TEST_F(CbcChangeTest, a_code_typed_by_hand_must_be_a_valid_twenty_character_code_of_the_book)
{
    auto query = NewBuhQuery();
    // Blanks around a code are ignored. The code of fives ended on 2023-12-31, one day before
    // date_; 666 is in the book but too short; the code of sevens is not in the book.
    const struct {
        QString code;
        bool valid;
    } cases[] = {
        {kNew, true},
        {QStringLiteral(" ") + kNew + QStringLiteral(" "), true},
        {QStringLiteral("55555555555555555555"), false},
        {QStringLiteral("666"), false},
        {QStringLiteral("77777777777777777777"), false},
        {QStringLiteral("Код'; --\\"), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const QString error = NewCbcError(*query, c.code, date_);
        EXPECT_EQ(error.isEmpty(), c.valid) << error.toStdString();
    }
    // 666 has no dates in the book, so its length is what fails it, yet the message is the general
    // one.
    EXPECT_EQ(NewCbcError(*query, QStringLiteral("666"), date_),
              QStringLiteral("КВК 666 нет в справочнике или оно не действует на 01.01.2024"));
}
