/*
 * Takes the payroll workstation from its command line to its finish and checks what each stage
 * reads, asks and leaves behind. Tests that start it first prepare the database and the settings,
 * then call Start, because rights and remembered values are read during the start. Much of what
 * they look at is global to the process, such as current values, settings, dictionaries and report
 * points, so a test that starts more than once calls EndStart in between. The dialog of current
 * values is replaced by a hook that counts its runs and gives a preset answer.
 */
#include "payroll/work/wgbkarm.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreportpoints.h"
#include "payroll/defs/zpmainlists.h"
#include "payroll/refs/cousqltstrings.h"
#include "payroll/refs/zpallclndr.h"
#include "tests/payroll/work/wgbkstart.h"

namespace {

// Reads the catalogue through the program's current database, not the fixture's own connection, so
// it also sees the temporary tables of the program's session. The name is lowered because
// PostgreSQL stores unquoted names in lower case. A table that does not exist gives an empty list,
// not an error.
QStringList ColumnsOf(const QString& table)
{
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT column_name::text FROM information_schema.columns WHERE table_name=lower('")
              + table + QStringLiteral("') ORDER BY ordinal_position")});
    RunQuery(&q, true);
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.Field(0).AsString();
    return names;
}

// The help names the program as its user starts it and offers no switch
// that may cost the staff list ("r", the developers').
TEST(WgbkArm, the_help_names_wagebook_and_lists_f_m_and_t_after_the_frameworks_switches)
{
    // A full path is passed on purpose: the help must still call the program by the bare word.
    TWgbkArm arm({QStringLiteral("/usr/local/lib/lwsuite/wagebook")});
    const QStringList lines = arm.CmdInfoLines();
    const qsizetype alias = lines.indexOf(QStringLiteral("  /Alias - Выбор алиаса"));
    ASSERT_GE(alias, 0) << lines.join(u'\n').toStdString();
    // Taking the four lines right after the alias line checks their order and that nothing stands
    // between them.
    EXPECT_EQ(lines.mid(alias + 1, 4), (QStringList{QStringLiteral("  /f - Запуск на стадии внедрения."),
                                                    QStringLiteral("  /m - Многооконный стиль."),
                                                    QStringLiteral("  /t - Информация о времени расчета"),
                                                    QStringLiteral("  /? или /h - Это сообщение")}));
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("wagebook - "))) << lines.first().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Запуск: wagebook [Параметры]")));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("wgbk"))) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("  /r "))) << line.toStdString();
    }
    // The workstation keeps its label, under which its settings are kept.
    EXPECT_EQ(arm.GetArmLabel(), QStringLiteral("wgbk"));
}

TEST(WgbkArm, switches_f_m_and_t_are_read_in_any_case)
{
    TWgbkArm plain({QStringLiteral("wagebook")});
    EXPECT_FALSE(plain.IsImplementationStage());
    EXPECT_FALSE(plain.IsMultiWindow());
    EXPECT_FALSE(plain.ShowsCalcTiming());
    // Mixes upper and lower case as well as the slash and the dash, since both prefixes are
    // accepted.
    TWgbkArm all({QStringLiteral("wagebook"), QStringLiteral("/F"), QStringLiteral("-m"), QStringLiteral("/t")});
    EXPECT_TRUE(all.IsImplementationStage());
    EXPECT_TRUE(all.IsMultiWindow());
    EXPECT_TRUE(all.ShowsCalcTiming());
}

TEST_F(WgbkStartTest, a_user_with_the_general_access_reaches_the_main_window_with_his_remembered_values)
{
    Remember(1, 1, 100);
    // The wish not to be asked is set both in the running value and in the user's file, and a
    // place of the user's own branch is remembered, so no reason is left to open the dialog.
    ZpSelectDefaultAll() = false;
    usr_->WriteBool(QStringLiteral("ПараметрыПользователя"), QStringLiteral("ZpSelectDefaultAll"), false);
    ASSERT_TRUE(Start());
    EXPECT_EQ(dialogRuns_, 0);
    EXPECT_EQ(ZpCurrent().CurPlaceName, QStringLiteral("Главная касса"));
    EXPECT_EQ(ZpCurrent().CurClcName, QStringLiteral("Основной"));
    EXPECT_EQ(ZpCurrent().CurPodrName, QStringLiteral("Управление"));
    EXPECT_TRUE(dialogs_.Calls().empty());
}

TEST_F(WgbkStartTest, a_user_without_the_general_access_is_told_and_the_start_ends)
{
    // The refusal has to be in the database before Start, which reads the rights.
    Deny("Общий доступ");
    EXPECT_FALSE(Start());
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls()[0].text, QStringLiteral("Вам не разрешен доступ к программе."));
    EXPECT_EQ(dialogRuns_, 0);
}

