/*
 * Types, pastes and clicks in field editors bound to a record, then checks the editor's text, the
 * record's field and the stored row. Typed text stays in the editor until a write, which comes on
 * leaving, on Enter or from ValidateFieldControls; rec->Update() then carries the record to the
 * database. A refused write shows a message, keeps or takes the focus and leaves the field as it
 * was. Most tests start with Build(), and a field value set before it is what the editors show at
 * first. Later tests cover number typing, the button and the eventers, which step into keys,
 * writes and display.
 */
#include "libmain/comp/lweditcustom.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwcontroleventer.h"
#include "libmain/comp/lwspeedbutton.h"
#include "platform/exception.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/support/casenames.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTimer>

namespace {

// The base class supplies the form, the record rec, the recorded dialogs and the key helpers.
// Build() is called by each test rather than by SetUp, so that a test can first change fields or
// options, or lay out other editors.
class FldEditForm : public EditorForm {
protected:
    // Name, count and amount editors; the focus on the name.
    void Build()
    {
        name = Add<TFldEdit>(QStringLiteral("Фамилия"));
        name->SetFieldName(QStringLiteral("name"));
        // lastLabel is the label of the latest Add, so it has to be taken before the next editor
        // is added. Refusal messages name the editor by this label.
        name->SetLabelControl(lastLabel);
        count = Add<TFldEdit>(QStringLiteral("Количество"));
        count->SetFieldName(QStringLiteral("cnt"));
        count->SetLabelControl(lastLabel);
        amount = Add<TFldEdit>(QStringLiteral("Сумма"));
        amount->SetFieldName(QStringLiteral("amount"));
        amount->SetLabelControl(lastLabel);
        // The field names are in place by now, so each editor can be matched to its field of the
        // record.
        BindControls(&form, rec.get());
        Show();
        // Focus comes after Show because a widget in a hidden window cannot hold the keyboard
        // focus.
        name->setFocus();
    }
    // Empties the focused editor with keystrokes, as a user would, so the test must set the focus
    // first.
    void ClearText()
    {
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Backspace);
    }

    // Null until Build() has run.
    TFldEdit* name = nullptr;
    TFldEdit* count = nullptr;
    TFldEdit* amount = nullptr;
};

} // namespace

