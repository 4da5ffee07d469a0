/*
 * Exercises a panel that picks a reference book and an entry in it, and keeps the book, shifr,
 * name and code fields of a card record in step with the choice. The fixture registers two books,
 * fills a card table and reads the cards into records. Tests build panels bound to those records,
 * drive them with real key presses on a shown form, then compare the widgets with the record
 * fields. Order matters: the books are registered before a panel lists them, and the form must be
 * active before focus and keys mean anything.
 */
#include "libmain/comp/selectpanel.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/querywatch.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/sprref.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// These numbers are the keys under which the books are registered. The SQL text and the expected
// strings below repeat them as literals, so a change here must be made there too.
constexpr int kPersons = 9921;
constexpr int kStaff = 9922;

// Two books in the shared table (persons and staff) and a table of cards
// that name a person by book (number and registered name), code, shifr and
// name, as the tax card does; the panels sit on a form above a plain edit.
class SelectPanelTest : public RefsTest {
protected:
    // The base set-up runs first because the steps after it use its database connection and rows.
    // The books are registered before any record is read or panel built.
    void SetUp() override
    {
        RefsTest::SetUp();
        arm.SetCurrent();
        RefRegList().Register(kPersons, QStringLiteral("Persons"), QStringLiteral("Физические лица"));
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), kPersons);
        RefRegList().Register(kStaff, QStringLiteral("Staff"), QStringLiteral("Сотрудники"));
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), kStaff);
        // The arguments are code, book, shifr and name. Row 2 carries a quote, a semicolon, a
        // comment mark and a backslash, so a name put unescaped into a statement would break it.
        AddRow(1, QStringLiteral("Persons"), QStringLiteral("П1"), QStringLiteral("Иванов Иван"));
        AddRow(2, QStringLiteral("Persons"), QStringLiteral("П2"), QStringLiteral("O'Брайен; -- \\ Пётр"));
        AddRow(3, QStringLiteral("Staff"), QStringLiteral("С1"), QStringLiteral("Сидоров Олег"));
        AddRow(4, QStringLiteral("Staff"), QStringLiteral("С2"), QStringLiteral("Петрова Анна"));
        admin.Exec(QStringLiteral("CREATE TABLE cards (id int PRIMARY KEY, sprnum int, sprshf varchar(20),"
                                  " shifr varchar(20), name varchar(100), code int)"));
        // Card 1 points at entry 3 but holds an outdated name, which tells a text taken from the
        // record from one read out of the book. Card 2 names book 77, which is not registered
        // here. Card 3 has a mask in place of a shifr, with code 0 and no name.
        admin.Exec(QStringLiteral("INSERT INTO cards VALUES (1, 9922, 'Staff', 'С1', 'старое имя', 3),"
                                  " (2, 77, 'Nobody', 'X', 'Никто', 5), (3, 9921, 'Persons', 'П*', '', 0)"));
        // The ids run from 1 without a gap and in order, because Panel() and Field() find the
        // record of card id at index id - 1.
        for (int id : {1, 2, 3}) {
            recs.push_back(
                std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("cards"), QStringLiteral("id")));
            ASSERT_TRUE(recs.back()->ReadByKey(id));
        }
        layout = new QVBoxLayout(&form);
        next = new QLineEdit(&form);
    }
    // The form is hidden while its books are still registered, and the base tears down last,
    // mirroring SetUp().
    void TearDown() override
    {
        form.hide();
        RefRegList().Unregister(kPersons);
        RefRegList().Unregister(kStaff);
        RefsTest::TearDown();
    }

    // A panel with the book list of persons and staff, bound to card id.
    TSelectPanel* Panel(int id, bool withType = true)
    {
        // The form owns the panel, so tests keep plain pointers and delete nothing. Two panels may
        // be bound to the same card; they then share one record.
        auto* panel = new TSelectPanel(&form);
        panel->setObjectName(QStringLiteral("spMain%1").arg(id));
        panel->SetWithType(withType);
        if (withType)
            panel->SetRefList({kPersons, kStaff});
        // The field names are given before the record is bound, so that binding can already read
        // the card through them.
        panel->SetFields(QStringLiteral("sprshf"), QStringLiteral("sprnum"), QStringLiteral("shifr"),
                         QStringLiteral("name"), QStringLiteral("code"));
        layout->addWidget(panel);
        panel->SetTableRec(recs.at(id - 1).get());
        return panel;
    }
    // Called after the panels are added, so the plain edit ends up below them in the layout.
    // Waiting for the active window is needed because a widget in an inactive window does not get
    // the focus.
    void Show()
    {
        layout->addWidget(next);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QString Field(int id, const QString& name) const { return recs.at(id - 1)->FieldByName(name)->GetAsString(); }

    TVirtualArm arm{QStringList{QStringLiteral("test")}};
    // Declared before the form so that it is destroyed after it: the panels go with the form and
    // hold raw pointers to these records until then.
    std::vector<std::unique_ptr<TTableRec>> recs;
    QWidget form;
    QVBoxLayout* layout = nullptr;
    QLineEdit* next = nullptr;
};

