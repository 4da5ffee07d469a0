// Bank registries made, filled and deleted by a clerk's own login on a
// server that guards rights: each branch sees its registries, and each of
// the programs' roads needs on the server the action the program asks.
#include "payroll/sheets/registries/bankregistry.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/sheetclerk.h"

#include <functional>
#include <thread>

namespace {

// Besides the sheets of SheetClerk: a registry of each place (key = place)
// made by the other user, paying the place's employee by hand; registry 5
// also pays employee 1 of branch 1 (he moved), through a link to sheet 1.
class RegistryClerk : public SheetClerk {
protected:
    void SetUp() override
    {
        SheetClerk::SetUp();
        // Keys given by hand do not advance the sequence, so setval moves it to 101 and the next
        // registry made gets 102 or more. Each link takes its sheet number from its line's
        // registry: the line of registry 5 is tied to sheet 5.
        super.Exec(QStringLiteral(
            "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place, Bud, UsrCode) VALUES"
            " (1, '1', '2024-04-02', '2024-03-01', 0, 1, 0, 52), (5, '1', '2024-04-02', '2024-03-01', 0, 5, 0, 52),"
            " (101, '1', '2024-04-02', '2024-03-01', 0, 101, 0, 52);"
            "SELECT setval(pg_get_serial_sequence('zpbankexporthdr', 'id'), 101);"
            "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (1, 1, 10), (5, 5, 50), (101, 101, 1010);"
            "INSERT INTO SvBExpLstVed (LstCode, VedCode, BankSum) SELECT Id, HdrCode, BankSum FROM ZpBankExportLst"));
        // The program's functions learn the clerk's branch and actions from this context, while
        // the server judges by his login. A test of the server's guard therefore changes the
        // rights in the database and leaves the context alone.
        registry.Sheet = context;
        registry.Sheet.SheetActions = ActionSetOf({2, 4});
        registry.LinkMode = true;
        registry.HasBud = true;
        registry.UserRuz = 5;
        registry.HeadRuz = false;
    }
    // "registry:place:emp/sum/sheets,..." of every registry, as they stand.
    QString Registries()
    {
        // The full form is registry:place:budget:closed=lines. For example
        // "5:5:5:1=5/50.00/5,5/700.00/5" is registry 5 of place 5 with budget 5, closed, paying
        // employee 5 twice, each time through sheet 5. The sheets come from the link table, so a
        // line without a link ends at its last slash. Keys above 101 read "new", because the
        // sequence runs on between roads and the number itself cannot be foretold.
        return Super(QStringLiteral(
            "SELECT string_agg(CASE WHEN H.Id > 101 THEN 'new' ELSE H.Id::text END || ':' || H.Place || ':' || "
            "COALESCE(H.Bud, 0) || ':' || COALESCE(H.IsClosed, 0)"
            " || '=' || COALESCE((SELECT string_agg(L.EmpCode || '/' || L.BankSum::numeric(19,2) || '/'"
            " || COALESCE((SELECT string_agg(S.VedCode::text, '+' ORDER BY S.VedCode) FROM SvBExpLstVed S"
            " WHERE S.LstCode = L.Id), ''), ',' ORDER BY L.Id) FROM ZpBankExportLst L WHERE L.HdrCode = H.Id), ''),"
            " ' ' ORDER BY H.Id) FROM ZpBankExportHdr H"));
    }
    // The refusal a road met, the program's or the server's; empty when done.
    static QString Outcome(const std::function<QString()>& road)
    {
        // A refusal by the server arrives as an exception and becomes "state: message", for
        // instance "42501: ..." for a missing privilege. A refusal by the program is the text the
        // road returns, so both can be checked as one string.
        try {
            return road();
        } catch (const EPgError& e) {
            return e.SqlState() + QStringLiteral(": ") + e.Primary();
        }
    }
    // Makes an open registry that is the clerk's own: UsrCode names him as its maker, and with the
    // right of adding alone the server lets him fill only such a registry. Place 5 keeps it within
    // his branch.
    int NewRegistry()
    {
        TRegistryHeader header;
        header.RegDate = TDateTime::FromDate(2024, 4, 3);
        header.VedPer = TDateTime::FromDate(2024, 3, 1);
        header.Place = 5;
        header.UsrCode = kClerk;
        return InsertRegistry(*clerk, header, true);
    }
    // Follows the convention of Outcome, where an empty string means done, so that results can be
    // joined into one text.
    static QString Refusal(const TSheetResult& result) { return result.Done ? QString() : result.Message; }