TEST_F(FldEditForm, shows_the_fields_and_takes_width_and_kind_from_them)
{
    Build();
    EXPECT_EQ(name->text(), QStringLiteral("Иван"));
    EXPECT_EQ(name->maxLength(), 20);
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    // Shown with a decimal comma, whatever form the value has in the record or the database.
    EXPECT_EQ(amount->text(), QStringLiteral("12,5"));
    EXPECT_FALSE(name->IsNumeric);
    EXPECT_TRUE(count->IsNumeric);
    EXPECT_TRUE(amount->IsNumeric);
    // A change made to the field itself shows in the bound editor at once.
    Field(QStringLiteral("name"))->SetAsString(QStringLiteral("Пётр"));
    EXPECT_EQ(name->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(name->ShownText(), QStringLiteral("Пётр"));
}

TEST_F(FldEditForm, typed_text_reaches_the_record_only_when_the_editor_writes_it)
{
    Build();
    ClearText();
    Type(QStringLiteral("Сидоров"));
    // Typing alone leaves the field untouched; Leave() below makes the editor write.
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Иван"));
    EXPECT_EQ(QApplication::focusWidget(), name);
    Leave();
    EXPECT_EQ(QApplication::focusWidget(), count);
    EXPECT_TRUE(count->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Сидоров"));
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("name")).toString(), QStringLiteral("Сидоров"));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(FldEditForm, an_unchanged_editor_that_is_not_required_writes_nothing)
{
    Build();
    int written = 0;
    for (TFldEdit* e : {name, count, amount})
        e->OnUpdateRecord = [&](QObject*, TTableRec*, TFldRec*, const QString&) { ++written; };
    // Cleared after binding, so that a set flag at the end could come only from the editors.
    rec->SetModified(false);
    Leave();
    Leave();
    // The two leaves pass through name and count; the form check takes in amount as well.
    EXPECT_TRUE(ValidateFieldControls(&form));
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(rec->Modified());
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(FldEditForm, a_required_empty_editor_is_refused_with_its_label_and_keeps_the_focus)
{
    Build();
    name->Required = true;
    ClearText();
    Leave();
    // The message is the reason, a line break and the caption of the editor's label.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nФамилия")});
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Иван"));
}

TEST_F(FldEditForm, leaving_a_refused_editor_for_another_refused_one_keeps_the_focus_on_the_first)
{
    Build();
    name->Required = true;
    count->Required = true;
    count->setText(QString());
    ClearText();
    // Both refuse: the first takes the focus back, the second is not checked
    // on the way and gives nothing back.
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nФамилия")});
    EXPECT_TRUE(name->hasFocus());
    // Filled, the first lets the user on to the second, which then refuses.
    Type(QStringLiteral("Ёлкин"));
    Leave();
    EXPECT_TRUE(count->hasFocus());
    Leave();
    // value(1) gives an empty string if the second message never came, so the check fails without
    // reading past the list.
    EXPECT_EQ(dialogs.MessageTexts().value(1), QStringLiteral("Обязательный ввод!\r\nКоличество"));
    EXPECT_TRUE(count->hasFocus());
}

TEST_F(FldEditForm, a_refused_editor_of_a_form_row_is_named_by_the_rows_caption)
{
    auto* rows = new QWidget;
    layout->addWidget(rows);
    auto* grid = new QFormLayout(rows);
    // Hides the fixture's member of the same name, which is null here because Build() is not
    // called.
    auto* name = new TFldEdit;
    name->SetFieldName(QStringLiteral("name"));
    name->Required = true;
    // The row's label is made by the form layout, with no SetLabelControl. Its caption loses the
    // mnemonic sign in the message: "&Бюджет" becomes "Бюджет".
    grid->addRow(QStringLiteral("&Бюджет"), name);
    BindControls(&form, rec.get());
    Show();
    name->setText(QString());
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nБюджет")});
}

TEST_F(FldEditForm, a_required_integer_editor_showing_zero_is_empty)
{
    Build();
    count->Required = true;
    // In a required integer editor 0 counts as no input, so such a field cannot be given a zero by
    // hand.
    count->setText(QStringLiteral("0"));
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nКоличество")});
    EXPECT_TRUE(count->hasFocus());
}

TEST_F(FldEditForm, a_card_check_of_an_unchanged_required_empty_editor_runs_the_full_update_and_fails)
{
    // Emptied before Build(), so the editor opens empty and its text never changes. Without
    // Required it would be passed over as unchanged.
    Field(QStringLiteral("name"))->SetAsString(QString());
    Build();
    // The focus is moved away first; finding it on name at the end shows that the failed check put
    // it there.
    count->setFocus();
    name->Required = true;
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nФамилия")});
    EXPECT_TRUE(name->hasFocus());
}

TEST_F(FldEditForm, a_pasted_text_that_is_no_number_is_refused_on_leaving)
{
    Build();
    amount->setFocus();
    ClearText();
    // The middle character is a Cyrillic letter. A paste goes in whole, without the filter that
    // drops typed letters, so the error comes up only on leaving.
    QGuiApplication::clipboard()->setText(QStringLiteral("12р3"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(amount->text(), QStringLiteral("12р3"));
    Leave();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неправильно введено число!\r\nСумма")});
    EXPECT_TRUE(amount->hasFocus());
    // The refused text never reached the field, which keeps its old value.
    EXPECT_EQ(Field(QStringLiteral("amount"))->GetAsCurrency(), Currency::Parse(QStringLiteral("12.5")));
}

TEST_F(FldEditForm, pasting_lines_into_a_one_line_editor_runs_them_together)
{
    Build();
    ClearText();
    // Both kinds of line break are dropped with nothing put in their place, so no space appears
    // between the parts.
    QGuiApplication::clipboard()->setText(QStringLiteral("Ан\r\nна\nМария"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral("АннаМария"));
}

TEST_F(FldEditForm, paste_from_the_context_menu_joins_the_lines_on_the_way_to_the_database)
{
    Build();
    ClearText();
    QGuiApplication::clipboard()->setText(QStringLiteral("Ан\r\nна\nМария"));
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5), name->mapToGlobal(QPoint(5, 5)));
    // The menu runs modally: it is driven once it is up.
    bool pasted = false;
    // sendEvent below does not return while the menu is open. The timer is therefore set
    // beforehand and fires inside the menu's own event loop.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // With no menu up, pasted stays false and the assertion after the event reports it.
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            // Strips the mnemonic sign and the shortcut after the tab, so "&Paste\tCtrl+V"
            // compares as "Paste". Both the English and the Russian caption are accepted.
            const QString text = action->text().remove(u'&').section(u'\t', 0, 0);
            if (text == QStringLiteral("Paste") || text == QStringLiteral("Вставить")) {
                action->trigger();
                pasted = true;
            }
        }
        // Ends the menu's event loop; without it sendEvent would keep the test waiting.
        menu->close();
    });
    QApplication::sendEvent(name, &request);
    QApplication::processEvents();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(name->text(), QStringLiteral("АннаМария"));
    EXPECT_TRUE(name->ValidateField()) << "the card's check takes what the editor shows";
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("name")).toString(), QStringLiteral("АннаМария"));
}

