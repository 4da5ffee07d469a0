/*
 * Checks which places a user may see, by grants and by branch. A grant is a UsrSet row with
 * SprCode 229 and the place in AtrCode; SetPlaceUsers writes the rows of one place, PlaceUsers
 * reads them, and MakeUserPlacesCond turns the current user's own into an SQL condition. That
 * condition comes from a list kept in memory until it is dropped. The current branch and its
 * visibility are shared state too, so TearDown puts them back.
 */
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpplace.h"
#include "platform/pg/pgconnection.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// Places 1..3 (branches 5, 5 and 7) and the users: session A's own user
// (short name as the session knows it) and two more.
class Places : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ResetUserPlaces();
        me = a->UserCode();
        // The users must exist before any grant is saved, since the names stored with the grants
        // come from here. The session's short name is not known beforehand, so it is quoted as a
        // literal.
        admin.Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg, CalcMY) VALUES"
                                  " (1, '01', 'Первое', 'ВАГЕБУК', 5, '2007-03-01'),"
                                  " (2, '02', 'Второе', 'ВАГЕБУК', 5, '2007-03-01'),"
                                  " (3, '03', 'Третье', 'ВАГЕБУК', 7, '2007-04-01');"
                                  "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (%1, 'me', %2),"
                                  " (901, 'ivanov', 'ivanov'), (902, 'petrov', 'petrov')")
                       .arg(me)
                       .arg(PgQuoteLiteral(a->GetShortUserName())));
    }
    void TearDown() override
    {
        ResetUserPlaces();
        SetCurCou(0);
        SetAllCouVisible(false);
        TwoConnections::TearDown();
    }
    QString Grants(int place)
    {
        // The order by code makes the text comparable. Over no rows string_agg gives NULL, which
        // arrives as an empty string.
        return admin
            .Exec(QStringLiteral("SELECT string_agg(UsrCode::text || ':' || UsrName, ',' ORDER BY UsrCode)"
                                 " FROM UsrSet WHERE SprCode=229 AND AtrCode=%1")
                      .arg(place))
            .ValueAt(0, 0)
            .toString();
    }
    int me = 0;
};

} // namespace

// No grants must give a false condition; an empty one would restrict nothing and show every place.
TEST_F(Places, a_user_without_grants_sees_no_place)
{
    EXPECT_EQ(MakeUserPlacesCond(QStringLiteral("Plc.KeyPlc")), QStringLiteral("1=0"));
}

TEST_F(Places, granted_places_are_listed_and_read_again_after_a_change)
{
    // Place 3 is saved before place 1, yet the condition lists the keys in ascending order.
    SetPlaceUsers(*qa, 3, {me, 901});
    SetPlaceUsers(*qa, 1, {me});
    EXPECT_EQ(MakeUserPlacesCond(QStringLiteral("Plc.KeyPlc")), QStringLiteral("Plc.KeyPlc IN (1,3)"));
    // A change made by another program is seen once the list is dropped.
    admin.Exec(QStringLiteral("SELECT ZpSetPlaceUsers(2, ARRAY[%1])").arg(me));
    // Place 2 is already granted in the database, but the kept list still answers. Only the keys
    // are kept: the column name is put in on each call.
    EXPECT_EQ(MakeUserPlacesCond(QStringLiteral("K")), QStringLiteral("K IN (1,3)"));
    ResetUserPlaces();
    EXPECT_EQ(MakeUserPlacesCond(QStringLiteral("K")), QStringLiteral("K IN (1,2,3)"));
}

TEST_F(Places, saving_the_users_replaces_them_and_none_removes_them)
{
    SetPlaceUsers(*qa, 1, {901, 902});
    EXPECT_EQ(Grants(1), QStringLiteral("901:ivanov,902:petrov"));
    SetPlaceUsers(*qa, 1, {902});
    EXPECT_EQ(Grants(1), QStringLiteral("902:petrov"));
    SetPlaceUsers(*qa, 1, {});
    EXPECT_EQ(Grants(1), QString());
}