TEST_F(WgbkStartTest, cancelling_the_current_values_at_start_ends_the_program)
{
    // No place is remembered here, so the start has to ask, and the hook answers as a cancelled
    // dialog would.
    answerDialog_ = false;
    EXPECT_FALSE(Start());
    EXPECT_EQ(dialogRuns_, 1);
}

TEST_F(WgbkStartTest, the_dialog_opens_at_start_by_the_users_wish_or_for_a_place_of_another_branch)
{
    struct Case {
        const char* what;
        int place;
        bool selectAlways;
        int dialogs;
        int placeAfter;
    };
    // The dialog has two independent reasons to open: the user's wish, or no usable place. Place 2
    // belongs to branch 5 while the user works in branch 1, so it is dropped to 0. The hook agrees
    // without choosing anything, which is why 0 is still there after the start.
    const Case cases[] = {
        {"own place, asked every time", 1, true, 1, 1},
        {"own place, not asked", 1, false, 0, 1},
        {"place of branch 5, not asked", 2, false, 1, 0},
        {"no place remembered, not asked", 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Remember(c.place);
        usr_->WriteBoolDef(QStringLiteral("ПараметрыПользователя"), QStringLiteral("ZpSelectDefaultAll"), true,
                           c.selectAlways);
        // The fixture lives through all the cases, so the count would otherwise add up from one
        // case to the next.
        dialogRuns_ = 0;
        ASSERT_TRUE(Start());
        EXPECT_EQ(dialogRuns_, c.dialogs);
        EXPECT_EQ(GetUserDefaults().FieldByName(QStringLiteral("Place"))->GetAsText().toInt(), c.placeAfter);
        EXPECT_EQ(ZpCurrent().CurPlaceCode, c.placeAfter);
        // Forgets the current values and closes the run, so that the next case starts from what
        // Remember writes and not from the place left by this one.
        EndStart();
    }
}

TEST_F(WgbkStartTest, unticking_ask_always_is_kept_in_the_users_file_and_ticking_removes_the_key)
{
    const QString s = QStringLiteral("ПараметрыПользователя");
    const QString key = QStringLiteral("ZpSelectDefaultAll");
    ASSERT_TRUE(Start());
    ApplyCurrentValues(3, 1, 100, false);
    EXPECT_TRUE(usr_->ValueExists(s, key));
    // The default passed is true, so a false answer can only come from the stored key.
    EXPECT_FALSE(usr_->ReadBool(s, key, true));
    EXPECT_FALSE(ReadZpSelectDefaultAll());
    EXPECT_EQ(ZpCurrent().CurPlaceName, QStringLiteral("Вторая"));
    EXPECT_EQ(ini_->ReadInteger(s, QStringLiteral("РасчетноеМесто"), 0), 3);
    EXPECT_EQ(ini_->ReadInteger(s, QStringLiteral("ТекущийРасчет"), 0), 1);
    EXPECT_EQ(ini_->ReadInteger(s, QStringLiteral("Подразделение"), 0), 100);
    ApplyCurrentValues(3, 1, 100, true);
    // Asking is the default, so a missing key means yes and only the refusal is stored.
    EXPECT_FALSE(usr_->ValueExists(s, key));
}

TEST_F(WgbkStartTest, the_place_list_holds_the_places_granted_to_the_user_and_is_empty_without_any)
{
    ASSERT_TRUE(Start());
    QList<TCurrentChoice> places = UserPlaceChoices();
    // The database has three places, two of them in branch 1, but only place 1 is granted to the
    // user.
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].Code, 1);
    EXPECT_EQ(places[0].Name, QStringLiteral("Главная касса"));
    // The grants are taken away after the start, and the list follows at once without a new start.
    db_.Connection().Exec(QStringLiteral("DELETE FROM UsrSet WHERE SprCode=229"));
    EXPECT_TRUE(UserPlaceChoices().isEmpty());
    // With no places granted the condition is one that is always false: the query stays valid and
    // selects no rows, where an empty condition would not limit it.
    EXPECT_EQ(UserPlacesCond(QStringLiteral("KeyPlc")), QStringLiteral("1=0"));
    // A calculation that is a child of another is no current calculation.
    QList<TCurrentChoice> calcs = MainCalcChoices();
    // Calculation 2 is linked under calculation 1 in TblToTbl, so one of the two stored
    // calculations remains.
    ASSERT_EQ(calcs.size(), 1);
    EXPECT_EQ(calcs[0].Name, QStringLiteral("Основной"));
}

