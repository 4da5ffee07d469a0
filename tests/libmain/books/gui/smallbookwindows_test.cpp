/*
 * Drives the windows of the small reference books with keys and mouse clicks, then reads the
 * database to see what was stored. A table of books feeds one parameterized test of adding,
 * changing and deleting a row; the other fixtures put in rows through admin and cover country,
 * railway, station and user cards and the popup menu of a plain address editor. A modal card holds
 * up the code that opens it, so what the user does in it is handed to WithCard or queued in
 * ModalSteps before the opening key or call. Values seen inside a card are mostly copied to locals
 * and compared once it has closed.
 */
#include "libmain/books/gui/bookextras.h"
#include "libmain/books/gui/railwindows.h"
#include "libmain/books/gui/refpopup.h"
#include "libmain/books/gui/smallbookwindows.h"
#include "libmain/books/usrref.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/records/fldrec.h"
#include "tests/libmain/books/gui/commonbooksupport.h"
#include "tests/support/casenames.h"
#include "tests/support/shots.h"

#include <QContextMenuEvent>
#include <QTabWidget>

namespace {

// Each small book as the user meets it: its list from its number, a row
// added, changed and deleted through its card.
struct BookCase {
    // Ends the name of the test, so it must be unique in the table and hold nothing but letters,
    // digits and underscores.
    const char* label;
    int number;
    // The window name WithCard is given. "FormRef" also marks a book without a card of its own,
    // for which the test expects no extras list.
    const char* card;
    const char* table;
    // Goes into the SQL unquoted, where PostgreSQL folds case, so "Name" and "name" would find the
    // same column.
    const char* nameColumn;
    // The deletion mark: 0 while the row is live, 1 after a delete, which leaves the row in the
    // table.
    const char* delColumn;
    const char* extraEditor; // an editor of the book's own card
    // The column where the text of extraEditor is stored. The two are null together, and null
    // skips the steps that concern them.
    const char* extraColumn;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BookCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const BookCase& c, std::ostream* os)
{
    *os << c.label;
}

// Five of the books keep their rows in the one table reference; four of those share FormRef as
// well and differ here by label and number alone.
const BookCase kBooks[] = {
    {"banks", 14, "FormBank", "LwBank", "Name", "Del", "eMFO", "MFO"},
    {"countries", 301, "FormCountry", "RefCountry", "Name", "del", "ECode", "Code"},
    {"treasury_bodies", 39, "FormOfk", "reference", "name", "del", "EPath", "path"},
    {"budget_recipients", 40, "FormRef", "reference", "name", "del", nullptr, nullptr},
    {"railways", 304, "FormRWay", "RefRWay", "Name", "del", "ECode", "Code"},
    {"departments", 305, "FormRWDep", "RefRWDep", "Name", "Del", nullptr, nullptr},
    {"stations", 303, "FormRWS", "RefRWS", "Name", "del", "ECode", "Code"},
    {"streets", 103, "FormRef", "reference", "name", "del", nullptr, nullptr},
    {"settlements", 108, "FormRef", "reference", "name", "del", nullptr, nullptr},
    {"districts", 109, "FormRef", "reference", "name", "del", nullptr, nullptr},
};

class SmallBook : public CommonBookWindows, public ::testing::WithParamInterface<BookCase> {
protected:
    // Reads one column of the row with this name; for banks, Column("Del", "Первый") runs SELECT
    // Del FROM LwBank WHERE Name='Первый'. The name is pasted between the quotes as it stands, so
    // it must hold no apostrophe.
    QVariant Column(const QString& column, const QString& name)
    {
        const BookCase& c = GetParam();
        return Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3='%4'")
                          .arg(column, QLatin1String(c.table), QLatin1String(c.nameColumn), name));
    }
};

} // namespace

