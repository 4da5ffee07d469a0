/*
 * Checks how a user's rights tree is loaded from PostgreSQL and kept up to date. A test writes
 * definitions to DefRights and granted values to UsrRights over the admin connection, then opens a
 * TLwDatabase as an ordinary login, and opening it loads the tree. Rows therefore have to be
 * written before the connection opens, or the tree has to be reloaded to see them. After that the
 * tests look rights up by path and name, and watch the handlers, the number of statements and the
 * behaviour on failure.
 */
#include "libmain/rights/usrrights.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/querywatch.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The position in this list is the level a choice right reports; the tests store values as text.
const QString kBookLevels = QStringLiteral("Нет;Просмотр;Добавление;Изменение;Удаление");
const QString kBookOps = QStringLiteral("Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт;Печать");

// Looks a right up from inside the handler, so a call also shows that the tree is already filled
// by then. The text stays empty if the right is not found.
struct Reader {
    int calls = 0;
    QString seen;
    void Read(TUsrRights& rights)
    {
        ++calls;
        const TUsrRight* r = rights.FindRight(QStringLiteral("Справочники"), QStringLiteral("Сотрудники"));
        seen = r ? r->GetAsString() : QString();
    }
    void Fail(TUsrRights&)
    {
        ++calls;
        throw std::runtime_error("reader failed");
    }
};

// A registered user (code 7) in a group (code 500, a role the login is a
// member of), and a rights catalogue written by the test.
class RightsTest : public ::testing::Test {
protected:
    static constexpr int kUser = 7;
    static constexpr int kGroup = 500;

    // The order of these members matters: admin refers to the connection inside db, and both roles
    // are created through admin. Destruction runs in reverse, so the roles go while the connection
    // still exists.
    TestDatabase db;
    PgConnection& admin = db.Connection();
    TestRole group{admin, QStringLiteral("lwt_rgrp"), QStringLiteral("NOLOGIN")};
    TestRole user{admin, QStringLiteral("lwt_rusr")};

    void SetUp() override
    {
        // The catalogue of these tests is only what they define; the
        // programs' own groups that a new database brings stay out.
        admin.Exec(QStringLiteral("DELETE FROM DefRights"));
        // Role names cannot be passed as query parameters, so they are quoted as identifiers. This
        // membership is what links the user to the group: no test tells the opened database the
        // group code, yet 500 is expected.
        admin.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(group.Name()), PgQuoteIdent(user.Name())));
        AddUsr(kUser, user.Name(), 0);
        AddUsr(kGroup, group.Name(), 1);
    }

    void AddUsr(int code, const QString& name, int isGrp)
    {
        admin.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, IsGrp) VALUES ($1, $2, $3)"),
                         {code, name, isGrp});
    }

    // Returns the generated key, which Grant needs. An empty path is stored as NULL and means the
    // top level. The list and the default become NULL only when the string is null, which is what
    // the omitted arguments are.
    int Def(const QString& path, const QString& name, int kind, const QString& varLst = {}, const QString& defVal = {},
            int isGrp = 0)
    {
        return admin
            .ExecParams(QStringLiteral("INSERT INTO DefRights (Name, Path, Kind, VarLst, DefVal, IsGrp)"
                                       " VALUES ($1, $2, $3, $4, $5, $6) RETURNING RKey"),
                        {name, path.isEmpty() ? QVariant() : QVariant(path), kind,
                         varLst.isNull() ? QVariant() : QVariant(varLst),
                         defVal.isNull() ? QVariant() : QVariant(defVal), isGrp})
            .ValueAt(0, 0)
            .toInt();
    }
    // A group is a definition of kind 0 with the group mark. Rights below it refer to it by their
    // path, not by its key.
    int Group(const QString& path, const QString& name) { return Def(path, name, 0, {}, {}, 1); }

    // The value is written as it stands, blanks and empty texts included, so tests can store what
    // a load has to treat as no value.
    void Grant(int usr, int rkey, const QVariant& value)
    {
        admin.ExecParams(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Value) VALUES ($1, $2, $3)"),
                         {rkey, usr, value});
    }

    // The user's connection, with rights, not yet open.
    std::unique_ptr<TLwDatabase> Make()
    {
        // Left closed so that a test can add handlers before the first load. The parameters are a
        // copy of the test database's own with only the user replaced.
        auto d = std::make_unique<TLwDatabase>();
        d->SetDatabaseName(QStringLiteral("RightsDb"));
        d->UsrExist = true;
        d->SetWithRights(true);
        PgParams p = db.Params();
        p[QStringLiteral("user")] = user.Name();
        d->SetConnectParams(p);
        return d;
    }
    std::unique_ptr<TLwDatabase> Connect()
    {
        auto d = Make();
        d->Open();
        return d;
    }

    // A missing right gives a marker of its own, so it cannot be mistaken for an empty value or
    // for the level "Нет".
    static QString Value(const TLwDatabase& d, const QString& path, const QString& name)
    {
        const TUsrRight* r = d.Rights->FindRight(path, name);
        return r ? r->GetAsString() : QStringLiteral("<нет>");
    }
};

} // namespace

