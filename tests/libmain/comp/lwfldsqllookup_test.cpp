/*
 * Checks a lookup editor that turns typed text into an SQL condition, finds the matching rows on
 * the server and writes the key of the chosen one to a bound field. FilterForms tests the text of
 * the condition and the rows it finds, without building an editor. The other tests use Build() and
 * Retype(), then press Enter or leave the editor: one match is taken, several open a list on
 * Enter, and none is refused or, if allowed, becomes the key itself. The record starts with cnt at
 * 5, so an unchanged 5 means that nothing was written.
 */
#include "libmain/comp/lwfldsqllookup.h"

#include "libmain/comp/lwcontroleventer.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/exception.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/libmain/comp/popuprows.h"
#include "tests/support/casenames.h"

namespace {

// Staff rows to look up, over the person form of EditorForm.
class SqlLookupForm : public EditorForm {
protected:
    void SetUp() override
    {
        EditorForm::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE staff (dept integer, id integer, name varchar(40) COLLATE ci,"
                                  " PRIMARY KEY (dept, id))"));
        // Department 1 serves the editor tests. Department 2 holds names with a percent sign, an
        // underscore and a quote, each special in SQL, and near misses such as 'aXb' that a badly
        // escaped pattern would also match.
        admin.Exec(QStringLiteral("INSERT INTO staff VALUES (1, 1, 'Ив'), (1, 2, 'Иванов'), (1, 3, 'Сиваков'),"
                                  " (1, 4, 'Лев Ив'), (1, 5, 'Петров'), (2, 1, '50% скидки'), (2, 2, '500 рублей'),"
                                  " (2, 3, 'a_b'), (2, 4, 'aXb'), (2, 5, 'О''Нил')"));
    }

    // A filtered lookup of staff names keyed by id, bound to person.cnt.
    TLwFldSqlLookup* Build(const QString& field = QStringLiteral("cnt"))
    {
        lookup = Add<TLwFldSqlLookup>(QStringLiteral("Сотрудник"));
        lookup->SetLabelControl(lastLabel);
        lookup->SetDatabaseName(QStringLiteral("EdDb"));
        // The field takes the key, never the text shown.
        lookup->TextToField = false;
        lookup->SetFiltered(true);
        lookup->FilterType = TLwSqlLikeType::LwEFTLeft;
        lookup->DropDownKeyName = QStringLiteral("id");
        lookup->EditFieldName = QStringLiteral("name");
        lookup->SetDropDownFieldNames(QStringLiteral("name"));
        // Runs before the query is opened, so the SQL follows the text typed at that moment.
        lookup->OnBeforeOpenDataSet = [this](QObject*) {
            ++opened;
            // Ids repeat between departments; limiting the rows to department 1 keeps id unique,
            // as it is the whole key here. The condition has no column name and is appended to
            // "AND name". When it is empty the line must vanish too, since "AND name" alone would
            // not be a valid condition.
            lookup->SetSQL({QStringLiteral("SELECT id, name FROM staff WHERE dept = 1"),
                            lookup->FilterCondition().isEmpty()
                                ? QString()
                                : QStringLiteral("AND name") + lookup->FilterCondition(),
                            QStringLiteral("ORDER BY name")});
        };
        lookup->SetFieldName(field);
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        lookup->setFocus();
        return lookup;
    }
    // Replaces the text through key events, as a user would, so the lookup must have the focus. An
    // empty argument just clears the editor.
    void Retype(const QString& text)
    {
        lookup->selectAll();
        Key(Qt::Key_Delete);
        Type(text);
    }

    TLwFldSqlLookup* lookup = nullptr;
    QLineEdit* next = nullptr;
    int opened = 0;
};

// condition is what should follow the column name in a WHERE clause; rows are the names it should
// find, in order of dept and id.
struct LookupFilterCase {
    const char* name;
    TLwSqlLikeType type;
    QString text;
    QString condition;
    QStringList rows;
};

void PrintTo(const LookupFilterCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// Takes over the staff rows and the database connection of the fixture; no lookup is built, so the
// condition is tested apart from the editor.
class FilterForms : public SqlLookupForm, public ::testing::WithParamInterface<LookupFilterCase> {};

// Starts with a space because it is appended to a column name. The explicit collation replaces the
// column's own for the pattern match, and ILIKE does the ignoring of case.
const QString kLike = QStringLiteral(" ::text COLLATE \"C.utf8\" ILIKE ");

} // namespace

TEST_P(FilterForms, give_the_condition_that_finds_the_rows_on_the_server)
{
    const LookupFilterCase& c = GetParam();
    const QString condition = TLwFldSqlLookupCustom::FilterConditionFor(c.text, c.type);
    EXPECT_EQ(condition, c.condition);
    TLwQuery q(QStringLiteral("EdDb"));
    // Running the condition as well as comparing its text shows that the server accepts it and
    // reads the escapes as intended.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT name FROM staff"),
                   condition.isEmpty() ? QString() : QStringLiteral("WHERE name") + condition,
                   QStringLiteral("ORDER BY dept, id")});
    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldValue(QStringLiteral("name")).toString();
    EXPECT_EQ(names, c.rows);
}