TEST_F(FldEditForm, copy_takes_the_selection_or_the_whole_text_without_one)
{
    Build();
    // End leaves the cursor without a selection, so the copy takes the whole text.
    Key(Qt::Key_End);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Иван"));
    // From the start, two steps with Shift select the first two letters of "Иван", and only "Ив"
    // is copied.
    Key(Qt::Key_Home);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ив"));
}

TEST_F(FldEditForm, a_disabled_editor_is_drawn_in_its_disabled_colours)
{
    Build();
    name->SetDisabledColor(QColor(Qt::yellow));
    name->setEnabled(false);
    const QImage picture = name->grab().toImage();
    // The sampled pixel lies 4 from the right edge at half height, past the end of the short text,
    // so it shows the background.
    EXPECT_EQ(picture.pixel(picture.width() - 4, picture.height() / 2), QColor(Qt::yellow).rgb());
    name->setEnabled(true);
    const QImage enabled = name->grab().toImage();
    EXPECT_NE(enabled.pixel(enabled.width() - 4, enabled.height() / 2), QColor(Qt::yellow).rgb());
}

TEST_F(FldEditForm, a_typed_amount_is_stored_in_the_database)
{
    Build();
    amount->setFocus();
    ClearText();
    Type(QStringLiteral("1234.56"));
    EXPECT_EQ(amount->text(), QStringLiteral("1234,56"));
    Leave();
    ASSERT_TRUE(rec->Update());
    // The cast to text gives the amount as the database holds it, with four decimals and a point,
    // while the editor shows "1234,56".
    EXPECT_EQ(Stored(QStringLiteral("amount::text")).toString(), QStringLiteral("1234.5600"));
}