TEST_F(WgbkStartTest, the_sessions_task_table_has_the_columns_of_the_task_table_and_goes_at_the_finish)
{
    ASSERT_TRUE(Start());
    const QStringList columns = ColumnsOf(QStringLiteral("ZpZdn"));
    // Without this check two empty lists would compare equal and the next line would prove
    // nothing.
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(ColumnsOf(QStringLiteral("TmpZdnTable")), columns);
    // The other user's connection has no such table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_regclass('tmpzdntable') IS NULL")), QStringLiteral("t"));
    // A second one of the name is an error that reaches the caller.
    EXPECT_THROW(arm_->CreateTempTableLike(QStringLiteral("ZpZdn"), kTmpZdnTable), std::exception);
    // Ends the session but not the whole run: the connection must still be open for the query
    // below to show that the table is gone.
    arm_->FinishSession();
    EXPECT_TRUE(ColumnsOf(QStringLiteral("TmpZdnTable")).isEmpty());
}

TEST_F(WgbkStartTest, each_structure_probe_reads_the_catalogue_once)
{
    ASSERT_TRUE(Start());
    // Eight calls in two rounds share one read of the catalogue, because the first answer is kept
    // by the workstation.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(arm_->HasSeveralBanks());
        arm_->HasEmpAccount();
        arm_->HasGradeNotMin();
        arm_->HasCfgProvPlace();
    }
    EXPECT_EQ(arm_->ProbeReads(), 1);
    arm_->HasBankExportVedPer();
    arm_->HasBankExportVedPer();
    // The bank export probe is read separately from the four above, so it adds one read, and its
    // second call adds none.
    EXPECT_EQ(arm_->ProbeReads(), 2);
}

TEST_F(WgbkStartTest, several_banks_need_the_bank_table_the_account_columns_and_two_banks_not_deleted)
{
    struct Case {
        const char* what;
        const char* sql;
        bool several;
    };
    // A bank counts unless it is marked deleted: an empty Del counts the same as 0, so banks 1 and
    // 2 of the last case make two, while Del = 1 leaves only one in the case before it.
    const Case cases[] = {
        {"no bank table", "", false},
        {"one bank and a deleted one",
         "CREATE TABLE ZpBank (Id int, Del smallint); INSERT INTO ZpBank VALUES (1,0),(2,1);", false},
        {"two banks", "CREATE TABLE ZpBank (Id int, Del smallint); INSERT INTO ZpBank VALUES (1,0),(2,NULL);", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bank table is dropped first so that no case inherits the banks of the previous one.
        // The account columns are there in every case; only the banks vary.
        db_.Connection().Exec(QStringLiteral("DROP TABLE IF EXISTS ZpBank; CREATE TABLE IF NOT EXISTS ZpEmp (Id int);"
                                             "ALTER TABLE ZpEmp ADD COLUMN IF NOT EXISTS Account varchar(20),"
                                             " ADD COLUMN IF NOT EXISTS BankId int;")
                              + QString::fromLatin1(c.sql));
        // Each case needs a new workstation, because one that has already probed keeps its answers
        // and would not notice the changed tables.
        TWgbkArm arm({QStringLiteral("wagebook")});
        arm.GetDatabase()->SetConnectParams(db_.Params());
        arm.GetDatabase()->Open();
        EXPECT_TRUE(arm.HasEmpAccount());
        EXPECT_EQ(arm.HasSeveralBanks(), c.several);
        FreeCurDatabase();
    }
}

TEST_F(WgbkStartTest, the_pay_slip_options_are_kept_in_the_program_settings)
{
    // These options are static and work on the program settings set by the fixture, so no start is
    // needed.
    EXPECT_FALSE(TWgbkArm::GetPrintSheetNumbers());
    TWgbkArm::SetPrintSheetNumbers(true);
    TWgbkArm::SetPrintPayOrderNumbers(true);
    EXPECT_TRUE(ini_->ReadBool(QStringLiteral("RaschetList"), QStringLiteral("PrNumVed"), false));
    EXPECT_TRUE(TWgbkArm::GetPrintPayOrderNumbers());
    TWgbkArm::SetPrintSheetNumbers(false);
    // Off is the default, so switching the option off removes its key instead of storing false.
    EXPECT_FALSE(ini_->ValueExists(QStringLiteral("RaschetList"), QStringLiteral("PrNumVed")));
}

TEST_F(WgbkStartTest, closing_a_period_keeps_the_month_for_every_workstation)
{
    ASSERT_TRUE(Start());
    const TDateTime today = TDateTime::FromDate(2024, 5, 17);
    // Zero means that no month has been closed yet. The start month then comes from today's date:
    // 17 May gives 1 May. Once February is closed, February itself is returned, whatever today is.
    ZpCalcMYClose() = 0;
    EXPECT_EQ(PeriodCloseStart(today), TDateTime::FromDate(2024, 5, 1));
    ClosePeriod(TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(PeriodCloseStart(today), TDateTime::FromDate(2024, 2, 1));
    EXPECT_TRUE(ini_->CommonSections.contains(QStringLiteral("Общая")));
    EXPECT_EQ(ini_->ReadDate(QStringLiteral("Общая"), QStringLiteral("ZpCalcMYClose"), TDateTime()),
              TDateTime::FromDate(2024, 2, 1));
    // The closed month is global to the process and would otherwise carry over into later tests.
    ZpCalcMYClose() = 0;
}

} // namespace

TEST_F(WgbkStartTest,
       the_start_reads_the_branchs_organisation_settings_cash_codes_and_calendars_and_the_finish_frees_them)
{
    // IntVal holds the branch of an organisation setting, so the same name can have one text for
    // branch 1 and another for branch 5. The cash codes are stored as text without a branch, and
    // one of them is deliberately not a number.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                       " ('ZpMainPars', 'ИНН', '5401000000', 1), ('ZpMainPars', 'ИНН', '7700000000', 5),"
                       " ('ZpMainPars', 'Руководитель', 'Петров П.П.', 1),"
                       " ('Бухгалтерия', 'InKasCode', '12', NULL), ('Бухгалтерия', 'OutKasCode', 'нет', NULL);"
                       "INSERT INTO ZpHClnd (ID, Shifr, Name, Mask) VALUES (7, '5д', 'Пятидневка', '8;8;8;8;8;0;0')"));
    Remember(1);
    ASSERT_TRUE(Start());
    // Place 1 is of branch 1: its texts, not those of branch 5.
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("5401000000"));
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("Руководитель")), QStringLiteral("Петров П.П."));
    ASSERT_NE(ZpMainParsList(), nullptr);
    // Every name of the organisation record is in the branch's list.
    EXPECT_EQ(ZpMainParsList()->GetCount(), 27);
    EXPECT_EQ(ZpMainSettings().InKasCode, 12);
    // A text that is not a number is read as 0 and does not stop the start.
    EXPECT_EQ(ZpMainSettings().OutKasCode, 0);
    for (TSqlTStrings* list : {ZpAccountingList(), ZpTransferPrintList(), ZpAllowanceReportList(), ZpAgeReportList()})
        EXPECT_NE(list, nullptr);
    ASSERT_NE(ZpAllClndr(), nullptr);
    EXPECT_EQ(ZpAllClndr()->FindByCode(7).Name, QStringLiteral("Пятидневка"));

    // The fixture calls this again at the end of the test, which does no harm: with no workstation
    // left, the finish is skipped.
    EndStart();
    EXPECT_EQ(ZpMainParsList(), nullptr);
    EXPECT_EQ(ZpAccountingList(), nullptr);
    EXPECT_EQ(ZpAllClndr(), nullptr);
}

