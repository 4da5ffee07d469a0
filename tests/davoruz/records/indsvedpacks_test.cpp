/*
 * Checks how yearly records are split into numbered packs, listed, searched for duplicates,
 * renumbered and written to text files. The placing walk and the filter text are compared as plain
 * values with no database, while the fixture's tests insert rows on the server, run the SQL or the
 * renumbering, and read the result back as short strings. One filter text feeds both the pack list
 * and the text-file job, so the packs written are the ones listed. The last test goes the whole
 * way: generated records, listed packs, files, then a renumbering that must leave the numbers
 * alone.
 */
#include "davoruz/core/incsettings.h"
#include "davoruz/records/indsvedgen.h"
#include "davoruz/records/indsvedpacks.h"
#include "davoruz/xml/pfrtextfile.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "tests/davoruz/records/pfrrecords.h"
#include "tests/davoruz/xml/pfrpackfixture.h"

namespace {

// ---- the walk that places records into packs --------------------------------

struct PlaceCase {
    const char* what;
    QList<TPackRow> rows;
    // The number given to the first pack; a new pack adds the step to the number before it, so 10
    // and 10 give 10, 20, 30.
    int start;
    int step;
    int maxSize;
    QString expected; // "pack/num" of each row in order
};

// The keys run up from firstId. Joined runs pass a firstId past the end of the previous run, so
// that keys stay distinct: Plain(2) holds 1 and 2, and the run after it starts at 3.
QList<TPackRow> Plain(int count, int reg = 0, int type = 0, bool periods = false, int firstId = 1)
{
    QList<TPackRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({firstId + i, reg, type, periods});
    return rows;
}

// Flattens the places into one string, so a failed comparison shows the whole walk at once and an
// empty list gives an empty string.
QString PlacesText(const QList<TPackPlace>& places)
{
    QStringList texts;
    for (const TPackPlace& p : places)
        texts << QStringLiteral("%1/%2").arg(p.Pack).arg(p.Num);
    return texts.join(u' ');
}

// "pack:count" of each pack in order of the walk.
QString PackSizes(const QList<TPackPlace>& places)
{
    QStringList texts;
    int pack = 0, count = 0;
    for (const TPackPlace& p : places) {
        // A pack is written out when the number changes. The count test keeps the first record
        // from writing an empty "0:0" before it.
        if (count > 0 && p.Pack != pack) {
            texts << QStringLiteral("%1:%2").arg(pack).arg(count);
            count = 0;
        }
        pack = p.Pack;
        ++count;
    }
    // The last pack has no change of number after it, so it is written here; with no places at all
    // the result stays empty.
    if (count > 0)
        texts << QStringLiteral("%1:%2").arg(pack).arg(count);
    return texts.join(u' ');
}

TEST(PlacePacksTest, a_pack_closes_on_its_size_kind_periods_or_branch)
{
    // The cases about kind, periods and branch have room for 200, so size can't be what splits
    // them. In the first case the third record finds pack 2 full at two and opens pack 3, where
    // Num starts again from 1.
    const PlaceCase cases[] = {
        {"three records, room for two", Plain(3), 2, 1, 2, QStringLiteral("2/1 2/2 3/1")},
        {"start 10, step 10", Plain(5), 10, 10, 2, QStringLiteral("10/1 10/2 20/1 20/2 30/1")},
        {"a corrective record opens a pack", Plain(1) + Plain(2, 0, 1, false, 2), 2, 1, 200,
         QStringLiteral("2/1 3/1 3/2")},
        {"records with periods never join those without", Plain(2) + Plain(1, 0, 0, true, 3), 2, 1, 200,
         QStringLiteral("2/1 2/2 3/1")},
        {"another branch opens a pack", Plain(1, 0) + Plain(1, 20, 0, false, 2), 2, 1, 200, QStringLiteral("2/1 3/1")},
        {"nothing to place", {}, 2, 1, 200, QString()},
    };
    for (const PlaceCase& c : cases)
        EXPECT_EQ(PlacesText(PlacePacks(c.rows, c.start, c.step, c.maxSize)), c.expected) << c.what;
}

TEST(PlacePacksTest, four_hundred_fifty_records_fill_two_packs_of_two_hundred_and_one_of_fifty)
{
    // 450 = 200 + 200 + 50: records 200 and 400 still fit their packs, and 201 and 401 open the
    // next ones.
    EXPECT_EQ(PackSizes(PlacePacks(Plain(450), 2, 1, 200)), QStringLiteral("2:200 3:200 4:50"));
}

// ---- the packs of the year over the server ----------------------------------

class IndSvedPacksTest : public PfrRecordsTest {
protected:
    // A quarterly record of 2026; its key.
    int Record(const QString& family, int pack, int num, int kvart = 0, int reg = 0, int type = 0,
               const QString& str = QStringLiteral("100.00"))
    {
        // Quarters are stored from 0, so the default 0 is the one the list shows as 1. A negative
        // kvart or reg is stored as NULL. The chained arg calls fill the lowest marker left, so
        // type must come before reg here, though the parameters run the other way. Family and sum
        // go in together in the last call, so a percent sign in the family can't be taken for a
        // marker.
        return Int(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, Reg,"
                                  " iFamily, iName, iPatronymic, StNom, StrSum, NakSum, DopSum) VALUES (0, 2026, %1,"
                                  " %2, %3, %4, %5, %6, 'Иван', 'Иванович', '111-222-333 44', %7, 10, 1)"
                                  " RETURNING ID")
                       .arg(kvart < 0 ? QStringLiteral("NULL") : QString::number(kvart))
                       .arg(pack)
                       .arg(num)
                       .arg(type)
                       .arg(reg < 0 ? QStringLiteral("NULL") : QString::number(reg))
                       .arg(SqlQuoteStr(family), str));
    }
    void Period(int record)
    {
        Exec(QStringLiteral("INSERT INTO IncISStag (HdrCode, BegDate, EndDate) VALUES (%1, '2026-01-01',"
                            " '2026-03-31')")
                 .arg(record));
    }
    // "PackNum|Kvart|PackType|Amount|DetCnt|StrSum|Reg" of the list's rows.
    QStringList Packs(const QString& where)
    {
        // The filter is put into the same SQL the list uses, and the grouped rows are kept in the
        // order the server returns them, so the expected lists check the sorting too.
        TLwQuery query;
        query.SetSql(IndSvedPacksSql(QuarterlyPackTables(), where));
        RunQuery(&query, true);
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                        .arg(query.FieldByName(QStringLiteral("PackNum")).AsString(),
                             query.FieldByName(QStringLiteral("Kvart")).AsString(),
                             query.FieldByName(QStringLiteral("PackType")).AsString(),
                             query.FieldByName(QStringLiteral("Amount")).AsString(),
                             query.FieldByName(QStringLiteral("DetCnt")).AsString(),
                             query.FieldByName(QStringLiteral("StrSum")).AsCurrency().ToString(),
                             query.FieldByName(QStringLiteral("Reg")).AsString());
        return rows;
    }
    // The packs the list shows, as the text files take them.
    QList<TPfrTextPack> TextPacks(const QString& where)
    {
        TLwQuery query;
        query.SetSql(IndSvedPacksSql(QuarterlyPackTables(), where));
        RunQuery(&query, true);
        QList<TPfrTextPack> packs;
        // Reads from the row the query stands on at the moment of the call, since it holds the
        // query by reference; it must be called inside the loop, before Next.
        const auto money = [&query](const char* name) {
            return query.FieldByName(QString::fromLatin1(name)).AsCurrency();
        };
        for (; !query.Eof(); query.Next())
            packs.append({query.FieldByName(QStringLiteral("PackNum")).AsInteger(),
                          query.FieldByName(QStringLiteral("Amount")).AsInteger(),
                          query.FieldByName(QStringLiteral("DetCnt")).AsInteger(), money("StrSum"), money("NakSum"),
                          money("DopSum")});
        return packs;
    }
    int Renumber(int kvart, int start = 2, int step = 1, int size = 200)
    {
        // The result is the number of records walked, including those whose numbers come out
        // unchanged: two records sharing one pack give 2.
        return RenumberIndSvedPacks(QuarterlyPackTables(), 2026, kvart, start, step, size);
    }
};