// Typed wildcards are escaped with "!": "50%" becomes '50!%%', where the last percent is the added
// wildcard; unescaped it would also find "500 рублей". Likewise "a_b" must not find "aXb". An
// inner star turns even an equal filter into a pattern, so "Ив*в" finds "Иванов" but not "Ив".
// Surrounding blanks are trimmed, so " ив " is compared as 'ив' and finds "Ив" through the
// column's collation. Blank text differs by type: equal gives = '' and finds nothing, middle gives
// no condition and finds all ten rows.
INSTANTIATE_TEST_SUITE_P(
    SqlLookup, FilterForms,
    ::testing::Values(LookupFilterCase{"left",
                                       TLwSqlLikeType::LwEFTLeft,
                                       QStringLiteral("Ив"),
                                       kLike + QStringLiteral("'Ив%' ESCAPE '!'"),
                                       {QStringLiteral("Ив"), QStringLiteral("Иванов")}},
                      LookupFilterCase{"middle",
                                       TLwSqlLikeType::LwEFTMiddle,
                                       QStringLiteral("Ив"),
                                       kLike + QStringLiteral("'%Ив%' ESCAPE '!'"),
                                       {QStringLiteral("Ив"), QStringLiteral("Иванов"), QStringLiteral("Сиваков"),
                                        QStringLiteral("Лев Ив")}},
                      LookupFilterCase{"right",
                                       TLwSqlLikeType::LwEFTRight,
                                       QStringLiteral("Ив"),
                                       kLike + QStringLiteral("'%Ив' ESCAPE '!'"),
                                       {QStringLiteral("Ив"), QStringLiteral("Лев Ив")}},
                      LookupFilterCase{"equal",
                                       TLwSqlLikeType::LwEFTEqual,
                                       QStringLiteral(" ив "),
                                       QStringLiteral(" = 'ив'"),
                                       {QStringLiteral("Ив")}},
                      LookupFilterCase{"star_inside_is_a_wildcard",
                                       TLwSqlLikeType::LwEFTEqual,
                                       QStringLiteral("Ив*в"),
                                       kLike + QStringLiteral("'Ив%в' ESCAPE '!'"),
                                       {QStringLiteral("Иванов")}},
                      LookupFilterCase{"typed_percent_matches_itself",
                                       TLwSqlLikeType::LwEFTLeft,
                                       QStringLiteral("50%"),
                                       kLike + QStringLiteral("'50!%%' ESCAPE '!'"),
                                       {QStringLiteral("50% скидки")}},
                      LookupFilterCase{"typed_underscore_matches_itself",
                                       TLwSqlLikeType::LwEFTMiddle,
                                       QStringLiteral("a_b"),
                                       kLike + QStringLiteral("'%a!_b%' ESCAPE '!'"),
                                       {QStringLiteral("a_b")}},
                      LookupFilterCase{"quote",
                                       TLwSqlLikeType::LwEFTLeft,
                                       QStringLiteral("О'Н"),
                                       kLike + QStringLiteral("'О''Н%' ESCAPE '!'"),
                                       {QStringLiteral("О'Нил")}},
                      LookupFilterCase{
                          "empty_equal", TLwSqlLikeType::LwEFTEqual, QStringLiteral(""), QStringLiteral(" = ''"), {}},
                      LookupFilterCase{"empty_middle",
                                       TLwSqlLikeType::LwEFTMiddle,
                                       QStringLiteral("  "),
                                       QString(),
                                       {QStringLiteral("Ив"), QStringLiteral("Иванов"), QStringLiteral("Сиваков"),
                                        QStringLiteral("Лев Ив"), QStringLiteral("Петров"),
                                        QStringLiteral("50% скидки"), QStringLiteral("500 рублей"),
                                        QStringLiteral("a_b"), QStringLiteral("aXb"), QStringLiteral("О'Нил")}}),
    PrintedCaseName());

TEST_F(SqlLookupForm, enter_with_one_matching_row_takes_it_and_the_key_reaches_the_database)
{
    Build();
    // The filter is by name start and ignores case, so just "Сиваков" with id 3 matches, and Enter
    // takes it without leaving a list open.
    Retype(QStringLiteral("сивак"));
    Key(Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Сиваков"));
    EXPECT_EQ(lookup->KeyValue().toInt(), 3);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 3);
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("cnt")).toInt(), 3);
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(SqlLookupForm, enter_with_several_matching_rows_opens_the_list_of_them_to_choose)
{
    Build();
    // Two of the five names start with this; "Сиваков" and "Лев Ив" merely contain it and stay out
    // of the list.
    Retype(QStringLiteral("Ив"));
    Key(Qt::Key_Return);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_TRUE(lookup->PopupList()->isVisible());
    EXPECT_EQ(PopupRows(lookup), (QStringList{QStringLiteral("Ив"), QStringLiteral("Иванов")}));
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5) << "nothing written yet";
    // The list opens on its first row, "Ив", so one Down reaches "Иванов" with id 2.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 2);
}

