// Payment sheets closed, reopened and put on deponent by a clerk's own login
// on a server that guards rights: the server lets the holder of the right on
// sheets do exactly that, and shows each branch only its sheets.
#include "payroll/sheets/sheetgeneration.h"
#include "payroll/sheets/sheetlist.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetclerk.h"

#include <functional>
#include <thread>

namespace {

TEST_F(SheetClerk, without_the_change_right_the_server_refuses_closing_and_reopening)
{
    // The right's default is viewing; adding and deleting do not close.
    for (const char* value : {static_cast<const char*>(nullptr), "Просмотр;Добавление;Удаление", "Просмотр"}) {
        SCOPED_TRACE(value ? value : "default");
        if (value)
            SetRightValue(kSheetRight, QString::fromUtf8(value));
        EXPECT_EQ(Refusal([&] { return Close(5); }), QStringLiteral("42501: Нет доступа на изменение плат.ведомостей"));
        EXPECT_EQ(SheetState(5), QStringLiteral("open/0.00/0.00"));
        EXPECT_EQ(PaidResults(), QString());

        super.Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate = '2024-04-01' WHERE VedKey = 5"));
        const QString reopening = Refusal([&] { return ReopenSheet(*clerk, 5, false, context); });
        EXPECT_TRUE(reopening.startsWith(QStringLiteral("42501"))) << reopening.toStdString();
        EXPECT_EQ(SheetState(5), QStringLiteral("2024-04-01/0.00/0.00"));
        super.Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate = NULL WHERE VedKey = 5"));
    }
}

TEST_F(SheetClerk, with_the_change_right_a_sheet_closes_reopens_and_goes_on_deponent_as_before)
{
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Изменение"));

    ASSERT_EQ(Refusal([&] { return ToggleSheetDeponent(*clerk, 5); }), QString());
    EXPECT_EQ(SheetState(5), QStringLiteral("open/0.00/700.00"));
    ASSERT_EQ(Refusal([&] { return ToggleSheetDeponent(*clerk, 5); }), QString());
    EXPECT_EQ(SheetState(5), QStringLiteral("open/0.00/0.00"));

    ASSERT_EQ(Refusal([&] { return Close(5); }), QString());
    EXPECT_EQ(SheetState(5), QStringLiteral("2024-04-02/700.00/0.00"));
    EXPECT_EQ(PaidResults(), QStringLiteral("5/5/700.00/51"));
    EXPECT_EQ(Super(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode = 5")), QStringLiteral("5"));
    EXPECT_EQ(Refusal([&] { return Close(5); }), QStringLiteral("program: Ведомость уже закрыта"));
    EXPECT_EQ(PaidResults(), QStringLiteral("5/5/700.00/51"));

    ASSERT_EQ(Refusal([&] { return ReopenSheet(*clerk, 5, false, context); }), QString());
    EXPECT_EQ(SheetState(5), QStringLiteral("open/700.00/0.00"));
    EXPECT_EQ(PaidResults(), QString());
    // The calculated result of the month stays.
    EXPECT_EQ(Super(QStringLiteral("SELECT count(*) FROM ZpRez WHERE EmpCode = 5")), QStringLiteral("1"));
    ASSERT_EQ(Refusal([&] { return Close(5); }), QString());
    EXPECT_EQ(PaidResults(), QStringLiteral("5/5/700.00/51"));
}

TEST_F(SheetClerk, two_clerks_closing_one_sheet_the_second_is_refused_once_the_first_is_done)
{
    super.Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 5, 'other', 52)"));
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Изменение"));
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Изменение"), kOther);
    std::unique_ptr<PgConnection> second = Connect(otherLogin.Name());
    clerk->Begin();
    ASSERT_EQ(Refusal([&] { return Close(5); }), QString());
    QString secondRefusal;
    std::thread other(
        [&] { secondRefusal = Refusal([&] { return CloseSheet(*second, 5, TDateTime::FromDate(2024, 4, 3)); }); });
    WaitUntilBlocked(super, second->BackendPid());
    clerk->Commit();
    other.join();
    EXPECT_EQ(secondRefusal, QStringLiteral("program: Ведомость уже закрыта"));
    EXPECT_EQ(SheetState(5), QStringLiteral("2024-04-02/700.00/0.00"));
    EXPECT_EQ(PaidResults(), QStringLiteral("5/5/700.00/51"));
}

TEST_F(SheetClerk, the_right_on_sheets_opens_no_other_way_to_the_results)
{
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Добавление;Изменение;Удаление"));
    const char* refused[] = {
        "INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, Rez) VALUES (5, 5, 7900, '2024-03-01', 99999)",
        "DELETE FROM ZpRez WHERE EmpCode = 5",
        "UPDATE ZpRez SET Rez = 99999 WHERE EmpCode = 5",
        // The server's closing is for the sheets he sees, through its own
        // door only.
        "SELECT ZpCloseSheet(1, '2024-04-02', true)",
        "SELECT ZpCloseSheet(101, '2024-04-02', true)",
        "SELECT ZpSheetLocked(current_user, 5)",
    };
    for (const char* sql : refused)
        EXPECT_TRUE(Try(*clerk, QString::fromUtf8(sql)).has_value()) << sql;
    EXPECT_EQ(Refusal([&] { return Close(1); }), QStringLiteral("program: Ведомость не найдена"));
    EXPECT_EQ(SheetState(1), QStringLiteral("open/0.00/0.00"));
    EXPECT_EQ(PaidResults(), QString());

    // A closed sheet is closed once: a second call writes no second result.
    ASSERT_EQ(Refusal([&] { return Close(5); }), QString());
    EXPECT_TRUE(Try(*clerk, QStringLiteral("SELECT ZpCloseSheet(5, '2024-04-03', true)")).has_value());
    EXPECT_EQ(PaidResults(), QStringLiteral("5/5/700.00/51"));
}

// The code a closed sheet pays with and the author of its results are the
// server's to read: the clerk names neither, cannot set the code without
// the settings' right, and takes back only what was paid to his employees.
TEST_F(SheetClerk, the_sheets_server_functions_take_no_code_from_the_clerk_and_reach_only_his_employees)
{
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Изменение"));
    for (const char* sql : {"SELECT ZpCloseSheet(5, '2024-04-02', 999, 51)", "SELECT ZpReopenSheet(5, 999)",
                            "SELECT ZpDropSheetResults(5, 999)"})
        EXPECT_EQ(Try(*clerk, QString::fromLatin1(sql)).value_or(QString()).left(5), QStringLiteral("42883")) << sql;
    EXPECT_TRUE(RefusedOn(
        Try(*clerk, QStringLiteral("INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('NU', 'GetByLS', 999)")),
        QStringLiteral("\"zpinifile\"")));
    admin->Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('NU', 'GetByLS', 7950)"));
    EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE ZpIniFile SET IntVal = 999 WHERE Section = 'NU'")).RowsAffected(), 0);

    // Branch 101's employee on the clerk's sheet, and a result entered by
    // hand for his own employee in the sheet's month.
    super.Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum, DepSum) VALUES (5, 101, 900, 0);"
                              "INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, ClcID, Bud, Rez, Calced, ZdCode)"
                              " VALUES (5, 5, 100, '2024-03-01', 1, 5, 42, 0, 0)"));
    const auto results = [this] {
        return Super(
            QStringLiteral("SELECT string_agg(concat_ws('/', EmpCode, NuCode, Rez::numeric(19,2), UsrCode), ' '"
                           " ORDER BY EmpCode, NuCode) FROM ZpRez WHERE Rez = 42 OR NuCode IN (999, 7900, 7950)"));
    };
    ASSERT_EQ(Refusal([&] { return Close(5); }), QString());
    EXPECT_EQ(results(), QStringLiteral("5/100/42.00 5/7950/700.00/51"));
    super.Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, Place, NuCode, CalcMY, ClcID, Bud, Rez, Calced, ZdCode)"
                              " VALUES (101, 5, 7950, '2024-03-01', 1, 5, 900, 0, 0)"));
    clerk->Exec(QStringLiteral("SELECT ZpDropSheetResults(5)"));
    EXPECT_EQ(results(), QStringLiteral("5/100/42.00 101/7950/900.00"));
}