    TRegistryContext registry;
};

TEST_F(RegistryClerk, a_branch_clerk_sees_only_his_branchs_registries_a_head_branch_sees_all)
{
    struct Case {
        const char* group;
        const char* value;
        const char* registries;
        const char* links;
    };
    // The first branch is confined to place 5; the second is a head branch and sees all three
    // registries.
    const Case cases[] = {
        {"RUZ", "Дзержин.", "5", "5"},
        {"Филиал", "УВО", "1,5,101", "1,5,101"},
    };
    for (const Case& c : cases) {
        SetBranch(QString::fromUtf8(c.group), QString::fromUtf8(c.value));
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(Id::text, ',' ORDER BY Id) FROM ZpBankExportHdr")),
                  QString::fromUtf8(c.registries));
        // Lines and links are read apart from the headers, so one that showed without its registry
        // would be noticed. Each registry has one line, which is why the same list of keys fits
        // both.
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(HdrCode::text, ',' ORDER BY HdrCode) FROM ZpBankExportLst")),
                  QString::fromUtf8(c.registries));
        EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(VedCode::text, ',' ORDER BY VedCode) FROM SvBExpLstVed")),
                  QString::fromUtf8(c.links));
    }
    // The loop ended on the head branch, so the clerk goes back to his own. He then gets every
    // action, which leaves the branch as the only possible cause of the refusals below.
    SetBranch(QStringLiteral("RUZ"), QStringLiteral("Дзержин."));
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Добавление;Изменение;Удаление"));
    const QString before = Registries();
    // Another branch's registry he neither changes, fills nor deletes.
    EXPECT_EQ(Seen(QStringLiteral("WITH u AS (UPDATE ZpBankExportHdr SET Comm = 'x' WHERE Id = 1 RETURNING 1)"
                                  " SELECT count(*) FROM u")),
              QStringLiteral("0"));
    // An insert has no hidden row to pass over, so the server raises an error. Employee 5 is of
    // his own branch; only the registry is foreign.
    EXPECT_TRUE(Try(*clerk, QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (1, 5, 1)"))
                    .has_value());
    EXPECT_TRUE(Try(*clerk, QStringLiteral("INSERT INTO ZpBankExportHdr (RegNum, Place) VALUES ('9', 1)")).has_value());
    // The program looks the registry up over the clerk's connection, so a hidden one is reported
    // as not found and not as forbidden.
    EXPECT_EQ(Refusal(DeleteRegistry(*clerk, 1, registry)), QStringLiteral("Реестр не найден"));
    EXPECT_EQ(Registries(), before);
}

