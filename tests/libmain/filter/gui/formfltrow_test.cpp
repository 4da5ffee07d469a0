/*
 * Checks the window that edits the properties of the grid's current field. Open makes a line
 * current and shows a new window on it; tests then work the controls by name and look for the
 * effect in the field, the grid's lines and the dialog result. Changes apply as they are made,
 * with no confirming step, so the checks follow directly after each click.
 */
#include "libmain/filter/gui/formfltrow.h"

#include "tests/libmain/filter/gui/fltgridfixture.h"
#include "tests/libmain/filter/gui/formfltrowdriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class FormFltRowTest : public FltGridTest, public FormFltRowDriver {
protected:
    // The properties of the line with the title, shown.
    void Open(const QString& title)
    {
        // The line is chosen first, because the window works on the grid's current one. Opening
        // again destroys the previous window, so control pointers taken earlier must not be used
        // afterwards.
        GoTo(title);
        OpenProperties(grid.get());
    }
};

} // namespace

TEST_F(FormFltRowTest, shows_the_panels_of_the_fields_kind)
{
    Open(QStringLiteral("Фамилия"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Фамилия"));
    EXPECT_TRUE(PanelShown("PStr"));
    EXPECT_FALSE(PanelShown("PIncBounds"));
    EXPECT_FALSE(PanelShown("PExpanded"));
    EXPECT_FALSE(PanelShown("PFltLook"));
    EXPECT_EQ(Control<QComboBox>("ELike")->currentText(), QStringLiteral("Искать подстроку с начала"));
    EXPECT_TRUE(Control<QCheckBox>("ECaseSenstive")->isChecked()) << "no case folding asked";
    EXPECT_TRUE(Control<QCheckBox>("EAsterisk")->isChecked());
    EXPECT_EQ(Control<QLineEdit>("ESeparator")->text(), QStringLiteral(";"));

    Open(QStringLiteral("Сумма"));
    // A range has bounds and can be expanded, so the panels are the reverse of those for the text
    // field above.
    EXPECT_FALSE(PanelShown("PStr"));
    EXPECT_TRUE(PanelShown("PIncBounds"));
    EXPECT_TRUE(PanelShown("PExpanded"));
    EXPECT_TRUE(Control<QCheckBox>("EIncBounds")->isChecked());

    Open(QStringLiteral("Адрес"));
    EXPECT_TRUE(PanelShown("PFltLook"));
    EXPECT_EQ(Control<QComboBox>("EWithOR")->currentText(), QStringLiteral("И"));
}

TEST_F(FormFltRowTest, every_change_reaches_the_field_at_once)
{
    Open(QStringLiteral("Фамилия"));
    Control<QComboBox>("ELike")->setCurrentIndex(3);
    EXPECT_FALSE(name->Options() & (TFltStrOptions(fsoSubLStr) | fsoSubRStr | fsoSubMStr))
        << "\"Должно совпадать\" clears all three substring options";
    // Moving from an exact match to another entry must set a substring option again, here
    // fsoSubMStr.
    Control<QComboBox>("ELike")->setCurrentIndex(2);
    EXPECT_TRUE(name->Options() & fsoSubMStr);
    // The box runs opposite to the option: clearing it sets fsoUpCase, and ticking it again clears
    // both case options.
    Tick("ECaseSenstive");
    EXPECT_TRUE(name->Options() & fsoUpCase);
    Tick("ECaseSenstive");
    EXPECT_FALSE(name->Options() & (TFltStrOptions(fsoUpCase) | fsoLoCase));
    Tick("EAsterisk");
    EXPECT_FALSE(name->Options() & fsoAstAsLike);

    Tick("EInvert");
    EXPECT_TRUE(name->GetInverted());
    EXPECT_TRUE(name->IsOn()) << "inverting a field that is off switches it on";
    // The box must follow the field without reopening the window. The next Tick toggles it, so it
    // switches the field off only if the box is already checked.
    EXPECT_TRUE(Control<QCheckBox>("EIsOn")->isChecked());
    Tick("EIsOn");
    EXPECT_FALSE(name->IsOn());

    Open(QStringLiteral("Сумма"));
    Tick("EIncBounds");
    EXPECT_FALSE(sum->IncBounds);
    // The grid takes up the expansion at once: the bound lines appear while the window is still
    // open.
    Tick("EExpanded");
    EXPECT_TRUE(sum->Zoomed());
    EXPECT_TRUE(Titles().contains(QStringLiteral("Минимум")));

    Open(QStringLiteral("Адрес"));
    Control<QComboBox>("EWithOR")->setCurrentIndex(1);
    EXPECT_TRUE(address->WithOR);
}

TEST_F(FormFltRowTest, memo_lines_become_the_value_joined_by_the_separator_even_without_separator_matching)
{
    // Switched off before the window opens, to show that the memo joins its lines with the
    // separator regardless of this flag.
    name->WithSeparator = false;
    Open(QStringLiteral("Фамилия"));
    auto* memo = Control<QPlainTextEdit>("EMemo");
    memo->setFocus();
    TypeText(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    TypeText(memo, QStringLiteral("b"));
    EXPECT_EQ(name->Value(), QStringLiteral("a;b"));
    // The joined value must not flow back into the memo, or "a" and "b" would collapse into one
    // line under the user's cursor.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb")) << "the lines stay as typed";
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("a;b"));
}

TEST_F(FormFltRowTest, hiding_a_field_closes_with_ok_and_the_only_visible_field_cannot_be_hidden)
{
    int told = 0;
    grid->OnUsrVisibleChange = [&told](TFltGrid*) { ++told; };
    Open(QStringLiteral("Работает"));
    auto* hide = Control<QPushButton>("BtnUsrVisible");
    ASSERT_TRUE(hide->isEnabled());
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(works->UsrVisible());
    EXPECT_FALSE(Titles().contains(QStringLiteral("Работает")));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(filter->HiddenCount(), 1);

    // Takes the other three top-level fields out of view. With "Работает" already hidden,
    // "Фамилия" is the last one left, so its hide button must be disabled.
    for (TFltField* f : std::initializer_list<TFltField*>{sum, bits, address})
        f->SetNotifyFlag(false);
    Open(QStringLiteral("Фамилия"));
    EXPECT_FALSE(Control<QPushButton>("BtnUsrVisible")->isEnabled());

    QTest::mouseClick(Control<QPushButton>("BtnShowAll"), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(filter->HiddenCount(), 0);
    // One line for each of the five top-level fields: those switched off through the notify flag
    // are back as well as the one hidden by the user.
    EXPECT_EQ(Titles().size(), 5);
    // Showing several fields again counts as one change, so the counter goes from 1 to 2.
    EXPECT_EQ(told, 2);
}

TEST_F(FormFltRowTest, escape_and_f10_close_it)
{
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_F10)}) {
        Open(QStringLiteral("Фамилия"));
        // A new QDialog already has the result Rejected, so it is set to Accepted first; otherwise
        // the check below would pass even if the key did nothing.
        form->setResult(QDialog::Accepted);
        QTest::keyClick(form.get(), Qt::Key(key));
        EXPECT_EQ(form->result(), QDialog::Rejected);
        EXPECT_FALSE(form->isVisible());
    }
}
