/*
 * Drives an up/down edit through arrow keys and button clicks and checks the number that results.
 * The parameterised cases type into a lone edit and read its text back. The form test binds an
 * edit to a record field and reads the field after key presses and clicks, so it also shows that a
 * step reaches the data.
 */
#include "libmain/comp/lwfldupdown.h"

#include "libmain/comp/lwspeedbutton.h"
#include "tests/libmain/comp/editorform.h"
#include "tests/support/casenames.h"

namespace {

struct UpDownStepCase {
    const char* name;
    int minValue;
    int maxValue;
    int increment;
    QString start;
    Qt::Key key;
    int times;
    QString shown;
};

void PrintTo(const UpDownStepCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class UpDownStep : public ::testing::TestWithParam<UpDownStepCase> {};

class UpDownForm : public EditorForm {};

} // namespace

TEST_P(UpDownStep, steps_by_the_increment_within_the_bounds)
{
    const UpDownStepCase& c = GetParam();
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TLwFldUpDown edit;
    edit.MinValue = c.minValue;
    edit.MaxValue = c.maxValue;
    edit.Increment = c.increment;
    edit.setText(c.start);
    edit.show();
    edit.activateWindow();
    // Activation is asynchronous, so the test waits for it; the assertion ends the case if the
    // window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    for (int i = 0; i < c.times; ++i)
        QTest::keyClick(&edit, c.key);
    EXPECT_EQ(edit.text(), c.shown);
}

// With both bounds 0 there is no limit, so three steps down from 0 give -3. Within 1 to 12, 10
// plus 5 would be 15 and is cut to 12. Unreadable text counts as the minimum, so one step up from
// 3 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Keys, UpDownStep,
    ::testing::Values(UpDownStepCase{"equal bounds step without limits", 0, 0, 1, "0", Qt::Key_Down, 3, "-3"},
                      UpDownStepCase{"stepping below the minimum stays there", 1, 12, 1, "2", Qt::Key_Down, 3, "1"},
                      UpDownStepCase{"stepping above the maximum stays there", 1, 12, 5, "10", Qt::Key_Up, 1, "12"},
                      UpDownStepCase{"an empty text stepped up gives the increment", 0, 0, 5, "", Qt::Key_Up, 1, "5"},
                      UpDownStepCase{"a text that is no number starts from the minimum", 3, 9, 1, "абв", Qt::Key_Up, 1,
                                     "4"}),
    PrintedCaseName());

TEST_F(UpDownForm, each_step_is_written_to_the_field)
{
    auto* edit = Add<TLwFldUpDown>();
    // The field name is set before BindControls runs, so the edit already names its field when it
    // is bound.
    edit->SetFieldName(QStringLiteral("cnt"));
    BindControls(&form, rec.get());
    Show();
    edit->setFocus();
    Key(Qt::Key_Up);
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 6);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    // Button steps down: two clicks take the 6 left by the key to 4.
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 4);
    QTest::mouseClick(edit->UpButton(), Qt::LeftButton);
    EXPECT_EQ(Field(QStringLiteral("cnt"))->GetAsInteger(), 5);
    EXPECT_EQ(edit->GetValue(), 5);
    EXPECT_TRUE(edit->UpButton()->AutoRepeat());
    // QRect::bottom is the last row inside the rectangle, so the strict comparison means the two
    // buttons share no pixel row.
    EXPECT_LT(edit->UpButton()->geometry().bottom(), edit->Button()->geometry().top());
}