TEST_F(RegistryClerk, a_registry_paying_people_of_other_branches_stays_whole_for_a_branch_clerk)
{
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Добавление;Изменение;Удаление"));
    // Employee 1 belongs to place 1, so registry 5 now pays someone outside the clerk's branch.
    super.Exec(QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (5, 1, 15)"));
    const QString before = Registries();
    // He does not see employee 1; the server still finds him on the registry.
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE KeyEmp = 1")), QStringLiteral("0"));
    EXPECT_TRUE(RegistryHasOtherRuz(*clerk, 5, registry));
    EXPECT_EQ(Refusal(DeleteRegistry(*clerk, 5, registry)),
              QStringLiteral("В реестре есть люди из других RUZ. Удалять нельзя."));
    EXPECT_EQ(Registries(), before);
    // Another branch's registry is not his to ask about.
    EXPECT_FALSE(RegistryHasOtherRuz(*clerk, 101, registry));
    // With that single line gone the answer turns to false, which shows that it alone caused the
    // refusal.
    super.Exec(QStringLiteral("DELETE FROM ZpBankExportLst WHERE HdrCode = 5 AND EmpCode = 1"));
    EXPECT_FALSE(RegistryHasOtherRuz(*clerk, 5, registry));
}

// Each of the programs' roads on registries, run by a clerk holding the
// action the program asks for it and by one holding every other action.
TEST_F(RegistryClerk, each_road_needs_its_own_action_on_the_server)
{
    // Taking a sheet back from a registry reopens it: the sheets' change.
    SetRightValue(kSheetRight, QStringLiteral("Просмотр;Изменение"));
    // A road runs twice, first refused and then allowed, so it must make whatever it needs itself.
    // It returns the refusal text or an empty string, and "after" is the state of all registries
    // once it has succeeded.
    struct Road {
        const char* name;
        const char* action;
        const char* refusal;
        std::function<QString()> run;
        const char* after;
    };
    // Serves both as the state each road starts from and as the state a refused road must leave.
    const char* const untouched = "1:1:0:0=1/10.00/1 5:5:0:0=5/50.00/5 101:101:0:0=101/1010.00/101";
    const Road roads[] = {
        // His new registry he fills with a sheet and a hand line; its card,
        // cancelled, gives the sheet back and removes it.
        {"a new registry filled", "Добавление", "Нет доступа на добавление реестров",
         [&] {
             const int id = NewRegistry();
             const TImportResult taken = ImportSheets(*clerk, id, {5}, registry);
             // A hand line names no sheet, so it shows as "5/3.00/" beside "5/700.00/5", the line
             // taken from sheet 5. If the server refuses, Exec throws and Outcome catches it.
             clerk->Exec(
                 QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (%1, 5, 3)").arg(id));
             return taken.ErrorText();
         },
         "1:1:0:0=1/10.00/1 5:5:0:0=5/50.00/5 101:101:0:0=101/1010.00/101 new:5:5:0=5/700.00/5,5/3.00/"},
        {"a new registry cancelled", "Добавление", "Нет доступа на добавление реестров",
         [&] {
             const int id = NewRegistry();
             const TImportResult taken = ImportSheets(*clerk, id, {5}, registry);
             // Adding alone is enough to delete here, because the registry is his own and still
             // open. The end state equals the start, so neither the registry nor its lines and
             // links remain.
             return taken.ErrorText() + Refusal(DeleteRegistry(*clerk, id, registry));
         },
         untouched},
        {"another's registry filled and closed", "Изменение", "Нет доступа на изменение реестров",
         [&] {
             const TImportResult taken = ImportSheets(*clerk, 5, {5}, registry);
             // The closing step gets a wider set of card actions, and the set is narrowed again
             // after it, because the context is captured by reference and shared with the roads
             // that follow.
             registry.Sheet.CardActions = ActionSetOf({2, 4});
             const QString closing = Refusal(SetRegistryClosed(*clerk, 5, true, registry));
             registry.Sheet.CardActions = ActionSetOf({4});
             return taken.ErrorText() + closing;
         },
         "1:1:0:0=1/10.00/1 5:5:5:1=5/50.00/5,5/700.00/5 101:101:0:0=101/1010.00/101"},
        {"another's registry deleted", "Удаление", "Нет доступа на удаление реестров",
         [&] { return Refusal(DeleteRegistry(*clerk, 5, registry)); }, "1:1:0:0=1/10.00/1 101:101:0:0=101/1010.00/101"},
    };
    const QStringList actions{QStringLiteral("Добавление"), QStringLiteral("Изменение"), QStringLiteral("Удаление")};
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Stops the test if the reset after the previous road did not restore the start, since
        // every later comparison would mislead.
        ASSERT_EQ(Registries(), QString::fromUtf8(untouched));
        const QString sheetBefore = SheetState(5);
        // Grants every action except the one the road needs: for "Изменение" the right becomes
        // "Просмотр;Добавление;Удаление". That a road is refused then shows that no other action
        // stands in for it.
        QStringList without = actions;
        without.removeAll(QString::fromUtf8(road.action));
        SetRightValue(kRegistryRight, QStringLiteral("Просмотр;") + without.join(u';'));
        const QString refused = Outcome(road.run);
        // Either side may refuse first, the server with state 42501 or the program with its own
        // message.
        EXPECT_TRUE(refused.startsWith(QStringLiteral("42501: ")) || refused.contains(QString::fromUtf8(road.refusal)))
            << refused.toStdString();
        // A road has several steps, so a refusal midway must leave neither a new registry nor a
        // sheet marked as paid.
        EXPECT_EQ(Registries(), QString::fromUtf8(untouched));
        EXPECT_EQ(SheetState(5), sheetBefore);

        SetRightValue(kRegistryRight, QStringLiteral("Просмотр;") + QString::fromUtf8(road.action));
        EXPECT_EQ(Outcome(road.run), QString());
        EXPECT_EQ(Registries(), QString::fromUtf8(road.after));
        // Puts the start back for the next road. Deleting the headers takes their lines and links
        // along, the sheets are reopened with nothing paid, and the three registries return under
        // their old keys. The links are added only if the table is empty, which is judged once for
        // the whole insert, so all three go in.
        super.Exec(QStringLiteral(
            "DELETE FROM ZpBankExportHdr; DELETE FROM ZpRez WHERE NuCode = 7900;"
            "UPDATE LSHPVed SET ClsDate = NULL, PaySum = 0; UPDATE LSLPVed SET PaySum = 0;"
            "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place, Bud, UsrCode) VALUES"
            " (1, '1', '2024-04-02', '2024-03-01', 0, 1, 0, 52), (5, '1', '2024-04-02', '2024-03-01', 0, 5, 0, 52),"
            " (101, '1', '2024-04-02', '2024-03-01', 0, 101, 0, 52);"
            "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (1, 1, 10), (5, 5, 50), (101, 101, 1010);"
            "INSERT INTO SvBExpLstVed (LstCode, VedCode, BankSum) SELECT Id, HdrCode, BankSum FROM ZpBankExportLst"
            " WHERE NOT EXISTS (SELECT 1 FROM SvBExpLstVed)"));
    }
}

// Adding alone fills only one's own open registry: another's, or one's own
// once closed, is refused, and he cannot close his own.
TEST_F(RegistryClerk, adding_alone_fills_only_his_own_open_registry)
{
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Добавление"));
    const int own = NewRegistry();
    const QString o = QString::number(own);
    // Try gives no value when the SQL ran without error. This is the counterpart of the refusals
    // below: the same kinds of statement pass on his own open registry.
    EXPECT_EQ(Try(*clerk, QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (%1, 5, 1);"
                                         "UPDATE ZpBankExportHdr SET Comm = 'мой' WHERE Id = %1")
                              .arg(own)),
              std::nullopt);
    // Registry 5 is of his branch and visible to him, so these statements do reach rows; they are
    // refused because another user made it.
    const char* refused[] = {
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (5, 5, 1)",
        "UPDATE ZpBankExportLst SET BankSum = 1 WHERE HdrCode = 5",
        "DELETE FROM ZpBankExportLst WHERE HdrCode = 5",
        "UPDATE ZpBankExportHdr SET Comm = 'x' WHERE Id = 5",
        "DELETE FROM ZpBankExportHdr WHERE Id = 5",
        "UPDATE SvBExpLstVed SET BankSum = 1",
    };
    // The first five characters of the error are its state. A statement that got through gives an
    // empty string and so fails the comparison.
    for (const char* sql : refused)
        EXPECT_EQ(Try(*clerk, QString::fromUtf8(sql)).value_or(QString()).left(5), QStringLiteral("42501")) << sql;
    EXPECT_EQ(Try(*clerk, QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed = 1 WHERE Id = ") + o)
                  .value_or(QString())
                  .left(5),
              QStringLiteral("42501"));
    // Nor may he hand his registry over to another user.
    EXPECT_EQ(Try(*clerk, QStringLiteral("UPDATE ZpBankExportHdr SET UsrCode = 52 WHERE Id = ") + o)
                  .value_or(QString())
                  .left(5),
              QStringLiteral("42501"));
    // Closed over the other connection, since he may not do it himself. The insert that passed at
    // the start is now refused, with only the closed mark changed.
    super.Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed = 1 WHERE Id = ") + o);
    EXPECT_EQ(Try(*clerk,
                  QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (%1, 5, 1)").arg(own))
                  .value_or(QString())
                  .left(5),
              QStringLiteral("42501"));
}

// Two clerks take one sheet into their own new registries at once: the
// second waits for the first and is told the sheet is paid; the sheet is
// paid once.
TEST_F(RegistryClerk, two_clerks_taking_one_sheet_into_their_registries_pay_it_once)
{
    super.Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 5, 'other', 52)"));
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Добавление"));
    SetRightValue(kRegistryRight, QStringLiteral("Просмотр;Добавление"), kOther);
    // The second clerk needs a session of his own, as two transactions on one connection could not
    // wait for each other.
    std::unique_ptr<PgConnection> second = Connect(otherLogin.Name());
    const int first = NewRegistry();
    TRegistryHeader header;
    header.Place = 5;
    header.UsrCode = kOther;
    const int other = InsertRegistry(*second, header, true);

    // The transaction stays open after the import, so its locks are held while the second clerk
    // tries the same sheet.
    clerk->Begin();
    ASSERT_EQ(ImportSheets(*clerk, first, {5}, registry).ErrorText(), QString());
    QString secondErrors;
    // The second import blocks until the first commits, so it needs its own thread while this one
    // goes on to commit. It works on a copy of the context under the other user's code.
    std::thread taking([&] {
        TRegistryContext theirs = registry;
        theirs.Sheet.UserCode = kOther;
        secondErrors = Outcome([&] { return ImportSheets(*second, other, {5}, theirs).ErrorText(); });
    });
    // Committing before the second session is really waiting would run the imports one after the
    // other and never test the clash.
    WaitUntilBlocked(super, second->BackendPid());
    clerk->Commit();
    // The join must come before secondErrors is read, because the thread writes it.
    taking.join();
    EXPECT_EQ(secondErrors, QStringLiteral("Были ошибки в ведомостях:\r\n1-с выплаченными суммами"));
    // Lists the registry of every line that pays this sheet, so a second payment would add another
    // key to the one expected.
    EXPECT_EQ(Super(QStringLiteral("SELECT string_agg(HdrCode::text, ',') FROM ZpBankExportLst"
                                   " WHERE EmpCode = 5 AND VedCode = 5")),
              QString::number(first));
    EXPECT_EQ(SheetState(5), QStringLiteral("2024-04-03/700.00/0.00"));
}

} // namespace
