/*
 * Checks how the book of accrual and deduction kinds finds a row by a typed code, and how its
 * preset selection turns into a WHERE condition and is cleared again. Each test works on a book
 * created over three seeded rows.
 */
#include "payroll/refs/nuref.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "tests/payroll/paydatabase.h"

namespace {

class NuRefTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name,Prz) VALUES (12,1,'Оклад',0),(120,1,'Доплата',2),"
                            " (540,2,'НДФЛ',0)"));
        list_ = std::make_unique<TRefListClass>(&database_);
        ref_ = CreateRef<TNURef>(list_.get(), QStringLiteral("zpnu"), QStringLiteral("Виды начислений/удержаний"));
    }
    void TearDown() override
    {
        // The book was created with a pointer to the list, so it goes first, then the list, and
        // the database last.
        delete ref_;
        list_.reset();
        PayrollDatabaseTest::TearDown();
    }

    std::unique_ptr<TRefListClass> list_;
    TNURef* ref_ = nullptr;
};

TEST_F(NuRefTest, a_typed_code_is_read_as_a_number)
{
    // Leading zeros do not count: 0012 is read as 12 and finds that row, not 120. A trailing
    // letter makes the text no number, and nothing is found.
    ASSERT_EQ(ref_->FindByShifr(QStringLiteral("0012"), false), 1);
    EXPECT_EQ(ref_->Rec->FieldByName(QStringLiteral("Name"))->GetAsText(), QStringLiteral("Оклад"));
    EXPECT_EQ(ref_->FindByShifr(QStringLiteral("12а"), false), 0);
}

TEST_F(NuRefTest, a_preset_narrows_the_book_until_cleared)
{
    // Only the pieces that are whole numbers reach the IN list; the third piece is dropped, so its
    // quote never enters the SQL.
    ref_->PresetCodes = QStringLiteral("12, 120,x');--");
    ref_->ExcludeNoTaskInput = true;
    ref_->PresetTypes = NuTypeBit(1);
    QString where;
    ref_->GetBaseWhere(where);
    EXPECT_TRUE(where.contains(QStringLiteral("Nu.Code IN (12,120)"))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("(Nu.Prz & 2)=0"))) << where.toStdString();
    ref_->ClearSelection();
    ref_->GetBaseWhere(where);
    EXPECT_FALSE(where.contains(QStringLiteral("IN ("))) << where.toStdString();
    EXPECT_EQ(ref_->PresetTypes, 0u);
}

} // namespace
