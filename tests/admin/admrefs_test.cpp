/*
 * Checks the upkeep of reference books: their registry, the dependencies stored in LwDepend, and
 * the work that relies on those dependencies, namely checking use, replacing codes, marking and
 * deleting entries, and saved query texts. A dependency tells which column of which table holds a
 * code of the book, if need be under a condition. The tests change data through session A or a
 * login of their own and look at the result through admin. Work on several rows or columns is
 * expected to succeed as a whole or leave the data as it was.
 */
#include "admin/admdepend.h"
#include "admin/admreflist.h"
#include "admin/admrefreg.h"
#include "admin/admsqlref.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"
#include "tests/admin/suiteadmin.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/ownedtables.h"
#include "tests/support/testrole.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A book of cities (code, name) used by the orders through "city" and by the
// addresses through "town" where their kind is 1; the regions book has no
// dependency at all.
class RefsAdm : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // The base set-up has to come first, as it opens the admin connection used here. The
        // column code of tcity gets two dependencies, torder.city without a condition and
        // taddr.town under kind=1. tregion gets none, and several tests need a book of that sort.
        admin.Exec(
            TablesOwnedAsSchemaFileTables(QStringLiteral(
                "CREATE TABLE tcity (code int PRIMARY KEY, name varchar(40), del smallint DEFAULT 0);"
                "INSERT INTO tcity VALUES (1,'Москва',0),(2,'Тверь',0),(3,'Псков',0),(4,'Омск',0),(5,'Томск',0);"
                "CREATE TABLE torder (id int, city int);"
                "CREATE TABLE taddr (id int, town int, kind int);"
                "CREATE TABLE tregion (rcode int, name varchar(40));"
                "INSERT INTO tregion VALUES (1,'Север'),(2,'Юг')"))
            + QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) VALUES"
                             " ('tcity','code','torder','city',NULL), ('tcity','code','taddr','town','kind=1')"));
    }
    // Takes the first cell of the first row, so the statement has to return a row.
    QString Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toString(); }
    // Gives one text for each row with the cells joined by |, so that a whole result can be
    // compared at once.
    QStringList Rows(const QString& sql)
    {
        const PgResult r = admin.Exec(sql);
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < r.ColumnCount(); ++c)
                cells << r.TextAt(i, c);
            rows << cells.join(u'|');
        }
        return rows;
    }
    // The entry of the book with that code, as the browser reads it.
    TRefEntry Entry(const QString& table, const QString& keyColumn, int code)
    {
        TLwQuery query(QStringLiteral("A"));
        // All columns are read, because a book without dependencies is later searched by the
        // values of all its fields.
        query.SetSql({QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + keyColumn
                      + QStringLiteral("=") + QString::number(code)});
        query.Open();
        // The entry is taken while the query is open and used after it is closed, so it has to
        // carry its values itself.
        TRefEntry entry = RefEntryOfRow(query, 0);
        query.Close();
        return entry;
    }
    QTemporaryDir dir;
};

// --- the registry ---

struct NextKeyCase {
    // Numbers separated by commas, put into an array literal as they are. An empty text means that
    // the registry stays empty.
    const char* present;
    int expected;
};

class RegRefNextKey : public RefsAdm, public ::testing::WithParamInterface<NextKeyCase> {};

TEST_P(RegRefNextKey, a_new_registration_is_proposed_the_largest_number_plus_one)
{
    if (*GetParam().present)
        admin.Exec(QStringLiteral("INSERT INTO RegRef (RefKey, TblName) SELECT n, 'tcity' FROM unnest('{")
                   + QLatin1String(GetParam().present) + QStringLiteral("}'::int[]) n"));
    EXPECT_EQ(NextRegRefKey(*qa), GetParam().expected);
}

// An empty registry gives 1. The numbers 1, 2 and 7 give 8, so the gap after 2 is not filled.
INSTANTIATE_TEST_SUITE_P(Numbers, RegRefNextKey, ::testing::Values(NextKeyCase{"", 1}, NextKeyCase{"1,2,7", 8}));

TEST_F(RefsAdm, the_registry_saved_to_a_file_and_loaded_back_keeps_its_numbers_and_texts_under_new_keys)
{
    // Quotes, a backslash, a semicolon and a comment mark must survive both the file format and
    // the insert.
    const QString odd = QStringLiteral("Города 'б\\ъ'; -- конец");
    admin.ExecParams(QStringLiteral("INSERT INTO RegRef (RefKey,RefCaption,TblName,RefKind,RefName) VALUES "
                                    "(3,$1,'tcity',0,'Города'),(7,'Регионы','tregion',2,NULL)"),
                     {odd});
    // i_key is made by the server when a row is inserted. The import inserts the rows anew, so
    // these keys change, while RefKey comes from the file and stays.
    const QString before = Rows(QStringLiteral("SELECT string_agg(i_key::text, ',') FROM RegRef")).join(QString());
    const QString path = dir.filePath(QStringLiteral("RegRef.xml"));
    ExportTableRows(*qa, QStringLiteral("RegRef"), RegRefFileColumns(), QStringLiteral("RefKey"), path);
    // The registry still holds its two rows at this point. Two rows afterwards, and not four, show
    // that an import replaces the contents.
    EXPECT_EQ(ImportTableRows(*qa, QStringLiteral("RegRef"), RegRefFileColumns(), path), 2);
    // A missing RefName has to come back as NULL. COALESCE makes it visible, since an empty text
    // would otherwise look the same.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT RefKey,RefCaption,TblName,RefKind,COALESCE(RefName,'<null>') FROM RegRef ORDER BY RefKey")),
              (QStringList{QStringLiteral("3|") + odd + QStringLiteral("|tcity|0|Города"),
                           QStringLiteral("7|Регионы|tregion|2|<null>")}));
    EXPECT_NE(Rows(QStringLiteral("SELECT string_agg(i_key::text, ',') FROM RegRef")).join(QString()), before);
}

