/*
 * Checks the branch functions against real tables, from finding the current branch to building
 * conditions, filters and look-up lists from it. The current branch is program-wide, and names and
 * rights are held once read, so a test first writes the tables, then resets what is held, sets the
 * branch with SetCurCou and only then asks. Conditions are judged by the ids they select from a
 * small table as well as by their text. The tests of the current branch itself log on as a
 * separate role, whose rights are written before the connection opens or read again by switching
 * them off and on.
 */
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltselect.h"
#include "libmain/rights/usrrights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/cousection.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/refs/fltcou.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

namespace {

// Keeps the program-wide branch state of a test to itself.
class CouState {
public:
    // Names and rights held from an earlier test are dropped, so the first question reads this
    // test's tables. The current branch is not touched here; a test that depends on it calls
    // SetCurCou itself.
    CouState()
    {
        ResetCouNames();
        ResetCouRights();
    }
    // Also puts the current branch back to 0, since it would otherwise stay set for the next test
    // in the same process.
    ~CouState()
    {
        SetCurCou(0);
        ResetCouNames();
        ResetCouRights();
    }
};

// The state is a member, not a pair of calls in SetUp and TearDown: its constructor runs before
// SetUp and its destructor after TearDown, also when an ASSERT leaves the test early.
class CouBranches : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The values sit around the borders of the conditions: NULL and 0 for rows without a
        // branch, 20 and 21 on both sides of the city's limit, 101 and 102 for regional branches.
        // The id differs from the branch, for example id 4 holds branch 5 and id 6 holds branch
        // 20, so expected lists below are ids.
        admin.Exec(QStringLiteral("CREATE TABLE regrows (id int PRIMARY KEY, Reg int);"
                                  "INSERT INTO regrows VALUES (1, NULL), (2, 0), (3, 1), (4, 5), (5, 7), (6, 20),"
                                  " (7, 21), (8, 101), (9, 102);"
                                  "GRANT SELECT ON regrows TO PUBLIC"));
    }
    // The ids of regrows that the condition selects.
    QString Rows(const QString& condition)
    {
        // The alias t lets both "t.Reg" and plain "Reg" work as the column. An empty condition
        // becomes "true" and selects the nine rows; the order inside string_agg makes the answer
        // comparable as text.
        return admin
            .Exec(QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM regrows t WHERE ")
                  + (condition.isEmpty() ? QStringLiteral("true") : condition))
            .ValueAt(0, 0)
            .toString();
    }
    CouState state;
};

// A user with the rights "Текущий" of the groups "Филиал" and "RUZ" as the
// test gives them.
class CurrentCou : public CouBranches {
protected:
    // Joins the three places that must agree: the row in UsrList, the owner of the right in
    // UsrRights and, through the role's name, the login of UserConnection.
    static constexpr int kUser = 41;
    TestRole user{admin, QStringLiteral("lwt_cou")};

    void SetUp() override
    {
        CouBranches::SetUp();
        // The connection logs on by name while rights are stored by code; this row leads from one
        // to the other.
        admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES ($1, $2)"),
                         {kUser, user.Name()});
    }
    // Defines the group, then the right "Текущий" inside it, then the user's value for that right.
    // The order matters because the value is stored under the key that the second insert returns.
    // Needs the UsrList row made in SetUp for the right to reach the role.
    void Grant(const QString& group, int kind, const QString& value)
    {
        // The right of the group is the one the test defines, in place of
        // the one every database declares.
        admin.ExecParams(QStringLiteral("DELETE FROM DefRights WHERE Path=$1 OR (Name=$1 AND Path IS NULL)"), {group});
        // The group itself is a row without a path; the right below names the group in its Path.
        admin.ExecParams(QStringLiteral("INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ($1, NULL, 0, 1)"),
                         {group});
        // The kind decides how the value is kept: the tests pass 3 for a set of values and 4 for
        // text. RETURNING hands back the generated key, so no second query has to find it.
        const int right = admin
                              .ExecParams(QStringLiteral("INSERT INTO DefRights (Name, Path, Kind, VarLst) VALUES"
                                                         " ('Текущий', $1, $2, $3) RETURNING RKey"),
                                          {group, kind, QStringLiteral("Центр.;Железн.;Город;Бар;Бер;Бол")})
                              .ValueAt(0, 0)
                              .toInt();
        // The value holds short branch names, several of them parted by semicolons, not codes.
        admin.ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Value) VALUES ($1, $2, $3)"),
                         {right, kUser, value});
    }
    // Opens a connection of its own under the test role. A right granted after this call is seen
    // only once Rights has been switched off and on again, as the section test does. The caller
    // owns the connection and must keep it alive while using its Rights.
    std::unique_ptr<TLwDatabase> UserConnection()
    {
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(QStringLiteral("CouUser"));
        // Both settings come before Open, so that the connection is opened with its rights and
        // Rights can be used as soon as this method returns.
        d->UsrExist = true;
        d->SetWithRights(true);
        // A copy of the fixture's parameters in which only the user is replaced, so the role
        // reaches the same test database.
        PgParams p = db.Params();
        p[QStringLiteral("user")] = user.Name();
        d->SetConnectParams(p);
        d->Open();
        return d;
    }
};

} // namespace

