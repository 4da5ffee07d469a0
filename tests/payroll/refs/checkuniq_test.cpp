/*
 * Checks that CheckUnique finds rows of a table that share the listed field values with the record
 * in hand. Each test fills or reads one record of RefWithC and asks about the pair of user code
 * and book type. The key field keeps a stored row from clashing with itself, and a field name the
 * record lacks raises EChkUniq.
 */
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/refs/checkuniq.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

// Rows of two coded books: ranks with user codes 5 and none, categories
// with 5.
class CheckUniq : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        admin.Exec(QStringLiteral("INSERT INTO RefWithC (Code, Type, Shifr, Name, UsrCode) VALUES"
                                  " (1, 'Rank', 'Л', 'Лейтенант', 5), (2, 'Rank', 'К', 'Капитан', NULL),"
                                  " (3, 'kateg', 'Р', 'Рядовой', 5)"));
        rec = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("RefWithC"), QStringLiteral("Code"));
    }
    void TearDown() override
    {
        // The record goes before the base takes down what it was working on.
        rec.reset();
        TwoConnections::TearDown();
    }
    // A new row of the book with the user code (0: none).
    void NewRow(const QString& type, int usrCode)
    {
        rec->Clear();
        rec->FieldByName(QStringLiteral("Type"))->SetAsString(type);
        if (usrCode)
            rec->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(usrCode);
        else
            rec->FieldByName(QStringLiteral("UsrCode"))->SetNull();
    }
    std::unique_ptr<TTableRec> rec;
};

} // namespace

TEST_F(CheckUniq, a_user_code_is_unique_within_its_book_only)
{
    struct Case {
        const char* what;
        const char* type;
        int usrCode;
        bool unique;
    };
    // An empty code is compared like a value: a second rank without one clashes with the captain.
    // RankType shows that the type must match whole, not by its beginning.
    const Case cases[] = {
        {"the code of another rank", "Rank", 5, false},
        {"the same code in another book", "RankType", 5, true},
        {"a free code", "Rank", 6, true},
        {"no code, like the captain's", "Rank", 0, false},
    };
    for (const Case& c : cases) {
        NewRow(QString::fromLatin1(c.type), c.usrCode);
        EXPECT_EQ(CheckUnique(*rec, QStringLiteral("Code"), QStringLiteral("usrcode;type")), c.unique) << c.what;
    }
}

TEST_F(CheckUniq, an_existing_row_is_not_compared_with_itself)
{
    ASSERT_TRUE(rec->ReadByKey(1));
    EXPECT_TRUE(CheckUnique(*rec, QStringLiteral("Code"), QStringLiteral("usrcode;type")));
    // Row 1 moved to kateg with code 5 meets row 3, so the change of a stored row is checked
    // against the others.
    rec->FieldByName(QStringLiteral("Type"))->SetAsString(QStringLiteral("kateg"));
    EXPECT_FALSE(CheckUnique(*rec, QStringLiteral("Code"), QStringLiteral("usrcode;type")));
}

TEST_F(CheckUniq, an_unknown_field_is_named_and_empty_lists_pass)
{
    NewRow(QStringLiteral("Rank"), 5);
    // This record would clash with row 1 if any fields were listed.
    EXPECT_TRUE(CheckUnique(*rec, QString(), QString()));
    try {
        CheckUnique(*rec, QStringLiteral("Code"), QStringLiteral("Nope"));
        FAIL() << "no error";
    } catch (const EChkUniq& e) {
        // The text before the colon is the checker's name, empty for the free function.
        EXPECT_EQ(e.Message(), QStringLiteral(": Поле Nope не найдено."));
    }
    TCheckUniq named;
    named.Name = QStringLiteral("ChkCode");
    EXPECT_THROW(
        {
            try {
                named.Check(*rec, QStringLiteral("Key"), QString());
            } catch (const EChkUniq& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("ChkCode: Поле Key не найдено."));
                // Thrown on so that EXPECT_THROW sees the exception after its message was
                // compared.
                throw;
            }
        },
        EChkUniq);
    // The failed checks must leave no open query on the record.
    EXPECT_FALSE(rec->Query().Active());
}