// A number that is not registered (12345) is dropped without an error and the rest keep the order
// given. Each line reads name;shifr;number, and -1 stands for all books with an empty shifr.
TEST_F(SelectPanelTest, the_book_list_offers_the_registered_books_and_the_first_is_the_default)
{
    TSelectPanel panel;
    panel.SetWithType(true);
    panel.SetRefList({kStaff, 12345, kPersons});
    EXPECT_EQ(panel.List()->SprDefs(),
              (QStringList{QStringLiteral("Сотрудники;Staff;9922"), QStringLiteral("Физические лица;Persons;9921")}));
    EXPECT_EQ(panel.List()->currentIndex(), 0);
    EXPECT_EQ(panel.DefaultSprName(), QStringLiteral("Staff"));

    panel.SetRefList({-1, kPersons});
    EXPECT_EQ(panel.List()->SprDefs().first(), QStringLiteral("Все;;-1"));
    EXPECT_EQ(panel.List()->currentText(), QStringLiteral("Все"));

    // The default book follows the reference list even when the panel was not told to show a book
    // list.
    TSelectPanel bare;
    bare.SetRefList({-1});
    EXPECT_EQ(bare.DefaultSprNum(), -1);
    bare.SetRefList({kPersons});
    EXPECT_EQ(bare.DefaultSprName(), QStringLiteral("Persons"));
}

// The good line placed before the bad one matters: it must not be kept either, so the whole set is
// checked before the old lines are replaced. Two parts fail on the format, three parts with a
// non-numeric code fail on the code.
TEST_F(SelectPanelTest, a_bad_book_line_is_refused_with_its_reason_and_changes_nothing)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"abc", "Неверный формат строки. Должно быть:\"название;шифр;код\""},
        {"a;b", "Неверный формат строки. Должно быть:\"название;шифр;код\""},
        {"a;b;x", "Неверно задан код справочника"},
    };
    TSelectType list;
    list.SetSprDefs({QStringLiteral("Лица;Persons;9921")});
    for (const auto& c : cases) {
        try {
            list.SetSprDefs({QStringLiteral("Сотрудники;Staff;9922"), QString::fromUtf8(c.line)});
            ADD_FAILURE() << c.line;
        } catch (const ESelectTypeException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.line;
        }
        EXPECT_EQ(list.SprDefs(), QStringList{QStringLiteral("Лица;Persons;9921")}) << c.line;
        EXPECT_EQ(list.count(), 1);
    }
}

