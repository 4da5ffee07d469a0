/*
 * Checks that a user code stays unique within one book on RefWithC, a table that several books
 * share by Type. The fixture seeds one rank with code 5 and one row of another book with code 6.
 * AddRank plays a user who keeps typing codes into the open card until one is saved; the tests
 * then compare the number of tries, the messages and the stored rows. Codes can also be taken by a
 * second connection while the card is open.
 */
#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/gridrefusercode.h"
#include "payroll/refs/refwithc.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

namespace {

// The ranks book on RefWithC: the lieutenant holds user code 5; a
// category of another book holds 6.
class UserCodeBook : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        // Code is an identity column, so fixed keys need OVERRIDING SYSTEM VALUE. They leave the
        // sequence behind, and setval moves it on so that the next added row gets 3.
        admin.Exec(QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, Del, UsrCode) OVERRIDING SYSTEM VALUE"
                                  " VALUES (1, 'Rank', 'Л', 'Лейтенант', 0, 5), (2, 'kateg', 'Р', 'Рядовой', 0, 6);"
                                  "SELECT setval(pg_get_serial_sequence('refwithc', 'code'), 2)"));
        book = Book<TRefUserCode>(QStringLiteral("Rank"), QStringLiteral("Звания"));
    }
    TGridSpr* Open() { return OpenList(book, nullptr, std::make_unique<TGridRefUserCode>()); }
    // Adds a row through the list's card: typed code, name and user codes
    // one after another until one is accepted or the codes run out.
    int AddRank(TGridSpr* l, const QString& shifr, const QString& name, const QStringList& codes,
                const std::function<void()>& beforeSave = nullptr)
    {
        // Counts the codes typed, the accepted one included: with 5 and 6, the 5 is refused, the 6
        // is saved and the result is 2.
        int tries = 0;
        ModalSteps user;
        user.Then(QStringLiteral("FormRefUserCode"), [&](QWidget* w) {
            auto* card = static_cast<TFormRefUserCode*>(w);
            Type(card->EShifr(), shifr);
            Type(card->EName(), name);
            // Runs once, with the card already open and no code typed yet, which leaves room for
            // another user's change between opening and saving.
            if (beforeSave)
                beforeSave();
            for (const QString& code : codes) {
                ++tries;
                Type(card->EUsrCode(), code);
                QTest::keyClick(card, Qt::Key_F2);
                // A card that has closed means the code was accepted, so the remaining codes are
                // not tried.
                if (!card->isVisible())
                    return;
                // After a refusal the cursor has to be back in the code field, ready for another
                // code.
                EXPECT_EQ(QApplication::focusWidget(), card->EUsrCode());
            }
            // With every code refused the card is still open; F10 cancels it so that the Insert
            // key press below can return.
            QTest::keyClick(card, Qt::Key_F10);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Insert);
        EXPECT_EQ(user.Done(), 1);
        return tries;
    }
    int Rows(const QString& where)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM RefWithC WHERE ") + where).toInt();
    }
    TCustomRef* book = nullptr;
};

} // namespace

TEST_F(UserCodeBook, the_list_shows_and_sorts_by_the_user_code)
{
    TGridSpr* l = Open();
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("Л")});
    EXPECT_EQ(Shown(l, QStringLiteral("usrcode")), QStringList{QStringLiteral("5")});
    QStringList titles;
    for (int c = 0; c < l->Grid()->model()->columnCount(); ++c)
        if (!l->Grid()->isColumnHidden(c))
            titles.append(l->Grid()->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_TRUE(titles.contains(QStringLiteral("Код"))) << titles.join(u',').toStdString();
}

TEST_F(UserCodeBook, a_code_used_in_the_book_is_refused_and_one_of_another_book_accepted)
{
    TGridSpr* l = Open();
    // Code 6 passes although the table already holds it, because that row has another Type.
    EXPECT_EQ(AddRank(l, QStringLiteral("К"), QStringLiteral("Капитан"), {QStringLiteral("5"), QStringLiteral("6")}),
              2);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Код 5 уже задействован")});
    EXPECT_EQ(Rows(QStringLiteral("Type='Rank' AND Name='Капитан' AND UsrCode=6")), 1);
    EXPECT_EQ(Rows(QStringLiteral("UsrCode=5")), 1);
}

TEST_F(UserCodeBook, changing_a_row_without_changing_its_code_passes)
{
    TGridSpr* l = Open();
    ClickRow(l, QStringLiteral("Л"));
    ModalSteps user;
    user.Then(QStringLiteral("FormRefUserCode"), [](QWidget* w) {
        auto* card = static_cast<TFormRefUserCode*>(w);
        EXPECT_EQ(card->EUsrCode()->text(), QStringLiteral("5"));
        Type(card->EName(), QStringLiteral("Старший лейтенант"));
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(user.Done(), 1);
    // The row itself already holds code 5, so the uniqueness check must leave out the row being
    // saved.
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("Name='Старший лейтенант' AND UsrCode=5")), 1);
}

TEST_F(UserCodeBook, a_code_another_user_took_meanwhile_is_refused)
{
    TGridSpr* l = Open();
    // While the card is open, the second user saves a rank with code 7.
    const int tries = AddRank(l, QStringLiteral("М"), QStringLiteral("Майор"), {QStringLiteral("7")}, [this] {
        RunQueryLines(qb.get(), false,
                      {QStringLiteral("INSERT INTO RefWithC (Type, Shifr, Name, UsrCode) VALUES"
                                      " ('Rank', 'П', 'Полковник', 7)")});
    });
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Код 7 уже задействован")});
    // The one row with code 7 is the second user's. It was written after the card opened, so the
    // refusal has to rest on the table as it stands at saving, not on what the list had read.
    EXPECT_EQ(Rows(QStringLiteral("UsrCode=7")), 1);
    EXPECT_EQ(Rows(QStringLiteral("Name='Майор'")), 0);
}
