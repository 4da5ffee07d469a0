/*
 * Drives a lookup editor fed by a database query with keys and mouse clicks, and checks what
 * reaches the editor, the record and the table. The fixture creates the staff rows; a test then
 * calls Build() to bind, show and focus the lookup, after making any change to the rows or fields
 * that it should start from. Accepting a row sets the record's fields, and the table is read back
 * after rec->Update().
 */
#include "libmain/comp/lwflddblookup.h"

#include "libmain/db/lwquery.h"
#include "tests/libmain/comp/editorform.h"

#include <QHeaderView>

namespace {

// A read-only lookup over the rows of a query of staff, keyed by the pair
// (dept, id) and bound to the pair (flag, cnt) of the person form.
class DBLookupForm : public EditorForm {
protected:
    void SetUp() override
    {
        EditorForm::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE staff (dept integer, id integer, name varchar(60) COLLATE ci,"
                                  " PRIMARY KEY (dept, id))"));
        // In the list's order: Петров, Иванов, Сидоров.
        admin.Exec(QStringLiteral("INSERT INTO staff VALUES (1, 5, 'Петров'), (2, 5, 'Сидоров'),"
                                  " (1, 7, 'Иванов')"));
        staff = std::make_unique<TLwQuery>(QStringLiteral("EdDb"));
        // Tests address rows by number, so the order must stay fixed: row 0 is (1, 5), row 1 is
        // (1, 7), row 2 is (2, 5). Id 5 occurs twice, so id alone cannot identify a row.
        staff->SetSqlText(QStringLiteral("SELECT dept, id, name FROM staff ORDER BY dept, id"));
    }
    TLwFldDBLookup* Build()
    {
        lookup = Add<TLwFldDBLookup>(QStringLiteral("Сотрудник"));
        lookup->setReadOnly(true);
        lookup->SetDropDownDataSet(staff.get());
        lookup->DropDownKeyName = QStringLiteral("dept;id");
        lookup->EditFieldName = QStringLiteral("name");
        lookup->SetDropDownFieldNames(QStringLiteral("name;dept"));
        // Pairs with DropDownKeyName by position: dept goes with flag, id with cnt. Reordering one
        // list means reordering the other.
        lookup->SetFieldName(QStringLiteral("flag;cnt"));
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        lookup->setFocus();
        return lookup;
    }

    std::unique_ptr<TLwQuery> staff;
    TLwFldDBLookup* lookup = nullptr;
    QLineEdit* next = nullptr;
};

} // namespace

TEST_F(DBLookupForm, a_key_of_two_fields_is_read_as_a_pair_and_written_as_a_pair)
{
    Build();
    EXPECT_EQ(lookup->text(), QStringLiteral("Петров")) << "flag 1, cnt 5";
    const QVariantList key = lookup->KeyValue().toList();
    ASSERT_EQ(key.size(), 2);
    EXPECT_EQ(key.at(0).toInt(), 1);
    EXPECT_EQ(key.at(1).toInt(), 5);
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_EQ(lookup->PopupList()->currentIndex().row(), 0) << "the list stands on the key's row";
    // The opening Down left the list on row 0, so two more reach row 2 with key (2, 5). cnt stays
    // 5, and the change of flag from 1 to 2 shows that the first half of the key is written too.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Сидоров"));
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 2);
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("flag")).toInt(), 2);
    EXPECT_EQ(Stored(QStringLiteral("cnt")).toInt(), 5);
}

TEST_F(DBLookupForm, a_click_on_a_row_takes_it_and_escape_changes_nothing)
{
    Build();
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(lookup->text(), QStringLiteral("Петров"));
    Key(Qt::Key_Down);
    TPopupDataList_* list = lookup->PopupList();
    // visualRect() gives viewport coordinates, which is why the click goes to the viewport and not
    // to the list itself.
    const QRect cell = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_FALSE(lookup->Dropped());
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 7);
}

TEST_F(DBLookupForm, a_required_read_only_lookup_without_a_key_is_refused)
{
    Field(QStringLiteral("cnt"))->SetAsInteger(0);
    Field(QStringLiteral("flag"))->SetAsInteger(0);
    Build();
    lookup->SetKeyValue(0);
    lookup->Required = true;
    // Without a label the message is the bare text, with no second line naming the editor.
    lookup->SetLabelControl(nullptr);
    EXPECT_FALSE(lookup->ValidateField());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!")});
}

TEST_F(DBLookupForm, the_list_grows_for_wide_fields_to_twice_the_editor_at_most)
{
    admin.Exec(QStringLiteral("INSERT INTO staff VALUES (3, 1, repeat('Ш', 60))"));
    Build();
    // The 60 wide letters need more room than the limit, so the list stops at 2 * 120 = 240
    // pixels.
    lookup->setFixedWidth(120);
    Key(Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_EQ(lookup->DisplayWidth(QStringLiteral("name")), 61);
    EXPECT_EQ(lookup->PopupList()->width(), 240);
    Key(Qt::Key_Escape);

    // A width set explicitly replaces the computed one; it is read at the next opening, hence the
    // Escape before it.
    lookup->DropDownWidth = 150;
    Key(Qt::Key_Down);
    EXPECT_EQ(lookup->PopupList()->width(), 150);
}

TEST_F(DBLookupForm, each_opening_of_the_list_starts_a_new_search)
{
    Build();
    Key(Qt::Key_Down);
    Type(QStringLiteral("си"));
    Key(Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Сидоров"));
    Key(Qt::Key_Down);
    // Had "си" been kept from the first opening, the search would now be for "сиив", which no row
    // starts with.
    Type(QStringLiteral("ив"));
    Key(Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванов"));
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 7);
}

TEST_F(DBLookupForm, a_pause_of_more_than_two_seconds_starts_the_search_afresh)
{
    Build();
    qint64 now = 1000;
    // The list reads the time from this variable, so the test can pass two seconds without
    // waiting.
    lookup->PopupList()->Clock = [&now] { return now; };
    Key(Qt::Key_Down);
    Type(QStringLiteral("с"));
    EXPECT_EQ(lookup->PopupList()->currentIndex().row(), 2) << "Сидоров";
    now += 2001;
    Type(QStringLiteral("и"));
    EXPECT_EQ(lookup->PopupList()->currentIndex().row(), 1) << "Иванов, not a search for \"си\"";
    Key(Qt::Key_Escape);
}