TEST_F(RightsTest, user_value_wins_over_the_group_value_which_wins_over_the_default)
{
    Group({}, QStringLiteral("Справочники"));
    const QString book = QStringLiteral("Справочники");
    Def(book, QStringLiteral("По умолчанию"), 2, kBookLevels, QStringLiteral("Просмотр"));
    const int grp = Def(book, QStringLiteral("Группы"), 2, kBookLevels, QStringLiteral("Просмотр"));
    const int own = Def(book, QStringLiteral("Своё"), 2, kBookLevels, QStringLiteral("Просмотр"));
    const int blankGrp = Def(book, QStringLiteral("Пусто у группы"), 2, kBookLevels, QStringLiteral("Просмотр"));
    const int emptyOwn = Def(book, QStringLiteral("Пусто у себя"), 2, kBookLevels, QStringLiteral("Просмотр"));
    const int other = Def(book, QStringLiteral("Чужое"), 2, kBookLevels, QStringLiteral("Просмотр"));
    Grant(kGroup, grp, QStringLiteral("Удаление"));
    Grant(kGroup, own, QStringLiteral("Удаление"));
    // "Нет" is a value like the others and has to beat the group's "Удаление"; it does not mean
    // that nothing was granted.
    Grant(kUser, own, QStringLiteral("Нет"));
    // Only blanks count as no value, so the default shows through here. The user's empty text
    // further down likewise gives way to the group's value.
    Grant(kGroup, blankGrp, QStringLiteral("   "));
    Grant(kGroup, emptyOwn, QStringLiteral("Изменение"));
    Grant(kUser, emptyOwn, QStringLiteral(""));
    // A grant to code 8, which is neither the user nor the group, must have no effect.
    Grant(kUser + 1, other, QStringLiteral("Удаление"));

    auto d = Connect();
    ASSERT_TRUE(d->Rights->Active());
    EXPECT_EQ(d->Rights->UsrCode(), kUser);
    EXPECT_EQ(d->Rights->GrpCode(), kGroup);
    EXPECT_EQ(Value(*d, book, QStringLiteral("По умолчанию")), QStringLiteral("Просмотр"));
    EXPECT_EQ(Value(*d, book, QStringLiteral("Группы")), QStringLiteral("Удаление"));
    // Default holds what applies without a value of the user's own, so here it is the group's
    // value and not the "Просмотр" of the definition.
    EXPECT_EQ(d->Rights->FindRight(book, QStringLiteral("Группы"))->Default, QStringLiteral("Удаление"));
    EXPECT_EQ(Value(*d, book, QStringLiteral("Своё")), QStringLiteral("Нет"));
    EXPECT_EQ(Value(*d, book, QStringLiteral("Пусто у группы")), QStringLiteral("Просмотр"));
    EXPECT_EQ(Value(*d, book, QStringLiteral("Пусто у себя")), QStringLiteral("Изменение"));
    EXPECT_EQ(Value(*d, book, QStringLiteral("Чужое")), QStringLiteral("Просмотр"));
    EXPECT_EQ(d->Rights->VarLstWidth(), 1024);
    EXPECT_EQ(d->Rights->ValueWidth(), 255);
}