TEST_F(SelectPanelTest, a_record_shows_its_book_and_entry_and_an_unknown_book_is_written_as_minus_one)
{
    TSelectPanel* known = Panel(1);
    TSelectPanel* unknown = Panel(2);
    Show();
    // The name shown is the one stored in the card, not the book's current "Сидоров Олег": binding
    // alone does not refresh it.
    EXPECT_EQ(known->List()->currentText(), QStringLiteral("Сотрудники"));
    EXPECT_EQ(known->Look()->text(), QStringLiteral("С1"));
    EXPECT_EQ(known->Label()->text(), QStringLiteral("старое имя"));
    ASSERT_NE(known->Ref(), nullptr);
    EXPECT_EQ(known->Ref()->Number, kStaff);

    EXPECT_EQ(unknown->List()->currentIndex(), -1);
    // Binding itself changes the record here: 77 becomes -1 and the shifr "Nobody" is emptied,
    // with no key pressed.
    EXPECT_EQ(Field(2, QStringLiteral("sprnum")), QStringLiteral("-1"));
    EXPECT_EQ(Field(2, QStringLiteral("sprshf")), QString());
    EXPECT_EQ(unknown->Ref(), nullptr);
    // Without a book, what is typed stands.
    unknown->Look()->setFocus();
    unknown->Look()->selectAll();
    TypeText(unknown->Look(), QStringLiteral("Z9"));
    QTest::keyClick(unknown->Look(), Qt::Key_Tab);
    EXPECT_EQ(Field(2, QStringLiteral("shifr")), QStringLiteral("Z9"));
}

// The panel is built by hand because Panel() binds the record before returning, and AutoShow has
// to be set before that. The outdated name is then replaced both on the label and in the record.
TEST_F(SelectPanelTest, auto_show_reads_the_entry_from_the_book)
{
    auto* panel = new TSelectPanel(&form);
    panel->AutoShow = true;
    panel->SetWithType(true);
    panel->SetRefList({kPersons, kStaff});
    panel->SetFields(QStringLiteral("sprshf"), QStringLiteral("sprnum"), QStringLiteral("shifr"),
                     QStringLiteral("name"), QStringLiteral("code"));
    layout->addWidget(panel);
    panel->SetTableRec(recs.at(0).get());
    EXPECT_EQ(panel->Label()->text(), QStringLiteral("Сидоров Олег"));
    EXPECT_EQ(Field(1, QStringLiteral("name")), QStringLiteral("Сидоров Олег"));
}

TEST_F(SelectPanelTest, choosing_another_book_clears_the_entry_and_the_same_book_only_moves_on)
{
    TSelectPanel* panel = Panel(1);
    Show();
    QComboBox* list = panel->List();
    // The list holds persons at index 0 and staff at index 1, and card 1 starts on staff. Return
    // in the opened list therefore picks the same line again, which must keep code 3.
    list->setFocus();
    // The same line again, chosen in the open list.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(panel->Look()->hasFocus());
    EXPECT_EQ(Field(1, QStringLiteral("code")), QStringLiteral("3"));

    list->setFocus();
    // Up moves from index 1 to 0, a real change of book. An entry of the old book means nothing in
    // the new one, so code, shifr and name are reset together.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentText(), QStringLiteral("Физические лица"));
    EXPECT_EQ(Field(1, QStringLiteral("sprnum")), QStringLiteral("9921"));
    EXPECT_EQ(Field(1, QStringLiteral("sprshf")), QStringLiteral("Persons"));
    EXPECT_EQ(Field(1, QStringLiteral("code")), QStringLiteral("0"));
    EXPECT_EQ(Field(1, QStringLiteral("shifr")), QString());
    EXPECT_EQ(Field(1, QStringLiteral("name")), QString());
    EXPECT_EQ(panel->Ref()->Number, kPersons);
}

