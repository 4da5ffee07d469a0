/*
 * Drives the find dialog over the five documents of the list window and checks the row it lands
 * on, its messages, its history and the options it remembers. The fixture installs its own modal
 * runner, so opening the dialog counts a run and hands the shown form to the test's script. The
 * script has to be set before the key or call that opens the dialog; without one the run ends as
 * Rejected. Options and last text are shared by the whole program, so SetUp resets both and
 * TearDown restores the options.
 */
#include "libmain/forms/formfind.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/db/queryutils.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/programsettings.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/support/modalrunnerfor.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

// Every run of the find dialog goes through a script of the test.
class FindDialog : public DocToolsTest {
protected:
    void SetUp() override
    {
        DocToolsTest::SetUp();
        savedOptions = FindOptions();
        FindOptions() = TFindOptions();
        LastFindText().clear();
        // Shows the form without a nested event loop and takes the script's return value as the
        // answer. A form that the script has already closed is left alone, so done() does not run
        // a second time and overwrite its result.
        previous = SetModalRunnerFor<TFormFind>([this](TFormFind& form) {
            ++runs;
            form.show();
            QApplication::processEvents();
            const int answer = script ? script(form) : QDialog::Rejected;
            if (form.isVisible())
                form.done(answer);
            return answer;
        });
    }
    void TearDown() override
    {
        // The earlier runner returns first, because the installed one reaches script and runs
        // through this fixture. Freeing the form makes the next test build a new one.
        SetModalRunner(previous);
        FreeFindForm();
        FindOptions() = savedOptions;
        DocToolsTest::TearDown();
    }
    // Sends keys to the text field, so repeated calls extend the text: "При" and then "х" give
    // "Прих".
    void Type(TFormFind& form, const QString& text) { TypeText(form.EText()->lineEdit(), text); }

    std::function<int(TFormFind&)> script;
    int runs = 0;
    TModalRunner previous;
    TFindOptions savedOptions;
};

TEST_F(FindDialog, a_text_that_is_not_there_is_reported_and_the_row_stays)
{
    FindOptions().TypeDir = TFormFind::fdDown;
    Open();
    // Zero-based row 1 is id 2, neither the first nor the last row, so a failed search that moved
    // the position would show.
    list->GetDataSet()->SetCurrentRow(1);
    script = [&](TFormFind& form) {
        Type(form, QStringLiteral("xyz"));
        form.Button(QStringLiteral("BtnOk"))->trigger();
        return QDialog::Rejected;
    };
    QTest::keyClick(list->Grid(), Qt::Key_F3, Qt::AltModifier);

    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Текст \"xyz\" не найден!")));
    EXPECT_EQ(list->CurrentId(), 2);
}