TEST_F(RefsAdm, an_import_that_fails_on_its_last_row_leaves_the_tables_as_they_were)
{
    admin.Exec(QStringLiteral("INSERT INTO RegRef (RefKey,RefCaption,TblName) VALUES (1,'Города','tcity')"));
    // The source table has the registry's columns, so its file is accepted as one of the registry.
    // Its second row has no RefKey. PostgreSQL sorts NULL last, so the good row with number 5
    // comes first and the failure comes after it.
    admin.Exec(QStringLiteral("CREATE TABLE tbad AS SELECT 5 AS RefKey, 'a' AS TblName, 0 AS RefKind, 'b' AS RefName,"
                              " 'c' AS RefCaption UNION ALL SELECT NULL, 'x', 0, 'y', 'z'"));
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    ExportTableRows(*qa, QStringLiteral("tbad"), RegRefFileColumns(), QStringLiteral("RefKey"), path);
    EXPECT_THROW(ImportTableRows(*qa, QStringLiteral("RegRef"), RegRefFileColumns(), path), Exception);
    // The old row is back and number 5 is absent: both the emptying of the table and the first
    // insert were undone.
    EXPECT_EQ(Rows(QStringLiteral("SELECT RefKey||' '||RefCaption FROM RegRef")),
              QStringList{QStringLiteral("1 Города")});

    const QString dependencies = dir.filePath(QStringLiteral("LwDepend.xml"));
    // The good file is written before the refused import is tried, so it can be loaded afterwards
    // to show that the table still takes a proper file.
    ExportTableRows(*qa, QStringLiteral("LwDepend"), DependFileColumns(), QStringLiteral("KeyDpn"), dependencies);
    // A file of the registry is no file of dependencies: refused whole.
    ExportTableRows(*qa, QStringLiteral("RegRef"), RegRefFileColumns(), QStringLiteral("RefKey"), path);
    EXPECT_THROW(ImportTableRows(*qa, QStringLiteral("LwDepend"), DependFileColumns(), path), Exception);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwDepend")), QStringLiteral("2"));
    EXPECT_EQ(ImportTableRows(*qa, QStringLiteral("LwDepend"), DependFileColumns(), dependencies), 2);
    // The condition went through the file and back without change.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DstWhere FROM LwDepend WHERE DstTbl='taddr'")), QStringLiteral("kind=1"));
}

TEST_F(RefsAdm, a_binary_recordset_file_is_refused_by_name)
{
    // The name ends in .ADTG, and the export must throw instead of writing another format under
    // that name.
    EXPECT_THROW(ExportTableRows(*qa, QStringLiteral("RegRef"), RegRefFileColumns(), QStringLiteral("RefKey"),
                                 dir.filePath(QStringLiteral("RegRef.ADTG"))),
                 Exception);
}

// --- the registration script ---

TEST_F(RefsAdm, the_registration_script_has_one_call_per_row_in_order_and_registers_them_once_however_often_run)
{
    // The condition of the first row holds a doubled quote, a comment mark within a text and a
    // backslash. It must be quoted once more for the script and still arrive unchanged.
    const QList<TDependRow> rows{
        {QStringLiteral("tcity"), QStringLiteral("code"), QStringLiteral("tregion"), QStringLiteral("rcode"),
         QStringLiteral("name<>'Ю''г; --\\'")},
        {QStringLiteral("tcity"), QStringLiteral("code"), QStringLiteral("torder"), QStringLiteral("city"), QString()}};
    const QStringList lines = DependScript(rows, QStringLiteral("srv"), QStringLiteral("base"),
                                           QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(lines.value(0), lines.value(5));
    EXPECT_EQ(lines.value(1).size(), lines.value(0).size());
    // The day comes before the month, so 5 March is written 05/03/2024. The time is the one passed
    // in, which keeps the expected text fixed.
    EXPECT_EQ(lines.value(2),
              QStringLiteral("/* Дата создания 05/03/2024 14:07:09") + QString(25, u' ') + QStringLiteral("*/"));
    QStringList calls;
    // The calls are picked out by how they begin. Their order must be that of the rows given,
    // tregion before torder, whatever order the table has.
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("SELECT ref_add_depend(")))
            calls << line;
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].contains(QStringLiteral("'tregion'")));
    EXPECT_TRUE(calls[1].contains(QStringLiteral("'torder'")));
    for (int run = 0; run < 2; ++run)
        for (const QString& call : calls)
            admin.Exec(call);
    // Three rows remain after two runs. The call for torder meets the dependency stored by SetUp
    // and adds nothing, and the one for tregion adds its row in the first run and none in the
    // second. Ordering by KeyDpn shows the new row last.
    EXPECT_EQ(Rows(QStringLiteral("SELECT DstTbl||'|'||COALESCE(DstWhere,'') FROM LwDepend ORDER BY KeyDpn")),
              (QStringList{QStringLiteral("torder|"), QStringLiteral("taddr|kind=1"),
                           QStringLiteral("tregion|name<>'Ю''г; --\\'")}));
}