TEST_F(IndSvedPacksTest, the_list_groups_records_by_pack_kind_and_branch_and_counts_their_periods)
{
    // Pack 2 holds two branches, which must give two rows. The first has Андреев with two periods
    // and Борисов with one: 2 records, 3 periods and 100 + 100 = 200. If the periods multiplied
    // the records, Андреев would be summed twice and the row would show 300.
    const int a = Record(QStringLiteral("Андреев"), 2, 1);
    Period(a);
    Period(a);
    Period(Record(QStringLiteral("Борисов"), 2, 2));
    Record(QStringLiteral("Васильев"), 2, 3, 0, 20);
    Record(QStringLiteral("Григорьев"), 3, 1, 0, 0, 1);
    // Stored without a quarter: shown in the first, its periods not counted.
    Period(Record(QStringLiteral("Дмитриев"), 4, 1, -1));
    Record(QStringLiteral("Чужой квартал"), 5, 1, 1);
    // Quarter 0 is asked for, with a head of branch 20 and no branch chosen, so branches 0 and 20
    // both come through. The record of quarter 1 in pack 5 must be missing, while the one with a
    // NULL quarter counts as quarter 0.
    EXPECT_EQ(Packs(IndSvedPackWhere(2026, 0, 0, 20, true)),
              (QStringList{QStringLiteral("2|1|0|2|3|200.0000|0"), QStringLiteral("2|1|0|1|0|100.0000|20"),
                           QStringLiteral("3|1|1|1|0|100.0000|0"), QStringLiteral("4|1|0|1|0|100.0000|0")}));
}

