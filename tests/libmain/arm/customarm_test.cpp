/*
 * Checks how a workstation reads its command line, runs its chain of start steps and manages its
 * sections. StepArm replaces the steps with recorders, so most tests need no database, while the
 * two connection tests run a plain TCustomArm. CountingSection writes the calls it gets into a
 * static log, from which the order of loading and closing is read. Sections come from a registry
 * that CreateSections goes through, and errors and help leave through the hooks of ArmServices.
 * Registry, hooks and current database are global, so ArmChainTest resets them after each test.
 */
#include "libmain/arm/customarm.h"

#include "libmain/arm/reportsettings.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "platform/exception.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

// Puts a program path first, as argv has it; the switches expected below do not include it.
QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out{QStringLiteral("/opt/wagebook")};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

TEST(ArmSwitches, drop_one_leading_slash_or_dash_and_compare_whole_words_without_case)
{
    // Blanks are trimmed on both sides of the dropped sign: " -debug " gives debug and "/
    // NotUpdate" gives NotUpdate. A lone slash, a lone dash and blanks leave nothing and are
    // dropped, while a bare H counts as a switch.
    TCustomArm arm(Args({"/Alias", " -debug ", "H", "/", "-", "  ", "/ NotUpdate"}));
    EXPECT_EQ(arm.Switches(), (QStringList{QStringLiteral("Alias"), QStringLiteral("debug"), QStringLiteral("H"),
                                           QStringLiteral("NotUpdate")}));
    EXPECT_TRUE(arm.HasSwitch(QStringLiteral("alias")));
    EXPECT_TRUE(arm.HasSwitch(QStringLiteral("DEBUG")));
    // A prefix of debug is not enough.
    EXPECT_FALSE(arm.HasSwitch(QStringLiteral("Deb")));
}

// A workstation that records its steps and can fail any of them.
class StepArm : public TCustomArm {
public:
    using TCustomArm::TCustomArm;
    QStringList steps;
    QString failAt;

    // The name is recorded before the verdict, so a failing step is still the last entry of the
    // list. An empty failAt matches no name and lets every step pass.
    bool Step(const char* name)
    {
        steps << QString::fromLatin1(name);
        return failAt != QLatin1String(name);
    }
    bool Login() override { return Step("Login"); }
    bool Connect() override { return Step("Connect"); }
    bool RegisterRights() override { return Step("RegisterRights"); }
    bool SelectWorkGroup() override { return Step("SelectWorkGroup"); }
    // The step has no result to return, so naming it in failAt changes nothing; it can end the
    // start only by throwing.
    void CreateSections() override
    {
        Step("CreateSections");
        TCustomArm::CreateSections();
    }
    bool AfterConnect() override { return Step("AfterConnect"); }
    bool PrepareSession() override { return Step("PrepareSession"); }
    // The base version runs only when the step is not told to fail, so a failure here leaves the
    // sections uninitialised.
    bool InitSections() override { return Step("InitSections") && TCustomArm::InitSections(); }
    bool LoadSections() override { return Step("LoadSections") && TCustomArm::LoadSections(); }
    bool CanStop() override { return Step("CanStop"); }
    void CloseSections() override
    {
        Step("CloseSections");
        TCustomArm::CloseSections();
    }
};