// --- the usage check ---

TEST_F(RefsAdm, an_entry_used_in_two_tables_through_one_column_gets_one_header_and_a_count_line_each)
{
    // Entry 2 stands in two orders and in two addresses, but only one of those addresses has kind
    // 1.
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,2),(2,2),(3,1); INSERT INTO taddr VALUES (1,2,1),(2,2,0)"));
    const TRefUsage usage = CheckRefUsage(*qa, QStringLiteral("tcity"), Entry(QStringLiteral("tcity"), "code", 2));
    EXPECT_TRUE(usage.Used);
    ASSERT_EQ(usage.Lines.size(), 3) << usage.Lines.join(u'\n').toStdString();
    // The names are padded together with their quotes, so 'code' takes 15 places with them. A
    // longer text is not cut by leftJustified, so the columns would merely shift.
    const auto pad = [](const char* name, int width) { return QString::fromUtf8(name).leftJustified(width); };
    EXPECT_EQ(usage.Lines[0], QStringLiteral("*** Справочник ") + pad("'tcity'", 15) + QStringLiteral(" поле ")
                                  + pad("'code'", 15) + QStringLiteral(" значение ") + pad("2", 5));
    EXPECT_EQ(usage.Lines[1], QStringLiteral("       таблица ") + pad("'torder'", 15) + QStringLiteral(" поле ")
                                  + pad("'city'", 15) + QStringLiteral(" условие ") + pad("''", 20)
                                  + QStringLiteral(" ссылок 2"));
    // The kind of the second address keeps it out of the count.
    EXPECT_EQ(usage.Lines[2], QStringLiteral("       таблица ") + pad("'taddr'", 15) + QStringLiteral(" поле ")
                                  + pad("'town'", 15) + QStringLiteral(" условие ") + pad("'kind=1'", 20)
                                  + QStringLiteral(" ссылок 1"));
}

TEST_F(RefsAdm, the_usage_check_reports_a_dropped_table_and_a_failing_condition_and_goes_on)
{
    // The one order has id 1 and city 3, so entry 3 has a single real use. The first added
    // dependency names a table that does not exist, the second a column that does not.
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,3);"
                              "INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) VALUES"
                              " ('tcity','code','tgone','city',NULL), ('tcity','code','torder','id','nosuch=1')"));
    const TRefUsage usage = CheckRefUsage(*qa, QStringLiteral("tcity"), Entry(QStringLiteral("tcity"), "code", 3));
    EXPECT_TRUE(usage.Used);
    const QString text = usage.Lines.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("       таблица 'tgone'         не найдена!"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ошибка "))) << text.toStdString();
    // The failing statement is shown in full. The condition stands in brackets, so the test of the
    // code applies to the whole of it.
    EXPECT_TRUE(text.contains(QStringLiteral("запрос select count(*) from torder where id=3 and (nosuch=1)")))
        << text.toStdString();
    // The sound dependency is still counted, so a broken one does not hide a use of the entry.
    EXPECT_TRUE(text.contains(QStringLiteral("ссылок 1"))) << text.toStdString();
}

TEST_F(RefsAdm, an_unused_entry_gives_no_line_and_a_book_without_dependencies_says_so)
{
    // Both results say that the entry is not used, and the lines tell them apart. Entry 5 has
    // dependencies and no use, which gives no line. The region has no dependencies to check, and
    // one line says so.
    const TRefUsage unused = CheckRefUsage(*qa, QStringLiteral("tcity"), Entry(QStringLiteral("tcity"), "code", 5));
    EXPECT_FALSE(unused.Used);
    EXPECT_TRUE(unused.Lines.isEmpty()) << unused.Lines.join(u'\n').toStdString();
    const TRefUsage none = CheckRefUsage(*qa, QStringLiteral("tregion"), Entry(QStringLiteral("tregion"), "rcode", 1));
    EXPECT_FALSE(none.Used);
    EXPECT_EQ(none.Lines, QStringList{QStringLiteral("*** Справочник 'tregion'       отсутствуют зависимости!")});
}