struct WhereCase {
    const char* what;
    int year;
    // −1 asks for the whole year and adds no quarter condition; 0 is a real quarter, the first.
    int kvart;
    // 0 means no branch was chosen, and then userCou and head decide which branches are seen. Any
    // other value wins over both, as in the first case, where branch 5 is used for a user of 100.
    int reg;
    int userCou;
    bool head;
    QString expected;
};

TEST(IndSvedPackWhereTest, the_branch_and_quarter_follow_the_user_and_the_panel)
{
    // The texts are compared exactly, leading space included. COALESCE makes rows with a NULL
    // branch or quarter count as 0, so they are found along with the zeros.
    const WhereCase cases[] = {
        {"a chosen branch", 2026, 1, 5, 100, true,
         QStringLiteral(" s.iYear = 2026 AND COALESCE(s.Reg,0)=5 AND COALESCE(s.Kvart,0)=1")},
        {"regional head without a branch", 2026, -1, 0, 100, true,
         QStringLiteral(" s.iYear = 2026 AND COALESCE(s.Reg,0) IN (0,20,100)")},
        {"city head without a branch", 2026, -1, 0, 20, true,
         QStringLiteral(" s.iYear = 2026 AND COALESCE(s.Reg,0) IN (0,20)")},
        {"a branch user sees his own", 2026, 2, 0, 7, false,
         QStringLiteral(" s.iYear = 2026 AND COALESCE(s.Reg,0)=7 AND COALESCE(s.Kvart,0)=2")},
        {"before 2010 the quarter is ignored", 2009, 2, 5, 7, false,
         QStringLiteral(" s.iYear = 2009 AND COALESCE(s.Reg,0)=5")},
    };
    for (const WhereCase& c : cases)
        EXPECT_EQ(IndSvedPackWhere(c.year, c.kvart, c.reg, c.userCou, c.head), c.expected) << c.what;
}