// Holds what the tests share and puts the global state back. The scope is declared after the
// dialogs it refers to, so it is destroyed before them.
class ArmChainTest : public ::testing::Test {
protected:
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};
    void SetUp() override { ProgramId().clear(); }
    void TearDown() override
    {
        ClearArmSectionRegistry();
        // Tests install hooks that capture their local variables by reference. Those variables are
        // gone when the test body ends, so the hooks must not stay for the next test.
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

TEST_F(ArmChainTest, runs_the_steps_in_order_and_starts_once)
{
    StepArm arm(Args({}));
    arm.SetCurrent();
    ASSERT_TRUE(arm.Run());
    EXPECT_EQ(arm.steps, (QStringList{"Login", "Connect", "RegisterRights", "SelectWorkGroup", "CreateSections",
                                      "AfterConnect", "PrepareSession", "InitSections", "LoadSections"}));
    EXPECT_TRUE(arm.Started);
    // With the list emptied, a second Run must return true without going through any step again.
    arm.steps.clear();
    EXPECT_TRUE(arm.Run());
    EXPECT_TRUE(arm.steps.isEmpty());
}

TEST_F(ArmChainTest, the_first_failing_step_ends_the_start)
{
    // A new workstation for each failing step, so that neither the recorded steps nor Started come
    // from the turn before.
    for (const char* step : {"Login", "Connect", "RegisterRights", "AfterConnect", "InitSections"}) {
        StepArm arm(Args({}));
        arm.failAt = QString::fromLatin1(step);
        EXPECT_FALSE(arm.Run()) << step;
        EXPECT_EQ(arm.steps.last(), QString::fromLatin1(step));
        EXPECT_FALSE(arm.Started);
    }
}

TEST_F(ArmChainTest, help_switch_shows_the_help_and_stops_before_any_login)
{
    for (const char* sw : {"/?", "-h", "H"}) {
        QStringList shown;
        // Installed anew in each turn, because the lambda refers to the list of that turn.
        ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList& lines) { shown = lines; };
        StepArm arm(Args({sw}));
        arm.SetCurrent();
        arm.SetArmLabel(QStringLiteral("wagebook"));
        EXPECT_FALSE(arm.Run());
        EXPECT_TRUE(arm.steps.isEmpty()) << sw;
        // Stops the test here if no help came, since last() below must not be called on an empty
        // list.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.contains(QStringLiteral("  /Alias - Выбор алиаса")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Запуск: wagebook [Параметры]")));
        EXPECT_EQ(shown.last(), QStringLiteral("  Нажмите любую клавишу ..."));
    }
}

// The workstation creates its sections itself through a factory, so the log and the name of the
// failing section are static, where a test can reach them without having the objects. They outlive
// a test, which is why the one that uses them sets them first.
class CountingSection : public TCustomArmSection {
public:
    static inline QStringList log;
    static inline QString failLoad;
    bool Init() override
    {
        // Records whether the section's own database is the current one at the time of Init.
        log << Name() + QStringLiteral(":Init:") + (CurDatabase() == Database() ? "cur" : "other");
        return true;
    }
    bool Load() override
    {
        log << Name() + QStringLiteral(":Load");
        return Name() != failLoad;
    }
    bool Edit() override
    {
        // Answering false means the trouble was not put right: in the log below no second Load of
        // B follows its Edit.
        log << Name() + QStringLiteral(":Edit");
        return false;
    }
    void Save() override { log << Name() + QStringLiteral(":Save"); }
    void Close() override { log << Name() + QStringLiteral(":Close"); }
};

TEST_F(ArmChainTest, creates_registered_sections_in_order_and_closes_them_when_loading_fails)
{
    CountingSection::log.clear();
    CountingSection::failLoad = QStringLiteral("B");
    RegisterArmSection<CountingSection>(QStringLiteral("A"), QStringLiteral("Первая"));
    RegisterArmSection<CountingSection>(QStringLiteral("B"));
    // Names are compared without case, so "a" collides with the registered "A".
    EXPECT_THROW(RegisterArmSection<CountingSection>(QStringLiteral("a")), Exception);
    StepArm arm(Args({}));
    arm.SetCurrent();
    ASSERT_TRUE(arm.Run()); // the base CanStop lets the program start
    EXPECT_EQ(arm.SectionCount(), 2);
    EXPECT_EQ(arm.SectionByName(QStringLiteral("a"))->Caption(), QStringLiteral("Первая"));
    EXPECT_EQ(arm.SectionByName(QStringLiteral("B"))->Caption(), QStringLiteral("B"));
    // Both sections are initialised before either is loaded. B fails to load and is offered for
    // editing, and then both are closed in the order of creation, including A, which had loaded
    // well.
    EXPECT_EQ(CountingSection::log,
              (QStringList{"A:Init:cur", "B:Init:cur", "A:Load", "B:Load", "B:Edit", "A:Close", "B:Close"}));
    EXPECT_TRUE(arm.steps.contains(QStringLiteral("CanStop")));
    EXPECT_THROW(arm.SectionByName(QStringLiteral("C")), Exception);
    EXPECT_THROW(arm.AddSection([] { return std::make_unique<CountingSection>(); }, QStringLiteral("b")), Exception);
}