// One row goes through its whole life. The rename from Первый to Второй lets the later queries,
// which search by name, prove the change as well as read the mark.
TEST_P(SmallBook, a_row_is_added_changed_and_deleted_through_its_card)
{
    const BookCase& c = GetParam();
    TCustomRef* book = BookNo(c.number);
    ASSERT_NE(book, nullptr);
    TGridSpr* l = OpenList(book, nullptr, ListOf(book));
    WithCard(l, Qt::Key_Insert, Qt::NoModifier, QLatin1String(c.card), [&](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        // The code editor is not shown for some books, so a code is typed just where the card asks
        // for one.
        if (card->EShifr()->isVisible())
            Type(card->EShifr(), QStringLiteral("7"));
        Type(card->EName(), QStringLiteral("Первый"));
        if (c.extraEditor)
            Type(Child<QLineEdit>(card, c.extraEditor), QStringLiteral("044"));
        PressOk(card);
    });
    ASSERT_EQ(Column(QLatin1String(c.delColumn), QStringLiteral("Первый")).toInt(), 0);
    if (c.extraColumn) {
        EXPECT_EQ(Column(QLatin1String(c.extraColumn), QStringLiteral("Первый")).toString(), QStringLiteral("044"));
    }

    // The list is searched by the field name the book itself gives for its name column, not by the
    // spelling in the case table.
    const QString nameField = book->ColumnName(QStringLiteral("name"));
    ClickRow(l, QStringLiteral("Первый"), nameField);
    // Books with cards of their own list through the extras list, which shows
    // the card's extra column beside the name.
    auto* extras = qobject_cast<TGridBookExtras*>(l);
    // Holds in both directions: a book with its own card must list through the extras list, and a
    // FormRef book must not.
    EXPECT_EQ(extras != nullptr, QLatin1String(c.card) != QLatin1String("FormRef"));
    if (extras && c.extraColumn) {
        const QAbstractItemModel* model = extras->Grid()->model();
        const int row = extras->Grid()->currentIndex().row();
        // Takes the whole current row, which ClickRow has just chosen, so the check does not
        // depend on where the extra column stands.
        QStringList shown;
        for (int col = 0; col < model->columnCount(); ++col)
            shown << model->index(row, col).data().toString();
        // Compares whole cells, so "44" would not do: the leading zero of the code has to survive
        // storing and showing.
        EXPECT_TRUE(shown.contains(QStringLiteral("044"))) << shown.join(QLatin1Char('|')).toStdString();
    }
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QLatin1String(c.card), [](QWidget* w) {
        Type(static_cast<TFormRef*>(w)->EName(), QStringLiteral("Второй"));
        PressOk(w);
    });
    EXPECT_EQ(Column(QLatin1String(c.delColumn), QStringLiteral("Второй")).toInt(), 0);

    ClickRow(l, QStringLiteral("Второй"), nameField);
    // Delete opens the same card, and OK there confirms. The row is then still found by its name,
    // with the mark at 1.
    WithCard(l, Qt::Key_Delete, Qt::NoModifier, QLatin1String(c.card), [](QWidget* w) { PressOk(w); });
    EXPECT_EQ(Column(QLatin1String(c.delColumn), QStringLiteral("Второй")).toInt(), 1);
}

// Names each case by its label, so the first one runs as
// CommonBooks/SmallBook.a_row_is_added_changed_and_deleted_through_its_card/banks.
INSTANTIATE_TEST_SUITE_P(CommonBooks, SmallBook, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// Adds nothing to the base fixture; it gives the country test a suite name of its own.
class Countries : public CommonBookWindows {};

} // namespace

TEST_F(Countries, the_full_name_follows_the_name_only_while_they_read_alike)
{
    // Россия and РОССИЯ differ in case alone, which counts as alike; the second country's full
    // name is really another text.
    admin.Exec(QStringLiteral("INSERT INTO RefCountry (Shifr, Name, FlName, del) VALUES"
                              " ('1', 'Россия', 'РОССИЯ', 0), ('2', 'Франция', 'Французская Республика', 0)"));
    TCustomRef* book = BookNo(301);
    TGridSpr* l = OpenList(book, nullptr, ListOf(book));
    for (const auto& [shifr, name] : {std::pair{"1", "Российская Федерация"}, std::pair{"2", "Франция (ФР)"}}) {
        // Rows are found by code, which the test leaves unchanged while the names are being
        // edited.
        ClickRow(l, QLatin1String(shifr));
        WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormCountry"), [name](QWidget* w) {
            Type(static_cast<TFormRef*>(w)->EName(), QString::fromUtf8(name));
            // Tab takes the focus off the name editor, so the edit of the name is finished before
            // OK is pressed.
            QTest::keyClick(static_cast<TFormRef*>(w)->EName(), Qt::Key_Tab);
            PressOk(w);
        });
    }
    // The full name has followed the new name, and it takes over its letter case too: it is no
    // longer in capitals.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FlName FROM RefCountry WHERE Shifr='1'")).toString(),
              QStringLiteral("Российская Федерация"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT FlName FROM RefCountry WHERE Shifr='2'")).toString(),
              QStringLiteral("Французская Республика"));
}