TEST_F(IndSvedPacksTest, duplicates_are_the_people_recorded_twice_in_the_quarter)
{
    // The family holds a quote, a semicolon, a comment start and a backslash, and must come back
    // character for character from the insert and the search.
    Record(QStringLiteral("О'Брайен; --\\"), 2, 1);
    Record(QStringLiteral("О'Брайен; --\\"), 2, 2);
    // Один is in quarters 0 and 1, once in each, so he is no duplicate either for the quarter or
    // for the year.
    Record(QStringLiteral("Один"), 2, 3);
    Record(QStringLiteral("Один"), 3, 1, 1);
    TLwQuery query;
    query.SetSql(IndSvedDuplicatesSql(QuarterlyPackTables(), 2026, 0));
    RunQuery(&query, true);
    ASSERT_EQ(query.RowCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Фамилия")).AsString(), QStringLiteral("О'Брайен; --\\"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("количество")).AsInteger(), 2);
    query.Close();
    // Over the whole year "Один" is in two quarters, once in each: no duplicate.
    query.SetSql(IndSvedDuplicatesSql(QuarterlyPackTables(), 2026, -1));
    RunQuery(&query, true);
    EXPECT_EQ(query.RowCount(), 1);
}

TEST_F(IndSvedPacksTest, renumbering_keeps_branches_kinds_and_periods_apart_and_leaves_other_quarters)
{
    // Four records of one old pack each differ in branch, kind or periods, so each needs its own
    // pack. The expected order is branch first, then kind, then those without periods before those
    // with: Бобров goes ahead of Ашин in spite of the alphabet. Другой is in quarter 1 and keeps
    // 9/5.
    Period(Record(QStringLiteral("Ашин"), 7, 1));
    Record(QStringLiteral("Бобров"), 7, 2);
    Record(QStringLiteral("Волков"), 7, 3, 0, 20);
    Record(QStringLiteral("Гусев"), 7, 4, 0, 0, 1);
    Record(QStringLiteral("Другой"), 9, 5, 1);
    EXPECT_EQ(Renumber(0), 4);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Бобров, 3/1 Ашин, 4/1 Гусев, 5/1 Волков, 9/5 Другой"));
}

TEST_F(IndSvedPacksTest, a_second_clerk_renumbering_the_year_is_refused_with_the_holders_name)
{
    Record(QStringLiteral("Бобров"), 7, 3);
    Record(QStringLiteral("Ашин"), 7, 4);
    // The refusal names the holder of the lock, which here is the test's own database user.
    const QString holder = Scalar(QStringLiteral("SELECT session_user"));
    // The lock is taken inside an open transaction, so that it is still held when the renumbering
    // asks for it; COMMIT lets it go.
    Exec(QStringLiteral("BEGIN"));
    Exec(QStringLiteral("SELECT LwWorkLock('IncIndSvedPacks', 2026)"));
    try {
        Renumber(0);
        // Records the failure without leaving the test, so the COMMIT below still runs and the
        // transaction isn't left open.
        ADD_FAILURE() << "the second renumbering ran";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), IndSvedPacksBusy(2026, holder));
    }
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Numbers(), QStringLiteral("7/3 Бобров, 7/4 Ашин"));
    // Once the first is done the second works on what it left.
    EXPECT_EQ(Renumber(0), 2);
    // Inside a pack the order follows the family, not the old numbers: Бобров was 7/3 and Ашин
    // 7/4, and they change places.
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Ашин, 2/2 Бобров"));
}

TEST_F(IndSvedPacksTest, a_failing_renumbering_leaves_every_number_as_it_was)
{
    Record(QStringLiteral("Ашин"), 7, 1);
    Record(QStringLiteral("Бобров"), 7, 2);
    // The update of the last statement fails on the server.
    Exec(QStringLiteral("CREATE FUNCTION lw_test_refuse_renum() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.iFamily='Бобров' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END$$"));
    Exec(QStringLiteral("CREATE TRIGGER refuse_renum BEFORE UPDATE ON IncIndSved FOR EACH ROW EXECUTE FUNCTION"
                        " lw_test_refuse_renum()"));
    // Starting from 5 makes a half-done job visible: Ашин would read 5/1 if his update outlived
    // the failure.
    EXPECT_ANY_THROW(Renumber(0, 5));
    // The trigger goes first, because PostgreSQL won't drop a function that a trigger still
    // depends on.
    Exec(QStringLiteral("DROP TRIGGER refuse_renum ON IncIndSved"));
    Exec(QStringLiteral("DROP FUNCTION lw_test_refuse_renum()"));
    EXPECT_EQ(Numbers(), QStringLiteral("7/1 Ашин, 7/2 Бобров"));
}