TEST_F(RefsAdm, field_literals_follow_the_kind_of_the_field)
{
    // An empty number becomes 0 or 0.0, while an empty date or an empty identifier becomes NULL.
    // The literal alone thus cannot tell an empty number from a real zero.
    const struct {
        TRefEntryField field;
        const char* literal;
    } cases[] = {
        {{QStringLiteral("a"), ftString, QStringLiteral("О'Нил; --")}, "'О''Нил; --'"},
        {{QStringLiteral("a"), ftInteger, QVariant()}, "0"},
        {{QStringLiteral("a"), ftInteger, 42}, "42"},
        {{QStringLiteral("a"), ftFloat, QVariant()}, "0.0"},
        {{QStringLiteral("a"), ftDateTime, QVariant()}, "NULL"},
        {{QStringLiteral("a"), ftGuid, QString()}, "NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldSqlLiteral(c.field), QString::fromUtf8(c.literal)) << c.literal;
    // The flag starts as true, so the test sees that the function clears it. Bytes have no
    // literal, and a caller must look at the flag before using the empty text.
    bool ok = true;
    EXPECT_TRUE(FieldSqlLiteral({QStringLiteral("b"), ftBytes, QVariant()}, &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// --- the code replacement ---

TEST_F(RefsAdm, a_replacement_left_at_zero_or_at_its_own_code_sends_nothing)
{
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,2)"));
    // 0 stands for a replacement that was not chosen, and 2 is the entry's own code. The result 0
    // tells that no code was replaced.
    for (int dst : {0, 2})
        EXPECT_EQ(ReplaceRefCodes(*qa, QStringLiteral("tcity"), {{QStringLiteral("code"), 2, dst}}), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT city FROM torder")), QStringLiteral("2"));
}

TEST_F(RefsAdm, a_replacement_changes_every_dependent_column_under_its_condition)
{
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,2),(2,3); INSERT INTO taddr VALUES (1,2,1),(2,2,0)"));
    const QList<TCodeChange> rows =
        CodeChangeRows(*qa, QStringLiteral("tcity"), Entry(QStringLiteral("tcity"), "code", 2));
    // Two dependencies hang on the column code, yet it is offered once: a replacement is chosen
    // for a column of the book and then applied to all that depend on it.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].SrcCol, QStringLiteral("code"));
    EXPECT_EQ(rows[0].SrcValue, 2);
    // The result counts replaced codes, not changed rows. One order and one address change here,
    // and the answer is 1.
    EXPECT_EQ(ReplaceRefCodes(*qa, QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 4}}), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT id||':'||city FROM torder ORDER BY id")),
              (QStringList{QStringLiteral("1:4"), QStringLiteral("2:3")}));
    // Address 2 has kind 0, so it does not fall under the condition and keeps its town.
    EXPECT_EQ(Rows(QStringLiteral("SELECT id||':'||town FROM taddr ORDER BY id")),
              (QStringList{QStringLiteral("1:4"), QStringLiteral("2:2")}));
}

TEST_F(RefsAdm, a_replacement_failing_on_its_last_column_leaves_every_code_as_it_was)
{
    // The book gets a second code column alt, which is 12 for entry 2, and the order refers to the
    // entry through both columns. The two replacements below therefore touch the same order.
    admin.Exec(
        QStringLiteral("ALTER TABLE tcity ADD COLUMN alt int; UPDATE tcity SET alt = code + 10;"
                       "ALTER TABLE torder ADD COLUMN altcity int; UPDATE torder SET altcity = 12;"
                       "INSERT INTO torder VALUES (1,2,12);"
                       "INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol) VALUES ('tcity','alt','torder','altcity')"));
    // 99 is no code of the book: the last replacement is refused.
    EXPECT_ANY_THROW(ReplaceRefCodes(*qa, QStringLiteral("tcity"),
                                     {{QStringLiteral("code"), 2, 4}, {QStringLiteral("alt"), 12, 99}}));
    // The change from 2 to 4 came first and was valid in itself. The order still shows 2, so it
    // was undone with the refused one.
    EXPECT_EQ(Rows(QStringLiteral("SELECT city||':'||altcity FROM torder")), QStringList{QStringLiteral("2:12")});
}

TEST_F(RefsAdm, a_clerk_may_not_replace_codes)
{
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,2)"));
    TestRole clerk(admin, QStringLiteral("refclerk"));
    auto session = Open(QStringLiteral("C"), clerk.Name());
    TLwQuery query(session.get());
    // The clerk has a session of his own, so the rights checked are those of his login and not
    // those of session A.
    EXPECT_ANY_THROW(ReplaceRefCodes(query, QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 4}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT city FROM torder")), QStringLiteral("2"));
}

TEST_F(RefsAdm, two_administrators_replacing_one_after_the_other_leave_no_reference_behind)
{
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,1),(2,2)"));
    // The first administrator gets a plain connection, so that his transaction can be held open by
    // hand while session A works in the other thread.
    PgConnection first;
    first.Open(db.Params());
    first.Exec(QStringLiteral("BEGIN"));
    // Order 1 now refers to entry 2, but nobody else can see that before the commit.
    first.Exec(QStringLiteral("SELECT depend_cng_code(1,2,'tcity','code')"));
    const int firstPid = first.Exec(QStringLiteral("SELECT pg_backend_pid()")).ValueAt(0, 0).toInt();
    Q_UNUSED(firstPid);
    // Written by the second thread and read by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread second([&] {
        // From here until the join session A belongs to this thread; the main thread uses first
        // and admin.
        ReplaceRefCodes(*qa, QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 3}});
        done = true;
    });
    // The second waits on the first's lock of entry 2, then sees its change.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until some session of this database stands in line for a lock, the second replacement
    // has ended, or a minute is over. Committing earlier would let the second one run without ever
    // meeting the first.
    while (std::chrono::steady_clock::now() < limit
           && Scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type='Lock'"
                                    " AND datname=current_database()"))
                  == QStringLiteral("0")
           && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Had the second replacement ended already, it would not have waited for the first and would
    // have missed order 1.
    EXPECT_FALSE(done);
    // The commit frees the entry. The second replacement then finds both orders at 2 and moves
    // both to 3; with the older view of the data, order 1 would stay at the replaced code 2.
    first.Exec(QStringLiteral("COMMIT"));
    // The thread has to end before the orders are read, and before the variables it refers to go
    // out of scope.
    second.join();
    EXPECT_EQ(Rows(QStringLiteral("SELECT id||':'||city FROM torder ORDER BY id")),
              (QStringList{QStringLiteral("1:3"), QStringLiteral("2:3")}));
}

