/*
 * Tests the state the accounting section works with: the first day open for postings, the current
 * chart and its kind, the report accounts, the workstation settings and the user's rights. Most of
 * this is process-wide and reached through free functions such as BuhCurrentPlan and BuhValues, so
 * the tests clear it before checking that it is loaded again. Data comes from three sources:
 * tables filled with Exec, the settings in ini_, and a clock that can be set to a fixed day. The
 * section test runs the start in order, from registration to Close, and the last test feeds rights
 * in without a database.
 */
#include "payroll/accounting/buhsection.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/dates.h"
#include "platform/exception.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

class BuhSectionTest : public BuhDatabaseTest {
protected:
    void TearDown() override
    {
        // The clock is shared by the whole process. A day left in it would decide the closed
        // period in whatever test runs next.
        SetTodayClock(nullptr);
        BuhDatabaseTest::TearDown();
    }
    void SetToday(int year, int month, int day)
    {
        // The lambda captures the day by value, since it is called long after this method has
        // returned.
        const TDateTime today = TDateTime::FromDate(year, month, day);
        SetTodayClock([today] { return today; });
    }
    // Reads the [buh] section of the settings directly, to see what was stored and not what the
    // program holds in memory.
    QString Buh(const char* key)
    {
        return ini_->ReadString(QStringLiteral("buh"), QString::fromLatin1(key), QString());
    }
};

} // namespace

TEST_F(BuhSectionTest, without_stored_balances_the_closed_period_ends_with_last_year)
{
    // With nothing in buhost the limit is 1 January of the current year. The date returned is the
    // first open day, not the last closed one: 31 December 2023 is refused, 1 January 2024
    // accepted.
    SetToday(2024, 6, 15);
    EXPECT_EQ(ClosedPeriodDate(), TDateTime::FromDate(2024, 1, 1));
    EXPECT_FALSE(CheckPostingDate(0, QStringLiteral("Дата регистрации"), TDateTime::FromDate(2023, 12, 31)));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_TRUE(CheckPostingDate(0, QStringLiteral("Дата регистрации"), TDateTime::FromDate(2024, 1, 1)));
    // Without a text the refusal is silent.
    EXPECT_FALSE(CheckPostingDate(0, QString(), TDateTime::FromDate(2023, 1, 1)));
    // The count is still one, from the first refusal.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
}

TEST_F(BuhSectionTest, stored_balances_and_a_closed_budget_move_the_first_open_day)
{
    // The two closing dates count differently. DateClose in buhost is itself the first open day, 1
    // February, while a budget's DateClose is the last closed one, so 31 March opens 1 April. The
    // May row belongs to ДРУГОЙ; if it counted, 1 April would be refused.
    SetToday(2024, 6, 15);
    Exec(QStringLiteral("INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode) VALUES ('ПЛАН','101','2024-02-01',1),"
                        " ('ДРУГОЙ','101','2024-05-01',1);"
                        "INSERT INTO BuhSrcFin (Id, shifr, name, DateClose) VALUES (1,'01','Федеральный','2024-03-31'),"
                        " (2,'02','Местный',NULL)"));
    struct Case {
        int budget;
        TDateTime date;
        bool open;
    };
    const Case cases[] = {
        {2, TDateTime::FromDate(2024, 1, 31), false}, // before the stored balances of the chart
        {2, TDateTime::FromDate(2024, 2, 1), true},   // a budget without a closing date
        {1, TDateTime::FromDate(2024, 3, 31), false}, // the budget closed on 31 March
        {1, TDateTime::FromDate(2024, 4, 1), true},
        {0, TDateTime::FromDate(2024, 3, 31), false}, // all budgets: the latest closing
        {0, TDateTime::FromDate(2024, 4, 1) + 0.5, true},
    };
    // The last case adds 0.5, which is noon in TDateTime, so a date with a time of day passes as
    // well.
    for (const Case& c : cases)
        EXPECT_EQ(CheckPostingDate(c.budget, QString(), c.date), c.open) << c.budget << ' ' << c.date.Value();
    // The later of the two limits wins: for budget 1 it is 1 April against 1 February. Budget 2
    // has no closing date, so only the chart's balances count.
    EXPECT_EQ(ClosedPeriodEnd(1), TDateTime::FromDate(2024, 4, 1));
    EXPECT_EQ(ClosedPeriodEnd(2), TDateTime::FromDate(2024, 2, 1));
}