// A refund in the quarter (code 18 = −300) makes a corrective record. The
// generation puts the corrective records into a pack of their own, so that
// each pack it makes is one row of the list, whose 04.00 file is written as
// generated; the renumbering finds nothing to change.
TEST_F(IndSvedPacksTest, a_generated_quarter_with_a_refund_writes_each_pack_as_generated)
{
    const int a = Person(1, QStringLiteral("Алексеев"));
    // The refunds go to the second and fourth people, so the generation has to gather the
    // corrective records rather than cut the alphabet: Алексеев and Васильев share pack 2, Борисов
    // and Григорьев pack 3.
    Sum(a, "18", 1, QStringLiteral("1000"));
    Sum(a, "19", 1, QStringLiteral("200"));
    const int b = Person(2, QStringLiteral("Борисов"));
    Sum(b, "18", 2, QStringLiteral("-300"));
    const int c = Person(3, QStringLiteral("Васильев"));
    Sum(c, "18", 2, QStringLiteral("500"));
    const int d = Person(4, QStringLiteral("Григорьев"));
    Sum(d, "18", 3, QStringLiteral("-100"));
    Sum(d, "19", 3, QStringLiteral("40"));
    TIndSvedParams params;
    params.Year = 2026;
    params.FirstDay = QDate(2026, 1, 1);
    params.LastDay = QDate(2026, 3, 31);
    params.CardKeys = {a, b, c, d};
    const TIndSvedOutcome outcome = GenerateIndSved(params);
    EXPECT_EQ(outcome.Records, 4);
    EXPECT_EQ(outcome.FirstPack, 2);
    EXPECT_EQ(outcome.LastPack, 3);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев, 2/2 Васильев, 3/1 Борисов, 3/2 Григорьев"));

    // Pack 2: 1000 + 500 initial; pack 3: −300 − 100 corrective, 40 funded.
    const QString where = IndSvedPackWhere(2026, 0, 0, 0, true);
    EXPECT_EQ(Packs(where),
              (QStringList{QStringLiteral("2|1|0|2|0|1500.0000|0"), QStringLiteral("3|1|1|2|0|-400.0000|0")}));
    TPfrTextJob job;
    job.Year = 2026;
    job.Where = where;
    job.Packs = TextPacks(where);
    job.FillDate = QDate(2026, 4, 10);
    job.ProgramName = QStringLiteral("Davoruz");
    TIncSqlTStrings pars;
    SetPfrTestEnterprise(pars);
    QList<TPfrTextFile> files;
    QString error;
    ASSERT_TRUE(BuildPfrTextFiles(job, pars, files, error)) << error.toStdString();
    // One file for each of the two packs and the payments statement after them. The check stops
    // the test here, since the reads by index below need all three.
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.at(2).Name, QStringLiteral("00012300.001")); // the payments statement
    const struct {
        const char* name;
        // Compared as the beginning of the line, so what follows these fields is left unchecked.
        // In pack 3 the sums are −300 − 100 = −400.00 and 40.00.
        const char* pack;  // number, fill date, year, sums of the pack line
        const char* count; // the type line
        QStringList people;
    } packs[] = {{"00012300.002",
                  "2|ОПИСЬ|ОП61|10/04/2026|1|2026|НР|||ИСХД||0|0|0.00|0.00|1500.00|200.00|0.00",
                  "ТИПД|ИН42|2",
                  {QStringLiteral("1 АЛЕКСЕЕВ"), QStringLiteral("2 ВАСИЛЬЕВ")}},
                 {"00012300.003",
                  "3|ОПИСЬ|ОП61|10/04/2026|1|2026|НР|||ИСХД||0|0|0.00|0.00|-400.00|40.00|0.00",
                  "ТИПД|ИН42|2",
                  {QStringLiteral("1 БОРИСОВ"), QStringLiteral("2 ГРИГОРЬЕВ")}}};
    QTemporaryDir dir;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(files.at(i).Name, QString::fromLatin1(packs[i].name));
        const QStringList rows = PfrTextRows(files.at(i).Bytes, dir);
        // Two leading rows, the pack line, the type line and two people make six; the fixed
        // indexes below rely on it.
        ASSERT_EQ(rows.size(), 6) << packs[i].name;
        EXPECT_TRUE(rows.at(2).startsWith(QStringLiteral("ПАЧК|") + QString::fromUtf8(packs[i].pack)))
            << rows.at(2).toStdString();
        EXPECT_EQ(rows.at(3), QString::fromUtf8(packs[i].count));
        QStringList people;
        for (int r = 4; r < rows.size(); ++r) {
            const QStringList fields = rows.at(r).split(u'|');
            EXPECT_EQ(fields.value(0), QStringLiteral("ИН42"));
            // Field 1 is the number within the pack and field 3 the family, in capitals in the
            // file. A line that is too short gives empty text through value() and fails the
            // comparison instead of stopping the run.
            people << fields.value(1) + u' ' + fields.value(3);
        }
        EXPECT_EQ(people, packs[i].people) << packs[i].name;
    }

    // All four records are walked again, and the numbers must match those of the generation;
    // otherwise the files already written would no longer agree with the packs.
    EXPECT_EQ(Renumber(0), 4);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев, 2/2 Васильев, 3/1 Борисов, 3/2 Григорьев"));
}

} // namespace
