/*
 * Checks the store behind the SQL monitor, which records statements and keeps a list of those to
 * show. AddStatement registers a statement when it starts, and SetFinished or SetError ends it,
 * which is when it can enter the list. The store finds a running statement by its query object, so
 * the same object has to be passed at both ends. Records and list are separate: the filter and
 * Unlist change only the list, while Clear and the upper bound also remove records. Time comes
 * from a clock that the tests move by hand, which makes run times exact.
 */
#include "libmain/db/lwquery.h"
#include "libmain/sqlmon/sqldata.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// A store with a clock the test moves, and queries without a database.
class SqlStore : public ::testing::Test {
protected:
    SqlStore()
    {
        // The lambda reads now at every call, so Wait moves the store's time without touching the
        // store.
        data.Clock = [this] { return now; };
    }

    TLwQuery& Query(const QString& sql)
    {
        // Each query is held by pointer, so it keeps its address when the vector grows. The
        // references given to the tests and the pointers given to the store depend on that.
        queries.push_back(std::make_unique<TLwQuery>(QStringLiteral("no such database")));
        queries.back()->SetSqlText(sql);
        return *queries.back();
    }
    void Wait(int ms) { now = now.addMSecs(ms); }
    // Plays one whole statement: the clock moves only between its start and its end, so the run
    // time is exactly ms. Returns what SetFinished gives, which is null for a statement the store
    // does not know.
    TSqlItem* Run(const QString& sql, int ms)
    {
        TLwQuery& q = Query(sql);
        data.AddStatement(q, {}, {}, {});
        Wait(ms);
        return data.SetFinished(&q);
    }
    QList<int> ListedNumbers() const
    {
        QList<int> numbers;
        for (const TSqlItem* item : data.List().Items())
            numbers << item->Number;
        return numbers;
    }

    QDateTime now{QDate(2026, 12, 10), QTime(14, 5, 31)};
    TSqlData data;
    std::vector<std::unique_ptr<TLwQuery>> queries;
};

TEST_F(SqlStore, lists_a_statement_when_it_ends_with_its_run_time_in_the_caption)
{
    TLwQuery& q = Query(QStringLiteral("SELECT 1\nFROM UsrList"));
    TSqlItem* item = data.AddStatement(q, {}, {}, {});
    ASSERT_NE(item, nullptr);
    // The caption takes only the first line of the statement. The number and the run time are
    // added when it ends.
    EXPECT_EQ(item->Caption, QStringLiteral("10.12.2026 14:05:31  (Выполняется ...)  SELECT 1"));
    EXPECT_EQ(data.List().rowCount(), 0);
    // 2140 ms appear in the caption as 00:00:02:140, with the milliseconds as the last group.
    Wait(2140);
    EXPECT_EQ(data.SetFinished(&q), item);
    EXPECT_EQ(item->Caption,
              QStringLiteral(" Запрос № 1   10.12.2026 14:05:31  (Время выполнения 00:00:02:140)  SELECT 1"));
    EXPECT_EQ(data.List().Items(), QList<TSqlItem*>{item});
    EXPECT_EQ(data.List().data(data.List().index(0), Qt::DisplayRole).toString(), item->Caption);
}

TEST_F(SqlStore, the_list_keeps_the_order_of_registration)
{
    TLwQuery& a = Query(QStringLiteral("SELECT 1"));
    TLwQuery& b = Query(QStringLiteral("SELECT 2"));
    TLwQuery& c = Query(QStringLiteral("SELECT 3"));
    for (TLwQuery* q : {&a, &b, &c})
        data.AddStatement(*q, {}, {}, {});
    // The statements end in the order 2, 3, 1, so the first one has to be put in above two rows
    // already listed.
    data.SetFinished(&b);
    data.SetFinished(&c);
    data.SetFinished(&a);
    EXPECT_EQ(ListedNumbers(), (QList<int>{1, 2, 3}));
}

TEST_F(SqlStore, an_empty_statement_is_not_registered)
{
    EXPECT_EQ(data.AddStatement(Query(QStringLiteral("  \n ")), {}, {}, {}), nullptr);
    EXPECT_EQ(data.Count(), 0);
}