TEST_F(BuhSectionTest, the_start_chart_is_the_stored_one_else_that_of_the_latest_balances_else_plan)
{
    SetBuhCurrentPlan(QString());
    EXPECT_TRUE(SelectStartPlan());
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("ПЛАН"));
    EXPECT_EQ(Buh("plan"), QStringLiteral("ПЛАН"));

    // Both the setting and the chart in memory are cleared, otherwise the stored ПЛАН would be
    // taken again and the balances not consulted.
    ini_->WriteString(QStringLiteral("buh"), QStringLiteral("plan"), QString());
    SetBuhCurrentPlan(QString());
    Exec(QStringLiteral(
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode) VALUES ('А2010','101','2024-01-01',1),"
        " ('Б2011','101','2024-03-01',1), ('В2011','101','2024-03-01',1), ('Я2009','101','2023-01-01',1)"));
    EXPECT_TRUE(SelectStartPlan());
    // Б2011 and В2011 share the latest date, 1 March 2024, and the greater name wins. Я2009 sorts
    // after both but its balances are older, so the date decides before the name.
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("В2011"));
    EXPECT_EQ(Buh("plan"), QStringLiteral("В2011"));

    // A stored chart is taken as it is.
    ini_->WriteString(QStringLiteral("buh"), QStringLiteral("plan"), QStringLiteral("А2010"));
    // А2010 has older balances than В2011 and is still taken, so a stored chart ends the search.
    SetBuhCurrentPlan(QString());
    EXPECT_TRUE(SelectStartPlan());
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("А2010"));
}

TEST_F(BuhSectionTest, the_chart_kind_is_read_when_the_chart_changes_and_kept_for_the_same_chart)
{
    Exec(QStringLiteral("INSERT INTO BuhPlanCfg (Plan_Id, Kind) VALUES ('П2011', 2011)"));
    SetBuhCurrentPlan(QStringLiteral("П2011"));
    EXPECT_EQ(BuhPlanKind(), 2011);
    Exec(QStringLiteral("UPDATE BuhPlanCfg SET Kind=0"));
    // The number differs only in case, so it counts as the same chart: neither the spelling nor
    // the kind changes, although the table now says 0.
    SetBuhCurrentPlan(QStringLiteral("п2011"));
    EXPECT_EQ(BuhPlanKind(), 2011);
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("П2011"));
    // Leaving the chart drops the kept 2011.
    SetBuhCurrentPlan(QString());
    EXPECT_EQ(BuhPlanKind(), 0);
}

TEST_F(BuhSectionTest, report_accounts_without_a_row_for_the_chart_read_empty_after_one_message)
{
    // A missing setting reads as the word "Пустой", not as an empty string, so a caller has to
    // compare with that word. The second accessor adds no message.
    EXPECT_EQ(Acc40101(), QStringLiteral("Пустой"));
    EXPECT_EQ(Acc106(), QStringLiteral("Пустой"));
    // The message also says where the row is set: no window of the
    // program writes it.
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Нет настройки счетов для отчетов для плана счетов ПЛАН\n"
                                         "Счета для отчетов задает администратор: строка таблицы BuhSetAnIspBud"
                                         " для плана счетов, в программе администратора \"Утилиты\" >"
                                         " \"Выполнение запросов\".")});

    Exec(
        QStringLiteral("INSERT INTO BuhSetAnIspBud (Plan_Id, Acc40101, Acc106) VALUES ('П2011', '401.10,401.20', '')"));
    // The change of chart makes the accounts be read anew. This chart has a row, so an empty
    // column and one not filled in read "Пустой" without any message.
    SetBuhCurrentPlan(QStringLiteral("П2011"));
    EXPECT_EQ(Acc40101(), QStringLiteral("401.10,401.20"));
    EXPECT_EQ(Acc106(), QStringLiteral("Пустой"));
    EXPECT_EQ(SpisAcc_999(), QStringLiteral("Пустой"));
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
}

TEST_F(BuhSectionTest, settings_go_to_the_workstation_and_come_back)
{
    BuhValues().BuhBaseAcc = QStringLiteral("302.11");
    BuhValues().BuhCurCbc = QStringLiteral("07401061234567890111");
    BuhValues().BuhCurReg = 3;
    BuhValues().BuhCurRegName = QStringLiteral("Заельцовский 'З'");
    SaveBuhSettings();
    // Values and chart are wiped after saving, so whatever the checks find must have come from the
    // settings.
    BuhValues() = TBuhValues();
    SetBuhCurrentPlan(QString());
    // The load reads this budget code as a whole number; the next test shows what any other text
    // does.
    ini_->WriteString(QStringLiteral("Type budget"), QStringLiteral("Code"), QStringLiteral("2"));
    EXPECT_TRUE(LoadBuhSettings());
    EXPECT_EQ(BuhCurrentPlan(), QStringLiteral("ПЛАН"));
    EXPECT_EQ(BuhValues().BuhBaseAcc, QStringLiteral("302.11"));
    EXPECT_EQ(BuhValues().BuhCurReg, 3);
    EXPECT_EQ(BuhValues().BuhCurRegName, QStringLiteral("Заельцовский 'З'"));
}