TEST_F(SqlLookupForm, enter_without_a_matching_row_writes_nothing_and_keeps_the_user_in_the_editor)
{
    Build();
    Retype(QStringLiteral("Яковлев"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(lookup->Dropped());
    // Resolving the same text again reports failure through its result, which callers can test
    // without looking at the field.
    EXPECT_FALSE(lookup->ResolveText());
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
    EXPECT_TRUE(lookup->hasFocus());
}

TEST_F(SqlLookupForm, leaving_with_a_name_start_takes_the_first_row_in_order)
{
    Build();
    Retype(QStringLiteral("иван"));
    // Leaving resolves the text as well, without Enter: "иван" is completed to "Иванов", its id 2
    // is written and the focus moves on.
    Leave();
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 2);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_FALSE(lookup->Query()->Active()) << "a query opened only to resolve is closed again";
}

TEST_F(SqlLookupForm, leaving_a_text_that_must_exist_but_does_not_is_refused_with_its_message)
{
    Build();
    Retype(QStringLiteral("xyz"));
    // MustExist was not touched, so an unknown name is refused. The message quotes the typed text
    // and adds the label's text, and the focus returns to the lookup.
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Значение \"xyz\" - не найдено\r\nСотрудник")});
    EXPECT_TRUE(lookup->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
}

TEST_F(SqlLookupForm, a_free_text_that_need_not_exist_becomes_a_text_key)
{
    Build(QStringLiteral("code"));
    // With this off, text that matches no row is written as the key itself, which a character
    // field such as code can hold.
    lookup->MustExist = false;
    Retype(QStringLiteral("xyz"));
    Leave();
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsString(), QStringLiteral("xyz"));
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(SqlLookupForm, a_free_text_that_is_no_number_is_refused_as_an_integer_key)
{
    Build(QStringLiteral("cnt"));
    lookup->MustExist = false;
    Retype(QStringLiteral("xyz"));
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неправильно введено число!\r\nСотрудник")});
    EXPECT_TRUE(lookup->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
    // This works because the refusal gave the focus back. No row starts with "77", but it converts
    // to an integer, so it is accepted as a key where "xyz" was not.
    Retype(QStringLiteral("77"));
    Leave();
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 77);
}

TEST_F(SqlLookupForm, clearing_the_text_empties_the_key_and_writes_it)
{
    Build();
    Retype(QStringLiteral("петр"));
    Leave();
    ASSERT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
    // Leave() moved the focus to the next editor, and Retype() needs it in the lookup.
    lookup->setFocus();
    Retype(QString());
    Leave();
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 0);
    EXPECT_TRUE(lookup->text().isEmpty());
}

TEST_F(SqlLookupForm, a_key_of_zero_counts_as_blank_and_shows_no_text)
{
    Build();
    // Build() turns this off; with it on, the key is shown as the text, so 7 appears as "7". Zero
    // would then appear as "0" if it were not treated as blank.
    lookup->TextToField = true;
    lookup->SetKeyValue(7);
    EXPECT_EQ(lookup->text(), QStringLiteral("7"));
    lookup->SetKeyValue(0);
    EXPECT_TRUE(lookup->text().isEmpty());
}

TEST_F(SqlLookupForm, a_refused_close_up_changes_nothing_and_the_after_handler_still_runs)
{
    Build();
    int after = 0;
    // Refusing here still closes the list, but the row chosen with Enter is dropped: the text
    // stays empty and the key is not written.
    lookup->OnBeforeCloseUp = [](QObject*, bool& accept) { accept = false; };
    lookup->OnAfterCloseUp = [&after](QObject*) { ++after; };
    // Clearing the text empties the filter, so Down opens the list with the whole of department 1
    // and there is a second row to move to.
    Retype(QString());
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(lookup->text().isEmpty());
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
}

TEST_F(SqlLookupForm, only_sql_lookup_eventers_may_be_attached)
{
    Build();
    auto* plain = new TLwFldEditEventer(lookup);
    // The base eventer type is rejected with an exception at the moment of attaching; the derived
    // type made for this lookup is accepted afterwards, so the failed attempt does not block a
    // later one.
    EXPECT_THROW(lookup->SetEventer(plain), Exception);
    auto* sql = new TLwFldSqlLookupEventer(lookup);
    lookup->SetEventer(sql);
    EXPECT_EQ(lookup->Eventer(), sql);
}