namespace {

// Railways 1 and 2; railway 1 has departments Юг, Север and a deleted one,
// railway 2 one of its own.
class Railways : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        // Rows put in with explicit ids do not move the sequences, so an insert that draws its id
        // from one would collide with id 1. After setval with 2 and 4 the next ids are 3 and 5.
        // The column name is given in lower case because pg_get_serial_sequence does not fold that
        // argument.
        admin.Exec(QStringLiteral(
            "INSERT INTO RefRWay (Id, Shifr, Name, del, Code) VALUES (1, '1', 'Западная', 0, '10'),"
            " (2, '2', 'Восточная', 0, '20');"
            "SELECT setval(pg_get_serial_sequence('refrway','id'), 2);"
            "INSERT INTO RefRWDep (ID, Shifr, Name, Del, RWCode) VALUES (1, '1', 'Юг', 0, 1), (2, '2', 'Север', 0, 1),"
            " (3, '3', 'Старое', 1, 1), (4, '4', 'Чужое', 0, 2);"
            "SELECT setval(pg_get_serial_sequence('refrwdep','id'), 4)"));
    }
    // Returns the names in the order of the page's data set and does not sort them, so a
    // comparison also checks the page's own order. Blanks at the ends are cut to match plain
    // literals.
    static QStringList Departments(TGridRWDep_* page)
    {
        QStringList names;
        TLwDataSet* data = page->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            names << data->RowValue(row, data->FieldIndex(QStringLiteral("Name"))).toString().trimmed();
        return names;
    }
};

} // namespace

// Department 3 is marked deleted and 4 belongs to railway 2, so two names are expected at first.
// They were put in as Юг, Север and must come back by name; the new Центр has to fall between
// them.
TEST_F(Railways, the_card_lists_its_own_live_departments_by_name_and_adds_one_to_the_railway)
{
    TCustomRef* book = BookNo(304);
    TGridSpr* l = OpenList(book, nullptr, ListOf(book));
    ClickRow(l, QStringLiteral("1"));
    QStringList before;
    QStringList after;
    QStringList tabs;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormRWay"), [&](QWidget* w) {
        auto* card = static_cast<TFormRWay*>(w);
        for (int i = 0; i < card->Pages()->count(); ++i)
            tabs << card->Pages()->tabText(i);
        auto* page = card->findChild<TGridRWDep_*>();
        ASSERT_NE(page, nullptr);
        before = Departments(page);
        // A second set of steps for the department card, which opens on top of the railway card.
        // It has to be started before Insert is pressed, because the key click returns after that
        // inner card has closed.
        ModalSteps clerk;
        clerk.Then(QStringLiteral("FormRWDep"), [](QWidget* d) {
            auto* dep = static_cast<TFormRef*>(d);
            if (dep->EShifr()->isVisible())
                Type(dep->EShifr(), QStringLiteral("5"));
            Type(dep->EName(), QStringLiteral("Центр"));
            PressOk(dep);
        });
        clerk.Start();
        page->Grid()->setFocus();
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        EXPECT_EQ(clerk.Done(), 1);
        // Read while the railway card is still open, so the page must have reloaded itself after
        // the insert.
        after = Departments(page);
        PressOk(card);
    });
    EXPECT_EQ(tabs, QStringList{QStringLiteral("Отделения")});
    EXPECT_EQ(before, (QStringList{QStringLiteral("Север"), QStringLiteral("Юг")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral("Север"), QStringLiteral("Центр"), QStringLiteral("Юг")}));
    // Nobody typed a railway into the department card; the 1 comes from the railway whose card it
    // was opened from.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RWCode FROM RefRWDep WHERE Name='Центр'")).toInt(), 1);
}

