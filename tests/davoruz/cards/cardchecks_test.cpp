/*
 * Runs the card checks against a test database. The fixture inserts cards by plain SQL, and the
 * checks then read them back through one query object that the cases of a test share. Tests with
 * many inputs keep them in a table of cases and print the input when an expectation fails. The
 * deduction conversions work on values alone, so they use a plain test without the fixture.
 */
#include "davoruz/cards/cardchecks.h"

#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

namespace {

// A quote, a backslash, a semicolon and a comment mark in one text: pasted into SQL without
// quoting, it would end the literal early and break the statement.
const QString kHostile = QStringLiteral("Д'Артаньян \\ ; -- 7");
// The same within a tab number's width.
const QString kShortHostile = QStringLiteral("Д'\\;--7");

class CardChecksTest : public IncDatabaseTest {
protected:
    // Returns the new card's key. The Inn is derived from the tab number ("17" gives "17-inn"),
    // while StNom is one constant, so cards with different tab numbers differ in Inn and still
    // share StNom.
    int Card(int year, const QString& tabNum, const QString& family = QStringLiteral("Иванов"))
    {
        // The three texts go into one arg call, which fills its places in a single pass; a percent
        // sign inside one text is then not taken for the place of another.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, Place, TabNum, iFamily, iName, iPatronymic, Inn, StNom)"
                                  " VALUES (%1, 7, %2, %3, 'Иван', 'Ильич', %4, '112-233-445 95') RETURNING CardKey")
                       .arg(year)
                       .arg(SqlStr(tabNum), SqlStr(family), SqlStr(tabNum + QStringLiteral("-inn"))));
    }
    TLwQuery query_;
};

TEST_F(CardChecksTest, a_tab_number_is_used_only_by_another_card_of_the_same_year)
{
    const int own = Card(2026, QStringLiteral("17"));
    Card(2026, kShortHostile);
    Card(2025, QStringLiteral("18"));
    struct Case {
        QString tabNum;
        int cardKey;
        bool used;
    };
    // The cases all ask about 2026, and number 18 exists only in 2025. The last text, if pasted in
    // unquoted, would make the condition true for all rows and turn the expected false into true.
    const Case cases[] = {
        {QStringLiteral("17"), own, false}, // the card's own number
        {QStringLiteral("17"), 0, true},    // a new card
        {QStringLiteral("18"), own, false}, // another year
        {kShortHostile, own, true},         // typed text reaches the server as a literal
        {QStringLiteral("' OR 1=1 --"), own, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabNumInUse(query_, c.tabNum, 2026, c.cardKey), c.used) << c.tabNum.toStdString();
}

TEST_F(CardChecksTest, a_duplicated_inn_or_insurance_number_names_the_holder_with_his_branch)
{
    // Place 7 points to region 1, and the expected texts end with that region's name, not with the
    // place's name "Школы". ON CONFLICT lets the insert pass when region 1 is already there.
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (7, '07', 'Школы', 1);"
                        "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING"));
    const int own = Card(2026, QStringLiteral("17"));
    Card(2026, kShortHostile, QStringLiteral("Петров"));
    EXPECT_EQ(DuplicateCardHolder(query_, TCardUnique::Inn, kShortHostile + QStringLiteral("-inn"), 2026, own),
              QStringLiteral("Петров Иван Ильич RUZ Центральный"));
    // Both cards carry this number, so only leaving out the key of the asking card makes Петров
    // the one holder found.
    EXPECT_EQ(DuplicateCardHolder(query_, TCardUnique::StNom, QStringLiteral("112-233-445 95"), 2026, own),
              QStringLiteral("Петров Иван Ильич RUZ Центральный"));
    // The first call finds just the asking card itself; the second leaves out no card but asks
    // about 2025, where there is none. Both come back as empty text.
    EXPECT_EQ(DuplicateCardHolder(query_, TCardUnique::Inn, QStringLiteral("17-inn"), 2026, own), QString());
    EXPECT_EQ(DuplicateCardHolder(query_, TCardUnique::Inn, QStringLiteral("17-inn"), 2025, 0), QString());
}

