/*
 * Tests the rules for documents in ZpDocs: how a new one gets its number, when it may be deleted
 * or changed, and which texts describe it. For numbering, a record is prepared unsaved, InsertDoc
 * numbers and stores it, and both the record and the table row are compared. One test keeps a
 * transaction open on a second connection to show that two users do not get the same number. The
 * last test runs without the fixture, as the answer there depends on the arguments alone.
 */
#include "payroll/work/orderdocs.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/nextkey.h"
#include "payroll/refs/zptablerecs.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/work/taskdata.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

// Documents of place 1 and 2 with numbers that only count as numbers:
// kind 21 "17" and "9" at place 1 ("9" is not above "17"), "40" at place 2;
// documents by template 5 and 6 of place 1.
class OrderDocsTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        // The fixed IDs stay below 100 and generated ones begin at 101, which lets a test pick out
        // the documents it added by ID>100.
        Exec(QStringLiteral("INSERT INTO ZpDocs (ID, Kind, RegNum, Place, ItemCode, CalcMY) VALUES"
                            " (50, 21, '17', 1, 0, DATE '2024-03-01'), (51, 21, '9', 1, 0, DATE '2024-03-01'),"
                            " (52, 21, '40', 2, 0, DATE '2024-03-01'), (53, 20, '3', 1, 5, DATE '2024-03-01'),"
                            " (54, 20, '7', 1, 6, DATE '2024-03-01'), (55, 4, '12-к', 1, 0, DATE '2024-03-01');"
                            "SELECT setval(pg_get_serial_sequence('zpdocs', 'id'), 100);"));
    }
    // A new document as the list prepares it, on the given connection.
    std::unique_ptr<TZpDocsRec> NewDoc(const QString& database, int kind, int place, int item)
    {
        // The record is tied to a connection by its name, so the same helper serves both users.
        // The number "typed" shows afterwards whether it was replaced or kept.
        auto doc = std::make_unique<TZpDocsRec>(database);
        doc->FieldByName(QStringLiteral("Kind"))->SetAsInteger(kind);
        doc->FieldByName(QStringLiteral("Place"))->SetAsInteger(place);
        doc->FieldByName(QStringLiteral("ItemCode"))->SetAsInteger(item);
        doc->FieldByName(QStringLiteral("RegNum"))->SetAsString(QStringLiteral("typed"));
        return doc;
    }
    QString Number(const TZpDocsRec& doc) { return doc.FieldByName(QStringLiteral("RegNum"))->GetAsString(); }
};

} // namespace

TEST_F(OrderDocsTest, input_documents_are_numbered_per_place_and_kind_or_template_and_orders_keep_the_typed_number)
{
    struct Case {
        const char* what;
        int kind;
        int place;
        int item;
        const char* number;
    };
    // Compared as text "9" would be the greatest at place 1 and lead to 10; as numbers 17 is, and
    // 18 follows. The 40 of place 2 does not count there. Kind 20 is counted per template: 3 leads
    // to 4 for template 5, 7 to 8 for template 6.
    const Case cases[] = {
        {"tasks input at place 1: after 17, not after 9", 21, 1, 0, "18"},
        {"tasks input at a place with none", 21, 3, 0, "1"},
        {"by template 5", 20, 1, 5, "4"},
        {"by template 6", 20, 1, 6, "8"},
        {"by a template with none", 20, 1, 7, "1"},
        {"a dismissal order", 4, 1, 0, "typed"},
    };
    for (const Case& c : cases) {
        auto doc = NewDoc(QStringLiteral("PayDb"), c.kind, c.place, c.item);
        ASSERT_TRUE(InsertDoc(*doc)) << c.what;
        EXPECT_EQ(Number(*doc), QString::fromLatin1(c.number)) << c.what;
        const int id = doc->FieldByName(QStringLiteral("ID"))->GetAsInteger();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT RegNum FROM ZpDocs WHERE ID=%1").arg(id)),
                  QString::fromLatin1(c.number))
            << c.what;
        // Removed so that each case counts from the fixture's documents alone.
        Exec(QStringLiteral("DELETE FROM ZpDocs WHERE ID=%1").arg(id));
    }
}