TEST_F(SqlStore, a_failed_statement_is_listed_even_when_the_filter_hides_it)
{
    data.Filter.Find = QStringLiteral("UsrList");
    TLwQuery& q = Query(QStringLiteral("UPDATE Firm SET x=1"));
    data.AddStatement(q, {}, {}, {});
    // The text criterion is already decided at registration, before the statement has ended.
    EXPECT_FALSE(data.ItemOrNil(0)->Passes);
    Wait(9000);
    TSqlItem* item = data.SetError(&q, QStringLiteral("нет такого столбца"));
    ASSERT_NE(item, nullptr);
    // The caption of a failure shows the start time but no run time, although nine seconds went
    // by.
    EXPECT_EQ(item->Caption, QStringLiteral(" Запрос № 1    !Ошибка! 10.12.2026 14:05:31    UPDATE Firm SET x=1"));
    EXPECT_EQ(item->ErrorText, QStringLiteral("нет такого столбца"));
    EXPECT_EQ(ListedNumbers(), QList<int>{1});
    EXPECT_TRUE(data.List().data(data.List().index(0), TSqlList::kFailedRole).toBool());
    // The error of a statement already ended changes nothing.
    EXPECT_EQ(data.SetError(&q, QStringLiteral("again")), nullptr);
    EXPECT_EQ(data.SetFinished(&q), nullptr);
    EXPECT_EQ(item->ErrorText, QStringLiteral("нет такого столбца"));
}

TEST_F(SqlStore, the_time_criterion_applies_when_a_statement_ends)
{
    data.Filter.TimeComp = tcGreater;
    data.Filter.TimeSeconds = 5;
    // The run time is rounded to whole seconds before it is compared: 5600 ms count as 6 and pass
    // "greater than 5", 5400 ms count as 5 and do not. Both stay in the store.
    Run(QStringLiteral("SELECT 'slow'"), 5600);
    Run(QStringLiteral("SELECT 'quick'"), 5400);
    EXPECT_EQ(ListedNumbers(), QList<int>{1});
    EXPECT_EQ(data.Count(), 2);
}

TEST_F(SqlStore, a_statement_unknown_to_the_store_changes_nothing)
{
    TLwQuery& q = Query(QStringLiteral("SELECT 1"));
    EXPECT_EQ(data.SetFinished(&q), nullptr);
    EXPECT_EQ(data.SetError(&q, QStringLiteral("x")), nullptr);
    EXPECT_EQ(data.SetFinished(nullptr), nullptr);
    EXPECT_EQ(data.List().rowCount(), 0);
}

TEST_F(SqlStore, past_its_bound_the_oldest_records_go)
{
    data.SetMaxItems(3);
    int dropped = 0;
    QObject::connect(&data, &TSqlData::itemDropped, [&] { ++dropped; });
    for (int i = 1; i <= 5; ++i)
        Run(QStringLiteral("SELECT %1").arg(i), 10);
    EXPECT_EQ(data.Count(), 3);
    EXPECT_EQ(data.ItemOrNil(0)->Number, 3);
    // ItemOrNil takes a position, not a statement number: position 0 now holds number 3, and
    // position 3 is past the end.
    EXPECT_EQ(data.ItemOrNil(3), nullptr);
    EXPECT_EQ(ListedNumbers(), (QList<int>{3, 4, 5}));
    // Statements 1 and 2 were dropped, with one signal for each.
    EXPECT_EQ(dropped, 2);
    // A lower bound works at once, without waiting for the next statement.
    data.SetMaxItems(1);
    EXPECT_EQ(ListedNumbers(), QList<int>{5});
}

TEST_F(SqlStore, deleting_the_only_listed_entry_keeps_the_hidden_records)
{
    Run(QStringLiteral("SELECT * FROM Firm"), 10);
    Run(QStringLiteral("SELECT * FROM UsrList"), 10);
    data.Filter.Find = QStringLiteral("UsrList");
    data.Refilter();
    ASSERT_EQ(ListedNumbers(), QList<int>{2});
    data.Unlist(0);
    EXPECT_EQ(data.List().rowCount(), 0);
    EXPECT_EQ(data.Count(), 2);
    // A default filter lets everything through, so both the record hidden by the old filter and
    // the one taken off the list come back.
    data.Filter = TFltRec();
    data.Refilter();
    EXPECT_EQ(ListedNumbers(), (QList<int>{1, 2}));
}

TEST_F(SqlStore, clearing_starts_the_numbers_again)
{
    Run(QStringLiteral("SELECT 1"), 10);
    data.Clear();
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(data.List().rowCount(), 0);
    EXPECT_EQ(Run(QStringLiteral("SELECT 2"), 10)->Number, 1);
}

TEST_F(SqlStore, refilter_leaves_running_statements_out_until_they_end)
{
    TLwQuery& q = Query(QStringLiteral("SELECT 1"));
    data.AddStatement(q, {}, {}, {});
    data.Refilter();
    EXPECT_EQ(data.List().rowCount(), 0);
    data.SetFinished(&q);
    EXPECT_EQ(ListedNumbers(), QList<int>{1});
}