// Each case sets up the sources anew and shows which one decides: the regional group, then the
// city group, then a region table, but only when it has exactly one row.
TEST_F(CurrentCou, the_branch_comes_from_the_rights_or_the_one_region_row)
{
    struct Case {
        const char* what;
        const char* regional; // "Филиал"/"Текущий", set of values; null: not defined
        const char* city;     // "RUZ"/"Текущий", text
        int regionRows;       // rows of RkcRegion; -1: no such table
        int expected;
    };
    // In the first case "Бер" gives 102 although the city group names "Центр." too. In the second,
    // "Город;Центр." stands for 20 and 1, and 1 wins although it is written last. Two region rows,
    // 7 and 8, leave the branch open, so the answer is 0.
    const Case cases[] = {
        {"the regional group wins", "Бер", "Центр.", -1, 102},
        {"the lowest city code first", nullptr, "Город;Центр.", -1, 1},
        {"a one-row region table", nullptr, nullptr, 1, 7},
        {"a two-row region table", nullptr, nullptr, 2, 0},
        {"nothing at all", nullptr, nullptr, -1, 0},
    };
    for (const Case& c : cases) {
        // The region table is dropped and not just emptied, because its absence is a case of its
        // own. Without this cleaning the rights of the first case would answer for the later ones.
        admin.Exec(QStringLiteral("DELETE FROM UsrRights; DELETE FROM DefRights; DROP TABLE IF EXISTS RkcRegion"));
        // A null pointer leaves the right undefined, which differs from a right that is defined
        // with an empty value.
        if (c.regional)
            Grant(QStringLiteral("Филиал"), 3, QString::fromUtf8(c.regional));
        if (c.city)
            Grant(QStringLiteral("RUZ"), 4, QString::fromUtf8(c.city));
        // With -1 the table is not created. The role of the test reads it, hence the grant to
        // PUBLIC.
        if (c.regionRows >= 0) {
            admin.Exec(QStringLiteral("CREATE TABLE RkcRegion (Code int); GRANT SELECT ON RkcRegion TO PUBLIC"));
            // The codes count up from 7, so a single row gives the expected 7 and a second row
            // adds 8.
            for (int i = 0; i < c.regionRows; ++i)
                admin.Exec(QStringLiteral("INSERT INTO RkcRegion VALUES (%1)").arg(7 + i));
        }
        // Opened only after the rights and the region table of the case are in place, as the
        // rights are read from what is there.
        auto d = UserConnection();
        ResetCouNames();
        EXPECT_EQ(FindCurrentCouCode(d->Rights.get(), QStringLiteral("CouUser")), c.expected) << c.what;
    }
}