TEST_F(OrderDocsTest, two_users_adding_task_documents_at_once_get_18_and_19)
{
    // A second database object with its own name is a second server session; locks taken in one
    // session do not hold up that same session.
    TLwDatabase second;
    second.SetDatabaseName(QStringLiteral("PayDb2"));
    second.UsrExist = false;
    second.ErrOnNoUsr = false;
    second.SetConnectParams(db_.Params());
    second.Open();
    auto other = NewDoc(QStringLiteral("PayDb2"), 21, 1, 0);
    auto mine = NewDoc(QStringLiteral("PayDb"), 21, 1, 0);
    // The other user has taken his number and not yet committed when this
    // user saves: this user waits for him instead of reading the same MAX.
    std::optional<PgTransaction> open(std::in_place, second.Connection());
    // The number is taken and stored in separate calls, not through InsertDoc, so that the
    // transaction stays open between this save and the commit.
    SetNextCodeValue(*other, QStringLiteral("RegNum"), DocNumberCondition(21, 1, 0), false, true);
    ASSERT_TRUE(other->Insert());
    // The delay gives the second save time to start while the first number is still uncommitted.
    // Reading without waiting, it would see only the committed 17 and take 18 as well.
    std::thread commit([&open] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        open->Commit();
    });
    // The result is kept and asserted only after join: a failed ASSERT leaves the function at
    // once, and destroying a thread not yet joined ends the whole program.
    const bool inserted = InsertDoc(*mine);
    commit.join();
    open.reset();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(Number(*other), QStringLiteral("18"));
    EXPECT_EQ(Number(*mine), QStringLiteral("19"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(RegNum, ',' ORDER BY RegNum) FROM ZpDocs"
                                    " WHERE Kind=21 AND Place=1 AND ID>100")),
              QStringLiteral("18,19"));
}

TEST_F(OrderDocsTest, the_template_comment_lists_each_code_and_month_once)
{
    // Two lines of template 5 share code 100 and the same month, so the comment must name that
    // pair once; code 200 has a shift of -1 and gets the month before.
    Exec(QStringLiteral("INSERT INTO ZpInpTempl (ID, Shifr, Name) VALUES (5, 'П', 'Премия'), (6, 'П2', 'Пустой');"
                        "INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex, Title, MDiff) VALUES"
                        " (5, 1, 100, 0, '%', 0), (5, 2, 100, 1, 'дни', 0), (5, 3, 200, 0, 'сумма', -1);"));
    TLwQuery query(QStringLiteral("PayDb"));
    const TDateTime march = TDateTime::FromDate(2024, 3, 1);
    EXPECT_EQ(ComposeInputDocComment(query, 5, march),
              QStringLiteral("Премия (100 за Март 2024, 200 за Февраль 2024)"));
    // A template without lines gives its bare name, with no empty brackets after it.
    EXPECT_EQ(ComposeInputDocComment(query, 6, march), QStringLiteral("Пустой"));
    // Across the year: January's shift of -1 is December of the year before.
    EXPECT_EQ(ComposeInputDocComment(query, 5, TDateTime::FromDate(2024, 1, 15)),
              QStringLiteral("Премия (100 за Январь 2024, 200 за Декабрь 2023)"));
}