TEST_F(WgbkStartTest, the_start_registers_the_card_index_report_point_once_with_its_two_lines)
{
    // The report points belong to the process and not to a run, so others may have been registered
    // before this test.
    const bool hadPoints = GetXLReportPoints().Count() > 0;
    Remember(1);
    ASSERT_TRUE(Start());
    // The first run's finish leaves the registered point in place; the second start must find it
    // and not add another.
    EndStart();
    ASSERT_TRUE(Start());
    int found = 0;
    for (int i = 0; i < GetXLReportPoints().Count(); ++i)
        found += GetXLReportPoints().GetItem(i).PointID == QLatin1String("Cartoteka_Point");
    EXPECT_EQ(found, 1);
    // The lower-case spelling shows that the lookup ignores case, while the count above compares
    // the name exactly.
    TXLReportPointItem* point = GetXLReportPoints().FindPoint(QStringLiteral("cartoteka_point"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Caption, QStringLiteral("Картотека(только для расчетных листков)"));
    EXPECT_EQ(point->Kind, 1);
    EXPECT_TRUE(point->Comment.isEmpty());
    ASSERT_EQ(point->Params.size(), 2);
    EXPECT_EQ(point->Params[0].Name, QStringLiteral("Период"));
    EXPECT_EQ(point->Params[0].Caption, QStringLiteral("Строка с периодом"));
    EXPECT_EQ(point->Params[1].Name, QStringLiteral("Нормы"));
    EXPECT_EQ(point->Params[1].Caption, QStringLiteral("Строка с нормативами"));
    EXPECT_EQ(point->Params[0].Kind, 0);
    EXPECT_EQ(point->Params[1].Kind, 0);
    // Clears the list only if it was empty at the beginning, so that points registered by others
    // are kept.
    if (!hadPoints)
        GetXLReportPoints().Clear();
}