// Walks one connection through three states: no branch, branch 2 by a right granted later, and
// branch 1 after that right is changed.
TEST_F(CurrentCou, the_section_stops_the_start_without_a_branch_and_follows_reloaded_rights)
{
    // A database of several branches: the one-row region table of a new
    // database is emptied, so only the rights can name the branch.
    admin.Exec(QStringLiteral("DELETE FROM RkcRegion"));
    auto d = UserConnection();
    {
        // The inner block ends this section before the next one is attached to the same
        // connection.
        TCouSection section;
        section.SetDatabase(d.get());
        // A failed start is reported twice, by the result and by a message to the user; the
        // message text is compared whole.
        EXPECT_FALSE(section.Init());
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("У вас в доступах не проставлен текущий RUZ.\nОбратитесь к сисадмину!")});
    }
    Grant(QStringLiteral("RUZ"), 4, QStringLiteral("Железн."));
    // The connection was opened before the grant, so the rights have to be read again before a new
    // section can find "Железн.", which is branch 2.
    d->Rights->SetActive(false);
    d->Rights->SetActive(true);
    TCouSection section;
    section.SetDatabase(d.get());
    ASSERT_TRUE(section.Init());
    EXPECT_EQ(section.CurCou(), 2);
    // The rights are read again: the branch follows them.
    admin.Exec(QStringLiteral("UPDATE UsrRights SET Value = 'Центр.'"));
    // Init is not called again. Switching the rights off and on is enough to move the started
    // section from 2 to 1.
    d->Rights->SetActive(false);
    d->Rights->SetActive(true);
    EXPECT_EQ(section.CurCou(), 1);
}

// Covers the three kinds of code, then shows that names are held: a change in LwReg appears only
// after ReloadCouNames.
TEST_F(CouBranches, names_come_from_the_branch_table)
{
    struct Case {
        int code;
        const char* formatted;
        const char* shortName;
    };
    // Code 0 gives an empty text, while 15, which has no name, still shows its number as "15 - ".
    // The full name goes into the formatted text and the short one is separate.
    const Case cases[] = {
        {0, "", ""}, {15, "15 - ", ""}, {102, "102 - Бердский", "Бер"}, {1, "1 - Центральный", "Центр."}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCouName(c.code), QString::fromUtf8(c.formatted)) << c.code;
        EXPECT_EQ(GetCouShortName(c.code), QString::fromUtf8(c.shortName)) << c.code;
    }
    admin.Exec(QStringLiteral("UPDATE LwReg SET Name = 'Бердский филиал' WHERE Id = 102"));
    // The table already has the new name, but the one read by the loop above is still given.
    EXPECT_EQ(GetCouName(102), QStringLiteral("Бердский"));
    ReloadCouNames();
    EXPECT_EQ(GetCouName(102), QStringLiteral("Бердский филиал"));
}

// Compares the text of each condition and then runs it, so a condition that looks right but picks
// the wrong rows fails too.
TEST_F(CouBranches, branch_conditions_select_the_rows_of_the_branch)
{
    struct Case {
        const char* what;
        int curCou;
        const char* conjunction;
        int code;
        const char* sql;
        const char* rows;
    };
    // For the city the condition is a range: with a limit of 20, NULL counts as 0, so ids 1 to 6
    // are selected and id 7 with branch 21 is not. A plain branch without a code gives no
    // condition, and other codes compare for equality, as 102 selects id 9 only.
    const Case cases[] = {
        {"no code for a plain branch", 5, "", 0, "", "1,2,3,4,5,6,7,8,9"},
        {"no code for the city head", 20, "", 0, "COALESCE(t.Reg,0)<=20", "1,2,3,4,5,6"},
        {"a code with a conjunction", 5, "AND", 7, "AND t.Reg=7", "5"},
        {"the city asked by the regional head", 100, "", 20, "COALESCE(t.Reg,0)<=20", "1,2,3,4,5,6"},
        {"a regional branch", 100, "", 102, "t.Reg=102", "9"},
    };
    for (const Case& c : cases) {
        // The current branch must be set before the condition is built: with code 0 it alone
        // decides between no condition and the city's range.
        SetCurCou(c.curCou);
        const QString sql = MakeCouWhere(QString::fromLatin1(c.conjunction), c.code, nullptr, QStringLiteral("t.Reg"));
        EXPECT_EQ(sql, QString::fromLatin1(c.sql)) << c.what;
        QString condition = sql;
        // Rows writes the WHERE itself, so a leading "AND " would make the statement invalid; four
        // characters are cut off.
        if (condition.startsWith(QStringLiteral("AND ")))
            condition = condition.mid(4);
        EXPECT_EQ(Rows(condition), QString::fromLatin1(c.rows)) << c.what;
    }
}