TEST_F(CardChecksTest, a_document_number_must_fit_its_kinds_format)
{
    const int passport = Int(QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name, Frmt) VALUES (20, '91',"
                                            " 'Паспорт', 'RRNNNNNN') RETURNING IncKey"));
    // No Frmt is given here, so this kind has no pattern to compare with and takes free text.
    const int free = Int(QStringLiteral("INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (20, '92', 'Иной')"
                                        " RETURNING IncKey"));
    struct Case {
        QString number;
        int kind;
        bool fits;
    };
    // With RRNNNNNN, two Cyrillic letters and six digits fit; Latin letters or five digits do not.
    // An empty number passes even for a kind with a format, and so does a number whose kind is 0
    // or a key the test never added.
    const Case cases[] = {
        {QStringLiteral("АБ123456"), passport, true},
        {QStringLiteral("AB123456"), passport, false},
        {QStringLiteral("АБ12345"), passport, false},
        {QStringLiteral("что угодно"), free, true},
        {QString(), passport, true},
        {QStringLiteral("АБ1"), 0, true},
        {QStringLiteral("АБ1"), 99999, true},
        {kHostile, passport, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocNumFitsKind(query_, c.number, c.kind), c.fits) << c.number.toStdString();
}

TEST(CardFields, deductions_are_stored_as_the_card_keeps_them)
{
    EXPECT_EQ(StanDdcIndex(0), 0) << "never set shows as \"Да\"";
    EXPECT_EQ(StanDdcIndex(1), 0);
    EXPECT_EQ(StanDdcIndex(2), 1);
    // A stored 0 does not survive the round trip: it is shown as index 0 and written back as 1.
    // Stored 1 and 2 correspond to indexes 0 and 1.
    EXPECT_EQ(StanDdcStored(StanDdcIndex(0)), 1);
    EXPECT_EQ(StanDdcStored(1), 2);
    // 5 is 1 + 4, so bits 0 and 2 are set and bit 1 is clear; BitsOf adds the same weights up
    // again.
    const QList<bool> five{BitChecked(5, 0), BitChecked(5, 1), BitChecked(5, 2)};
    EXPECT_EQ(five, (QList<bool>{true, false, true})) << "3000 and 400 рублей";
    EXPECT_EQ(BitsOf(five), 5);
    EXPECT_EQ(BitsOf({false, false, false}), 0);
}

TEST_F(CardChecksTest, a_new_person_enters_the_employees_book_at_its_root_with_his_document)
{
    TCardPerson person;
    person.TabNum = QStringLiteral("21");
    person.Family = kHostile;
    person.Name = QStringLiteral(" Олег ");
    person.DocKind = QStringLiteral("Паспорт");
    person.DocNum = QStringLiteral("АБ123456");
    person.DocDate = TDateTime::FromDate(2010, 3, 5);
    person.DocDistr = QStringLiteral("ОВД района");
    const int key = InsertBookPerson(query_, 3, person);
    ASSERT_GT(key, 0);
    // Joining with || gives NULL as soon as one column is NULL, so all five columns must be filled
    // for the text to match. The spaces around the name are gone, and the path of a root entry is
    // a single backslash.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT tabnum || '|' || family || '|' || Name || '|' || path || '|' || Passport"
                                    " FROM Employee WHERE keyemp=%1")
                         .arg(key)),
              QStringLiteral("21|") + kHostile
                  + QStringLiteral("|Олег|\\|Паспорт АБ123456 выданный 05.03.2010 г. ОВД района"));
    // Without a date and an issuer the text stops after the number, with no dangling "выданный".
    person.DocDistr.clear();
    person.DocDate = TDateTime();
    EXPECT_EQ(PersonDocumentText(person), QStringLiteral("Паспорт АБ123456"));
}

} // namespace