TEST_F(ArmChainTest, a_duplicate_section_ends_the_start_through_the_handler)
{
    // A program's workstation adds its own section under a registered name.
    class Duplicating : public StepArm {
    public:
        using StepArm::StepArm;
        void CreateSections() override
        {
            // Added before the registered sections, so the clash arises when the base class comes
            // to PAY, and the message carries that spelling.
            AddSection([] { return std::make_unique<CountingSection>(); }, QStringLiteral("Pay"));
            StepArm::CreateSections();
        }
    };
    RegisterArmSection<CountingSection>(QStringLiteral("PAY"));
    QStringList shown;
    ArmServices().ShowError = [&](const std::exception& e) { shown << QString::fromUtf8(e.what()); };
    Duplicating arm(Args({}));
    arm.SetCurrent();
    // The exception does not leave Run: it goes to ShowError, and Run returns false.
    EXPECT_FALSE(arm.Run());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Секция PAY уже есть")});
    EXPECT_FALSE(arm.steps.contains(QStringLiteral("AfterConnect")));
}

TEST_F(ArmChainTest, renaming_a_section_keeps_a_caption_of_its_own)
{
    StepArm arm(Args({}));
    TCustomArmSection* s = arm.AddSection([] { return std::make_unique<CountingSection>(); }, QStringLiteral("Old"));
    arm.AddSection([] { return std::make_unique<CountingSection>(); }, QStringLiteral("Other"));
    // Until a caption is set, it follows the name, so the rename shows in it; after SetCaption
    // below it no longer does.
    s->SetName(QStringLiteral("New"));
    EXPECT_EQ(s->Caption(), QStringLiteral("New"));
    s->SetCaption(QStringLiteral("Своя"));
    s->SetName(QStringLiteral("Newer"));
    EXPECT_EQ(s->Caption(), QStringLiteral("Своя"));
    EXPECT_THROW(s->SetName(QStringLiteral("OTHER")), Exception);
}

TEST_F(ArmChainTest, a_failed_connection_is_reported_and_ends_the_start)
{
    TCustomArm arm(Args({}));
    arm.SetCurrent();
    // The client library takes a host that begins with a slash as a socket directory, so the
    // attempt fails on this machine without using the network.
    PgParams p{{QStringLiteral("host"), QStringLiteral("/nonexistent")},
               {QStringLiteral("dbname"), QStringLiteral("x")}};
    arm.GetDatabase()->SetConnectParams(p);
    EXPECT_FALSE(arm.Run());
    // The system's words as an error; the client library's under them.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("Нет связи с базой "));
    EXPECT_EQ(dialogs.Calls()[0].type, TMsgDlgType::Error);
    EXPECT_TRUE(dialogs.Calls()[0].detail.contains(QStringLiteral("/nonexistent")))
        << dialogs.Calls()[0].detail.toStdString();
}

TEST_F(ArmChainTest, records_the_start_and_checks_the_version_only_with_a_program_id)
{
    TestDatabase db;
    db.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name())"));
    // The same start is made twice, first with an empty program id and then with a real one. Only
    // the second may leave a row, so the log must hold exactly one at the end.
    for (const char* id : {"", "wgbk"}) {
        ProgramId() = QString::fromLatin1(id);
        VersionCheckOn() = false;
        TCustomArm arm(Args({}));
        arm.SetCurrent();
        arm.GetDatabase()->SetConnectParams(db.Params());
        ASSERT_TRUE(arm.Run());
        arm.Finish();
        // Drops the database of this turn, so the next workstation does not begin with it as the
        // current one.
        FreeCurDatabase();
    }
    PgResult r = db.Connection().Exec(QStringLiteral("SELECT ProgID FROM LwProgramLog"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.TextAt(0, 0), QStringLiteral("wgbk"));
}

TEST_F(ArmChainTest, an_exception_inside_the_start_is_shown_and_ends_the_run)
{
    class Throwing : public StepArm {
    public:
        using StepArm::StepArm;
        // Throws in the middle of the chain, after the steps that connect, to show that Run
        // catches what a step throws as well as heeding a false result.
        bool PrepareSession() override { throw Exception(QStringLiteral("сбой подготовки")); }
    };
    QString shown;
    ArmServices().ShowError = [&](const std::exception& e) { shown = QString::fromUtf8(e.what()); };
    Throwing arm(Args({}));
    EXPECT_FALSE(arm.Run());
    EXPECT_EQ(shown, QStringLiteral("сбой подготовки"));
}

} // namespace
