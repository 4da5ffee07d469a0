/*
 * Drives the subdivision and employee lists and cards with simulated keys, and checks what ends up
 * on screen and in the database. The fixtures stack: the common one registers the windows, and the
 * two derived ones insert known rows before a book is made, because making or opening a book
 * already acts on the table. A typical test opens a list, selects a row, queues a ModalSteps step
 * and only then presses the key, since the step must be waiting when the modal card comes up.
 * Assertions follow once that key press has returned.
 */
#include "libmain/books/empref.h"
#include "libmain/books/gui/empwindows.h"
#include "libmain/books/gui/sbdwindows.h"
#include "libmain/books/sbdref.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace {

class CommonBooks : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        RegisterCommonBookWindows();
        // This setting lives outside the fixture, so it is put to a known value before each test
        // and again in TearDown, and a change made by one test cannot leak into the next.
        EmpUsesTabNum() = true;
    }
    void TearDown() override
    {
        EmpUsesTabNum() = true;
        RefWindows::TearDown();
    }
};

class Subdivisions : public CommonBooks {
protected:
    void SetUp() override
    {
        CommonBooks::SetUp();
        // The rows differ on purpose. The paths are empty, NULL and a single backslash, which is
        // the root. The full name equals the name in row 1, differs from it in row 2 and is NULL
        // in row 3. The keys are given explicitly, so setval moves the sequence to 3 and the next
        // generated key is 4.
        admin.Exec(
            QStringLiteral("INSERT INTO subdivision (ikey, keysbd, shifr, name, Del, path, flggrp, FullName) VALUES"
                           " (1, 1, 'A', 'Бухгалтерия', 0, '', ' ', 'Бухгалтерия'),"
                           " (2, 2, 'B', 'Склад', 0, NULL, ' ', 'Центральный склад'),"
                           " (3, 3, 'C', 'Кадры', 0, '\\', ' ', NULL);"
                           "SELECT setval(pg_get_serial_sequence('subdivision','ikey'), 3)"));
    }
    TCustomRef* SbdBook()
    {
        return Book<TSbdRefClass>(QStringLiteral("subdivision"), QStringLiteral("Список подразделений"));
    }
    // Edits the name through the card as a user would. Each call makes the book and a fresh list,
    // so a second rename does not depend on rows loaded before the first.
    void Rename(const QString& shifr, const QString& name)
    {
        TGridSpr* l = OpenList(SbdBook(), nullptr, std::make_unique<TGridSbd>());
        ClickRow(l, shifr);
        ModalSteps user;
        user.Then(QStringLiteral("FormSbd"), [name](QWidget* w) {
            auto* card = static_cast<TFormSbd*>(w);
            EXPECT_TRUE(card->PFullName()->isVisible());
            Type(card->EName(), name);
            // Tab takes the focus off the name editor before OK is pressed, so whatever the card
            // does on leaving that field happens while it is still open.
            QTest::keyClick(card->EName(), Qt::Key_Tab);
            PressOk(card);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
        // One step was queued, so 1 shows that the card really came up; without this check the
        // expectations inside the step could be skipped unnoticed.
        EXPECT_EQ(user.Done(), 1);
    }
    QString FullName(int key)
    {
        return Scalar(QStringLiteral("SELECT FullName FROM subdivision WHERE ikey=%1").arg(key)).toString();
    }
};

} // namespace

TEST_F(Subdivisions, rows_without_a_path_move_to_the_root_when_the_book_is_made)
{
    // Only the book is made here and no list is opened: the correction of the paths has to come
    // from that alone.
    SbdBook();
    // string_agg skips NULL, so a path left NULL would shorten the result instead of showing as a
    // gap. The expected text is three backslashes separated by commas.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(path, ',' ORDER BY ikey) FROM subdivision")).toString(),
              QStringLiteral("\\,\\,\\"));
}

TEST_F(Subdivisions, a_table_without_groups_is_left_untouched)
{
    // The column has to go before SbdBook() runs, because the paths are corrected while the book
    // is being made.
    admin.Exec(QStringLiteral("ALTER TABLE subdivision DROP COLUMN flggrp"));
    SbdBook();
    // COALESCE counts the empty path of row 1 and the NULL path of row 2 alike, which gives 2; row
    // 3 already had the root.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM subdivision WHERE COALESCE(path,'')=''")).toInt(), 2);
}