TEST_F(RightsTest, a_user_that_is_a_group_or_has_none_gets_no_group_value)
{
    const int r = Def({}, QStringLiteral("Право"), 4, {}, QStringLiteral("умолчание"));
    Grant(kGroup, r, QStringLiteral("группа"));
    auto d = Connect();
    // First shows that the group's value does reach this user, otherwise the checks below would
    // prove nothing.
    ASSERT_EQ(Value(*d, {}, QStringLiteral("Право")), QStringLiteral("группа"));

    // A second tree on the same open database, found by its name, with the codes set by hand. They
    // have to be set before activation, since an active tree refuses them.
    TUsrRights tree;
    tree.SetDatabaseName(d->DatabaseName());
    tree.SetUsrCode(kUser);
    tree.SetGrpCode(kGroup);
    // The group code is still set, but a user that is itself a group does not take values from it.
    tree.SetIsGrp(true);
    tree.SetActive(true);
    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Право"))->GetAsString(), QStringLiteral("умолчание"));
    tree.SetActive(false);
    tree.SetIsGrp(false);
    // A code of 0 means that there is no group, so the default remains.
    tree.SetGrpCode(0);
    tree.SetActive(true);
    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Право"))->GetAsString(), QStringLiteral("умолчание"));
}

TEST_F(RightsTest, finds_rights_by_backslash_paths_of_cyrillic_groups)
{
    Group({}, QStringLiteral("Зарплата"));
    Group(QStringLiteral("Зарплата"), QStringLiteral("Расчёт"));
    Def(QStringLiteral("Зарплата\\Расчёт"), QStringLiteral("Закрытие месяца"), 1, {}, QStringLiteral("Да"));
    // Under a group that is not defined: neither it nor anything below loads.
    Group(QStringLiteral("Кадры"), QStringLiteral("Приказы"));
    Def(QStringLiteral("Кадры\\Приказы"), QStringLiteral("Подпись"), 1, {}, QStringLiteral("Да"));

    auto d = Connect();
    TUsrRights& tree = *d->Rights;
    TUsrRight* r = tree.FindRight(QStringLiteral("Зарплата\\Расчёт"), QStringLiteral("закрытие МЕСЯЦА"));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->GetAsBoolean());
    // A leading backslash changes nothing, and the very same object is found.
    EXPECT_EQ(tree.FindRight(QStringLiteral("\\зарплата\\расчёт"), QStringLiteral("Закрытие месяца")), r);
    EXPECT_EQ(r->GetParentPath(), QStringLiteral("Зарплата\\Расчёт"));
    // A group is itself an entry of the tree and can be looked up like a right.
    EXPECT_TRUE(tree.FindRight({}, QStringLiteral("Зарплата"))->IsGrp);
    // The name is never split into a path.
    EXPECT_EQ(tree.FindRight(QStringLiteral("Зарплата"), QStringLiteral("Расчёт\\Закрытие месяца")), nullptr);
    EXPECT_EQ(tree.FindRight(QStringLiteral("Кадры\\Приказы"), QStringLiteral("Подпись")), nullptr);
    EXPECT_EQ(tree.FindRight(QStringLiteral("Кадры"), QStringLiteral("Приказы")), nullptr);
    // Only entries of the top level are counted: "Зарплата" is there, "Расчёт" lies inside it and
    // "Приказы" was not loaded.
    EXPECT_EQ(tree.Count(), 1);

    try {
        // Throws for a missing right where FindRight returns null; the message names the right
        // without its path.
        tree.RightByName(QStringLiteral("Зарплата"), QStringLiteral("Нет такого"));
        FAIL();
    } catch (const ERightsExcept& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Нет описателя права доступа: Нет такого"));
    }
}