TEST_F(Places, renaming_a_user_keeps_his_places)
{
    SetPlaceUsers(*qa, 2, {901});
    admin.Exec(QStringLiteral("UPDATE UsrList SET UsrName='sidorov', ShrName='sidorov' WHERE UsrCode=901"));
    EXPECT_EQ(PlaceUsers(*qa, 2), QList<int>{901});
}

TEST_F(Places, grants_written_by_short_name_alone_still_count)
{
    // UsrCode is not given, so the short name is all that ties this row to the user.
    admin.Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 3, %1)")
                   .arg(PgQuoteLiteral(a->GetShortUserName())));
    EXPECT_EQ(MakeUserPlacesCond(QStringLiteral("K")), QStringLiteral("K IN (3)"));
}

TEST_F(Places, a_failed_save_leaves_the_old_users)
{
    SetPlaceUsers(*qa, 1, {901});
    {
        // The block ends without Commit, which rolls the transaction back. SetPlaceUsers must
        // therefore work inside the caller's transaction and not commit by itself.
        PgTransaction transaction(a->Connection());
        SetPlaceUsers(*qa, 1, {902});
        // The place's own write fails after its users were written: nothing stays.
    }
    EXPECT_EQ(Grants(1), QStringLiteral("901:ivanov"));
}

TEST_F(Places, two_users_saving_one_place_leave_one_whole_list)
{
    SetPlaceUsers(*qa, 1, {901});
    PgTransaction first(a->Connection());
    SetPlaceUsers(*qa, 1, {902});
    // B's save waits for A's; A commits, then B's list replaces A's whole.
    b->Connection().Exec(QStringLiteral("SET statement_timeout = 200"));
    // A's transaction is still open, so B waits and the 200 ms limit ends its statement with an
    // error. Without the wait this save would succeed.
    EXPECT_ANY_THROW(SetPlaceUsers(*qb, 1, {me, 901}));
    first.Commit();
    b->Connection().Exec(QStringLiteral("SET statement_timeout = 0"));
    SetPlaceUsers(*qb, 1, {me, 901});
    // B's list is the session's user and 901. Lists merged with A's would hold three users, 902
    // among them.
    EXPECT_EQ(PlaceUsers(*qa, 1).size(), 2);
    EXPECT_FALSE(PlaceUsers(*qa, 1).contains(902));
}

TEST_F(Places, look_ups_keep_to_the_users_branch_unless_he_is_a_head_or_all_are_visible)
{
    struct Case {
        int cou;
        bool all;
        QString cond;
    } cases[] = {
        {5, false, QStringLiteral("Plc.Reg=5")},
        {5, true, QString()},
        {20, false, QString()},
        {100, false, QString()},
    };
    for (const Case& c : cases) {
        SetCurCou(c.cou);
        SetAllCouVisible(c.all);
        EXPECT_EQ(PlaceBranchCond(QStringLiteral("Plc.")), c.cond) << c.cou;
    }
    // The loop ended with branch 100, which gives no condition and would leave a bare WHERE below.
    // Branch 5 keeps places 1 and 2; place 3 belongs to branch 7.
    SetCurCou(5);
    SetAllCouVisible(false);
    const QString rows =
        admin
            .Exec(QStringLiteral("SELECT string_agg(KeyPlc::text, ',' ORDER BY KeyPlc) FROM ZpPlace Plc WHERE ")
                  + PlaceBranchCond(QStringLiteral("Plc.")))
            .ValueAt(0, 0)
            .toString();
    EXPECT_EQ(rows, QStringLiteral("1,2"));
}

TEST_F(Places, the_branch_of_a_place_is_named_with_its_code)
{
    ResetCouNames();
    EXPECT_EQ(FormatPlaceCouName(3), QStringLiteral("7 - Ленинский"));
    // The names are not reset after this change, so the empty result shows that the place's branch
    // is read again on each call.
    admin.Exec(QStringLiteral("UPDATE ZpPlace SET Reg=NULL WHERE KeyPlc=3"));
    EXPECT_EQ(FormatPlaceCouName(3), QString());
    ResetCouNames();
}