TEST_F(FldEditForm, enter_writes_and_moves_on_when_enter_acts_as_tab)
{
    // The option is global, so each of the two Enter tests sets the value it needs before building
    // the form.
    GlbOptions().GlbControlEnterAsTab = true;
    Build();
    ClearText();
    Type(QStringLiteral("Петров"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Петров"));
    EXPECT_TRUE(count->hasFocus());
}

TEST_F(FldEditForm, enter_writes_and_stays_without_enter_as_tab)
{
    GlbOptions().GlbControlEnterAsTab = false;
    Build();
    ClearText();
    Type(QStringLiteral("Петров"));
    // The keypad's Enter has a key code of its own, apart from Return, and must write as well.
    Key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Петров"));
    EXPECT_TRUE(name->hasFocus());
}

TEST_F(FldEditForm, with_word_wrap_only_ctrl_enter_writes)
{
    Build();
    name->WordWrap = true;
    ClearText();
    Type(QStringLiteral("Лев"));
    // With word wrap a plain Enter does not write, so the field still holds the old name; adding
    // Ctrl writes it.
    Key(Qt::Key_Return);
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Иван"));
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Field(QStringLiteral("name"))->GetAsString(), QStringLiteral("Лев"));
}

TEST_F(FldEditForm, entering_a_numeric_editor_that_shows_zero_empties_it_and_leaving_writes_nothing_new)
{
    Field(QStringLiteral("cnt"))->SetAsInteger(0);
    Build();
    // The flag is cleared because the zero was set through the field above; from here only the
    // editor could set it.
    rec->SetModified(false);
    count->setFocus();
    // The zero is taken out on entry so that a number can be typed straight away. Leaving the
    // editor empty puts "0" back, and that does not count as a change.
    EXPECT_EQ(count->text(), QString());
    Leave();
    EXPECT_EQ(count->text(), QStringLiteral("0"));
    EXPECT_FALSE(rec->Modified());
}

TEST_F(FldEditForm, the_after_update_hooks_run_on_every_successful_write_also_unbound)
{
    auto* loose = Add<TFldEdit>();
    Show();
    loose->setFocus();
    int after = 0;
    // With no record bound, the hook still runs and gets null for both the record and the field,
    // so a handler has to allow for that.
    loose->OnUpdateRecord = [&](QObject* sender, TTableRec* r, TFldRec* f, const QString&) {
        EXPECT_EQ(sender, loose);
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(f, nullptr);
        ++after;
    };
    // Nothing is typed, yet each Enter runs the hook. Leaving an unchanged editor, by contrast,
    // does not.
    Key(Qt::Key_Return);
    Key(Qt::Key_Return);
    EXPECT_EQ(after, 2);
}

TEST_F(FldEditForm, a_freed_record_unbinds_the_editors)
{
    Build();
    // Destroys the record while the editors are still bound to it. They must let go of their field
    // and go blank rather than keep a dangling pointer.
    rec.reset();
    EXPECT_EQ(name->GetEditorField(), nullptr);
    EXPECT_EQ(name->text(), QString());
}

TEST_F(FldEditForm, a_shared_record_source_binds_by_field_name)
{
    auto* e = Add<TFldEdit>();
    TRecSource source;
    e->SetDataSource(&source);
    e->SetFieldName(QStringLiteral("code"));
    // The record comes last: source and field name are already set, and its arrival completes the
    // binding and fills in text and length.
    source.SetTableRec(rec.get());
    EXPECT_EQ(e->text(), QStringLiteral("A1"));
    EXPECT_EQ(e->maxLength(), 5);
    e->SetTableRecord(nullptr); // the source's record counts
    EXPECT_EQ(e->text(), QStringLiteral("A1"));
}

// --- numeric typing ---

struct TypingCase {
    const char* name;
    QString typed;
    QString shown;
    // One beep for each key that is refused.
    int beeps;
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class NumericTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(NumericTyping, keeps_the_text_a_number)
{
    const TypingCase& c = GetParam();
    RecordingDialogs dialogs;
    // Installed before any typing so that the beeps go to the recorder.
    ScopedDialogs scoped(dialogs);
    TFldEdit edit;
    // Set by hand, since there is no field here to take the kind from.
    edit.IsNumeric = true;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    for (const QChar ch : c.typed)
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key(ch.unicode()), QString(ch), Qt::NoModifier);
    EXPECT_EQ(edit.text(), c.shown);
    EXPECT_EQ(dialogs.Beeps(), c.beeps);
}

// In "1,2.3" the point would become a second comma, so it beeps and is dropped, and the 3 then
// gives "1,23". A minus is taken only at the start, where it may stand alone while the number is
// being typed.
INSTANTIATE_TEST_SUITE_P(Keys, NumericTyping,
                         ::testing::Values(TypingCase{"a point becomes the decimal comma", "12.5", "12,5", 0},
                                           TypingCase{"a comma stays", "7,25", "7,25", 0},
                                           TypingCase{"a letter beeps and is dropped", "1a2", "12", 1},
                                           TypingCase{"a lone minus is a number", "-", "-", 0},
                                           TypingCase{"a second separator beeps", "1,2.3", "1,23", 1},
                                           TypingCase{"a minus after digits beeps", "5-", "5", 1}),
                         PrintedCaseName());

TEST(NormalizeNumberText, strips_separators_and_the_currency_and_fills_the_empty_forms)
{
    // Outer blanks, the no-break space between the thousands and the currency sign all go, which
    // leaves "1234,50". The comma is kept.
    EXPECT_EQ(NormalizeNumberText(QStringLiteral(" 1\u00A0234,50 р. ")), QStringLiteral("1234,50"));
    EXPECT_EQ(NormalizeNumberText(QStringLiteral("1 234")), QStringLiteral("1234"));
    // The empty forms are completed with a zero: blanks give "0", and a lone minus gives "-0".
    EXPECT_EQ(NormalizeNumberText(QStringLiteral("  ")), QStringLiteral("0"));
    EXPECT_EQ(NormalizeNumberText(QStringLiteral("-")), QStringLiteral("-0"));
    // The currency sign is accepted in capitals too, but a second decimal comma is not.
    EXPECT_TRUE(IsNumberText(QStringLiteral("1 234,50 Р.")));
    EXPECT_FALSE(IsNumberText(QStringLiteral("1,2,3")));
}

// --- the button ---

TEST_F(FldEditForm, down_clicks_the_button_and_shift_down_does_not)
{
    Build();
    name->SetButtonEditStyle(TLwButtonEditStyle::LwBESCustom);
    name->SetButtonHint(QStringLiteral("Выбор"));
    // An assertion that ends the test, since the button is dereferenced from here on.
    ASSERT_NE(name->Button(), nullptr);
    EXPECT_FALSE(name->Button()->isHidden());
    EXPECT_EQ(name->Button()->toolTip(), QStringLiteral("Выбор"));
    EXPECT_EQ(name->Button()->EditControl(), name);
    int clicks = 0;
    name->OnButtonClick = [&](QObject*) { ++clicks; };
    Key(Qt::Key_Down);
    EXPECT_EQ(clicks, 1);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 1);
    // With word wrap plain Down no longer clicks the button, and Ctrl+Down does so instead. The
    // count therefore stays 1 and then becomes 2.
    name->WordWrap = true;
    Key(Qt::Key_Down);
    EXPECT_EQ(clicks, 1);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    // The focus leaves name first, so that the click on its button can be seen to bring it back.
    count->setFocus();
    QTest::mouseClick(name->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(name->hasFocus());
    // Without a button style the button is gone altogether, not just hidden.
    name->SetButtonEditStyle(TLwButtonEditStyle::LwBESNone);
    EXPECT_EQ(name->Button(), nullptr);
}

// --- eventers ---

namespace {

class UpperEventer : public TLwFldEditEventer {
public:
    explicit UpperEventer(QObject* owner) : TLwFldEditEventer(owner)
    {
        // The flags ask the editor to pass on typed keys and writes.
        HookKeyPress = true;
        HookUpdateRecord = true;
    }
    // A null character drops the key, so "x" never reaches the text; other keys go in as capitals.
    void KeyPress(QChar& key) override { key = key == u'x' ? QChar() : key.toUpper(); }
    void UpdateRecord(TLwEditCustom* editor, TTableRec* r, const QString& fieldName, TFldRec* field) override
    {
        // The field's text is noted at the moment of the call, which shows that the field already
        // holds the new value by then.
        calls.append(QStringLiteral("eventer %1 %2").arg(fieldName, field ? field->GetAsString() : QString()));
        EXPECT_NE(editor, nullptr);
        EXPECT_NE(r, nullptr);
    }
    QStringList calls;
};

} // namespace

TEST_F(FldEditForm, an_eventer_changes_typed_keys_without_being_attached_and_hears_the_write_first)
{
    Build();
    auto* eventer = new UpperEventer(name);
    name->SetEventer(eventer);
    // SetEventer links the two without making the eventer active, and its hooks work regardless.
    EXPECT_FALSE(eventer->Active());
    EXPECT_EQ(eventer->Control(), name);
    name->OnUpdateRecord = [&](QObject*, TTableRec*, TFldRec*, const QString&) {
        eventer->calls.append(QStringLiteral("event"));
    };
    ClearText();
    // "ё" and "ж" are turned into capitals and the Latin "x" is dropped, which leaves "ЁЖ".
    Type(QStringLiteral("ёxж"));
    EXPECT_EQ(name->text(), QStringLiteral("ЁЖ"));
    Leave();
    EXPECT_EQ(eventer->calls, (QStringList{QStringLiteral("eventer name ЁЖ"), QStringLiteral("event")}));
}

TEST_F(FldEditForm, an_eventer_of_a_wrong_class_is_refused_and_the_old_one_stays)
{
    Build();
    auto* first = new TLwFldEditEventer(name);
    name->SetEventer(first);
    // An object of the plain base class, which a field editor does not accept. The message ends
    // with the name of the refused class.
    TLwControlEventer plain;
    try {
        name->SetEventer(&plain);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Недопустимый класс TLwControlEventer"));
    }
    EXPECT_EQ(name->Eventer(), first);
}

TEST_F(FldEditForm, replacing_an_eventer_frees_it_only_when_the_editor_owns_it)
{
    Build();
    // A QPointer turns null when its object is deleted, which is how the test sees who was freed.
    // The first eventer has the editor as its parent, the second the form.
    QPointer<TLwFldEditEventer> owned = new TLwFldEditEventer(name);
    QPointer<TLwFldEditEventer> formOwned = new TLwFldEditEventer(&form);
    name->SetEventer(owned);
    name->SetEventer(formOwned);
    EXPECT_TRUE(owned.isNull());
    name->SetEventer(new TLwFldEditEventer(name));
    EXPECT_FALSE(formOwned.isNull());
    // The form's eventer outlives the editor and must not point to it any more. The fixture's name
    // dangles from here on.
    delete name;
    EXPECT_EQ(formOwned->Control(), nullptr);
}

TEST_F(FldEditForm, a_display_eventer_refreshes_the_display_label_in_place_of_the_editor)
{
    // Fills the display label through the editor it is linked to, in place of the editor's own
    // refresh.
    struct Display : TLwFldEditEventer {
        using TLwFldEditEventer::TLwFldEditEventer;
        void UpdateDisplayControl() override
        {
            static_cast<TLwEditCustom*>(Control())->SetDisplayText(QStringLiteral("от eventer"));
        }
    };
    Build();
    auto* display = Add<QLabel>();
    name->SetDisplayControl(display);
    int after = 0;
    name->OnUpdateDisplayControl = [&](QObject*) { ++after; };
    auto* eventer = new Display(name);
    name->SetEventer(eventer);
    name->UpdateDisplayControl();
    // HookDisplay is still off, so the eventer is not asked and the label stays empty.
    EXPECT_EQ(display->text(), QString());
    eventer->HookDisplay = true;
    name->UpdateDisplayControl();
    EXPECT_EQ(display->text(), QStringLiteral("от eventer"));
    EXPECT_EQ(name->DisplayText(), QStringLiteral("от eventer"));
    // OnUpdateDisplayControl ran after both refreshes, with the eventer's hook off and on.
    EXPECT_EQ(after, 2);
}