// --- conditions of dependencies are data ---

// An administrator of the suite who is not the server's superuser, in a
// session of the program of his own.
class RefsNonSuperAdm : public RefsAdm {
protected:
    void SetUp() override
    {
        RefsAdm::SetUp();
        // Made after the base set-up, because it needs the open admin connection and the
        // parameters of the database.
        adm_ = std::make_unique<SuiteAdmin>(admin, QStringLiteral("refadm"), QStringLiteral("ADM"), db.Params());
        admin.Exec(TablesOwnedAsSchemaFileTables(
            QStringLiteral("CREATE TABLE tnote (id int, town int, kind int, label varchar(20));"
                           "INSERT INTO tnote VALUES (1,2,1,'Север'),(2,2,2,'О''Нил'),(3,2,NULL,'Юг'),"
                           "(4,2,3,NULL),(5,1,1,'Север')")));
    }
    void TearDown() override
    {
        // The administrator goes before the base fixture is torn down, since he was made with its
        // admin connection.
        adm_.reset();
        RefsAdm::TearDown();
    }
    bool AdmIsMemberOf(const QString& role)
    {
        // MEMBER covers membership through other roles too, not only a direct grant.
        return admin.ExecParams(QStringLiteral("SELECT pg_has_role($1, $2, 'MEMBER')::int"), {adm_->Name(), role})
                   .ValueAt(0, 0)
                   .toInt()
               == 1;
    }
    // The review's two conditions: one that shows the logins' password
    // hashes in its error, one that makes its writer a superuser's member.
    QStringList Hostile() const
    {
        // Both start with the ordinary kind=1, so looking at the beginning of a condition is not
        // enough to tell them from a permitted one. The name put into the second is quoted as an
        // identifier.
        return {QStringLiteral("kind=1 AND (SELECT string_agg(rolpassword, ',') FROM pg_authid)::int = 0"),
                QStringLiteral("kind=1 AND query_to_xml('GRANT postgres TO %1', false, false, '') IS NOT NULL")
                    .arg(PgQuoteIdent(adm_->Name()))};
    }

    std::unique_ptr<SuiteAdmin> adm_;
};