// The same check mark on 20 means different things: for the regional head it takes in the city's
// branches, for the city head just branch 20.
TEST_F(CouBranches, the_head_branch_filter_widens_the_city_for_the_regional_head)
{
    struct Case {
        const char* what;
        int curCou;
        QList<int> checked;
        const char* rows;
    };
    // With 20 and 102 checked, the regional head gets branches 1, 5, 7, 20 and 102, which are ids
    // 3, 4, 5, 6 and 9. Rows with NULL or 0 stay out, unlike in the range of MakeCouWhere. The
    // city head with 20 and 5 gets ids 6 and 4 only.
    const Case cases[] = {
        {"the regional head choosing the city and Berdsk", 100, {20, 102}, "3,4,5,6,9"},
        {"the regional head choosing Barabinsk", 100, {101}, "8"},
        {"the city head choosing the city itself", 20, {20, 5}, "4,6"},
    };
    for (const Case& c : cases) {
        SetCurCou(c.curCou);
        TDBFlt filter;
        TFltCou* field = AddCouBitsFilter(filter, QStringLiteral("Reg"));
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_EQ(field->Name(), QStringLiteral("FltCou"));
        EXPECT_TRUE(field->FindItem(c.curCou).checked) << c.what;
        // The user's own branch starts checked. It is cleared first so that the case's list alone
        // decides; in the last case the loop checks 20 again.
        field->SetItemChecked(c.curCou, false);
        for (int code : c.checked)
            field->SetItemChecked(code, true);
        // The prefix turns the column into t.Reg, matching the alias in Rows.
        field->SetPrefix(QStringLiteral("t"));
        EXPECT_EQ(Rows(field->GetSql()), QString::fromLatin1(c.rows)) << c.what << " " << field->GetSql().toStdString();
        // Through MakeCouWhere, the field's column is the one asked for.
        EXPECT_EQ(Rows(MakeCouWhere(QString(), 0, field, QStringLiteral("Reg"))), QString::fromLatin1(c.rows));
        EXPECT_EQ(field->FieldName(), QStringLiteral("Reg"));
    }
    // A plain branch has nothing to choose from, so no field is made and callers must expect a
    // null pointer. The same filter then takes a field for the city head.
    SetCurCou(5);
    TDBFlt filter;
    EXPECT_EQ(AddCouBitsFilter(filter, QStringLiteral("Reg")), nullptr);
    SetCurCou(20);
    TFltCou* city = AddCouBitsFilter(filter, QStringLiteral("Reg"));
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->ItemCount(), 12); // 1..11 and 20
}

TEST_F(CouBranches, lookups_offer_the_branches_the_user_may_pick)
{
    // A look-up line is "text;code". Taking the last section keeps the code even if the name
    // should contain a semicolon.
    auto codes = [](const QStringList& lines) {
        QStringList out;
        for (const QString& line : lines)
            out.append(line.section(u';', -1));
        return out.join(u',');
    };
    // The regional head is offered 20, 100 and 101 to 123, which makes 25 codes in this order.
    QStringList regional{QStringLiteral("20"), QStringLiteral("100")};
    for (int c = 101; c <= 123; ++c)
        regional.append(QString::number(c));
    struct Case {
        const char* what;
        int curCou;
        int code, first;
        bool byHead, withHead, all;
        QString codes;
    };
    // The lists start from the own branch 5. A card on branch 7 with the head adds 7 and 20 in
    // order of code, while a code without a name, 15 or 0, is put in front so that the card can
    // still show what it holds.
    const Case cases[] = {
        {"the regional head by head", 100, 100, 1, true, false, false, regional.join(u',')},
        {"a card of a city branch with the head", 5, 7, 1, false, true, false, QStringLiteral("5,7,20")},
        {"a code without a name comes first", 5, 15, 1, false, false, false, QStringLiteral("15,5")},
        {"a card without a branch", 5, 0, 1, false, false, false, QStringLiteral("0,5")},
    };
    for (const Case& c : cases) {
        SetCurCou(c.curCou);
        EXPECT_EQ(codes(CouLookupItems(c.code, c.first, c.byHead, c.withHead, c.all)), c.codes) << c.what;
    }
    SetCurCou(5);
    // Without the head, card branch 7 does not displace branch 5 from the first line. Below, a
    // first code of 0 gives a line with an empty text and code 0.
    EXPECT_EQ(CouLookupItems(7, 1, false, false, false).first(), QStringLiteral("5 - Дзержинский;5"));
    EXPECT_EQ(CouLookupItems(0, 0, false, false, false).first(), QStringLiteral(";0"));
    // Several branches are written with their short names; a single one is written in full.
    EXPECT_EQ(CouCheckListText({5, 102}), QStringLiteral("5 - Дзержин.,102 - Бер"));
    EXPECT_EQ(CouCheckListText({102}), QStringLiteral("102 - Бердский"));
}

