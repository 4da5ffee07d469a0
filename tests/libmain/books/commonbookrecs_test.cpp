/*
 * Checks the records of banks, firms and stations on two user sessions: inserts made at the same
 * time must get different keys, and deleting a station must also clear the references firms hold
 * to it. CommonBookRecs reopens the sessions as ordinary users, and a record is tied to one of
 * them by the name "A" or "B". The key test runs for each entry of kKeyCases, while StationDelete
 * works on a small fixed set of firms and stations. Results are read through the separate admin
 * connection, which sees only what was committed.
 */
#include "libmain/books/firmref.h"
#include "libmain/books/railrefs.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "tests/libmain/refs/refsupport.h"

#include <functional>
#include <memory>

namespace {

// The records of the common books on two sessions of two ordinary users.
class CommonBookRecs : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        ReopenAsClerks({});
    }
    // Takes the first column of the first row, so queries over several rows join them with
    // string_agg.
    QVariant Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0); }
};

// The table and key names go into the SQL as they stand, and the key also names the field of the
// record that is read after the insert.
struct BookKeyCase {
    const char* label;
    const char* table;
    const char* key;
    std::function<std::unique_ptr<TTableRec>(const QString& database)> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BookKeyCase; otherwise a failure would print the raw bytes of the struct.
void PrintTo(const BookKeyCase& c, std::ostream* os)
{
    *os << c.label;
}

class TwoUsersAdding : public CommonBookRecs, public ::testing::WithParamInterface<BookKeyCase> {};

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
const BookKeyCase kKeyCases[] = {
    {"a_bank", "LwBank", "ID",
     [](const QString& d) { return std::make_unique<TTableRec>(d, QStringLiteral("LwBank"), QStringLiteral("ID")); }},
    {"a_firm", "Firm", "code", [](const QString& d) { return std::make_unique<TFirmRec>(d); }},
    {"a_station", "RefRWS", "Id", [](const QString& d) { return std::make_unique<TRefRWSTable>(d); }},
};

} // namespace

TEST_P(TwoUsersAdding, at_the_same_moment_get_different_keys)
{
    const BookKeyCase& c = GetParam();
    std::unique_ptr<TTableRec> first = c.make(QStringLiteral("A"));
    std::unique_ptr<TTableRec> second = c.make(QStringLiteral("B"));
    for (TTableRec* rec : {first.get(), second.get()}) {
        rec->Clear();
        rec->FieldByName(QStringLiteral("Name"))
            ->SetAsString(rec == first.get() ? QStringLiteral("Первый") : QStringLiteral("Второй"));
    }
    {
        // The first user's row is not committed yet while the second adds.
        PgTransaction open(a->Connection());
        ASSERT_TRUE(first->Insert());
        // Session B cannot see the row that A has not committed. A key worked out from the rows
        // visible here, such as the highest plus one, would be the same for both.
        ASSERT_TRUE(second->Insert());
        open.Commit();
    }
    const int k1 = first->FieldByName(QLatin1String(c.key))->GetAsInteger();
    const int k2 = second->FieldByName(QLatin1String(c.key))->GetAsInteger();
    EXPECT_NE(k1, k2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',' ORDER BY Name) FROM %1").arg(QLatin1String(c.table)))
                  .toString(),
              QStringLiteral("Второй,Первый"));
    // Different keys are not enough: the key held by the first record must also lead to the first
    // user's row.
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT Name FROM %1 WHERE %2=%3").arg(QLatin1String(c.table), QLatin1String(c.key)).arg(k1))
            .toString(),
        QStringLiteral("Первый"));
}

INSTANTIATE_TEST_SUITE_P(CommonBooks, TwoUsersAdding, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// Station 1 is the default of firm 10 and linked to firms 10 and 11;
// station 2 is linked to firm 11.
class StationDelete : public CommonBookRecs {
protected:
    void SetUp() override
    {
        CommonBookRecs::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO RefRWS (Id, Name) VALUES (1, 'Обь'), (2, 'Тайга');"
                                  "INSERT INTO Firm (code, name, DefRWS) VALUES (10, 'Ромашка', 1), (11, 'Лютик', 2);"
                                  "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (10, 1), (11, 1), (11, 2)"));
    }
    // Gives each link as firm:station, sorted, so "11:2" means that firm 11 is linked to station
    // 2.
    QString Links()
    {
        return Scalar(
                   QStringLiteral(
                       "SELECT string_agg(FrmCode || ':' || RWSCode, ',' ORDER BY FrmCode, RWSCode) FROM RefFirmRWS"))
            .toString();
    }
    // A NULL default would make its whole pair NULL and string_agg would skip it, so a cleared
    // default shows up here only as 0.
    QString Defaults()
    {
        return Scalar(QStringLiteral("SELECT string_agg(code || ':' || DefRWS, ',' ORDER BY code) FROM Firm"))
            .toString();
    }
};

} // namespace

TEST_F(StationDelete, unlinks_the_station_from_every_firm)
{
    TRefRWSTable station(QStringLiteral("A"));
    ASSERT_TRUE(station.DeleteByKey(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM RefRWS WHERE Id=1")).toInt(), 0);
    EXPECT_EQ(Links(), QStringLiteral("11:2"));
    // Firm 10 had station 1 as its default and now has 0; firm 11 keeps station 2.
    EXPECT_EQ(Defaults(), QStringLiteral("10:0,11:2"));
}

TEST_F(StationDelete, that_fails_unlinks_nothing)
{
    // A waybill still names the station, so the server refuses its delete.
    admin.Exec(QStringLiteral("CREATE TABLE waybill (id int PRIMARY KEY, rws int REFERENCES RefRWS (Id));"
                              "INSERT INTO waybill VALUES (1, 1)"));
    TRefRWSTable station(QStringLiteral("A"));
    EXPECT_FALSE(station.DeleteByKey(1));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM RefRWS WHERE Id=1")).toInt(), 1);
    // The links and the default are as they were before the refused delete, so the unlinking
    // stands or falls with the delete itself.
    EXPECT_EQ(Links(), QStringLiteral("10:1,11:1,11:2"));
    EXPECT_EQ(Defaults(), QStringLiteral("10:1,11:2"));
}