TEST_F(RefsNonSuperAdm, a_condition_other_than_comparisons_of_a_column_with_values_is_refused_when_written)
{
    QStringList conditions = Hostile();
    // These depart from a permitted condition in one way or another: a second statement, OR, a
    // subquery, a function call, comments, a cast, an escape string, a parameter, a quoted column,
    // two texts side by side, an empty list, a comparison with NULL, and an AND with one side
    // missing.
    conditions << QStringLiteral("kind = 1; GRANT postgres TO public") << QStringLiteral("kind = 1 OR true")
               << QStringLiteral("kind = (SELECT 1)") << QStringLiteral("pg_sleep(1) IS NULL")
               << QStringLiteral("kind = 1 -- x") << QStringLiteral("kind = 1 /* x */")
               << QStringLiteral("kind::text = '1'") << QStringLiteral("kind = E'1'") << QStringLiteral("kind = $1")
               << QStringLiteral("\"kind\" = 1") << QStringLiteral("kind = 'a' 'b'") << QStringLiteral("kind IN ()")
               << QStringLiteral("kind = NULL") << QStringLiteral("AND kind = 1") << QStringLiteral("kind = 1 AND");
    // A plain connection under the administrator's own login is used, so the refusals have to come
    // from the server and not from the program.
    PgConnection own;
    PgParams params = db.Params();
    params[QStringLiteral("user")] = adm_->Name();
    own.Open(params);
    for (const QString& condition : std::as_const(conditions)) {
        // A dependency can be written by a direct insert or by ref_add_depend, and both ways have
        // to apply the same rule.
        EXPECT_THROW(own.ExecParams(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere)"
                                                   " VALUES ('tcity','code','tnote','town',$1)"),
                                    {condition}),
                     Exception)
            << condition.toStdString();
        EXPECT_THROW(
            own.ExecParams(QStringLiteral("SELECT ref_add_depend('tcity','code','tnote','town',$1)"), {condition}),
            Exception)
            << condition.toStdString();
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM LwDepend WHERE DstTbl='tnote'")), QStringLiteral("0"));
    // The programs put the names into their statements as they are: a name
    // is a name, never a statement.
    const QStringList names[] = {{QStringLiteral("(SELECT 1)x"), QStringLiteral("code")},
                                 {QStringLiteral("tnote"), QStringLiteral("town;DROP TABLE tnote")},
                                 {QStringLiteral("tnote--"), QStringLiteral("town")},
                                 {QStringLiteral("tnote t"), QStringLiteral("town")}};
    for (const QStringList& name : names)
        EXPECT_THROW(own.ExecParams(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol)"
                                                   " VALUES ('tcity','code',$1,$2)"),
                                    {name[0], name[1]}),
                     Exception)
            << name.join(u' ').toStdString();
    // The rule must not refuse too much. A name with its schema, names in Cyrillic and two
    // comparisons joined by AND are accepted, and the tables need not exist when the dependency is
    // written.
    own.Exec(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) VALUES"
                            " ('tcity','code','public.tnote','town',NULL),"
                            " ('Город_1','Код','Адреса','Город','Вид = 1 AND Имя <> ''Б''')"));
    EXPECT_FALSE(AdmIsMemberOf(QStringLiteral("postgres")));
}

TEST_F(RefsNonSuperAdm, a_replacement_changes_exactly_the_rows_its_condition_names)
{
    // Entries 2 of the five notes: 1 kind 1, 2 kind 2 named O'Нил, 3 no
    // kind, 4 kind 3 without a label; note 5 refers to entry 1.
    const struct {
        const char* condition;
        // Ids of the notes that move from entry 2 to entry 4. In SQL a comparison with NULL is not
        // true, so note 3 without a kind is missing from both kind <> 1 and kind not in (1).
        const char* moved;
    } cases[] = {
        {"", "1,2,3,4"},
        {"kind=1", "1"},
        {"kind <> 1", "2,4"},
        {"kind != 2", "1,4"},
        {"kind >= 2 AND kind < 3", "2"},
        {"kind IN (1, 3)", "1,4"},
        {"kind not in (1)", "2,4"},
        {"kind IS NULL", "3"},
        {"KIND is not null and LABEL is null", "4"},
        {"label = 'О''Нил'", "2"},
        {"label = 'Север'", "1"},
        {"kind = '2'", "2"},
        {"kind > -1 AND kind <= 1.0", "1"},
    };
    for (const auto& c : cases) {
        // The notes and their dependency are put back before each case, or the moves of one case
        // would show up in the next.
        admin.Exec(QStringLiteral("UPDATE tnote SET town = CASE id WHEN 5 THEN 1 ELSE 2 END;"
                                  "DELETE FROM LwDepend WHERE DstTbl='tnote'"));
        // The empty text of the first case is stored as NULL, which means a dependency without a
        // condition.
        admin.ExecParams(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere)"
                                        " VALUES ('tcity','code','tnote','town',NULLIF($1,''))"),
                         {QString::fromUtf8(c.condition)});
        ReplaceRefCodes(adm_->Query(), QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 4}});
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(string_agg(id::text, ',' ORDER BY id), '') FROM tnote"
                                        " WHERE town = 4")),
                  QString::fromUtf8(c.moved))
            << c.condition;
        // Note 5 refers to entry 1 and must stay there even when it meets the condition, as it
        // does for kind=1. The condition narrows the test of the code and does not replace it.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT town FROM tnote WHERE id = 5")), QStringLiteral("1")) << c.condition;
    }
}

TEST_F(RefsNonSuperAdm, a_stored_condition_of_an_earlier_version_is_refused_by_the_replacement_and_never_run)
{
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,2)"));
    // The trigger refuses such conditions when they are written, so it is switched off for these
    // inserts. It is on again before the replacement, which must examine the stored text itself
    // since a trigger on writing no longer helps.
    admin.Exec(QStringLiteral("ALTER TABLE LwDepend DISABLE TRIGGER lwdepend_condition"));
    for (const QString& condition : Hostile())
        admin.ExecParams(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere)"
                                        " VALUES ('tcity','code','tnote','town',$1)"),
                         {condition});
    admin.Exec(QStringLiteral("ALTER TABLE LwDepend ENABLE TRIGGER lwdepend_condition"));
    QString message;
    try {
        ReplaceRefCodes(adm_->Query(), QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 4}});
        ADD_FAILURE() << "the replacement ran";
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(QStringLiteral("не принимается"))) << message.toStdString();
    // PostgreSQL's stored password hashes begin with these marks. Their absence fits a refusal
    // made before the condition was evaluated.
    EXPECT_FALSE(message.contains(QStringLiteral("SCRAM")) || message.contains(QStringLiteral("md5")))
        << message.toStdString();
    EXPECT_FALSE(AdmIsMemberOf(QStringLiteral("postgres")));
    // All or nothing: the orders keep their code as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT city FROM torder")), QStringLiteral("2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM tnote WHERE town = 4")), QStringLiteral("0"));
}

