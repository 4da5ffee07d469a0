/*
 * Puts a lookup editor on a small form bound to one table record and checks how typed text turns
 * into a stored code. The record has two fields that work together: refno chooses the book, and
 * code holds the key of a row in it. A test builds the form, types into the editor as a user would
 * and leaves it by Tab or presses Enter, then compares the text, the display label and the record.
 * Answers to questions and steps in the book's window are prepared before the key is sent, because
 * those windows open while the key is being handled.
 */
#include "libmain/comp/lwfldreflookup.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lwlabel.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/variants.h"
#include "tests/libmain/comp/popuprows.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The SQL that fills usage repeats these numbers as literals, so they have to be changed together.
constexpr int kTax = 9901;
constexpr int kFee = 9902;

// A card of table usage (id, refno, code) over session A: the field code
// holds a code of the book whose number the field refno holds. The books
// live in the shared table reference and are chosen through their real
// list window.
class RefLookupForm : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        arm.SetCurrent();
        RefRegList().Register(kTax, QStringLiteral("Tax"), QStringLiteral("Налоги"));
        // Both books use the same class and are told apart by number and name alone.
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), kTax);
        RefRegList().Register(kFee, QStringLiteral("Fee"), QStringLiteral("Взносы"));
        RefRegList().SetRefClass(RefClassOf<TSprRef>(), kFee);
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Иванов Иван"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Иванова Мария"));
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Сиваков Олег"));
        AddRow(4, QStringLiteral("Tax"), QStringLiteral("D"), QStringLiteral("Петров Пётр"));
        // The final 1 marks this row as deleted. It shares the beginning "Петров" with an active
        // row, so a lookup that counted it would find two.
        AddRow(6, QStringLiteral("Tax"), QStringLiteral("E"), QStringLiteral("Петрова Удалена"), 1);
        AddRow(5, QStringLiteral("Fee"), QStringLiteral("X"), QStringLiteral("Взнос"));
        admin.Exec(QStringLiteral("CREATE TABLE usage (id integer PRIMARY KEY, refno integer, code integer)"));
        // Record 1 names Tax and row D, record 2 names Fee and its single row.
        admin.Exec(QStringLiteral("INSERT INTO usage VALUES (1, 9901, 4), (2, 9902, 5)"));
        rec = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("usage"), QStringLiteral("id"));
        ASSERT_TRUE(rec->ReadByKey(1));
        // The options are global and outlive the fixture, so the old value is kept for TearDown.
        recNotFound = GlbOptions().GlbControlRecNotFound;
        GlbOptions().GlbControlRecNotFound = true;
        // The names are typed in these tests.
        for (int number : {kTax, kFee})
            a->RefList->RefByNumber(number)->LookupModeFromRef = false;
    }
    // Undoes the global changes of SetUp, the option and both registrations, before the base
    // fixture takes down its own state. Later tests would otherwise see these books.
    void TearDown() override
    {
        form.hide();
        GlbOptions().GlbControlRecNotFound = recNotFound;
        RefRegList().Unregister(kTax);
        RefRegList().Unregister(kFee);
        RefWindows::TearDown();
    }

    // Lays out the label, lookup, display label and a plain editor, then binds and shows them.
    // Tests that change how the book is looked up have to do so before this call.
    TLwFldRefLookup* Build()
    {
        // The layout belongs to the form, and the widgets added to it become the form's children.
        // The plain pointers kept here are valid as long as the form is.
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel(QStringLiteral("Налог"));
        layout->addWidget(label);
        lookup = new TLwFldRefLookup;
        lookup->setObjectName(QStringLiteral("RefLookup"));
        lookup->SetLabelControl(label);
        lookup->SetFieldNameRef(QStringLiteral("refno"));
        lookup->SetFieldName(QStringLiteral("code"));
        layout->addWidget(lookup);
        display = new QLabel;
        layout->addWidget(display);
        lookup->SetDisplayControl(display);
        // Gives Tab somewhere to go, so that leaving the lookup can be told from being held in it.
        next = new QLineEdit;
        layout->addWidget(next);
        // Comes after the field names are set and the controls are in the form, since it connects
        // what it finds there to the record.
        BindControls(&form, rec.get());
        form.show();
        form.activateWindow();
        // Focus and key handling depend on an active window, so this is awaited before the lookup
        // gets the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        lookup->setFocus();
        return lookup;
    }
    // Clears and types through key events, so the editor sees the change as the user's. An empty
    // text leaves it cleared. The widget must be a line edit, as the cast is unchecked.
    static void Retype(QWidget* w, const QString& text)
    {
        static_cast<QLineEdit*>(w)->selectAll();
        QTest::keyClick(w, Qt::Key_Delete);
        TypeText(w, text);
    }
    void Leave()
    {
        // Goes to whichever widget has the focus, so the lookup must have it. Events left in the
        // queue are then handled before the test looks at the result.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    TFldRec* Field(const QString& name) const { return rec->FieldByName(name); }

    TVirtualArm arm{QStringList{QStringLiteral("test")}};
    std::unique_ptr<TTableRec> rec;
    // Declared after rec and so destroyed before it: the bound controls go while their record
    // still exists.
    QWidget form;
    TLwFldRefLookup* lookup = nullptr;
    QLabel* display = nullptr;
    QLineEdit* next = nullptr;
    bool recNotFound = false;
};

} // namespace

