/*
 * Checks how a check box bound to an integer field turns the field's value into a checked state
 * and writes MinValue or MaxValue back when it is toggled. Build makes and binds the box, and the
 * tests then press keys or set the field and compare box, field and record. The counter writes
 * tells a real write from mere showing.
 */
#include "libmain/comp/fldcheckbox.h"

#include "tests/libmain/comp/editorform.h"

namespace {

class CheckBoxForm : public EditorForm {
protected:
    TFldCheckBox* Build(int minValue, int maxValue)
    {
        box = Add<TFldCheckBox>();
        box->setText(QStringLiteral("Признак"));
        box->MinValue = minValue;
        box->MaxValue = maxValue;
        box->SetFieldName(QStringLiteral("flag"));
        // Counts the writes from the box to the field, so a test can also prove that none took
        // place.
        box->OnBeforeUpdateRecord = [this](QObject*, TTableRec*, TFldRec*, const QString&) { ++writes; };
        next = Add<QLineEdit>();
        BindControls(&form, rec.get());
        Show();
        box->setFocus();
        // Cleared after binding, so that a later Modified() speaks only of what the test did.
        rec->SetModified(false);
        return box;
    }

    TFldCheckBox* box = nullptr;
    QLineEdit* next = nullptr;
    int writes = 0;
};

} // namespace

TEST_F(CheckBoxForm, space_toggles_the_box_and_writes_max_or_min_value_to_the_database)
{
    Field(QStringLiteral("flag"))->SetAsInteger(0);
    Build(0, 1);
    EXPECT_FALSE(box->isChecked());
    Key(Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 1);
    ASSERT_TRUE(rec->Update());
    EXPECT_EQ(Stored(QStringLiteral("flag")).toInt(), 1);
    Key(Qt::Key_Space);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 0);
    EXPECT_EQ(box->Value(), 0);
    EXPECT_EQ(writes, 2);
}

TEST_F(CheckBoxForm, with_values_one_and_two_every_value_but_one_shows_checked_and_showing_never_writes)
{
    Build(1, 2);
    for (int value : {0, 1, 2, 5}) {
        Field(QStringLiteral("flag"))->SetAsInteger(value);
        rec->SetModified(false);
        // Only MinValue, here 1, shows unchecked; 0, 2 and 5 all show checked.
        EXPECT_EQ(box->isChecked(), value != 1) << value;
        EXPECT_TRUE(ValidateFieldControls(&form));
        // Validation must not replace 0 or 5 by the nearest of the two allowed values.
        EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), value);
        EXPECT_FALSE(rec->Modified()) << value;
    }
    EXPECT_EQ(writes, 0);
}

TEST_F(CheckBoxForm, a_value_that_is_neither_min_nor_max_changes_only_when_the_user_changes_the_box)
{
    Field(QStringLiteral("flag"))->SetAsInteger(5);
    Build(0, 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->Value(), 5);
    Leave();
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 5);
    box->setFocus();
    Key(Qt::Key_Space);
    // The 5 was shown as checked, so the first Space clears the box and writes 0, and the second
    // sets it and writes 1.
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 0);
    Key(Qt::Key_Space);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 1);
}

TEST_F(CheckBoxForm, checked_from_code_writes_and_an_unbound_box_writes_nothing)
{
    Field(QStringLiteral("flag"))->SetAsInteger(0);
    Build(0, 1);
    box->SetChecked(true);
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 1);
    box->SetTableRecord(nullptr);
    EXPECT_EQ(box->Value(), 0);
    box->SetChecked(false);
    // Without a record there is nothing to write, which counts as success; the field keeps the 1
    // written before.
    EXPECT_TRUE(box->WriteToField());
    EXPECT_EQ(Field(QStringLiteral("flag"))->GetAsInteger(), 1);
}

TEST_F(CheckBoxForm, enter_moves_on_when_enter_acts_as_tab)
{
    GlbOptions().GlbControlEnterAsTab = true;
    Build(0, 1);
    Key(Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
}