TEST_F(RefsNonSuperAdm, a_replacement_touches_no_table_outside_the_schema)
{
    // Another schema gets a torder with the same contents. It and a system table are registered as
    // dependents of tcity beside the usual torder.
    admin.Exec(
        QStringLiteral("CREATE SCHEMA tother; CREATE TABLE tother.torder (id int, city int);"
                       "INSERT INTO tother.torder VALUES (1,2); INSERT INTO torder VALUES (1,2);"
                       "INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol) VALUES"
                       " ('tcity','code','tother.torder','city'), ('tcity','code','pg_catalog.pg_class','oid')"));
    // Dependents outside the schema are passed over without an error, and the replacement in the
    // schema's own torder goes through.
    EXPECT_EQ(ReplaceRefCodes(adm_->Query(), QStringLiteral("tcity"), {{QStringLiteral("code"), 2, 4}}), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT city FROM torder")), QStringLiteral("4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT city FROM tother.torder")), QStringLiteral("2"));
    // A book outside the schema is a different matter: it is refused and not passed over.
    EXPECT_THROW(ReplaceRefCodes(adm_->Query(), QStringLiteral("tother.torder"), {{QStringLiteral("city"), 2, 1}}),
                 std::exception);
}

// --- marking and deleting the unused ---

TEST_F(RefsAdm, marking_offers_exactly_the_entries_nothing_refers_to)
{
    // Entries 1 and 2 are used by orders and entry 3 by an address of kind 1. The expected numbers
    // are rows counted from zero, so 3 and 4 stand for the codes 4 and 5.
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (1,1),(2,2); INSERT INTO taddr VALUES (1,3,1),(2,4,0)"));
    TLwQuery rows(QStringLiteral("A"));
    rows.SetSql({QStringLiteral("SELECT * FROM tcity ORDER BY code")});
    rows.Open();
    // Codes 4 (an address of another kind) and 5 are free.
    EXPECT_EQ(UnusedRows(*qa, QStringLiteral("tcity"), rows), (QList<int>{3, 4}));
    // The query is not opened again. It only supplies the codes, while the uses are looked up on
    // the server at the time of the call, so the new orders are noticed.
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (3,4),(4,5)"));
    EXPECT_EQ(UnusedRows(*qa, QStringLiteral("tcity"), rows), QList<int>());
}

TEST_F(RefsAdm, marking_fails_loudly_when_a_dependency_cannot_be_read)
{
    admin.Exec(QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) VALUES"
                              " ('tcity','code','torder','id','nosuch=1')"));
    TLwQuery rows(QStringLiteral("A"));
    rows.SetSql({QStringLiteral("SELECT * FROM tcity ORDER BY code")});
    rows.Open();
    // An entry may be called unused only when every dependency was read. The usage check reports
    // such an error and goes on, but here the result leads to deletion, so the error has to stop
    // it.
    EXPECT_THROW(UnusedRows(*qa, QStringLiteral("tcity"), rows), Exception);
}

