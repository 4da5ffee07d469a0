/*
 * Runs the creating, listing, sizing and dropping of databases against a live server through the
 * program's own query classes. The fixture opens a TLwDatabase on a test database and makes it the
 * current one, since the queries in the tests name no database themselves. Names of further
 * databases are handed to server_ before they are created. Confirmations go to recording dialogs,
 * so an answer has to be queued before the drop that asks for it.
 */
#include "admin/backupdatabases.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/admin/serverdatabases.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class DatabasesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.SetDatabaseName(QStringLiteral("AdmDb"));
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
        // The earlier current database is remembered and put back in TearDown; otherwise the
        // global pointer would outlive database_, which dies with the fixture.
        previous_ = SetCurDatabase(&database_);
    }
    void TearDown() override { SetCurDatabase(previous_); }
    PgConnection& Admin() { return db_.Connection(); }
    bool Exists(const QString& name) { return server_.Exists(name); }
    // where goes into the statement as raw SQL, so callers quote the values in it; an empty text
    // lists all databases.
    QStringList Listed(const QString& where)
    {
        TLwQuery q;
        RunQueryLines(&q, true, DatabasesSql(where, QStringLiteral("ORDER BY Name")));
        QStringList names;
        for (q.First(); !q.Eof(); q.Next())
            names << q.FieldByName(QStringLiteral("Name")).AsString();
        return names;
    }

    // Members are destroyed in reverse order, so database_ goes before the test database it is
    // connected to, and scoped_ before the dialogs_ it refers to.
    TestDatabase db_;
    TLwDatabase database_;
    TLwDatabase* previous_ = nullptr;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    ServerDatabases server_;
};

TEST_F(DatabasesTest, a_database_named_with_quotes_and_cyrillic_is_created_listed_sized_and_dropped)
{
    // Holds both kinds of quotes: the double ones matter where the name is an identifier, the
    // single ones where it is a literal, as in the WHERE below.
    const QString name = QStringLiteral("Зарплата 'x' \\ ; -- \"2024\" %1").arg(db_.Name());
    server_.Made(name);
    TLwQuery q;
    CreateDatabase(q, name);
    ASSERT_TRUE(Exists(name));
    EXPECT_TRUE(Listed(QString()).contains(name));
    EXPECT_TRUE(Listed(QStringLiteral("WHERE Name = ") + PgQuoteLiteral(name)) == QStringList{name});
    // The size differs between servers, so only the wording and the unit are fixed: "Размер базы:
    // 7500 kB" matches.
    EXPECT_TRUE(DatabaseSizeText(q, name).contains(QRegularExpression(QStringLiteral("^Размер базы: \\d+ (kB|MB)$"))))
        << DatabaseSizeText(q, name).toStdString();
    dialogs_.AnswerMessage(mrNo);
    EXPECT_FALSE(DropDatabase(q, name, db_.Name()));
    EXPECT_TRUE(Exists(name));
    dialogs_.AnswerMessage(mrYes);
    EXPECT_TRUE(DropDatabase(q, name, db_.Name()));
    EXPECT_FALSE(Exists(name));
    // The same question twice, once for each call: the refused drop does not spare the second one
    // its confirmation.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList(2, QStringLiteral("Вы хотите удалить базу %1?").arg(name)));
}

TEST_F(DatabasesTest, the_database_the_program_works_on_is_not_dropped_in_any_case)
{
    TLwQuery q;
    // The upper-case spelling must still be recognised as the database in use. The single message
    // below shows that the refusal comes without a confirmation first.
    EXPECT_FALSE(DropDatabase(q, db_.Name().toUpper(), db_.Name()));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нельзя удалить используемую базу")});
    EXPECT_TRUE(Exists(db_.Name()));
}

TEST_F(DatabasesTest, the_servers_own_databases_are_known_in_any_case)
{
    for (const char* name : {"postgres", "Template0", "TEMPLATE1"})
        EXPECT_TRUE(IsSystemDatabase(QLatin1String(name))) << name;
    // postgres2 guards against matching by prefix, and an empty name is not the server's own
    // either.
    for (const char* name : {"payroll", "postgres2", ""})
        EXPECT_FALSE(IsSystemDatabase(QLatin1String(name))) << name;
}

TEST_F(DatabasesTest, the_servers_own_databases_come_after_the_organisations_in_either_order)
{
    // Names that sort before and after the server's own in both directions.
    const QString first = server_.Made(QStringLiteral("a_%1").arg(db_.Name()));
    const QString last = server_.Made(QStringLiteral("zz_%1").arg(db_.Name()));
    TLwQuery q;
    CreateDatabase(q, first);
    CreateDatabase(q, last);
    const QStringList own{QStringLiteral("postgres"), QStringLiteral("template0"), QStringLiteral("template1")};
    for (const char* order : {"ORDER BY Name", "ORDER BY Name DESC", ""}) {
        RunQueryLines(&q, true, DatabasesSql(QString(), QLatin1String(order)));
        QStringList names;
        for (q.First(); !q.Eof(); q.Next()) {
            names << q.FieldByName(QStringLiteral("Name")).AsString();
            EXPECT_EQ(q.FieldByName(QStringLiteral("ServerOwn")).AsInteger(), own.contains(names.last()) ? 1 : 0)
                << names.last().toStdString();
        }
        q.Close();
        // Three server databases and the two made here give at least five, so taking the last
        // three below is well defined.
        ASSERT_GE(names.size(), 5) << order;
        QStringList tail = names.mid(names.size() - 3);
        // In descending order the tail reads template1, template0, postgres; reversed, it can be
        // compared with the same ascending list.
        if (QLatin1String(order).endsWith(QLatin1String("DESC")))
            std::reverse(tail.begin(), tail.end());
        // Without an ORDER BY from the caller only the place of the three at the end is checked,
        // not their order, hence the comparison as sets.
        if (*order)
            EXPECT_EQ(tail, own) << order;
        else
            EXPECT_EQ(QSet<QString>(tail.begin(), tail.end()), QSet<QString>(own.begin(), own.end()));
        EXPECT_TRUE(names.contains(first) && names.contains(last)) << order;
    }
}

} // namespace
