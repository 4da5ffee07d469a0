/*
 * Checks how the age of a document lock is told, when its row is shown in bold, and how an
 * administrator releases locks held by others. The age text comes from the database function
 * LwAgeText, so it is asked for through a connection. In the AdminUnlock tests session B takes
 * locks with LockDoc, session A releases them with UnlockDocs, and the admin connection counts the
 * rows left in LwDocLocks. UnlockDocs returns a protocol whose last line tells how the run ended.
 */
#include "admin/admlocks.h"

#include "libmain/db/doclocks.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/testrole.h"

namespace {

struct AgeCase {
    qint64 seconds;
    const char* text;
};

TEST(LockAge, is_told_in_hours_minutes_and_seconds_without_the_parts_of_zero)
{
    TestDatabase db;
    // Hours are not turned into days, so 3 * 86400 seconds give 72ч. Parts that are zero are left
    // out wherever they stand: 3601 seconds give 1ч 1с without minutes, and an age of 0 gives an
    // empty text.
    const AgeCase cases[] = {
        {26 * 3600 + 5 * 60, "26ч 5м"}, {3 * 86400, "72ч"}, {59, "59с"}, {3600 + 1, "1ч 1с"}, {61, "1м 1с"}, {0, ""}};
    for (const AgeCase& c : cases)
        EXPECT_EQ(db.Connection().ExecParams(QStringLiteral("SELECT LwAgeText($1::bigint)"), {c.seconds}).TextAt(0, 0),
                  QString::fromUtf8(c.text))
            << c.seconds;
}

TEST(LockAge, bold_from_nine_hours_or_for_a_holder_whose_session_ended)
{
    // The first argument is the age in hours, with 9 as the first bold one. The flags concern the
    // holder's session: the third matters only when the second is true. So (8, false, false) is
    // plain, while (0, true, false) is bold at once.
    EXPECT_FALSE(LockRowBold(8, false, false));
    EXPECT_TRUE(LockRowBold(9, false, true));
    EXPECT_FALSE(LockRowBold(0, true, true));
    EXPECT_TRUE(LockRowBold(0, true, false));
}

class AdminUnlock : public TwoConnections {
protected:
    // ASSERT_EQ needs a function without a result. When it fails it leaves this helper but not the
    // test that called it.
    void LockInB(const QString& doc)
    {
        QString user = QStringLiteral("petrov");
        QString arm = QStringLiteral("БУХ-2");
        TDateTime date;
        ASSERT_EQ(LockDoc(qb.get(), QStringLiteral("ZpEmp"), doc, QStringLiteral("Карточка"), true, user, arm, date),
                  ldNotLocked);
    }
    // The count covers the whole table, so the tests rely on no other lock being present.
    int Locks() { return admin.Exec(QStringLiteral("SELECT count(*)::int FROM LwDocLocks")).ValueAt(0, 0).toInt(); }
};

TEST_F(AdminUnlock, releases_the_marked_locks_of_another_session_with_a_protocol)
{
    for (const char* doc : {"1", "2", "3"})
        LockInB(QString::fromLatin1(doc));
    // The locks belong to B and are released through A. The protocol names the documents in the
    // order given and ends with the number released.
    const QStringList protocol = UnlockDocs(*qa, {{QStringLiteral("ZpEmp"), QStringLiteral("1")},
                                                  {QStringLiteral("ZpEmp"), QStringLiteral("2")},
                                                  {QStringLiteral("ZpEmp"), QStringLiteral("3")}});
    EXPECT_EQ(protocol, (QStringList{QStringLiteral("Документ №1 таблица ZpEmp разблокирован."),
                                     QStringLiteral("Документ №2 таблица ZpEmp разблокирован."),
                                     QStringLiteral("Документ №3 таблица ZpEmp разблокирован."),
                                     QStringLiteral("Разблокировка документов завершена. 3 успешно разблокировано.")}));
    EXPECT_EQ(Locks(), 0);
    // The holder's session learns that the document is free again.
    QString user = QStringLiteral("ivanov");
    QString arm = QStringLiteral("БУХ-1");
    TDateTime date;
    EXPECT_EQ(LockDoc(qa.get(), QStringLiteral("ZpEmp"), QStringLiteral("2"), QString(), true, user, arm, date),
              ldNotLocked);
}

TEST_F(AdminUnlock, a_stop_keeps_what_was_released_before_it)
{
    LockInB(QStringLiteral("1"));
    LockInB(QStringLiteral("2"));
    int asked = 0;
    // The callback is asked before a document is handled. Its first answer is false (1 > 1) and
    // its second is true (2 > 1), so document 1 is released and document 2 keeps its lock.
    const QStringList protocol = UnlockDocs(
        *qa, {{QStringLiteral("ZpEmp"), QStringLiteral("1")}, {QStringLiteral("ZpEmp"), QStringLiteral("2")}},
        [&asked] { return ++asked > 1; });
    EXPECT_EQ(protocol.last(), QStringLiteral("Процесс прерван"));
    EXPECT_EQ(Locks(), 1);
}

TEST_F(AdminUnlock, a_login_outside_the_administrators_is_refused_and_the_lock_stays)
{
    TestRole clerk(admin, QStringLiteral("clerk"));
    LockInB(QStringLiteral("7"));
    auto c = Open(QStringLiteral("C"), clerk.Name());
    TLwQuery q(c.get());
    // The refusal arrives as a query error, so it is the server that turns this login away when
    // the release is asked for.
    EXPECT_THROW(UnlockDocs(q, {{QStringLiteral("ZpEmp"), QStringLiteral("7")}}), EQueryException);
    EXPECT_EQ(Locks(), 1);
    c.reset();
}

TEST_F(AdminUnlock, keys_with_quotes_and_cyrillic_reach_the_server_as_values)
{
    // The key holds a quote, a backslash, a semicolon and a comment mark. It must name the same
    // row when locking and when unlocking, or the lock would stay.
    const QString doc = QStringLiteral("Док'у\\мент; -- №1");
    LockInB(doc);
    UnlockDocs(*qa, {{QStringLiteral("ZpEmp"), doc}});
    EXPECT_EQ(Locks(), 0);
}

} // namespace