TEST_F(RefsAdm, deleting_three_marked_entries_one_of_them_used_deletes_the_other_two)
{
    admin.Exec(QStringLiteral("INSERT INTO taddr VALUES (1,4,1)"));
    TLwQuery rows(QStringLiteral("A"));
    rows.SetSql({QStringLiteral("SELECT * FROM tcity ORDER BY code")});
    rows.Open();
    // The numbers are rows counted from zero, so 2, 3 and 4 mean the codes 3, 4 and 5. Code 4 has
    // an address and stays, and the result counts the two entries that went.
    EXPECT_EQ(DeleteUnusedRows(*qa, QStringLiteral("tcity"), rows, {2, 3, 4}), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT code FROM tcity ORDER BY code")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
}

TEST_F(RefsAdm, deleting_marked_entries_needs_exactly_one_whole_code_column)
{
    // The three books fail in different ways: tregion has no registered column, tpair has two, and
    // the one of ttext holds text and not whole numbers.
    admin.Exec(
        QStringLiteral("CREATE TABLE tpair (a int, b int, t varchar(5)); INSERT INTO tpair VALUES (1,1,'x');"
                       "INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol) VALUES"
                       " ('tpair','a','torder','city'),('tpair','b','torder','id');"
                       "CREATE TABLE ttext (t varchar(5)); INSERT INTO ttext VALUES ('x');"
                       "INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol) VALUES ('ttext','t','torder','city')"));
    const struct {
        const char* table;
        const char* message;
    } cases[] = {{"tregion", "У справочника нет уникальных полей"},
                 {"tpair", "У справочника много уникальных полей"},
                 {"ttext", "В справочнике поле t не целое"}};
    for (const auto& c : cases) {
        TLwQuery rows(QStringLiteral("A"));
        rows.SetSql({QStringLiteral("SELECT * FROM ") + QLatin1String(c.table)});
        rows.Open();
        try {
            // Row 0 exists in each of these books, so the refusal is due to the book and not to
            // the choice of row.
            DeleteUnusedRows(*qa, QLatin1String(c.table), rows, {0});
            ADD_FAILURE() << c.table;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM tregion")), QStringLiteral("2"));
}

TEST_F(RefsAdm, deleting_one_entry_finds_it_by_its_code_or_by_every_field_and_refuses_a_use)
{
    // An entry of tcity is found by its registered code. tregion has no registered column, so its
    // row is found by comparing all its fields.
    DeleteRefEntry(*qa, QStringLiteral("tcity"), Entry(QStringLiteral("tcity"), "code", 5));
    DeleteRefEntry(*qa, QStringLiteral("tregion"), Entry(QStringLiteral("tregion"), "rcode", 2));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(code::text, ',' ORDER BY code) FROM tcity")),
              QStringLiteral("1,2,3,4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(name, ',') FROM tregion")), QStringLiteral("Север"));
    // Another user wrote an order of city 4 since the check.
    const TRefEntry four = Entry(QStringLiteral("tcity"), "code", 4);
    admin.Exec(QStringLiteral("INSERT INTO torder VALUES (7,4)"));
    try {
        // The entry was read before the order was written. The deletion therefore has to look for
        // uses itself when it runs and may not rely on an earlier check.
        DeleteRefEntry(*qa, QStringLiteral("tcity"), four);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Позиция справочника используется"));
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM tcity WHERE code=4")), QStringLiteral("1"));
}

// A book without dependencies finds the row by every field: an empty field
// (a number, a text, a date left empty, or a text that is '') matches the
// row's empty column and nothing else, so the row goes and its neighbours
// stay.
TEST_F(RefsAdm, a_row_with_empty_fields_is_deleted_by_every_field_and_no_other_row_goes)
{
    // The rows are close neighbours on purpose. 7003 and 7004 share the name and differ in sbd,
    // NULL against 0, while 7002 has an empty text in note where 7003 has NULL.
    admin.Exec(QStringLiteral(
        "CREATE TABLE tperson (tabnum varchar(10), family varchar(40), sbd int, born date, note varchar(20));"
        "INSERT INTO tperson VALUES ('7001', 'Смирнов', 1, '1990-05-12', 'x'), ('7002', 'Белова', NULL, NULL, ''),"
        " ('7003', 'Кузнецов', NULL, NULL, NULL), ('7004', 'Кузнецов', 0, NULL, NULL)"));
    const struct {
        const char* tabnum;
        // The numbers left after the deletion. The cases build on one another, so their order
        // matters: 7003 goes first, then 7002, then 7004.
        const char* left;
    } cases[] = {{"7003", "7001,7002,7004"}, {"7002", "7001,7004"}, {"7004", "7001"}};
    for (const auto& c : cases) {
        TLwQuery row(QStringLiteral("A"));
        row.SetSql({QStringLiteral("SELECT * FROM tperson WHERE tabnum='%1'").arg(QLatin1String(c.tabnum))});
        row.Open();
        const TRefEntry entry = RefEntryOfRow(row, 0);
        row.Close();
        // For 7003 sbd has to be tested with IS NULL. Comparing it with NULL would match no row,
        // and the literal 0 that FieldSqlLiteral gives for an empty number would miss the row as
        // well.
        DeleteRefEntry(*qa, QStringLiteral("tperson"), entry);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(tabnum, ',' ORDER BY tabnum) FROM tperson")),
                  QString::fromLatin1(c.left))
            << c.tabnum;
    }
}

// --- the saved queries ---

TEST_F(RefsAdm, a_query_text_is_written_only_into_a_row_that_exists)
{
    // In SQL an update that finds no row is no error, so the function has to notice it itself;
    // otherwise the text would be lost without a word.
    EXPECT_THROW(SaveSqlText(*qa, 12345, QStringLiteral("SELECT 1")), Exception);
    const int id =
        Scalar(QStringLiteral("INSERT INTO LwSqlRef (Shifr, Name) VALUES ('1','Счет') RETURNING ID")).toInt();
    const QString text = QStringLiteral("SELECT 'О''Нил' -- \\ ;\nFROM reference");
    SaveSqlText(*qa, id, text);
    // The text is read back through the program and then straight from the table. The second look
    // would show a change made on saving and undone again on loading.
    EXPECT_EQ(LoadSqlText(*qa, id), text);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SqlText FROM LwSqlRef")), text);
}

} // namespace