TEST_F(Subdivisions, the_full_name_follows_the_name_only_while_they_were_equal)
{
    // Row 1 starts with the same text in both columns, so the new name is carried over. Row 2
    // starts with 'Склад' against 'Центральный склад', so below only its name changes and the
    // longer text survives.
    Rename(QStringLiteral("A"), QStringLiteral("Главная бухгалтерия"));
    EXPECT_EQ(FullName(1), QStringLiteral("Главная бухгалтерия"));
    Rename(QStringLiteral("B"), QStringLiteral("Склад №1"));
    EXPECT_EQ(FullName(2), QStringLiteral("Центральный склад"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM subdivision WHERE ikey=2")).toString(),
              QStringLiteral("Склад №1"));
}

namespace {

// Employees: Петров without a patronymic, Иванов with all three names, a
// responsible person Сидоров, and an outside person.
class Employees : public CommonBooks {
protected:
    void SetUp() override
    {
        CommonBooks::SetUp();
        // WhoseType is NULL for person 1 and 0 for persons 2 and 3, and both values count as own
        // employees; 1 marks the outside person. Persons 3 and 4 both carry FlgRsp, so a test can
        // tell the flag from the own-employee condition. Only persons 1 and 3 have a subdivision.
        admin.Exec(QStringLiteral("INSERT INTO subdivision (ikey, keysbd, shifr, name, path, flggrp) VALUES"
                                  " (1, 1, 'A', 'Бухгалтерия', '\\', ' ');"
                                  "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic, path, flggrp, del,"
                                  " SbdCode, FlgRsp, WhoseType) VALUES"
                                  " (1, '10', 'Петров', 'Пётр', NULL, '\\', ' ', 0, 1, 0, NULL),"
                                  " (2, '20', 'Иванов', 'Иван', 'Иванович', '\\', ' ', 0, NULL, 0, 0),"
                                  " (3, '30', 'Сидоров', 'Сидор', 'Сидорович', '\\', ' ', 0, 1, 1, 0),"
                                  " (4, '40', 'Чужой', 'Гость', NULL, '\\', ' ', 0, NULL, 1, 1);"
                                  "SELECT setval(pg_get_serial_sequence('employee','keyemp'), 4)"));
    }
    template <class T>
    T* EmpBook(const QString& name = QStringLiteral("Employee"))
    {
        return Book<T>(name, QStringLiteral("Сотрудники"));
    }
};

} // namespace

TEST_F(Employees, a_person_without_a_patronymic_is_listed_found_and_sorted_by_family_name)
{
    auto* book = EmpBook<TEmpRefClass>();
    TGridSpr* l = OpenList(book, nullptr, std::make_unique<TGridEmpRef>());
    const QStringList names = Shown(l, QStringLiteral("Family"));
    EXPECT_TRUE(names.contains(QStringLiteral("Петров Пётр"))) << names.join(u'|').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_FALSE(names.contains(QStringLiteral("Чужой Гость"))); // outside persons are not own employees
    // The row is found by table number first and its subdivision is read at that index, so the
    // check does not depend on the order of the list.
    EXPECT_EQ(Shown(l, QStringLiteral("SbdName")).at(RowOf(l, QStringLiteral("10"), QStringLiteral("tabnum"))),
              QStringLiteral("Бухгалтерия"));

    // The 1 is the outcome of the search and not the key of the person: the test of finding by
    // name or number below expects 1 for persons 2 and 3 as well.
    EXPECT_EQ(book->FindByName(QStringLiteral("Петров Пётр"), false), 1);

    QString family;
    // QualifyField writes an SQL expression for the alias e into family. The server then evaluates
    // it both as the value and as the sort key. It has to cope with the NULL patronymic of Петров,
    // because a NULL result would make string_agg drop him. The query has no WHERE, so the outside
    // person is in the result too.
    book->QualifyField(QStringLiteral("e"), QStringLiteral("Family"), family);
    const QString sorted =
        Scalar(QStringLiteral("SELECT string_agg(%1, '|' ORDER BY %1) FROM Employee e").arg(family)).toString();
    EXPECT_EQ(sorted, QStringLiteral("Иванов Иван Иванович|Петров Пётр|Сидоров Сидор Сидорович|Чужой Гость"));
}

TEST_F(Employees, the_one_name_layout_shows_one_editor)
{
    // The table is changed to a single name column before the book is made, so the book meets this
    // layout from the start and can report it through HasFIO.
    admin.Exec(QStringLiteral("ALTER TABLE Employee ADD COLUMN FIO varchar(100);"
                              "UPDATE Employee SET FIO = family || ' ' || Name;"
                              "ALTER TABLE Employee DROP COLUMN family, DROP COLUMN Name, DROP COLUMN Patronymic"));
    auto* book = EmpBook<TEmpRefClass>();
    EXPECT_TRUE(book->HasFIO);
    EXPECT_EQ(book->GetNameTitle(), QStringLiteral("Ф.И.О."));
    TGridSpr* l = OpenList(book, nullptr, std::make_unique<TGridEmpRef>());
    ClickRow(l, QStringLiteral("20"), QStringLiteral("tabnum"));
    ModalSteps user;
    // The step copies what it sees into these locals, because the card is closed by the time the
    // key press returns and must not be read after that.
    bool oneEditor = false;
    QString label;
    user.Then(QStringLiteral("FormEmp"), [&](QWidget* w) {
        auto* card = static_cast<TFormEmp*>(w);
        oneEditor = card->EName()->isVisible() && !card->EName1()->isVisible() && !card->EName2()->isVisible();
        label = card->LName()->text();
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(oneEditor);
    EXPECT_EQ(label, QStringLiteral("Ф.И.О."));
}

TEST_F(Employees, the_responsible_persons_list_offers_flagged_rows_and_flags_a_new_one)
{
    auto* mol = EmpBook<TMOLRefClass>(QStringLiteral("MOL"));
    // The two books work on the same table and differ in this condition: the responsible persons'
    // book yields the flag test, the general one an empty string.
    EXPECT_EQ(EmpLookupCond(*mol), QStringLiteral("emp.FlgRsp=1"));
    EXPECT_EQ(EmpLookupCond(*EmpBook<TEmpRefClass>()), QString());
    TGridSpr* l = OpenList(mol, nullptr, std::make_unique<TGridEmpRef>());
    // Person 40 is flagged as well but is an outside person, so the list leaves him out and only
    // 30 remains.
    EXPECT_EQ(Shown(l, QStringLiteral("tabnum")), QStringList{QStringLiteral("30")});
    ModalSteps user;
    user.Then(QStringLiteral("FormEmp"), [](QWidget* w) {
        auto* card = static_cast<TFormEmp*>(w);
        // The box is expected to be ticked before anything is typed: a person added from this list
        // starts as a responsible one, and the step never touches the flag itself.
        EXPECT_TRUE(card->EFlgRsp()->isChecked());
        Type(card->EShifr(), QStringLiteral("50"));
        Type(card->EName(), QStringLiteral("Новиков"));
        Type(card->EName1(), QStringLiteral("Олег"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    const PgResult r =
        admin.Exec(QStringLiteral("SELECT FlgRsp, Name, COALESCE(WhoseType,0) FROM Employee WHERE tabnum='50'"));
    ASSERT_EQ(r.RowCount(), 1);
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Олег"));
    // COALESCE lets NULL and 0 pass alike, since both stand for an own employee.
    EXPECT_EQ(r.ValueAt(0, 2).toInt(), 0);
}

TEST_F(Employees, a_responsible_person_lookup_asks_only_for_flagged_rows)
{
    auto* mol = EmpBook<TMOLRefClass>(QStringLiteral("MOL"));
    TLwFldEmpEventer eventer;
    TLwFldRefLookupCustom lookup;
    // The book is given to the look-up and the look-up to the eventer before Sql is called,
    // because the condition to be added comes from the book behind the control.
    lookup.SetRef(mol);
    eventer.SetControl(&lookup);
    QString where = QStringLiteral("emp.del=0");
    // Sql extends the text passed in where. The query below must use the alias emp, because both
    // the starting condition and the added one are written with it.
    eventer.Sql(QStringLiteral("WHERE"), where);
    const QString rows =
        Scalar(QStringLiteral("SELECT string_agg(tabnum, ',' ORDER BY tabnum) FROM Employee emp WHERE ") + where)
            .toString();
    // Unlike the list of responsible persons, the look-up adds no own-employee condition here, so
    // the flagged outside person 40 is offered next to 30.
    EXPECT_EQ(rows, QStringLiteral("30,40"));
}

TEST_F(Employees, a_person_found_by_name_or_table_number_is_named_in_full)
{
    auto* book = EmpBook<TEmpRefClass>();
    // Covers both ways of searching, by full name and by table number. Петров has a NULL
    // patronymic, which has to read as an empty string and leave no trailing blank in the full
    // name.
    struct Case {
        bool byName;
        QString text;
        QString name;
        QString patronymic;
        QString full;
    } cases[] = {
        {true, QStringLiteral("Петров Пётр"), QStringLiteral("Пётр"), QString(), QStringLiteral("Петров Пётр")},
        {true, QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Иван"), QStringLiteral("Иванович"),
         QStringLiteral("Иванов Иван Иванович")},
        {false, QStringLiteral("30"), QStringLiteral("Сидор"), QStringLiteral("Сидорович"),
         QStringLiteral("Сидоров Сидор Сидорович")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int found = c.byName ? book->FindByName(c.text, false) : book->FindByShifr(c.text, false);
        ASSERT_EQ(found, 1);
        // The values are trimmed so that blanks padding a column do not matter; the full name
        // below is compared exactly as the book returns it.
        EXPECT_EQ(book->Rec->FieldByName(QStringLiteral("Name"))->GetAsString().trimmed(), c.name);
        EXPECT_EQ(book->Rec->FieldByName(QStringLiteral("Patronymic"))->GetAsString().trimmed(), c.patronymic);
        EXPECT_EQ(book->GetRecName(), c.full);
    }
}

TEST_F(Employees, the_responsible_persons_filter_starts_as_the_user_last_confirmed_it)
{
    QTemporaryDir folder;
    TLwSqlIniFile program(folder.filePath(QStringLiteral("program.ini")));
    SetProgramSettings(&program);
    // The guard is declared after program and therefore runs first on leaving the test, so the
    // settings pointer is cleared before the object it points to is destroyed.
    const auto restore = qScopeGuard([] { SetProgramSettings(nullptr); });
    // Stored before the list is opened, as the list takes its starting filter from here. With the
    // flag filter off, it shows 10, 20 and 30; the outside person 40 stays hidden all the same.
    program.WriteBool(QStringLiteral("FltFlgRsp"), QStringLiteral("IsOn"), false);

    auto* mol = EmpBook<TMOLRefClass>(QStringLiteral("MOL"));
    auto* l = static_cast<TGridEmpRef*>(OpenList(mol, nullptr, std::make_unique<TGridEmpRef>()));
    EXPECT_EQ(Shown(l, QStringLiteral("tabnum")),
              (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")}));
    EXPECT_FALSE(l->DelField()->IsOn());

    // The user switches the flag on in the filter window (F3) and confirms.
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        auto* form = static_cast<TFltForm*>(w);
        TFltGrid* grid = form->Grid();
        // F3 acts on the current line, so the line of the flag is looked up by its field name
        // rather than by a fixed position.
        for (int row = 0; row < grid->VisibleCount(); ++row)
            if (grid->VisibleRow(row)->Field()->Name() == QStringLiteral("FltFlgRsp"))
                grid->SetCurrentLine(row);
        QTest::keyClick(grid->Editor(), Qt::Key_F3);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(user.Finished());
    EXPECT_EQ(Shown(l, QStringLiteral("tabnum")), QStringList{QStringLiteral("30")});
    // The default passed is false, so true can only come from a value that confirming the filter
    // window has written.
    EXPECT_TRUE(program.ReadBool(QStringLiteral("FltFlgRsp"), QStringLiteral("IsOn"), false));
    EXPECT_TRUE(program.ReadBool(QStringLiteral("FltFlgRsp"), QStringLiteral("Value"), false));

    // The next list starts so.
    auto* again = static_cast<TGridEmpRef*>(OpenList(mol, nullptr, std::make_unique<TGridEmpRef>()));
    EXPECT_TRUE(again->FlgRspField()->IsOn());
    EXPECT_EQ(Shown(again, QStringLiteral("tabnum")), QStringList{QStringLiteral("30")});
}

TEST_F(Employees, a_user_with_the_outside_persons_right_only_adds_outside_persons_and_changes_no_own_employee)
{
    // Builds a group with two rights over the same four elements. The one for own employees grants
    // viewing only, the one for outside persons viewing, adding and changing. SetVarLst names the
    // possible elements first, and SetAsString then picks the granted ones by name.
    TUsrRights rights;
    TUsrRight* group = rights.AddRight();
    group->IsGrp = true;
    group->Name = QStringLiteral("Справочники");
    const QStringList elements = QStringLiteral("Просмотр;Добавление;Изменение;Удаление").split(u';');
    TUsrRight* own = AddRightOfKind(group->Rights(), 3);
    own->Name = QStringLiteral("Сотрудники");
    own->SetVarLst(elements);
    own->SetAsString(QStringLiteral("Просмотр"));
    TUsrRight* outside = AddRightOfKind(group->Rights(), 3);
    outside->Name = QStringLiteral("Сторонние сотрудники");
    outside->SetVarLst(elements);
    outside->SetAsString(QStringLiteral("Просмотр;Добавление;Изменение"));

    auto* book = EmpBook<TEmpRefClass>();
    // The rights are read before the list is opened, so its actions are enabled or disabled
    // according to them.
    book->ReadRights(rights);
    EXPECT_TRUE(book->OutsideActions.test(kOpChange));
    TGridSpr* l = OpenList(book, nullptr, std::make_unique<TGridEmpRef>());
    ClickRow(l, QStringLiteral("20"), QStringLiteral("tabnum"));
    QAction* change = l->FindActionByOperation(kOpChange);
    QAction* add = l->FindActionByOperation(kOpAdd);
    ASSERT_NE(change, nullptr);
    ASSERT_NE(add, nullptr);
    // Row 20 is an own employee, so changing is off although the outside right includes it. Adding
    // stays on, because the new person can be entered as an outside one.
    EXPECT_FALSE(change->isEnabled());
    EXPECT_TRUE(add->isEnabled());

    ModalSteps user;
    user.Then(QStringLiteral("FormEmp"), [](QWidget* w) {
        auto* card = static_cast<TFormEmp*>(w);
        Type(card->EShifr(), QStringLiteral("60"));
        Type(card->EName(), QStringLiteral("Приезжий"));
        PressOk(card);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    // The step did not choose the kind of person; the 1 was set by the program, as adding is
    // allowed to this user for outside persons alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT WhoseType FROM Employee WHERE tabnum='60'")).toInt(), 1);
}

TEST_F(Employees, the_card_names_the_subdivision_and_a_subdivision_chosen_is_kept_with_its_name)
{
    // The subdivisions are the program's book 10.
    Book<TSbdRefClass>(QStringLiteral("subdivision"), QStringLiteral("Список подразделений"))->Number = kSbdRefNumber;
    auto* book = EmpBook<TEmpRefClass>();
    TGridSpr* l = OpenList(book, nullptr, std::make_unique<TGridEmpRef>());
    ClickRow(l, QStringLiteral("10"), QStringLiteral("tabnum"));
    ModalSteps user;
    QString shown;
    bool outsideHidden = false;
    bool autoShow = false;
    user.Then(QStringLiteral("FormEmp"), [&](QWidget* w) {
        shown = w->findChild<QLabel*>(QStringLiteral("ESbdCodeName"))->text().trimmed();
        autoShow = static_cast<TFormEmp*>(w)->ESbdCode()->AutoShow;
        outsideHidden = !w->findChild<QWidget*>(QStringLiteral("PWhoseType"))->isVisible();
        Shot(*w, "empcard");
        QTest::keyClick(w, Qt::Key_F10);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    // This has to be an ASSERT: the locals checked next hold real answers only if the step has
    // run.
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(shown, QStringLiteral("Бухгалтерия"));
    EXPECT_TRUE(outsideHidden);
    EXPECT_TRUE(autoShow) << "the subdivision look-up shows its list at once";

    // A person without one gets it typed by its code.
    ClickRow(l, QStringLiteral("20"), QStringLiteral("tabnum"));
    ModalSteps again;
    again.Then(QStringLiteral("FormEmp"), [&](QWidget* w) {
        auto* card = static_cast<TFormEmp*>(w);
        Type(card->ESbdCode(), QStringLiteral("A"));
        QTest::keyClick(card->ESbdCode(), Qt::Key_Tab);
        // Handles the events still queued after Tab has left the look-up, so that the typed code
        // is resolved to a subdivision before OK saves the card.
        QApplication::processEvents();
        PressOk(card);
    });
    again.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(again.Done(), 1);
    // In SQL the concatenation is NULL if either part is, so one comparison proves that both were
    // stored. What is kept is the key 1 and the name, not the typed code 'A'.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SbdCode || ':' || SubDiv FROM Employee WHERE keyemp=2")).toString(),
              QStringLiteral("1:Бухгалтерия"));
}