TEST_F(SheetClerk, a_registry_clerk_closes_a_sheet_into_his_registry_but_reopens_only_with_the_sheet_right)
{
    for (const char* value : {"Просмотр;Добавление", "Просмотр;Изменение"}) {
        SCOPED_TRACE(value);
        SetRightValue(kRegistryRight, QString::fromUtf8(value));
        QString sql;
        BuildCloseSheetSql(sql, 5, TDateTime::FromDate(2024, 4, 5), false);
        EXPECT_EQ(Try(*clerk, sql + QStringLiteral("COMMIT")).value_or(QString()), QString());
        EXPECT_EQ(SheetState(5), QStringLiteral("2024-04-05/700.00/0.00"));
        EXPECT_TRUE(Try(*clerk, QStringLiteral("SELECT ZpReopenSheet(5)")).has_value());
        super.Exec(QStringLiteral(
            "UPDATE LSHPVed SET ClsDate = NULL WHERE VedKey = 5; DELETE FROM ZpRez WHERE NuCode = 7900"));
    }
}

TEST_F(SheetClerk, a_branch_clerk_sees_only_his_branchs_sheets_a_head_branch_sees_all)
{
    struct Case {
        const char* group;
        const char* value;
        const char* sheets;
    };
    const Case cases[] = {
        {"RUZ", "Дзержин.", "5"},
        {"Филиал", "УВО", "1,5,101"},
    };
    for (const Case& c : cases) {
        SetBranch(QString::fromUtf8(c.group), QString::fromUtf8(c.value));
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(VedKey::text, ',' ORDER BY VedKey) FROM LSHPVed")),
                  QString::fromUtf8(c.sheets));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(VedCode::text, ',' ORDER BY VedCode) FROM LSLPVed")),
                  QString::fromUtf8(c.sheets));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(VedCode::text, ',' ORDER BY VedCode) FROM LSLPlp")),
                  QString::fromUtf8(c.sheets));
    }
    SetBranch(QStringLiteral("RUZ"), QStringLiteral("Дзержин."));
    // Another branch's sheet he can neither change nor add to.
    EXPECT_EQ(Seen(QStringLiteral("WITH u AS (UPDATE LSLPVed SET SalSum = 1 WHERE VedCode = 1 RETURNING 1)"
                                  " SELECT count(*) FROM u")),
              QStringLiteral("0"));
    EXPECT_TRUE(Try(*clerk, QStringLiteral("INSERT INTO LSHPVed (VedNum, VedPer, Place) VALUES ('2', '2024-03-01', 1)"))
                    .has_value());
}