TEST_F(RightsTest, loads_each_kind_of_right_with_its_value_form)
{
    Def({}, QStringLiteral("Текст"), 0, {}, QStringLiteral("Отдел"));
    const int flag = Def({}, QStringLiteral("Флаг"), 1, QStringLiteral("a;b"), QStringLiteral("Нет"));
    const int level = Def({}, QStringLiteral("Уровень"), 2, kBookLevels, QStringLiteral("Изменение"));
    const int set = Def({}, QStringLiteral("Набор"), 3, kBookOps, QStringLiteral("Просмотр"));
    const int none = Def({}, QStringLiteral("Пустой набор"), 3, kBookOps, QStringLiteral("Просмотр"));
    Def({}, QStringLiteral("Число"), 4, {}, QStringLiteral("12"));
    Def({}, QStringLiteral("Выбор"), 5, QStringLiteral("Первый;Второй"), QStringLiteral("Второй"));
    Def({}, QStringLiteral("Неизвестный вид"), 9, {}, QStringLiteral("x"));
    Grant(kUser, flag, QStringLiteral("TRUE"));
    Grant(kUser, level, QStringLiteral("Чужое"));
    Grant(kUser, set, QStringLiteral("Печать;Просмотр;Чужое"));
    Grant(kUser, none, QStringLiteral("-"));

    auto d = Connect();
    TUsrRights& tree = *d->Rights;
    // Eight definitions were written; the one of kind 9 is skipped without failing the load.
    EXPECT_EQ(tree.Count(), 7);
    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Неизвестный вид")), nullptr);

    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Текст"))->GetAsString(), QStringLiteral("Отдел"));
    // The cast checks that the stored kind decided the class of the object.
    auto* f = dynamic_cast<TBooleanRight*>(tree.FindRight({}, QStringLiteral("Флаг")));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Flag);
    // The "a;b" stored in the catalogue is ignored for a flag.
    EXPECT_EQ(f->VarLst(), (QStringList{QStringLiteral("Нет"), QStringLiteral("Да")}));
    EXPECT_EQ(f->Key, flag);

    // A stored choice outside the list: first item's level, no default.
    auto* l = dynamic_cast<TRGroupRight*>(tree.FindRight({}, QStringLiteral("Уровень")));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->ValueText(), QString());
    EXPECT_EQ(l->ItemIndex, 0);
    EXPECT_EQ(l->Default, QStringLiteral("Изменение"));

    auto* s = dynamic_cast<TSetOfRight*>(tree.FindRight({}, QStringLiteral("Набор")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ValueText(), QStringLiteral("Печать;Просмотр"));
    TActionSet expected;
    expected.set(4).set(6);
    EXPECT_EQ(RightToActions(s), expected);

    // Stored without elements: grants nothing.
    const TUsrRight* n = tree.FindRight({}, QStringLiteral("Пустой набор"));
    // The stored "-" is a value, so the default "Просмотр" must not come back in its place.
    EXPECT_EQ(n->GetOrdValue(), -1);
    EXPECT_FALSE(n->GetAsBoolean());
    EXPECT_EQ(RightToActions(n).count(), 0u);

    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Число"))->GetAsInteger(), 12);
    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Выбор"))->Kind(), 5);
    EXPECT_EQ(tree.FindRight({}, QStringLiteral("Выбор"))->GetAsString(), QStringLiteral("Второй"));
}