TEST_F(SelectPanelTest, a_typed_shifr_is_looked_up_in_the_chosen_book_and_written_into_the_record)
{
    TSelectPanel* panel = Panel(1);
    int changes = 0;
    panel->OnSelectValues = [&changes](TSelectPanel*) { ++changes; };
    Show();
    panel->List()->setFocus();
    QTest::keyClick(panel->List(), Qt::Key_Up); // persons
    ASSERT_TRUE(panel->Look()->hasFocus());
    // Typed in lower case on purpose: the lookup ignores case and the record gets the book's own
    // spelling. Leaving the field with Tab triggers it.
    TypeText(panel->Look(), QStringLiteral("п2"));
    QTest::keyClick(panel->Look(), Qt::Key_Tab);
    EXPECT_EQ(Field(1, QStringLiteral("code")), QStringLiteral("2"));
    EXPECT_EQ(Field(1, QStringLiteral("shifr")), QStringLiteral("П2"));
    EXPECT_EQ(Field(1, QStringLiteral("name")), QStringLiteral("O'Брайен; -- \\ Пётр"));
    EXPECT_EQ(panel->Label()->text(), QStringLiteral("O'Брайен; -- \\ Пётр"));
    // The handler was set before the book was changed, so this one call covers the whole sequence
    // of choosing persons and then finding the entry.
    EXPECT_EQ(changes, 1);
    Shot(form, "selectpanel");
    ASSERT_TRUE(recs.at(0)->Update());
    // Read back through a separate query, so it proves what reached the table and not just what
    // the record holds in memory.
    EXPECT_EQ(admin
                  .Exec(QStringLiteral("SELECT sprnum || '/' || sprshf || '/' || code || '/' || name FROM cards"
                                       " WHERE id = 1"))
                  .ValueAt(0, 0)
                  .toString(),
              QStringLiteral("9921/Persons/2/O'Брайен; -- \\ Пётр"));
}

TEST_F(SelectPanelTest, a_required_panel_on_all_books_beeps_and_keeps_the_focus_on_the_list)
{
    auto* panel = new TSelectPanel(&form);
    panel->SetWithType(true);
    panel->SetRefList({-1, kPersons});
    panel->SetRequired(true);
    layout->addWidget(panel);
    Show();
    panel->SetValues(-1, QString(), 0, QString(), QString());
    ASSERT_EQ(panel->SprNum(), -1);
    panel->List()->setFocus();
    // Taken after the list has the focus, so only the attempt to leave it is counted.
    const int beeps = dialogs.Beeps();
    next->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.Beeps(), beeps + 1);
    EXPECT_TRUE(panel->List()->hasFocus());
    EXPECT_FALSE(panel->Look()->DoCheck(true)) << "nothing to choose from while all books stand";
}

TEST_F(SelectPanelTest, the_codes_of_several_panels_are_resolved_in_one_statement)
{
    TSelectPanel* staff = Panel(1);
    TSelectPanel* nobody = Panel(2);
    TSelectPanel* masked = Panel(3);
    TSelectPanel* bare = Panel(1, false);
    Show();
    // Changed after the panels were bound, so the new name can appear only if the check really
    // reads the book again.
    admin.Exec(QStringLiteral("UPDATE reference SET name = 'Сидоров О. (новое)' WHERE code = 3"));
    // The counter is a running total, hence the difference. Four panels cost one statement, even
    // though two share a card and one has no known book.
    const quint64 before = QueryStatementCount();
    ASSERT_TRUE(CheckSelectPanelCodes({staff, nobody, masked, bare}));
    EXPECT_EQ(QueryStatementCount() - before, 1u);
    EXPECT_EQ(staff->Label()->text(), QStringLiteral("Сидоров О. (новое)"));
    EXPECT_EQ(staff->Look()->text(), QStringLiteral("С1"));
    EXPECT_EQ(bare->Label()->text(), QStringLiteral("Сидоров О. (новое)"));
    // A mask is not an entry to resolve: its text stays and its label stays empty.
    EXPECT_EQ(masked->Look()->text(), QStringLiteral("П*"));
    EXPECT_EQ(masked->Label()->text(), QString());
    EXPECT_EQ(nobody->Label()->text(), QString());
}

// Renaming the column makes the statement fail. The result is false, one error is reported, and
// the label keeps its text instead of being cleared halfway.
TEST_F(SelectPanelTest, a_failed_resolution_leaves_the_panels_as_they_were)
{
    TSelectPanel* staff = Panel(1);
    Show();
    admin.Exec(QStringLiteral("ALTER TABLE reference RENAME COLUMN name TO title"));
    EXPECT_FALSE(CheckSelectPanelCodes({staff}));
    EXPECT_EQ(staff->Label()->text(), QStringLiteral("старое имя"));
    EXPECT_EQ(errorWindow.size(), 1);
}

} // namespace