TEST_F(OrderDocsTest, a_document_with_a_task_of_a_closed_calculation_may_not_be_deleted)
{
    // Task 2 is employee 1's "Аванс" of March, closed by payment sheet 7;
    // task 1 is his open "Основной".
    Exec(QStringLiteral("UPDATE ZpZdn SET OrdCode=50 WHERE KeyZdn=2; UPDATE ZpZdn SET OrdCode=51 WHERE KeyZdn=1"));
    TLwQuery query(QStringLiteral("PayDb"));
    EXPECT_EQ(DocDeleteRefusal(query, 21, 50),
              QStringLiteral("Удаление невозможно.\r\nПо данному документу есть задания по закрытым расчетам"));
    EXPECT_EQ(DocDeleteRefusal(query, 20, 50),
              QStringLiteral("Удаление невозможно.\r\nПо данному документу есть задания по закрытым расчетам"));
    // Document 51 does have a task, but of an open calculation; document 52 below has none at all.
    EXPECT_EQ(DocDeleteRefusal(query, 21, 51), QString());
    EXPECT_EQ(DocDeleteRefusal(query, 21, 52), QString());
    // Orders leave their tasks to the wizards.
    EXPECT_EQ(DocDeleteRefusal(query, 4, 50), QString());
}

TEST_F(OrderDocsTest, an_order_field_shows_the_number_and_the_date_with_the_comment)
{
    // One document with both date and comment, one without a date and one without a comment; the
    // missing part must leave no stray "от" or space.
    Exec(QStringLiteral("INSERT INTO ZpDocs (ID, Kind, RegNum, RegDate, Comm) VALUES"
                        " (60, 4, '5-к', DATE '2024-03-15', 'Приказ'), (61, 4, '6', NULL, 'Без даты'),"
                        " (62, 4, '7', DATE '2024-03-16', NULL)"));
    struct Case {
        int key;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {60, "5-к", "от 15.03.2024 Приказ"},
        {61, "6", "Без даты"},
        {62, "7", "от 16.03.2024"},
        {0, "", ""},
        {999, "", ""},
    };
    TLwQuery query(QStringLiteral("PayDb"));
    for (const Case& c : cases) {
        // Filled beforehand, so that key 0 and the unknown key 999 must clear both texts and not
        // just leave them alone.
        QString code = QStringLiteral("old"), name = QStringLiteral("old");
        DocDisplayTexts(query, c.key, code, name);
        EXPECT_EQ(code, QString::fromUtf8(c.code)) << c.key;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.key;
        // All cases share this query, so each call has to leave it closed for the next.
        EXPECT_FALSE(query.Active());
    }
}

TEST_F(OrderDocsTest, a_template_takes_one_line_per_code_and_parameter)
{
    Exec(QStringLiteral("INSERT INTO ZpInpTempl (ID, Shifr, Name) VALUES (5, 'П', 'Премия');"
                        "INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex) VALUES (5, 1, 100, 0), (5, 2, 100, 1)"));
    // The refused line differs from the second one only in Num, so the number of a line does not
    // make it distinct.
    EXPECT_ANY_THROW(
        Exec(QStringLiteral("INSERT INTO ZpITLst (HdrCode, Num, NuCode, ParIndex) VALUES (5, 3, 100, 1)")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpITLst")), QStringLiteral("2"));
}

TEST(OrderDocs, a_template_document_of_another_month_may_not_be_changed)
{
    const TDateTime march = TDateTime::FromDate(2024, 3, 1);
    const QString refusal = QStringLiteral("Изменение невозможно.\r\nДругой расч.период");
    // The same month of another year and an empty date are refused like any other month, so the
    // year counts too. Kinds 21 and 4 are not tied to the month and pass with February.
    EXPECT_EQ(DocChangeRefusal(20, TDateTime::FromDate(2024, 2, 1), march), refusal);
    EXPECT_EQ(DocChangeRefusal(20, TDateTime::FromDate(2023, 3, 1), march), refusal);
    EXPECT_EQ(DocChangeRefusal(20, TDateTime(), march), refusal);
    EXPECT_EQ(DocChangeRefusal(20, TDateTime::FromDate(2024, 3, 1), march), QString());
    EXPECT_EQ(DocChangeRefusal(21, TDateTime::FromDate(2024, 2, 1), march), QString());
    EXPECT_EQ(DocChangeRefusal(4, TDateTime::FromDate(2024, 2, 1), march), QString());
}
