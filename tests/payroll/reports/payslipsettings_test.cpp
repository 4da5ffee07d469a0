#include "payroll/reports/payslipsettings.h"

#include "libmain/db/lwquery.h"
#include "libmain/forms/listoperations.h"
#include "tests/payroll/paydatabase.h"

namespace {

class PaySlipSettings : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (101, 1, 'Оклад'), (102, 1, 'Премия'),"
                            " (123, 5, 'Стаж'), (501, 5, 'Часы'), (502, 5, 'Дни')"));
    }
    QString Rows(int kind)
    {
        return Scalar(QStringLiteral("SELECT string_agg(concat_ws('/', NuCode, hCode, IsMax, Codes), ';'"
                                     " ORDER BY NuCode, hCode) FROM zpRlSets WHERE Kind=%1")
                          .arg(kind));
    }
    TLwQuery query;
    TPaySlipSettingsStore store{query};
};

} // namespace

TEST_F(PaySlipSettings, a_fresh_database_has_no_total_codes_and_roles_are_set_and_cleared)
{
    for (int role : PaySlipTotalRoles())
        EXPECT_EQ(store.TotalCode(role), 0);
    EXPECT_EQ(PaySlipTotalCaption(4), QStringLiteral("К выдаче"));
    EXPECT_TRUE(PaySlipTotalCaption(2).isEmpty());
    store.SetTotalCode(4, 101);
    store.SetTotalCode(4, 102);
    EXPECT_EQ(Rows(1), QStringLiteral("4/102/0"));
    store.SetTotalCode(4, 0);
    EXPECT_EQ(Rows(1), QString());
}

TEST_F(PaySlipSettings, hour_rows_are_unique_by_both_codes)
{
    EXPECT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 501).ok);
    const TRlSaveResult twice = store.SaveHourRow(kOpAdd, 0, 0, 102, 501);
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.message, QStringLiteral("Данные коды уже задействованы"));
    // The same code with another hours code is allowed.
    EXPECT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 502).ok);
    EXPECT_TRUE(store.SaveHourRow(kOpChange, 102, 502, 101, 502).ok);
    EXPECT_EQ(Rows(2), QStringLiteral("101/502/0;102/501/0"));
    EXPECT_TRUE(store.SaveHourRow(kOpDelete, 0, 0, 101, 502).ok);
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0"));
}

TEST_F(PaySlipSettings, reference_rows_are_unique_by_code_and_change_in_place)
{
    EXPECT_TRUE(store.SaveInfoRow(kOpAdd, 0, 123, 2, false).ok);
    const TRlSaveResult twice = store.SaveInfoRow(kOpAdd, 0, 123, 0, true);
    EXPECT_EQ(twice.message, QStringLiteral("Код 123 уже задействован"));
    EXPECT_EQ(twice.focus, QStringLiteral("ENU"));
    EXPECT_TRUE(store.SaveInfoRow(kOpChange, 123, 123, 1, true).ok);
    EXPECT_EQ(Rows(3), QStringLiteral("1/123/1"));
    EXPECT_TRUE(store.SaveInfoRow(kOpChange, 123, 501, 1, true).ok);
    EXPECT_EQ(Rows(3), QStringLiteral("1/501/1"));
}

TEST_F(PaySlipSettings, code_lists_keep_user_text_and_refuse_a_used_role)
{
    const QString codes = QStringLiteral("101,102 'а' \\ ; -- ё");
    EXPECT_TRUE(store.SaveCodeList(kOpAdd, 0, 2, codes).ok);
    EXPECT_EQ(store.SaveCodeList(kOpAdd, 0, 2, QStringLiteral("1")).message, QStringLiteral("Код 2 уже задействован"));
    EXPECT_EQ(Rows(4), QStringLiteral("2/0/") + codes);
    EXPECT_TRUE(store.HasCodesColumn());
    Exec(QStringLiteral("ALTER TABLE zpRlSets DROP COLUMN Codes"));
    EXPECT_FALSE(store.HasCodesColumn());
}

TEST_F(PaySlipSettings, a_change_whose_insert_fails_keeps_the_old_row)
{
    ASSERT_TRUE(store.SaveHourRow(kOpAdd, 0, 0, 102, 501).ok);
    ASSERT_TRUE(store.SaveInfoRow(kOpAdd, 0, 123, 2, false).ok);
    Exec(QStringLiteral(
        "CREATE FUNCTION rl_refuse() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN IF NEW.hCode=502 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER rl_refuse BEFORE INSERT ON zpRlSets FOR EACH ROW EXECUTE FUNCTION rl_refuse()"));
    EXPECT_THROW(store.SaveHourRow(kOpChange, 102, 501, 102, 502), std::exception);
    EXPECT_THROW(store.SaveInfoRow(kOpChange, 123, 502, 0, false), std::exception);
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0"));
    EXPECT_EQ(Rows(3), QStringLiteral("2/123/0"));
}

TEST_F(PaySlipSettings, a_second_clerk_sees_the_first_clerks_row)
{
    // Both opened an empty card; the other clerk saves first.
    Exec(QStringLiteral("INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (2, 102, 501)"));
    EXPECT_EQ(store.SaveHourRow(kOpAdd, 0, 0, 102, 501).message, QStringLiteral("Данные коды уже задействованы"));
    // A row the other clerk removed is not written back unseen.
    Exec(QStringLiteral("DELETE FROM zpRlSets WHERE Kind=2"));
    EXPECT_EQ(store.SaveHourRow(kOpChange, 102, 501, 102, 502).message, TPaySlipSettingsStore::RowGoneMessage());
    EXPECT_EQ(Rows(2), QString());
}