TEST_F(RightsTest, handlers_run_on_load_at_registration_and_on_every_reload)
{
    Group({}, QStringLiteral("Справочники"));
    const int r =
        Def(QStringLiteral("Справочники"), QStringLiteral("Сотрудники"), 2, kBookLevels, QStringLiteral("Просмотр"));

    // Not opened yet, so the first two handlers are registered on an empty tree and are not called
    // until the load.
    auto d = Make();
    Reader failing, early, late;
    // Registered first on purpose: the reader behind it must still be called after the exception.
    d->Rights->AddNotify(&Reader::Fail, &failing);
    d->Rights->AddNotify(&Reader::Read, &early);
    EXPECT_EQ(early.calls, 0);
    d->Open();
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(early.calls, 1) << "a failing handler does not stop the next";
    EXPECT_EQ(early.seen, QStringLiteral("Просмотр"));

    d->Rights->AddNotify(&Reader::Read, &late);
    EXPECT_EQ(late.calls, 1) << "a loaded tree calls a new handler at once";

    // The loaded tree does not follow the table; the new value appears only after the next load.
    Grant(kUser, r, QStringLiteral("Удаление"));
    d->Close();
    EXPECT_FALSE(d->Rights->Active());
    // Closing empties the tree but keeps the handlers, and opening again calls them without a new
    // registration.
    EXPECT_EQ(d->Rights->Count(), 0);
    d->Open();
    EXPECT_EQ(early.calls, 2);
    EXPECT_EQ(late.calls, 2);
    EXPECT_EQ(late.seen, QStringLiteral("Удаление"));

    d->Rights->RemoveNotify(&Reader::Read, &early);
    // Reloads the tree on the open connection, without closing it.
    d->Rights->SetActive(false);
    d->Rights->SetActive(true);
    EXPECT_EQ(early.calls, 2);
    // One call at registration, one at the second opening and one at this reload.
    EXPECT_EQ(late.calls, 3);
}

TEST_F(RightsTest, loading_costs_the_same_statements_for_few_rights_as_for_many)
{
    Def({}, QStringLiteral("Одно"), 1, {}, QStringLiteral("Да"));
    auto d = Connect();
    // Unloads the tree before the counter is read, so only the statements of the load itself are
    // measured.
    const auto Cost = [&] {
        d->Rights->SetActive(false);
        const quint64 before = QueryStatementCount();
        d->Rights->SetActive(true);
        return QueryStatementCount() - before;
    };
    const quint64 few = Cost();
    for (int i = 0; i < 60; ++i) {
        const int k = Def({}, QStringLiteral("Право %1").arg(i), 2, kBookLevels, QStringLiteral("Просмотр"));
        // Odd numbers go to the user and even ones to the group, so both sources of values grow.
        Grant(i % 2 ? kUser : kGroup, k, QStringLiteral("Удаление"));
    }
    const quint64 many = Cost();
    EXPECT_EQ(d->Rights->Count(), 61);
    // 1 right and 61 rights must cost the same, which rules out a query per right. The limit below
    // also holds the whole load to two statements.
    EXPECT_EQ(few, many);
    EXPECT_LE(many, 2u);
}

TEST_F(RightsTest, setters_refuse_while_loaded_and_a_failed_load_closes_the_connection)
{
    auto d = Connect();
    try {
        d->Rights->SetUsrCode(99);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Rights is active"));
    }
    // The refused setter has left the old code in place.
    EXPECT_EQ(d->Rights->UsrCode(), kUser);
    d->Close();

    // A catalogue the login may not read: the connect fails and closes.
    admin.Exec(QStringLiteral("REVOKE SELECT ON DefRights FROM PUBLIC, lw_users"));
    EXPECT_THROW(d->Open(), Exception);
    // A database without its rights does not stay open: the failed load undoes the connection as
    // well.
    EXPECT_FALSE(d->Connected());
    EXPECT_FALSE(d->Rights->Active());
}

TEST_F(RightsTest, rights_notify_of_the_current_database_reaches_its_tree)
{
    Group({}, QStringLiteral("Справочники"));
    Def(QStringLiteral("Справочники"), QStringLiteral("Сотрудники"), 2, kBookLevels, QStringLiteral("Удаление"));
    auto d = Connect();
    // The previous database is kept and put back at the end, since d is destroyed with this test
    // and must not remain the current one.
    TLwDatabase* old = SetCurDatabase(d.get());
    Reader reader;
    // Goes to the tree of the current database. That tree is already loaded, so the reader is
    // called at once.
    AddRightsNotify(&Reader::Read, &reader);
    EXPECT_EQ(CurrentRights(), d->Rights.get());
    EXPECT_EQ(reader.calls, 1);
    EXPECT_EQ(reader.seen, QStringLiteral("Удаление"));
    RemoveRightsNotify(&Reader::Read, &reader);
    EXPECT_EQ(d->Rights->Notifiers().Count(), 0);
    SetCurDatabase(old);
}