TEST_F(FindDialog, typing_in_locator_mode_moves_to_the_first_match_without_messages)
{
    Open();
    list->Grid()->SetCurrentColumn(1);
    script = [&](TFormFind& form) {
        // "При" first matches "Приказ" (id 1), "Прих" only "Приход" (id 5), and "Прихq" nothing,
        // which must leave the position at 5.
        Type(form, QStringLiteral("При"));
        EXPECT_EQ(list->CurrentId(), 1);
        Type(form, QStringLiteral("х"));
        EXPECT_EQ(list->CurrentId(), 5);
        Type(form, QStringLiteral("q"));
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(list->CurrentId(), 5) << "a miss keeps the position";
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(FindDialog, deleting_characters_in_locator_mode_searches_again_from_the_first_row)
{
    Open();
    list->Grid()->SetCurrentColumn(1);
    script = [&](TFormFind& form) {
        Type(form, QStringLiteral("Прих"));
        EXPECT_EQ(list->CurrentId(), 5);
        // What remains is "При", which fits both id 1 and id 5. A search going on from the current
        // row could stay at 5, so ending at 1 shows that it began at the top.
        QTest::keyClick(form.EText()->lineEdit(), Qt::Key_Backspace);
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(list->CurrentId(), 1);
}

TEST_F(FindDialog, f3_repeats_the_last_search_without_the_dialog)
{
    Open();
    list->Grid()->SetCurrentColumn(1);
    script = [&](TFormFind& form) {
        // Lower-case "при" finds "Приказ" because the search ignores case under the options set by
        // the fixture.
        Type(form, QStringLiteral("при"));
        return QDialog::Rejected;
    };
    QTest::keyClick(list->Grid(), Qt::Key_F3, Qt::AltModifier);
    ASSERT_EQ(list->CurrentId(), 1);
    // Should F3 open the dialog after all, the run would end at once and raise runs to 2.
    script = nullptr;

    QTest::keyClick(list->Grid(), Qt::Key_F3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(list->CurrentId(), 5) << "the next row starting with the text";

    // No row after id 5 starts with the text, so the position stays and the message quotes the
    // text in upper case.
    QTest::keyClick(list->Grid(), Qt::Key_F3);
    EXPECT_EQ(list->CurrentId(), 5);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Текст \"ПРИ\" не найден!")});
}

TEST_F(FindDialog, f3_without_an_earlier_search_opens_the_dialog)
{
    Open();
    // SetUp cleared the last text, so F3 has nothing to repeat and must ask for one.
    QTest::keyClick(list->Grid(), Qt::Key_F3);
    EXPECT_EQ(runs, 1);
}

TEST_F(FindDialog, an_empty_text_says_there_is_none)
{
    Open();
    script = [&](TFormFind& form) {
        form.Button(QStringLiteral("BtnOk"))->trigger();
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет текста!")});
}

TEST_F(FindDialog, searching_all_columns_skips_a_column_hidden_after_the_dialog_opened)
{
    FindOptions().TypeComp = 2; // equals
    FindOptions().TypeDir = TFormFind::fdDown;
    Open();
    script = [&](TFormFind& form) {
        form.EFields()->setCurrentIndex(0);
        // Column 1 is the name, the only column containing "Акт". Once it is hidden the search
        // must miss id 3 and stay on id 1, although the column was still visible when the dialog
        // opened.
        list->GridTemplate()->HideColumn(1);
        Type(form, QStringLiteral("Акт"));
        form.Button(QStringLiteral("BtnOk"))->trigger();
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(list->CurrentId(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Текст \"Акт\" не найден!")));
}

TEST_F(FindDialog, the_history_keeps_the_last_fourteen_texts)
{
    TFormFind* form = FindForm();
    // Fifteen texts go into a history of fourteen: the newest stands first and "текст 1", the
    // oldest, drops out.
    for (int i = 1; i <= 15; ++i)
        form->AddToHistory(QStringLiteral("текст %1").arg(i));
    ASSERT_EQ(form->History().size(), 14);
    EXPECT_EQ(form->History().first(), QStringLiteral("текст 15"));
    EXPECT_EQ(form->History().last(), QStringLiteral("текст 2"));

    // The history compares without regard to case, so this spelling replaces "текст 10" and moves
    // to the front while the size stays 14. The drop-down list has to match it.
    form->AddToHistory(QStringLiteral("ТЕКСТ 10"));
    EXPECT_EQ(form->History().size(), 14);
    EXPECT_EQ(form->History().first(), QStringLiteral("ТЕКСТ 10"));
    EXPECT_EQ(form->HistoryIndexOf(QStringLiteral("текст 10")), 0);
    EXPECT_EQ(form->EText()->count(), 14);
}

TEST_F(FindDialog, closing_the_dialog_adds_its_text_to_the_history)
{
    Open();
    script = [&](TFormFind& form) {
        Type(form, QStringLiteral("Акт"));
        // The form is still visible here, so the runner closes it with done(), and that closing
        // records the text without any press of BtnOk.
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(FindForm()->History(), QStringList{QStringLiteral("Акт")});
}

TEST_F(FindDialog, every_button_shows_its_picture)
{
    Open();
    QStringList bare;
    script = [&](TFormFind& form) {
        for (const char* name : {"BtnDown", "BtnLocator", "BtnUp", "BtnBegin", "BtnMiddle", "BtnEqual", "BtnEnd",
                                 "BtnCompare", "BtnAvto", "BtnCentered", "BtnAll", "BtnOk", "BtnCancel"}) {
            QAction* button = form.Button(QString::fromLatin1(name));
            // An icon can be non-null and still yield no pixmap, for instance when its file is not
            // found, so the picture itself is requested too. Collecting the names lets one failure
            // report them all.
            if (!button || button->icon().isNull() || button->icon().pixmap(16, 16).isNull())
                bare << QString::fromLatin1(name);
        }
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_TRUE(bare.isEmpty()) << bare.join(u' ').toStdString();
}

TEST_F(FindDialog, the_dialog_keeps_the_size_it_was_given)
{
    Open();
    QRect given;
    script = [&](TFormFind& form) {
        form.resize(form.width() + 120, form.height());
        given = form.geometry();
        // Escape closes the form by its own path, so the size must be kept without the runner's
        // done().
        QTest::keyClick(form.EText(), Qt::Key_Escape);
        return QDialog::Rejected;
    };
    list->FindFirst();
    // With the form freed, the second opening builds a new one, and the width can only come from
    // what was stored.
    FreeFindForm();
    QRect restored;
    script = [&](TFormFind& form) {
        restored = form.geometry();
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(restored.width(), given.width());
}

TEST_F(FindDialog, the_option_buttons_set_the_program_wide_options)
{
    Open();
    script = [&](TFormFind& form) {
        form.Button(QStringLiteral("BtnUp"))->trigger();
        form.Button(QStringLiteral("BtnEnd"))->trigger();
        form.Button(QStringLiteral("BtnCompare"))->trigger();
        form.Button(QStringLiteral("BtnAvto"))->trigger();
        // Even with Rejected as the answer the options must hold, as the buttons change them at
        // once and do not wait for the dialog to be accepted.
        return QDialog::Rejected;
    };
    list->FindFirst();
    EXPECT_EQ(FindOptions().TypeDir, TFormFind::fdUp);
    EXPECT_EQ(FindOptions().TypeComp, 3);
    EXPECT_TRUE(FindOptions().CaseSens);
    EXPECT_FALSE(FindOptions().Auto);
}

TEST_F(FindDialog, in_the_customer_mode_zoz_the_options_are_fixed)
{
    const QString modes = CustomerModes();
    SetCustomerModes(QStringLiteral("abc;zoz"));
    FindOptions().TypeComp = 2;
    TFormFind* form = FindForm();
    // The modes go back before the checks; the form keeps the button states it was given while
    // "zoz" was in the list. BtnEqual is checked because TypeComp was 2 at that time.
    SetCustomerModes(modes);
    EXPECT_FALSE(form->Button(QStringLiteral("BtnBegin"))->isEnabled());
    EXPECT_FALSE(form->Button(QStringLiteral("BtnAvto"))->isEnabled());
    EXPECT_TRUE(form->Button(QStringLiteral("BtnEqual"))->isChecked());
    EXPECT_TRUE(form->Button(QStringLiteral("BtnOk"))->isEnabled());
}

TEST_F(FindDialog, ctrl_enter_chooses_the_found_row_in_a_choice_list)
{
    Open();
    list->Grid()->SetCurrentColumn(1);
    script = [&](TFormFind& form) {
        EXPECT_TRUE(form.Button(QStringLiteral("BtnAll"))->isVisible());
        Type(form, QStringLiteral("Нак"));
        QTest::keyClick(form.EText()->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
        // Passes on the result the form set for itself on Ctrl+Enter, where a fixed Rejected would
        // hide the choice.
        return form.result();
    };
    list->FindFirst();
    EXPECT_EQ(list->result(), QDialog::Accepted);
    EXPECT_EQ(list->CurrentId(), 4);
}

TEST_F(FindDialog, typing_a_letter_in_a_list_without_titles_opens_the_dialog_with_it)
{
    Open();
    list->Grid()->horizontalHeader()->hide();
    list->Grid()->SetCurrentColumn(1);
    QString seen;
    script = [&](TFormFind& form) {
        seen = form.EText()->currentText();
        return QDialog::Rejected;
    };
    // The letter goes to the grid, not to a text field: it must open the dialog, appear in it and
    // already move to "Накладная" (id 4).
    TypeText(list->Grid(), QStringLiteral("Н"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, QStringLiteral("Н"));
    EXPECT_EQ(list->CurrentId(), 4);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(FindDialog, a_grid_without_rows_opens_nothing)
{
    // The rows are deleted before Open, so the list loads empty and Alt+F3 has nothing to search.
    admin.Exec(QStringLiteral("DELETE FROM doc"));
    Open();
    QTest::keyClick(list->Grid(), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(runs, 0);
}

} // namespace

TEST_F(FindDialog, every_button_of_the_bar_is_in_sight_and_clickable_as_the_dialog_opens)
{
    Open();
    QStringList hidden;
    bool searched = false;
    script = [&](TFormFind& form) {
        // Several rounds let the layout of the bar settle before its geometry is read.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QToolBar* bar = form.ButtonBar();
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            ++buttons;
            QWidget* button = bar->widgetForAction(action);
            // A toolbar that is too narrow hides the buttons that do not fit, so each one must be
            // visible and lie wholly inside the bar.
            if (!button || !button->isVisible() || !bar->rect().contains(button->geometry()))
                hidden << action->text();
        }
        EXPECT_EQ(buttons, 13);
        Type(form, QStringLiteral("xyz"));
        // The flag hangs on the action's signal and the button gets a real mouse click, so it
        // turns true only if the click reached the button.
        QObject::connect(form.Button(QStringLiteral("BtnOk")), &QAction::triggered, [&searched] { searched = true; });
        if (QWidget* search = bar->widgetForAction(form.Button(QStringLiteral("BtnOk"))); search && search->isVisible())
            QTest::mouseClick(search, Qt::LeftButton);
        return QDialog::Rejected;
    };
    QTest::keyClick(list->Grid(), Qt::Key_F3, Qt::AltModifier);
    EXPECT_EQ(hidden, QStringList());
    EXPECT_TRUE(searched);
}