// The test types a new name and nothing else, so the three links can get back into the row only if
// the card carries them through the save.
TEST_F(Railways, a_station_changed_on_its_card_keeps_its_railway_department_and_country)
{
    admin.Exec(QStringLiteral("INSERT INTO RefCountry (Id, Shifr, Name, del) VALUES (7, '7', 'Россия', 0);"
                              "INSERT INTO RefRWS (Id, Shifr, Name, del, CountryCode, RWCode, RWDepCode)"
                              " VALUES (1, '1', 'Узловая', 0, 7, 1, 2)"));
    TCustomRef* book = BookNo(303);
    TGridSpr* l = OpenList(book, nullptr, ListOf(book));
    ClickRow(l, QStringLiteral("1"));
    QStringList names;
    WithCard(l, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("FormRWS"), [&](QWidget* w) {
        // The card names the railway, its department and the country it holds.
        for (const char* name : {"ERWCodeName", "ERWDepCodeName", "ECountryCodeName"})
            names << Child<QLabel>(w, name)->text().trimmed();
        Shot(*w, "stationcard");
        Type(static_cast<TFormRef*>(w)->EName(), QStringLiteral("Узловая-2"));
        PressOk(w);
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("Западная"), QStringLiteral("Север"), QStringLiteral("Россия")}));
    // In SQL a NULL operand makes the whole || chain NULL, so one lost link is enough to fail the
    // comparison. The table holds this one station, hence no WHERE.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Name || ':' || CountryCode || ':' || RWCode || ':' || RWDepCode FROM RefRWS"))
            .toString(),
        QStringLiteral("Узловая-2:7:1:2"));
}

namespace {

// Streets for the address menu of a plain editor.
class AddressPopup : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        AddRow(50, QStringLiteral("улицы"), QStringLiteral("1"), QStringLiteral("Ленина"));
        AddRow(51, QStringLiteral("районы"), QStringLiteral("1"), QStringLiteral("Советский"));
        form.resize(300, 60);
        // The form owns the editor as its child, so the fixture keeps a bare pointer and does not
        // delete it.
        editor = new QLineEdit(&form);
        editor->setObjectName(QStringLiteral("EAddress"));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The user right-clicks the editor; the menu, when it shows.
    TRefPopupMenu* RightClick()
    {
        // The event carries the point both in the editor's coordinates and on the screen, as a
        // real right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(editor, &event);
        QApplication::processEvents();
        TRefPopupMenu* menu = RefPopupOf(editor);
        // A menu that is attached but did not open counts as none; the read-only test relies on
        // this.
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Chooses the menu's item and the book's row of that name.
    void Choose(TRefPopupMenu* menu, int item, const QString& row)
    {
        // The book's list is modal, so the choice of a row is queued before the click that opens
        // the list.
        ModalSteps user;
        user.Then(QStringLiteral("GridSpr"), [row](QWidget* w) {
            auto* l = static_cast<TGridSpr*>(w);
            ClickRow(l, row, QStringLiteral("name"));
            QTest::keyClick(l->Grid(), Qt::Key_Return);
        });
        user.Start();
        // The index follows the order of the menu: 0 streets, 1 districts, 2 settlements. It must
        // be within the menu's actions.
        QAction* action = menu->actions().at(item);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        QApplication::processEvents();
        // One finished step proves that the list did open and the row was chosen in it.
        EXPECT_EQ(user.Done(), 1);
    }
    QWidget form;
    QLineEdit* editor = nullptr;
};

struct AppendCase {
    const char* label;
    const char* before;
    const char* after;
};

void PrintTo(const AppendCase& c, std::ostream* os)
{
    *os << c.label;
}

// The three starts of an address: nothing, where no blank may be put in front; text without a
// blank at its end, which gains one; and three trailing blanks, which shrink to one.
const AppendCase kAppends[] = {
    {"empty", "", "Ленина"},
    {"text", "г. Томск, ул.", "г. Томск, ул. Ленина"},
    {"trailing_blanks", "ул.   ", "ул. Ленина"},
};

// A fixture of its own, because the TEST_F tests on AddressPopup have no parameter to read.
class AddressAppend : public AddressPopup, public ::testing::WithParamInterface<AppendCase> {};

} // namespace

