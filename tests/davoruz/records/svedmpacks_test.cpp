/*
 * Works on IncSvedM rows written directly by SvedMRecord, without running the generation, so that
 * each test can choose month, pack, number, kind and branch freely. The first tests run the SQL
 * that lists packs and finds duplicates; the rest call RenumberSvedMPacks and compare the table
 * before and after through Places. A refused or failed renumbering must leave the old numbers in
 * place, which is why Places is read again after each exception.
 */
#include "davoruz/records/indsvedpacks.h"
#include "davoruz/records/svedmpacks.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "tests/davoruz/records/svedmrecords.h"

namespace {

// Monthly records of 2026 in packs, by month, kind and branch.
class SvedMPacksTest : public SvedMRecordsTest {
protected:
    // Shortens each pack to one line: number, month (m), kind (t), count of records (x) and branch
    // (r). A month of -1 stands for the whole year and a branch of 0 for every branch, as the
    // first two calls in the test below show.
    QStringList PackRows(int month, int reg)
    {
        TLwQuery query;
        query.SetSql(SvedMPacksSql(SvedMPackWhere(2026, month, reg, 0, true)));
        RunQuery(&query, true);
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << QStringLiteral("%1 m%2 t%3 x%4 r%5")
                        .arg(query.FieldByName(QStringLiteral("PackNum")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("iMonth")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("PackType")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("Amount")).AsInteger())
                        .arg(query.FieldByName(QStringLiteral("Reg")).AsInteger());
        query.Close();
        return rows;
    }
};

TEST_F(SvedMPacksTest, the_list_counts_each_pack_of_a_month_kind_and_branch)
{
    // The arguments are month, pack, number within the pack, then kind and branch, both 0 when
    // left out. Pack 1 holds two people, which gives its x2; the others hold one each.
    SvedMRecord(QStringLiteral("А"), 4, 1, 1);
    SvedMRecord(QStringLiteral("Б"), 4, 1, 2);
    SvedMRecord(QStringLiteral("В"), 5, 2, 1, 1);
    SvedMRecord(QStringLiteral("Г"), 5, 3, 1, 0, 20);
    EXPECT_EQ(PackRows(-1, 0), (QStringList{QStringLiteral("1 m4 t0 x2 r0"), QStringLiteral("2 m5 t1 x1 r0"),
                                            QStringLiteral("3 m5 t0 x1 r20")}));
    EXPECT_EQ(PackRows(5, 0), (QStringList{QStringLiteral("2 m5 t1 x1 r0"), QStringLiteral("3 m5 t0 x1 r20")}));
    EXPECT_EQ(PackRows(5, 20), QStringList{QStringLiteral("3 m5 t0 x1 r20")});
}

// Duplicates are counted per month even when the whole year is asked for. О'Брайен stands in packs
// 1 and 2 of May and is reported with 2; Один stands once in April and once in May and is not
// reported, whether the month is -1 or 5.
TEST_F(SvedMPacksTest, a_person_twice_in_a_month_is_a_duplicate_and_once_in_two_months_is_not)
{
    SvedMRecord(QStringLiteral("О'Брайен; --\\"), 5, 1, 1);
    SvedMRecord(QStringLiteral("О'Брайен; --\\"), 5, 2, 1);
    SvedMRecord(QStringLiteral("Один"), 4, 3, 1);
    SvedMRecord(QStringLiteral("Один"), 5, 1, 2);
    for (int month : {-1, 5}) {
        TLwQuery query;
        query.SetSql(SvedMDuplicatesSql(2026, month));
        RunQuery(&query, true);
        ASSERT_EQ(query.RowCount(), 1) << month;
        EXPECT_EQ(query.FieldByName(QStringLiteral("Фамилия")).AsString(), QStringLiteral("О'Брайен; --\\"));
        EXPECT_EQ(query.FieldByName(QStringLiteral("Месяц")).AsInteger(), 5);
        EXPECT_EQ(query.FieldByName(QStringLiteral("количество")).AsInteger(), 2);
        query.Close();
    }
    TLwQuery query;
    // April holds a single record of Один, so a month without duplicates gives an empty result and
    // not a row with a count of 1.
    query.SetSql(SvedMDuplicatesSql(2026, 4));
    RunQuery(&query, true);
    EXPECT_EQ(query.RowCount(), 0);
}

// Everyone starts in pack 9, and the year is renumbered from pack 2 with two records to a pack.
// April takes pack 2. May's plain records, sorted by surname, fill pack 3 with Андреев and Борисов
// and leave Васильев in pack 4. The supplement of kind 1 opens pack 5 and the branch record pack
// 6, although pack 4 still had room. The result 6 counts records; there are five packs.
TEST_F(SvedMPacksTest, renumbering_never_mixes_months_branches_or_kinds_and_keeps_the_pack_size)
{
    SvedMRecord(QStringLiteral("Борисов"), 5, 9, 1);
    SvedMRecord(QStringLiteral("Андреев"), 5, 9, 2);
    SvedMRecord(QStringLiteral("Васильев"), 5, 9, 3);
    SvedMRecord(QStringLiteral("Дополнение"), 5, 9, 4, 1);
    SvedMRecord(QStringLiteral("Филиал"), 5, 9, 5, 0, 20);
    SvedMRecord(QStringLiteral("Апрельский"), 4, 9, 6);
    EXPECT_EQ(RenumberSvedMPacks(2026, -1, 2, 1, 2), 6);
    EXPECT_EQ(Places(), QStringLiteral("4:2/1 Апрельский, 5:3/1 Андреев, 5:3/2 Борисов, 5:4/1 Васильев,"
                                       " 5:5/1 Дополнение, 5:6/1 Филиал"));
}

// Pack numbers are unique over the year, so renumbering one month has to respect the others.
// Starting May at 1 would collide with April's pack 1 and is refused before anything changes;
// starting at 2 is free, and the old pack 7 becomes 2 while April is untouched.
TEST_F(SvedMPacksTest, renumbering_a_month_refuses_numbers_of_another_months_packs)
{
    SvedMRecord(QStringLiteral("Апрельский"), 4, 1, 1);
    SvedMRecord(QStringLiteral("Майский"), 5, 7, 1);
    try {
        RenumberSvedMPacks(2026, 5, 1, 1, 200);
        ADD_FAILURE() << "pack 1 of April was taken again";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Номер пачки 1 уже есть в другом месяце года. Перенумеруйте с другого номера."));
    }
    EXPECT_EQ(Places(), QStringLiteral("4:1/1 Апрельский, 5:7/1 Майский"));
    EXPECT_EQ(RenumberSvedMPacks(2026, 5, 2, 1, 200), 1);
    EXPECT_EQ(Places(), QStringLiteral("4:1/1 Апрельский, 5:2/1 Майский"));
}

TEST_F(SvedMPacksTest, a_second_clerk_renumbering_while_a_generation_holds_the_year_is_refused_with_the_holders_name)
{
    SvedMRecord(QStringLiteral("Майский"), 5, 7, 1);
    const QString holder = Scalar(QStringLiteral("SELECT session_user"));
    Exec(QStringLiteral("BEGIN"));
    // The lock name and year are the same as for generating packs, so the two kinds of work
    // exclude each other within a year. The COMMIT below releases it, and the same call then
    // succeeds.
    Exec(QStringLiteral("SELECT LwWorkLock('IncSvedMPacks', 2026)"));
    try {
        RenumberSvedMPacks(2026, 5, 2, 1, 200);
        ADD_FAILURE() << "the second renumbering ran";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), IndSvedPacksBusy(2026, holder));
    }
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Places(), QStringLiteral("5:7/1 Майский"));
    EXPECT_EQ(RenumberSvedMPacks(2026, 5, 2, 1, 200), 1);
    EXPECT_EQ(Places(), QStringLiteral("5:2/1 Майский"));
}

// The trigger fires on UPDATE, so the rows are inserted freely and the error comes with the
// renumbering of Бобров. Ашин must still be in pack 7 afterwards: a half-finished pass would leave
// one pack split between two numbers.
TEST_F(SvedMPacksTest, a_failing_renumbering_leaves_every_number_as_it_was)
{
    SvedMRecord(QStringLiteral("Ашин"), 5, 7, 1);
    SvedMRecord(QStringLiteral("Бобров"), 5, 7, 2);
    Exec(QStringLiteral("CREATE FUNCTION lw_test_refuse_svedm_renum() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.iFamily='Бобров' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END$$"));
    Exec(QStringLiteral("CREATE TRIGGER refuse_svedm_renum BEFORE UPDATE ON IncSvedM FOR EACH ROW EXECUTE FUNCTION"
                        " lw_test_refuse_svedm_renum()"));
    EXPECT_ANY_THROW(RenumberSvedMPacks(2026, -1, 2, 1, 200));
    Exec(QStringLiteral("DROP TRIGGER refuse_svedm_renum ON IncSvedM"));
    EXPECT_EQ(Places(), QStringLiteral("5:7/1 Ашин, 5:7/2 Бобров"));
}

} // namespace