TEST_F(SqlStore, the_shown_text_carries_the_header_and_the_callers_context)
{
    TLwQuery& q = Query(QStringLiteral("DELETE FROM UsrList"));
    TSqlItem* item = data.AddStatement(q, QStringLiteral("TableRec"), QString(), QStringLiteral("Удаление"));
    // The second context text is null, so the comment has no line for it. The line breaks are part
    // of the expected text.
    EXPECT_EQ(item->Text, QStringLiteral("/* Запрос № 1  10.12.2026 14:05:31 */\n"
                                         "/*\nKind  : TableRec\nAction  : Удаление\n*/\n"
                                         "DELETE FROM UsrList"));
    // Switching this off removes the header and the context comment together.
    data.InsertComm = false;
    EXPECT_EQ(data.AddStatement(q, QStringLiteral("TableRec"), {}, {})->Text, QStringLiteral("DELETE FROM UsrList"));
}

struct ParamCase {
    const char* name;
    bool insertComm;
    bool parseParams;
    const char* sql;
    const char* shown;
};

// Google Test finds this function through the namespace of ParamCase, so the two have to stay
// together.
void PrintTo(const ParamCase& c, std::ostream* os)
{
    *os << c.name;
}

class SqlStoreParams : public SqlStore, public ::testing::WithParamInterface<ParamCase> {};

TEST_P(SqlStoreParams, shows_the_values_of_the_parameters)
{
    const ParamCase& c = GetParam();
    data.InsertComm = c.insertComm;
    data.ParseParams = c.parseParams;
    TLwQuery& q = Query(QString::fromUtf8(c.sql));
    q.SetParam(QStringLiteral("Id"), 7);
    // This value contains the text ":Id" itself, and its name begins with the other name.
    // Replacing by plain text search would damage both.
    q.SetParam(QStringLiteral("IdX"), QStringLiteral("a:Id"));
    q.SetParam(QStringLiteral("Password"), QStringLiteral("secret"));
    EXPECT_EQ(data.ParamText(q), QString::fromUtf8(c.shown));
    // Holds even for the statements that never mention :Password.
    EXPECT_FALSE(data.ParamText(q).contains(QStringLiteral("secret")));
}

// The values are listed in a comment only with the first flag on and the second off; in the other
// combinations here they go into the statement. Just the first reference is replaced, so ":Id +
// :Id::int" becomes "7 + :Id::int", and :ID does not match Id.
INSTANTIATE_TEST_SUITE_P(
    Options, SqlStoreParams,
    ::testing::Values(ParamCase{"listed_in_a_comment", true, false, "SELECT :IdX, :Id",
                                "/* Параметры \nId : 7\nIdX : 'a:Id'\nPassword : '*****'\n*/\nSELECT :IdX, :Id"},
                      ParamCase{"whole_names_replaced", true, true, "SELECT :IdX, :Id, :Password",
                                "SELECT 'a:Id', 7, '*****'"},
                      ParamCase{"first_reference_only", false, false, "SELECT :Id + :Id::int", "SELECT 7 + :Id::int"},
                      ParamCase{"letter_case_must_match", false, false, "SELECT :ID, :id", "SELECT :ID, :id"}),
    PrintedCaseName());

TEST_F(SqlStore, passwords_in_the_statement_text_are_hidden)
{
    // The doubled quote belongs to the literal. Ending the password there would leave the rest of
    // it readable.
    TLwQuery& q = Query(QStringLiteral("ALTER ROLE ivanov LOGIN PASSWORD 'it''s secret'"));
    TSqlItem* item = data.AddStatement(q, {}, {}, {});
    EXPECT_EQ(item->SqlText, QStringLiteral("ALTER ROLE ivanov LOGIN PASSWORD '*****'"));
    EXPECT_FALSE(item->Text.contains(QStringLiteral("secret")));
    EXPECT_FALSE(item->Caption.contains(QStringLiteral("secret")));
}

TEST(PasswordParam, is_told_by_its_name)
{
    for (const char* name : {"Password", "NewPwd", "psw", "Пароль"})
        EXPECT_TRUE(IsPasswordParam(QString::fromUtf8(name))) << name;
    // "Passport" begins like "Password" but must still show its value.
    for (const char* name : {"Passport", "Id", "Name"})
        EXPECT_FALSE(IsPasswordParam(QString::fromUtf8(name))) << name;
}

} // namespace