TEST_F(AddressPopup, offers_the_three_address_books_with_their_hint)
{
    ASSERT_NE(AttachAddressPopup(editor), nullptr);
    EXPECT_EQ(editor->toolTip(), kRefPopupHint);
    TRefPopupMenu* menu = RightClick();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text();
    // The order matters as well as the texts, since Choose picks an item by its index.
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Улицы"), QStringLiteral("Районы"), QStringLiteral("Населенные пункты")}));
    // An open popup may take the focus from the editor. Either the editor still has it, or the
    // menu must remember which editor it serves.
    EXPECT_EQ(QApplication::focusWidget() == editor || menu->ServedEditor() == editor, true);
    menu->hide();
}

TEST_P(AddressAppend, a_chosen_street_is_appended_after_one_blank)
{
    editor->setText(QString::fromUtf8(GetParam().before));
    AttachAddressPopup(editor);
    TRefPopupMenu* menu = RightClick();
    ASSERT_NE(menu, nullptr);
    Choose(menu, 0, QStringLiteral("Ленина"));
    EXPECT_EQ(editor->text(), QString::fromUtf8(GetParam().after));
}

INSTANTIATE_TEST_SUITE_P(CommonBooks, AddressAppend, ::testing::ValuesIn(kAppends),
                         [](const auto& info) { return std::string(info.param.label); });

// The editor becomes read-only after the menu was attached, so the state has to be looked at when
// the user clicks, not when the menu is attached.
TEST_F(AddressPopup, a_read_only_editor_gets_no_menu)
{
    AttachAddressPopup(editor);
    editor->setReadOnly(true);
    EXPECT_EQ(RightClick(), nullptr);
}

// With no book found the attach gives null and must leave the editor as it was, including a hint
// set earlier.
TEST_F(AddressPopup, names_of_no_known_book_give_no_menu_and_keep_the_hint)
{
    editor->setToolTip(QStringLiteral("Свой"));
    EXPECT_EQ(AttachRefPopup(editor, {QStringLiteral("нет такого")}), nullptr);
    EXPECT_EQ(editor->toolTip(), QStringLiteral("Свой"));
    EXPECT_EQ(RightClick(), nullptr);
}

namespace {

// The users' book over UsrList: two users, one with rights rows.
class Users : public CommonBookWindows {
protected:
    void SetUp() override
    {
        CommonBookWindows::SetUp();
        // The users cover a short name that differs from the full one, one that equals it and an
        // empty one. RKey is read back by SELECT because the row just put into DefRights names no
        // key. The highest code, 503, is what the test of a new user counts from.
        admin.Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm, Del) VALUES"
            " (501, 'ivanov', 'Иванов', 'Иванов Иван', 0), (502, 'petrov', 'Петров', 'Петров', 0),"
            " (503, 'anon', '', 'Без имени', 0);"
            "INSERT INTO DefRights (Name) VALUES ('Проверка');"
            "INSERT INTO UsrRights (DefCode, Usr, Value) SELECT RKey, 501, '1' FROM DefRights WHERE Name='Проверка'"));
    }
    // The card of the user in mode, as the administrator opens it.
    void RunCard(int mode, int code, const ModalSteps::Action& act)
    {
        // The callbacks set fields through BookNo(98)->Rec while the card is open, so BookNo has
        // to return this same book for them to reach the card's record.
        TCustomRef* book = BookNo(98);
        book->Access = TCustomRef::kAccessDelete;
        // A card for a new user starts from an empty record and ignores code; the other modes need
        // the stored row read first.
        if (mode != kOpAdd)
            ASSERT_TRUE(book->Rec->ReadByKey(code));
        else
            book->Rec->Clear();
        ModalSteps user;
        user.Then(QStringLiteral("FormUsl"), act);
        user.Start();
        // Does not return until the card is closed, so the steps are started before it.
        EditRefCard(*book, mode, book->Rec.get());
        EXPECT_EQ(user.Done(), 1);
    }
};

} // namespace

