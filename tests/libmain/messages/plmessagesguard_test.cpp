// A mail-like message says truly who sent it and when: the server writes
// the sender's name and the times, a delivered message is the recipient's
// and no longer the sender's to rewrite or take back, and a draft is its
// author's alone. Played through libpq as the clerks' own logins, as an
// outside reviewer played it.
#include "libmain/messages/messagestore.h"
#include "tests/libmain/messages/messagefixture.h"
#include "tests/support/refusal.h"

#include <optional>

namespace {

class MessageGuard : public MessageFixture {
protected:
    void SetUp() override
    {
        MessageFixture::SetUp();
        // A third recipient, who runs no program.
        db_.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (13, 'vera')"));
    }
    // The clerk's statement, taken back: its refusal, none when it ran.
    static std::optional<QString> Try(TLwDatabase& db, const QString& sql) { return RefusalOf(db.Connection(), sql); }
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    // Anna's sending to Boris and Vera, as the program sends it: one row each.
    QList<TPlMessage> Sent()
    {
        QList<TPlMessage> rows;
        EXPECT_TRUE(SendPlMessage(nullptr, QString(), QStringLiteral("Табель"),
                                  {{kBoris, QStringLiteral("Борис")}, {13, QStringLiteral("Вера")}},
                                  QStringLiteral("Сдать до 20.12"), &rows, &annaDb_));
        return rows;
    }
    static QString Key(const TPlMessage& m) { return PgQuoteLiteral(m.ID.mid(1, 36)); }
};

TEST_F(MessageGuard, the_server_writes_the_senders_name_and_the_time_whatever_the_clerk_gives)
{
    annaDb_.Connection().Exec(
        QStringLiteral("INSERT INTO PlMessages (Status, SrcUsrCode, SrcUsrName, DstUsrCode, Subject, Body, RegDate)"
                       " VALUES (1, %1, 'Администратор', %2, 'Приказ', 'Сдать пароль', '2020-01-01')")
            .arg(kAnna)
            .arg(kBoris));
    // Boris reads who wrote it, and when.
    const PgResult seen = borisDb_.Connection().Exec(QStringLiteral(
        "SELECT SrcUsrName, RegDate > localtimestamp - interval '1 hour', GrpCode = ID FROM PlMessages"));
    ASSERT_EQ(seen.RowCount(), 1);
    EXPECT_EQ(seen.TextAt(0, 0), anna_.Name());
    EXPECT_EQ(seen.TextAt(0, 1), QStringLiteral("t"));
    EXPECT_EQ(seen.TextAt(0, 2), QStringLiteral("t"));
    // Nor does he send in another's code.
    const QString forged = Try(annaDb_, QStringLiteral("INSERT INTO PlMessages (Status, SrcUsrCode, DstUsrCode, Body)"
                                                       " VALUES (1, %1, %1, 'x')")
                                            .arg(kBoris))
                               .value_or(QString());
    EXPECT_TRUE(forged.startsWith(QStringLiteral("42501: ")) && forged.contains(QStringLiteral("\"plmessages\"")))
        << forged.toStdString();
}

// After delivery the sender neither rewrites nor takes back; each recipient
// deletes his own copy, and only that.
TEST_F(MessageGuard, a_delivered_message_is_the_recipients_to_delete_and_no_ones_to_rewrite)
{
    const QList<TPlMessage> rows = Sent();
    ASSERT_EQ(rows.size(), 2);
    const QString toBoris = Key(rows.at(0));
    const QString all = QStringLiteral("SELECT string_agg(DstUsrCode || ':' || Body, ',' ORDER BY DstUsrCode)"
                                       " FROM PlMessages");
    const QString before = Text(all);
    ASSERT_EQ(before, QStringLiteral("12:Сдать до 20.12,13:Сдать до 20.12"));
    struct Case {
        TLwDatabase* who;
        QString sql;
        QString refusal;
    };
    const QString rewrite = QStringLiteral("UPDATE PlMessages SET Body = 'Не сдавать', RegDate = '2020-01-01'");
    const Case cases[] = {
        {&annaDb_, rewrite, QStringLiteral("42501: Отправленное сообщение изменить нельзя")},
        {&annaDb_, QStringLiteral("DELETE FROM PlMessages WHERE ID = ") + toBoris,
         QStringLiteral("42501: Отправленное сообщение удаляет только его получатель")},
        {&annaDb_, QStringLiteral("DELETE FROM PlMessages"),
         QStringLiteral("42501: Отправленное сообщение удаляет только его получатель")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(Try(*c.who, c.sql).value_or(QStringLiteral("done")), c.refusal);
    }
    // The recipient changes nothing of the message either.
    EXPECT_EQ(borisDb_.Connection().Exec(rewrite).RowsAffected(), 0);
    EXPECT_EQ(Text(all), before);
    EXPECT_EQ(borisDb_.Connection().Exec(QStringLiteral("DELETE FROM PlMessages")).RowsAffected(), 1);
    EXPECT_EQ(Text(all), QStringLiteral("13:Сдать до 20.12"));
}

// A draft is its author's: he edits and removes it, its addressee neither
// reads nor removes it; sending it is the author's change from draft to
// sent, and only then does the addressee read it.
TEST_F(MessageGuard, a_draft_is_changed_and_removed_by_its_author_alone_until_it_is_sent)
{
    const QString draft =
        annaDb_.Connection()
            .Exec(QStringLiteral("INSERT INTO PlMessages (Status, SrcUsrCode, SrcUsrName, DstUsrCode, Body)"
                                 " VALUES (0, %1, 'Главный бухгалтер', %2, 'Черновик') RETURNING ID")
                      .arg(kAnna)
                      .arg(kBoris))
            .TextAt(0, 0);
    const QString where = QStringLiteral(" WHERE ID = ") + PgQuoteLiteral(draft);
    EXPECT_EQ(Text(QStringLiteral("SELECT SrcUsrName FROM PlMessages") + where), anna_.Name());
    const QString borisSees = QStringLiteral("SELECT count(*) FROM PlMessages") + where;
    EXPECT_EQ(borisDb_.Connection().Exec(borisSees).TextAt(0, 0), QStringLiteral("0"));
    EXPECT_EQ(borisDb_.Connection().Exec(QStringLiteral("DELETE FROM PlMessages") + where).RowsAffected(), 0);
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM PlMessages") + where), QStringLiteral("1"));
    EXPECT_EQ(
        annaDb_.Connection().Exec(QStringLiteral("UPDATE PlMessages SET Body = 'Исправлено'") + where).RowsAffected(),
        1);
    EXPECT_EQ(Try(annaDb_, QStringLiteral("DELETE FROM PlMessages") + where).value_or(QStringLiteral("done")),
              QStringLiteral("done"));

    TPlMessage stored;
    ASSERT_TRUE(ReadPlMessage(u'{' + draft + u'}', stored, &annaDb_));
    ASSERT_TRUE(SendPlMessage(&stored, QString(), QString(), {}, QString(), nullptr, &annaDb_));
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws(' ', Status, Body, GrpCode = ID) FROM PlMessages") + where),
              QStringLiteral("1 Исправлено t"));
    EXPECT_EQ(borisDb_.Connection().Exec(borisSees).TextAt(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Try(annaDb_, QStringLiteral("DELETE FROM PlMessages") + where).value_or(QStringLiteral("done")),
              QStringLiteral("42501: Отправленное сообщение удаляет только его получатель"));
}

} // namespace