TEST_F(BuhSectionTest, a_budget_setting_that_is_no_number_stops_the_start_in_russian_naming_the_setting)
{
    ini_->WriteString(QStringLiteral("Type budget"), QStringLiteral("Code"), QStringLiteral("два"));
    // Caught by hand instead of with EXPECT_THROW, because the text is checked too: it must name
    // the section, the key and the value found.
    try {
        LoadBuhSettings();
        ADD_FAILURE() << "the start went on";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Настройка рабочего места [Type budget] Code (код текущего бюджета) "
                                              "содержит «два», а не целое число. Исправьте ее в настройках."));
    }
}

TEST_F(BuhSectionTest, the_section_starts_with_the_month_as_period_and_its_rights)
{
    TVirtualArm arm{QStringList{QStringLiteral("/opt/wagebook")}};
    arm.SetCurrent();
    // Registration comes before the lookup by name, whose result is used without a check.
    RegisterBuhSection();
    TCustomArmSection* section = arm.AddSection(FindRegSection(TBuhSection::kName)->SectionClass, TBuhSection::kName);
    section->SetDatabase(&database_);
    // The day is fixed before the section starts, since the period is derived from it: 10 February
    // 2024 gives 1 to 29 February, a leap year.
    SetToday(2024, 2, 10);
    ASSERT_TRUE(section->Init());
    ASSERT_TRUE(section->LoadUnmodified());
    EXPECT_EQ(GetBuhSection(), section);
    EXPECT_EQ(BuhDatabaseName(), database_.DatabaseName());
    EXPECT_EQ(BuhValues().BuhDateBeg, TDateTime::FromDate(2024, 2, 1));
    EXPECT_EQ(BuhValues().BuhDateEnd, TDateTime::FromDate(2024, 2, 29));
    ASSERT_NE(BuhRights(), nullptr);
    // Without rights rows everything but the change of balances is allowed.
    EXPECT_FALSE(BuhRights()->ChangeBalances);
    EXPECT_TRUE(BuhRights()->Reorganize);
    EXPECT_TRUE(BuhRights()->PostingOps.test(8));
    EXPECT_TRUE(section->OwnsRefNumber(135));
    EXPECT_FALSE(section->OwnsRefNumber(306));
    // The rights live only as long as the section is open. Code that runs after Close gets a null
    // pointer here.
    section->Close();
    EXPECT_EQ(BuhRights(), nullptr);
}

TEST(BuhRightsTest, rights_the_user_holds_are_read_and_absent_ones_keep_their_defaults)
{
    TUsrRights rights;
    TUsrRight* group = rights.AddRight<TUsrRight>();
    group->IsGrp = true;
    group->Name = QStringLiteral("Бухгалтерские проводки");
    // Adds a right to the group with its options and the chosen ones, both separated by
    // semicolons. Kind 3 is used where several options can be chosen, kind 2 for a single one.
    const auto add = [&](int kind, const char* name, const char* list, const char* value) {
        TUsrRight* r = AddRightOfKind(group->Rights(), kind);
        r->Name = QString::fromUtf8(name);
        r->SetVarLstText(QString::fromUtf8(list));
        r->SetAsString(QString::fromUtf8(value));
    };
    add(3, "Проводки", "Просмотр;Добавление;Изменение;Удаление", "Просмотр;Изменение");
    add(3, "Изменение остатков по счетам", "Изменение", "Изменение");
    add(3, "План счетов", "Просмотр;Добавление;Изменение;Удаление;Реорганизация;Смена", "Просмотр;Смена");
    add(2, "Рабочее место", "Нет;Да", "Нет");
    // A right of another kind than the one read is left alone.
    add(1, "Архив", "Нет;Да", "Нет");

    TBuhRights buh;
    buh.RightsChanged(rights);
    // The chosen Просмотр and Изменение give 4 and 2. Under "План счетов" the same list feeds
    // several fields: Просмотр gives 4 in PlanOps, Смена sets ChangePlan, and Реорганизация,
    // offered but not chosen, clears Reorganize.
    EXPECT_EQ(buh.PostingOps, ActionSetOf({4, 2}));
    EXPECT_EQ(buh.PlanOps, ActionSetOf({4}));
    EXPECT_TRUE(buh.ChangeBalances);
    EXPECT_FALSE(buh.Reorganize);
    EXPECT_TRUE(buh.ChangePlan);
    EXPECT_FALSE(buh.Workplace);
    // The added right says "Нет" but has kind 1, so the default stays true. OtherUsers has no
    // right at all and keeps its default in the same way.
    EXPECT_TRUE(buh.Archive);
    EXPECT_TRUE(buh.OtherUsers);
}