TEST_F(Users, display_names_show_the_short_name_where_it_differs)
{
    EXPECT_EQ(UserDisplayName(501), QStringLiteral("(Иванов) Иванов Иван"));
    // Short and full name are the same here, so the name is shown once, without brackets.
    EXPECT_EQ(UserDisplayName(502), QStringLiteral("Петров"));
    EXPECT_EQ(UserDisplayName(503), QStringLiteral("Без имени"));
    // A code that no user has gives an empty text, not an error.
    EXPECT_EQ(UserDisplayName(999), QString());
    // An empty date is left out along with its blank; a real one comes first, as day, month and
    // year with leading zeros.
    EXPECT_EQ(DateUserText(502, TDateTime()), QStringLiteral("Петров"));
    EXPECT_EQ(DateUserText(502, TDateTime::FromDate(2024, 3, 5)), QStringLiteral("05.03.2024 Петров"));
}

// The list offers viewing but no editing, which is why the other tests open the card through
// RunCard and not from the list.
TEST_F(Users, the_list_only_views_and_chooses)
{
    TCustomRef* book = BookNo(98);
    TGridSpr* l = OpenList(book, nullptr, ListOf(book));
    ASSERT_NE(qobject_cast<TGridUsl*>(l), nullptr);
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
        EXPECT_FALSE(l->GetOperations().test(op)) << op;
    EXPECT_TRUE(l->GetOperations().test(kOpView));
}

TEST_F(Users, a_login_another_user_has_is_refused)
{
    RunCard(kOpChange, 502, [this](QWidget* w) {
        // ivanov is the login of user 501. It goes straight into the record, past the card's
        // editors.
        BookNo(98)->Rec->FieldByName(QStringLiteral("UsrName"))->SetAsString(QStringLiteral("ivanov"));
        PressOk(w);
        EXPECT_TRUE(w->isVisible());
        // A refused save leaves the card open, so it has to be closed by hand; otherwise the modal
        // run would not end.
        QTest::keyClick(w, Qt::Key_F10);
    });
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Пользователь уже есть!")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UsrName FROM UsrList WHERE UsrCode=502")).toString(),
              QStringLiteral("petrov"));
}

TEST_F(Users, a_duplicate_check_that_fails_refuses_the_save)
{
    RunCard(kOpChange, 502, [this](QWidget* w) {
        Type(static_cast<TFormRef*>(w)->EShifr(), QStringLiteral("Петя"));
        // The check cannot run any more: the column it compares is gone.
        admin.Exec(QStringLiteral("ALTER TABLE UsrList RENAME COLUMN UsrName TO LoginName"));
        PressOk(w);
        EXPECT_TRUE(w->isVisible());
        // The column gets its name back before the card is left, so nothing after this meets the
        // changed table.
        admin.Exec(QStringLiteral("ALTER TABLE UsrList RENAME COLUMN LoginName TO UsrName"));
        QTest::keyClick(w, Qt::Key_F10);
    });
    // The failure may be reported in the error window or as a message; just silence in both fails
    // the test.
    EXPECT_FALSE(errorWindow.isEmpty() && dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ShrName FROM UsrList WHERE UsrCode=502")).toString(),
              QStringLiteral("Петров"));
}

TEST_F(Users, deleting_a_user_removes_his_rights_rows)
{
    RunCard(kOpDelete, 501, [](QWidget* w) { PressOk(w); });
    // The book has a hidden mark: the first delete hides the user …
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Del FROM UsrList WHERE UsrCode=501")).toInt(), 1);
    // … and the record's delete takes the rights rows with the user.
    ASSERT_TRUE(BookNo(98)->Rec->DeleteByKey(501));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM UsrList WHERE UsrCode=501")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM UsrRights WHERE Usr=501")).toInt(), 0);
}

TEST_F(Users, a_new_user_takes_the_next_code)
{
    RunCard(kOpAdd, 0, [this](QWidget* w) {
        Type(static_cast<TFormRef*>(w)->EShifr(), QStringLiteral("Орлов"));
        BookNo(98)->Rec->FieldByName(QStringLiteral("UsrName"))->SetAsString(QStringLiteral("orlov"));
        PressOk(w);
    });
    // The highest code in the table was 503, so the new user gets 504; the 0 passed to RunCard is
    // not used when adding.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UsrCode FROM UsrList WHERE UsrName='orlov'")).toInt(), 504);
}