TEST_F(SheetClerk, a_sheet_the_clerk_deletes_takes_all_its_lines_even_of_employees_gone_to_another_branch)
{
    // Employee 1 of branch 1 was paid on the clerk's sheet before he moved.
    super.Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (5, 1, 50);"
                              "UPDATE ZpClcEmp SET VedCode = 5"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM LSLPVed WHERE VedCode = 5")), QStringLiteral("2"));
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Удаление"));
    DeleteSheet(*clerk, 5);
    EXPECT_EQ(Super(QStringLiteral("SELECT count(*) FROM LSLPVed WHERE VedCode = 5")), QStringLiteral("0"));
    EXPECT_EQ(Super(QStringLiteral("SELECT count(*) FROM LSLPlp WHERE VedCode = 5")), QStringLiteral("0"));
    // Employee 1 is still paid by sheet 1 of the month: his mark passes to
    // it; the other employee's is cleared.
    EXPECT_EQ(Super(QStringLiteral("SELECT string_agg(VedCode::text, ',' ORDER BY VedCode) FROM ZpClcEmp")),
              QStringLiteral("0,1"));
    EXPECT_EQ(Super(QStringLiteral("SELECT count(*) FROM LSLPVed")), QStringLiteral("2"));
}

// Each of the programs' roads on sheets, run by the clerk holding exactly
// the action the program asks for it, and by one holding every other
// action: the server lets the first through and refuses the second, which
// then changes nothing.
TEST_F(SheetClerk, each_road_needs_its_own_action_on_the_server)
{
    super.Exec(QStringLiteral(
        "INSERT INTO ZpNu (Code, NuType, Name) VALUES (50, 4, 'К выдаче');"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud) VALUES"
        " (5, 50, '2024-03-01', '2024-03-01', 450, 1, 5, 1), (5, 50, '2024-03-01', '2024-03-01', 0, 1, 5, 2)"));
    const auto sheets = [&] {
        return Super(QStringLiteral(
            "SELECT string_agg(concat_ws('/', CASE WHEN VedKey > 101 THEN 'new' ELSE VedKey::text END, Place, Bud,"
            " COALESCE(SalSum, 0)::numeric(19,2), COALESCE(PaySum, 0)::numeric(19,2), COALESCE(DepSum, "
            "0)::numeric(19,2),"
            " (SELECT string_agg(concat_ws(':', EmpCode, COALESCE(SalSum, 0)::numeric(19,2),"
            " COALESCE(PaySum, 0)::numeric(19,2), COALESCE(DepSum, 0)::numeric(19,2)), ',' ORDER BY EmpCode)"
            " FROM LSLPVed L WHERE L.VedCode = H.VedKey)), ' ' ORDER BY VedKey) FROM LSHPVed H"));
    };
    super.Exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('lshpved', 'vedkey'), 101)"));
    TSheetGenParams generation;
    generation.VedDate = TDateTime::FromDate(2024, 4, 5);
    generation.VedPer = generation.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    generation.Place = 5;
    generation.Ruz = 5;
    generation.ClcID = 1;
    generation.NuCode = 50;
    const QList<int> employee5{5};
    const QString line5 = Super(QStringLiteral("SELECT ikey FROM LSLPVed WHERE VedCode = 5"));

    struct Road {
        const char* name;
        const char* action;
        const char* refusal;
        std::function<void()> run;
        QString after; // the sheets once the road is done
    };
    const QString before = sheets();
    const QString sheet5 = QStringLiteral("5/5/5/700.00/0.00/0.00/5:700.00:0.00:0.00");
    const QString others = QStringLiteral("1/1/5/100.00/0.00/0.00/1:100.00:0.00:0.00 ");
    const QString last = QStringLiteral(" 101/101/5/900.00/0.00/0.00/101:900.00:0.00:0.00");
    const Road roads[] = {
        // Budget 2 pays nothing: its header is made and taken back.
        // The generation takes its lock first, which only a clerk who may
        // add sheets takes.
        {"generation", "Добавление", "Нет права на работу, которую защищает блокировка LSHPVed.Generate",
         [&] { EXPECT_EQ(GenerateSheets(*clerk, generation, &employee5).Count, 1); },
         before + QStringLiteral(" new/5/1/450.00/0.00/0.00/5:450.00:0.00:0.00")},
        {"paying a line", "Изменение", "Нет доступа на изменение плат.ведомостей",
         [&] { EXPECT_EQ(ApplyLineOperation(*clerk, {line5.toInt()}, TLineOperation::Pay), 1); },
         others + QStringLiteral("5/5/5/700.00/700.00/0.00/5:700.00:700.00:0.00") + last},
        {"deponing a sheet", "Изменение", "Нет доступа на изменение плат.ведомостей",
         [&] { EXPECT_EQ(ToggleSheetDeponent(*clerk, 5).Message, QString()); },
         others + QStringLiteral("5/5/5/700.00/0.00/700.00/5:700.00:0.00:700.00") + last},
        {"deleting a sheet", "Удаление", "Нет доступа на удаление плат.ведомостей", [&] { DeleteSheet(*clerk, 5); },
         others.trimmed() + last},
    };
    const QStringList actions{QStringLiteral("Добавление"), QStringLiteral("Изменение"), QStringLiteral("Удаление")};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        ASSERT_EQ(sheets(), others + sheet5 + last);
        QStringList without = actions;
        without.removeAll(QString::fromUtf8(road.action));
        SetRightValue(kSheetRight, QStringLiteral("Просмотр;") + without.join(u';'));
        try {
            road.run();
            ADD_FAILURE() << "not refused";
        } catch (const EPgError& e) {
            EXPECT_EQ(e.SqlState() + QStringLiteral(": ") + e.Primary(),
                      QStringLiteral("42501: ") + QString::fromUtf8(road.refusal));
        }
        EXPECT_EQ(sheets(), before);

        SetRightValue(kSheetRight, QStringLiteral("Просмотр;") + QString::fromUtf8(road.action));
        road.run();
        EXPECT_EQ(sheets(), road.after);
        super.Exec(
            QStringLiteral(
                "DELETE FROM LSHPVed WHERE VedKey > 101; DELETE FROM LSHPVed WHERE VedKey = 5;"
                "INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, Bud, SalSum, PaySum, DepSum) "
                "VALUES"
                " (5, '1', '2024-03-25', '2024-03-01', 1, 5, 5, 700, 0, 0);"
                "INSERT INTO LSLPVed (ikey, VedCode, EmpCode, SalSum, PaySum, DepSum) VALUES (%1, 5, 5, 700, 0, 0);"
                "UPDATE ZpClcEmp SET VedCode = NULL; UPDATE ZpRez SET ShzCode = NULL")
                .arg(line5));
    }
}