// Kind 0 allows the own branch, 1 the listed branches and 2 every branch. A user without a row is
// treated as kind 0.
TEST_F(CouBranches, rights_on_branches_by_kind)
{
    const int user = a->UserCode();
    struct Case {
        const char* what;
        int kind; // -1: no row
        QList<int> listed;
        int code;
        bool allowed;
    };
    // A list replaces the own branch and does not add to it: with 7 and 101 listed, the user's own
    // branch 5 is refused.
    const Case cases[] = {
        {"no row: own branch", -1, {}, 5, true},
        {"no row: another branch", -1, {}, 7, false},
        {"own only", 0, {}, 5, true},
        {"listed without the own branch", 1, {7, 101}, 5, false},
        {"listed", 1, {7, 101}, 101, true},
        {"all", 2, {}, 123, true},
    };
    SetCurCou(5);
    for (const Case& c : cases) {
        admin.Exec(QStringLiteral("DELETE FROM CouLstRights; DELETE FROM CouHdrRights"));
        if (c.kind >= 0) {
            // The list rows refer to the header by its generated Id, so the header goes in first
            // and hands the Id back.
            const int hdr = admin
                                .Exec(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (%1, %2)"
                                                     " RETURNING Id")
                                          .arg(user)
                                          .arg(c.kind))
                                .ValueAt(0, 0)
                                .toInt();
            for (int code : c.listed)
                admin.Exec(
                    QStringLiteral("INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (%1, %2)").arg(hdr).arg(code));
        }
        // Needed after each change of the tables, otherwise the rights held from the previous case
        // would answer.
        ResetCouRights();
        EXPECT_EQ(HasCouRight(c.code), c.allowed) << c.what;
        // The case's -1 for a missing row is expected back as 0.
        EXPECT_EQ(GetCouRightsKind(), std::max(c.kind, 0)) << c.what;
    }
    EXPECT_EQ(GetCouRightsKindName(1), QStringLiteral("по списку"));
    // A kind outside the known ones gives an empty name.
    EXPECT_EQ(GetCouRightsKindName(3), QString());
}

TEST_F(CouBranches, branch_settings_lists_keep_one_copy_per_branch)
{
    // The integer column holds the branch. "Орг" is there once for branch 1 and once for 102, and
    // the "ИНН" row has NULL, so it belongs to no branch.
    admin.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ZpIniFile (Id int GENERATED BY DEFAULT AS IDENTITY,"
                              " Section varchar(60) COLLATE ci, Name varchar(60) COLLATE ci,"
                              " Value varchar(255) COLLATE ci, IntVal int);"
                              "GRANT ALL ON ZpIniFile TO PUBLIC;"
                              "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                              " ('ZpMainPars', 'Орг', 'Центральный отдел', 1), ('ZpMainPars', 'Орг', 'Бердск', 102),"
                              " ('ZpMainPars', 'ИНН', '5400000000', NULL)"));
    TCouSqlTStrings city(QStringLiteral("ZpIniFile"), QStringLiteral("A"), QStringLiteral("ZpMainPars"));
    // Set before Load, as it limits what is read: neither the row of 102 nor the one with NULL
    // gets into the list.
    city.Cou = 1;
    ASSERT_TRUE(city.Load());
    EXPECT_EQ(city.Items(), QStringList{QStringLiteral("Орг=Центральный отдел")});
    EXPECT_EQ(city.GetObject(0), 1);

    // Cou is left alone here, and then only the row whose branch is NULL is read.
    TCouSqlTStrings none(QStringLiteral("ZpIniFile"), QStringLiteral("A"), QStringLiteral("ZpMainPars"));
    ASSERT_TRUE(none.Load());
    EXPECT_EQ(none.Items(), QStringList{QStringLiteral("ИНН=5400000000")});

    // Saving one branch replaces its rows only, also with another integer
    // column name.
    admin.Exec(QStringLiteral("ALTER TABLE ZpIniFile RENAME COLUMN IntVal TO Branch"));
    UseB();
    TCouSqlTStrings berdsk(QStringLiteral("ZpIniFile"), QStringLiteral("B"), QStringLiteral("ZpMainPars"));
    // Must also be set before Load, since the column IntVal no longer exists under that name.
    berdsk.IntColumn = QStringLiteral("Branch");
    berdsk.Cou = 102;
    ASSERT_TRUE(berdsk.Load());
    // The first call changes the value that was loaded, the second adds a name that branch 102 did
    // not have.
    berdsk.SetValue(QStringLiteral("Орг"), QStringLiteral("Бердский отдел"));
    berdsk.SetValue(QStringLiteral("Счет"), QStringLiteral("40101"));
    ASSERT_TRUE(berdsk.Save());
    // COALESCE shows the row without a branch as /0. The expected text proves that saving 102 left
    // the rows of NULL and 1 as they were.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT string_agg(Name || '=' || Value || '/' || COALESCE(Branch, 0), ';'"
                                       " ORDER BY COALESCE(Branch, 0), Name) FROM ZpIniFile"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("ИНН=5400000000/0;Орг=Центральный отдел/1;Орг=Бердский отдел/102;Счет=40101/102"));
}

