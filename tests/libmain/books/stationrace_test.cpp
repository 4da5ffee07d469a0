/*
 * Checks that deleting a railway station and writing a reference to it at the same time, from two
 * connections, cannot leave a row naming a station that is gone. The fixture puts in stations,
 * firms and links, and Race plays the case's statement and the delete in the order the case asks
 * for. The delete runs in a transaction that is still open when the other side comes in. Whoever
 * is first succeeds; a writer who comes second is refused with a message.
 */
#include "libmain/books/railrefs.h"

#include "tests/libmain/refs/clerkrace.h"
#include "tests/support/casenames.h"

namespace {

// Which of the two goes first: the other clerk's statement or the delete.
enum class First { Writer, Removal };

struct StationRaceCase {
    const char* name;
    First first;
    const char* statement; // the other clerk's, naming station 1
};

void PrintTo(const StationRaceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Railway stations are deleted, not marked: station 1, linked to firm 10,
// goes while another clerk links firm 11 to it or makes it that firm's own
// station.
class StationRace : public ClerkRace, public ::testing::WithParamInterface<StationRaceCase> {
protected:
    void SetUp() override
    {
        ClerkRace::SetUp();
        // Firm 10 names station 1 both as its own station and by a link, so the delete has both
        // kinds of reference to clear in each case. The LwDepend rows list the two columns that
        // refer to a station's Id.
        admin.Exec(QStringLiteral("INSERT INTO RefRWS (Id, Name) VALUES (1, 'Обь'), (2, 'Тайга');"
                                  "INSERT INTO Firm (code, name, DefRWS) VALUES (10, 'Ромашка', 1), (11, 'Лютик', 2);"
                                  "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (10, 1);"
                                  "INSERT INTO LwDepend VALUES ('RefRWS', 'Id', 'RefFirmRWS', 'RWSCode', NULL),"
                                  " ('RefRWS', 'Id', 'Firm', 'DefRWS', NULL)"));
        ReopenAsClerks({});
        OpenWriter();
    }
};

} // namespace

TEST_P(StationRace, the_second_waits_for_the_first_and_nothing_is_left_naming_the_deleted_station)
{
    const StationRaceCase& c = GetParam();
    TRefRWSTable station(QStringLiteral("A"));
    bool deleted = false;
    // Race takes this by reference and may fill it. It is then called after the delete and before
    // the commit, the moment when the other clerk's statement has to wait.
    std::function<void()> inside;
    const QString refusal = Race(c.first == First::Writer, QString::fromUtf8(c.statement), inside, [&] {
        PgTransaction transaction(a->Connection());
        deleted = station.DeleteByKey(1);
        if (inside)
            inside();
        transaction.Commit();
    });

    EXPECT_TRUE(deleted);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM RefRWS WHERE Id = 1")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM RefFirmRWS WHERE RWSCode = 1")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM Firm WHERE DefRWS = 1")), QStringLiteral("0"));
    // Only a writer who comes after the delete gets a refusal. One who came first succeeds, and
    // his reference then goes with the station.
    if (c.first == First::Removal)
        EXPECT_EQ(refusal,
                  QStringLiteral("Запись справочника RefRWS с кодом 1 удалена: ссылку на нее записать нельзя"));
    else
        EXPECT_EQ(refusal, QString());
}

// Two kinds of reference, a link row and a firm's own station, each tried in both orders.
INSTANTIATE_TEST_SUITE_P(
    Clerks, StationRace,
    ::testing::Values(StationRaceCase{"a_link_written_before_the_delete_goes_with_the_station", First::Writer,
                                      "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (11, 1)"},
                      StationRaceCase{"a_firms_own_station_set_before_the_delete_is_cleared", First::Writer,
                                      "UPDATE Firm SET DefRWS = 1 WHERE code = 11"},
                      StationRaceCase{"a_link_written_during_the_delete_waits_and_is_refused", First::Removal,
                                      "INSERT INTO RefFirmRWS (FrmCode, RWSCode) VALUES (11, 1)"},
                      StationRaceCase{"a_firms_own_station_set_during_the_delete_waits_and_is_refused", First::Removal,
                                      "UPDATE Firm SET DefRWS = 1 WHERE code = 11"}),
    PrintedCaseName());