// What a clerk may not do by hand in any SQL client: a sheet's sums change
// only with "Изменение"; with adding alone he fills and totals only the
// sheets he makes in the same transaction.
TEST_F(SheetClerk, adding_alone_changes_no_sums_of_a_sheet)
{
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Добавление"));
    const char* refused[] = {
        "UPDATE LSHPVed SET SalSum = 1 WHERE VedKey = 5",
        "UPDATE LSLPVed SET SalSum = 99999 WHERE VedCode = 5",
        "UPDATE LSHPVed SET VedNum = '77' WHERE VedKey = 5",
        "DELETE FROM LSLPVed WHERE VedCode = 5",
        "DELETE FROM LSHPVed WHERE VedKey = 5",
        // A line of his own sum on a sheet made before, also when he lists
        // the sheet as made by himself.
        "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (5, 5, 99999)",
        "INSERT INTO LSLPlp (VedCode, Plp) VALUES (5, 'п')",
        "CREATE TEMP TABLE lw_made_sheets (VedKey int PRIMARY KEY); INSERT INTO lw_made_sheets VALUES (5);"
        " INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (5, 5, 99999)",
        "CREATE TEMP TABLE lw_made_sheets (VedKey int PRIMARY KEY);"
        " INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place) VALUES (78, '2', '2024-03-01', 5);"
        " INSERT INTO lw_made_sheets VALUES (5); INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (5, 5, 99999)",
    };
    for (const char* sql : refused)
        EXPECT_EQ(Try(*clerk, QString::fromUtf8(sql)).value_or(QString()).left(5), QStringLiteral("42501")) << sql;
    // A sheet he makes he fills and totals in the same transaction.
    EXPECT_EQ(Try(*clerk, QStringLiteral("WITH h AS (INSERT INTO LSHPVed (VedKey, VedNum, VedPer, Place, SalSum) VALUES"
                                         " (77, '2', '2024-03-01', 5, 0) RETURNING VedKey) SELECT count(*) FROM h;"
                                         "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (77, 5, 10);"
                                         "UPDATE LSHPVed SET SalSum = 10 WHERE VedKey = 77")),
              std::nullopt);
    // A registry gives a sheet back with its paid sums zeroed, nothing more.
    SetRightValue(kSheetRight, QStringLiteral("Просмотр"));
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Изменение"));
    EXPECT_EQ(Try(*clerk, QStringLiteral("UPDATE LSLPVed SET PaySum = 0 WHERE VedCode = 5;"
                                         "UPDATE LSHPVed SET PaySum = 0 WHERE VedKey = 5")),
              std::nullopt);
    EXPECT_EQ(
        Try(*clerk, QStringLiteral("UPDATE LSLPVed SET PaySum = 700 WHERE VedCode = 5")).value_or(QString()).left(5),
        QStringLiteral("42501"));
    EXPECT_EQ(
        Try(*clerk, QStringLiteral("UPDATE LSLPVed SET DepSum = 700 WHERE VedCode = 5")).value_or(QString()).left(5),
        QStringLiteral("42501"));
}

} // namespace