TEST_F(RefLookupForm, shows_the_name_of_the_stored_code_in_the_book_the_record_names)
{
    Build();
    ASSERT_NE(lookup->Ref(), nullptr);
    EXPECT_EQ(lookup->Ref()->Name, QStringLiteral("Tax"));
    EXPECT_EQ(lookup->SysNo(), kTax);
    EXPECT_EQ(lookup->text(), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(display->text(), QStringLiteral("Петров Пётр"));
    EXPECT_EQ(lookup->KeyValue().toInt(), 4);
}

TEST_F(RefLookupForm, a_name_part_of_one_row_takes_that_row_and_shows_its_full_name)
{
    Build();
    // Lower case and only a part of the name, yet it fits one row, so it is taken without a
    // question.
    Retype(lookup, QStringLiteral("сивак"));
    Leave();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_EQ(lookup->text(), QStringLiteral("Сиваков Олег"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 3);
    // Up to here the code was only in the record; this writes it to the table.
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT code FROM usage WHERE id = 1")).toInt(), 3);
}

TEST_F(RefLookupForm, the_unchanged_name_in_another_letter_case_is_no_change)
{
    Build();
    // Differs from the stored name in case alone, so the code stays and no book window opens.
    Retype(lookup, QStringLiteral("ПЕТРОВ ПЁТР"));
    Leave();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 4);
}

TEST_F(RefLookupForm, a_name_part_of_three_rows_asks_and_no_keeps_the_user_in_the_editor)
{
    Build();
    dialogs.AnswerMessage(mrNo);
    // The part may stand anywhere in the name: it fits Иванов, Иванова and also Сиваков, which
    // makes the three in the question.
    Retype(lookup, QStringLiteral("ива"));
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Подходящих записей найдено 3 ! Открыть справочник?")});
    EXPECT_TRUE(lookup->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 4);
    // The book is shared, so the question asked for this lookup must not stay in it.
    EXPECT_TRUE(lookup->Ref()->SelectQuestion.isEmpty());
}

TEST_F(RefLookupForm, a_name_without_a_row_asks_and_yes_opens_the_book_to_choose)
{
    Build();
    dialogs.AnswerMessage(mrYes);
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        ClickRow(l, QStringLiteral("B"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    // Started before the typing, because the book's window runs modally inside Leave and the test
    // cannot act until it closes.
    user.Start();
    Retype(lookup, QStringLiteral("xyz"));
    Leave();
    // Shows that the window really came up and the step ran.
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Запись не найдена! Открыть справочник?")});
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванова Мария"));
    EXPECT_EQ(display->text(), QStringLiteral("Иванова Мария"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 2);
}

TEST_F(RefLookupForm, enter_queries_the_books_rows_by_the_typed_text)
{
    Build();
    // Fits the active Петров and the deleted Петрова. Only the first counts, and a single match is
    // taken at once without dropping the list.
    Retype(lookup, QStringLiteral("Петр"));
    QTest::keyClick(lookup, Qt::Key_Return);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    EXPECT_FALSE(lookup->Dropped()) << "one active row matches; the deleted one is not offered";
    EXPECT_EQ(lookup->text(), QStringLiteral("Петров Пётр"));

    Retype(lookup, QStringLiteral("Иван"));
    QTest::keyClick(lookup, Qt::Key_Return);
    ASSERT_TRUE(lookup->Dropped());
    EXPECT_EQ(PopupRows(lookup), (QStringList{QStringLiteral("Иванов Иван"), QStringLiteral("Иванова Мария")}));
    // Moves from the first row to the second, so Return takes Иванова with code 2.
    QTest::keyClick(lookup, Qt::Key_Down);
    QTest::keyClick(lookup, Qt::Key_Return);
    EXPECT_EQ(lookup->text(), QStringLiteral("Иванова Мария"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 2);
}

TEST_F(RefLookupForm, the_list_offers_the_active_rows_of_the_book_by_name)
{
    Build();
    Retype(lookup, QString());
    QTest::keyClick(lookup, Qt::Key_Down);
    ASSERT_TRUE(lookup->Dropped());
    // Ordered by name, not by code: Петров has code 4 and still comes before Сиваков with code 3.
    EXPECT_EQ(PopupRows(lookup), (QStringList{QStringLiteral("Иванов Иван"), QStringLiteral("Иванова Мария"),
                                              QStringLiteral("Петров Пётр"), QStringLiteral("Сиваков Олег")}));
    QTest::keyClick(lookup, Qt::Key_Escape);
}

TEST_F(RefLookupForm, a_change_of_the_book_field_switches_the_book_and_empties_the_code)
{
    Build();
    // Set through the record, not by typing. A code of the old book would mean another row or none
    // in the new one, so it has to be emptied.
    Field(QStringLiteral("refno"))->SetAsInteger(kFee);
    ASSERT_NE(lookup->Ref(), nullptr);
    EXPECT_EQ(lookup->Ref()->Name, QStringLiteral("Fee"));
    // Null and 0 both count as no code.
    EXPECT_TRUE(Field(QStringLiteral("code"))->IsNull() || Field(QStringLiteral("code"))->GetAsInteger() == 0);
    EXPECT_TRUE(lookup->text().isEmpty());
    // The same editor now searches Fee, where this part finds row 5.
    Retype(lookup, QStringLiteral("взн"));
    Leave();
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 5);
}

TEST_F(RefLookupForm, loading_a_record_of_another_book_keeps_its_stored_code)
{
    Build();
    // Loading also changes refno, but here the code arrives with it and belongs to the new book,
    // so it must not be emptied as after an edit.
    ASSERT_TRUE(rec->ReadByKey(2));
    ASSERT_NE(lookup->Ref(), nullptr);
    EXPECT_EQ(lookup->Ref()->Name, QStringLiteral("Fee"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 5);
    EXPECT_EQ(lookup->text(), QStringLiteral("Взнос"));
    ASSERT_TRUE(rec->ReadByKey(1));
    EXPECT_EQ(lookup->Ref()->Name, QStringLiteral("Tax"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 4);
    EXPECT_EQ(lookup->text(), QStringLiteral("Петров Пётр"));
    // Switching books during the two loads must not count as an edit.
    EXPECT_FALSE(rec->Modified());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM usage WHERE code IS NULL")).toInt(), 0);
}

TEST_F(RefLookupForm, clearing_the_text_of_a_lookup_that_is_not_required_empties_the_code)
{
    Build();
    Retype(lookup, QString());
    Leave();
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 0);
    EXPECT_TRUE(display->text().isEmpty());
    // An empty text is accepted, so the user is let out of the editor.
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(RefLookupForm, an_unresolved_text_opens_the_list_instead_of_the_book_when_asked)
{
    Build();
    lookup->DownInsteadRef = true;
    int opened = 0;
    lookup->OnBeforeDropDown = [&opened](QObject*) { ++opened; };
    Retype(lookup, QStringLiteral("xyz"));
    Leave();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << "no question, no book";
    // At least once, as the number of attempts to open the list is not what matters here.
    EXPECT_GE(opened, 1);
    // The unresolved text does not touch the stored code.
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 4);
}

TEST_F(RefLookupForm, book_number_4_and_0_bind_no_book)
{
    TLwFldRefLookup plain;
    // A real book is bound first, so the null after it shows that the book was let go.
    plain.SetSysNo(kTax);
    ASSERT_NE(plain.Ref(), nullptr);
    plain.SetSysNo(4);
    EXPECT_EQ(plain.Ref(), nullptr);
    // The number is kept even though no book stands behind it.
    EXPECT_EQ(plain.SysNo(), 4);
    plain.SetSysNo(0);
    EXPECT_EQ(plain.Ref(), nullptr);
}

TEST_F(RefLookupForm, by_shifr_the_typed_shifr_resolves_and_the_label_shows_the_name)
{
    // Turns back what SetUp switched off, before Build, so the stored code is shown as its shifr
    // from the start.
    a->RefList->RefByNumber(kTax)->LookupModeFromRef = true;
    Build();
    EXPECT_TRUE(lookup->ByShifr());
    EXPECT_EQ(lookup->text(), QStringLiteral("D"));
    EXPECT_EQ(display->text(), QStringLiteral("Петров Пётр"));
    // The shifr is matched without regard to case and then shown as the book has it.
    Retype(lookup, QStringLiteral("c"));
    Leave();
    EXPECT_EQ(lookup->text(), QStringLiteral("C"));
    EXPECT_EQ(display->text(), QStringLiteral("Сиваков Олег"));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 3);
}

TEST_F(RefLookupForm, a_narrowed_lookup_takes_no_typed_row_outside_its_condition)
{
    Build();
    lookup->RefUseWhere = true;
    // Leaves out Сиваков, whose code is 3.
    lookup->SetExternalWhere(QStringLiteral("code<>3"));
    // "сивак" names exactly one row, which the condition leaves out: it is
    // not found, and the book opens narrowed.
    dialogs.AnswerMessage(mrYes);
    QStringList offered;
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [&offered](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        offered = Shown(l);
        ClickRow(l, QStringLiteral("B"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    Retype(lookup, QStringLiteral("сивак"));
    Leave();
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Запись не найдена! Открыть справочник?")});
    // C is missing because of the condition and E because it is deleted.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 2);
    // The book is itself again for everyone else.
    EXPECT_TRUE(lookup->Ref()->FixedWhere.isEmpty());
    // A row the condition keeps is taken as typed.
    form.activateWindow();
    // The book's window took the activation, and typing needs the form active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    lookup->setFocus();
    // Fits only row 4 among the active rows, which the condition allows.
    Retype(lookup, QStringLiteral("петров"));
    Leave();
    EXPECT_EQ(Field(QStringLiteral("code"))->GetAsInteger(), 4);
}