// Follows one filter field through its starting value, the rows offered for it and whether the
// user may change it.
TEST_F(CouBranches, the_branch_choice_starts_on_the_users_branch_or_offers_only_the_listed_ones)
{
    const int user = a->UserCode();
    struct Case {
        const char* what;
        int curCou;
        int kind; // -1: no row
        QList<int> listed;
        const char* value;       // the preset choice (0: none)
        const char* selectWhere; // the book's rows offered
        bool userMayChange;
        bool restored;
    };
    // With a list the field starts on 0 and offers Id IN (7,101), because the own branch 5 is not
    // among the permitted ones. Only the head branch gets a field that the user may change and
    // that takes back its saved state.
    const Case cases[] = {
        {"own branch", 5, -1, {}, "5", "", false, false},
        {"listed branches", 5, 1, {7, 101}, "0", "Id IN (7,101)", false, false},
        {"a head branch", 20, 2, {}, "20", "", true, true},
    };
    for (const Case& c : cases) {
        admin.Exec(QStringLiteral("DELETE FROM CouLstRights; DELETE FROM CouHdrRights"));
        if (c.kind >= 0) {
            const int hdr = admin
                                .Exec(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES (%1, %2)"
                                                     " RETURNING Id")
                                          .arg(user)
                                          .arg(c.kind))
                                .ValueAt(0, 0)
                                .toInt();
            for (int code : c.listed)
                admin.Exec(
                    QStringLiteral("INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (%1, %2)").arg(hdr).arg(code));
        }
        // Rights and branch are settled before AddCouFilter, which sets up the field from them at
        // the moment it is made.
        ResetCouRights();
        SetCurCou(c.curCou);
        TDBFlt filter;
        TFltSelect* field = AddCouFilter(filter, QStringLiteral("Plc.Reg"), nullptr, QStringLiteral("FltCou"),
                                         QStringLiteral(" места"));
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_EQ(field->Name(), QStringLiteral("FltCou"));
        // A choice of several branches says so with "...".
        EXPECT_EQ(field->Title(), QStringLiteral("RUZ места..."));
        EXPECT_EQ(field->SelectedCode().toString(), QString::fromUtf8(c.value)) << c.what;
        EXPECT_EQ(field->SelectWhere, QString::fromUtf8(c.selectWhere)) << c.what;
        EXPECT_EQ(!field->UsrReadOnly, c.userMayChange) << c.what;
        EXPECT_EQ(field->CanRestored, c.restored) << c.what;
    }
    // While all branches are visible the user outside the head may widen it.
    ResetCouRights();
    // The rights row of the last case, kind 2, is still in the tables here; the branch is again
    // one outside the head.
    SetCurCou(5);
    SetAllCouVisible(true);
    TDBFlt filter;
    EXPECT_FALSE(AddCouFilter(filter, QStringLiteral("Reg"), nullptr, QStringLiteral("FltCou"))->UsrReadOnly);
    // Put back by hand, because CouState does not reset this switch and it would carry over into
    // later tests.
    SetAllCouVisible(false);
}
