/*
 * Checks how TFltGrid turns the fields of a filter into lines and how keys, clicks and the
 * in-place editor act on them. The tests share the filter, fields and shown grid of FltGridTest.
 * When a test expands or hides something directly on a field, it mostly calls RebuildRows before
 * looking at the lines. Typed text stays in the editor until a key such as Down or Enter hands it
 * to the field, after which the field's state, the editor's text and the current line are
 * compared.
 */
#include "libmain/filter/gui/fltgrid.h"

#include "tests/libmain/filter/gui/fltgridfixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>

namespace {

QStringList List(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

TEST_F(FltGridTest, shows_the_fields_own_lines_and_expands_details_and_groups_on_shift_down)
{
    // The tester follows the model through the changes below and reports an inconsistent row or
    // index as a warning instead of aborting.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(Titles(), List({"Фамилия", "Сумма", "Работает", "Признаки", "Адрес"}));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Поле"));
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Значение"));

    GoTo(QStringLiteral("Сумма"));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(sum->Zoomed());
    GoTo(QStringLiteral("Адрес"));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Titles(),
              List({"Фамилия", "Сумма", "Минимум", "Максимум", "Работает", "Признаки", "Адрес", "Город", "Улица"}));
    // Lines count from 0, so 7 is "Город", the first sub-field of "Адрес".
    EXPECT_EQ(grid->VisibleRow(7)->Level(), 1) << "sub-fields stand one step in";

    // the user hides a field: its line goes
    works->SetNotifyFlag(false);
    // SetNotifyFlag takes the line away without a RebuildRows call.
    EXPECT_EQ(Titles(), List({"Фамилия", "Сумма", "Минимум", "Максимум", "Признаки", "Адрес", "Город", "Улица"}));
    // a hidden group hides its sub-fields too
    address->SetNotifyFlag(false);
    EXPECT_EQ(Titles(), List({"Фамилия", "Сумма", "Минимум", "Максимум", "Признаки"}));
    grid->ShowAllFields();
    // Five own lines, two bounds of the sum and two parts of the address: the hidden fields return
    // and what was expanded stays expanded.
    EXPECT_EQ(Titles().size(), 9);

    // collapsing again by a click on the glyph
    const int row = int(Titles().indexOf(QStringLiteral("Сумма")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->GlyphRect(row).center());
    EXPECT_FALSE(sum->Zoomed());
    EXPECT_FALSE(Titles().contains(QStringLiteral("Минимум")));
}

TEST_F(FltGridTest, a_field_without_a_line_of_its_own_shows_only_its_details_and_a_field_the_user_may_not_edit_none)
{
    sum->SetVisible(false);
    sum->SetZoomed(true);
    name->SetUsrEdit(false);
    grid->RebuildRows();
    // With its own line gone, the sum's first detail carries the field's title and the second an
    // empty one, instead of "Минимум" and "Максимум". "Фамилия" is missing because the user may
    // not edit it.
    EXPECT_EQ(Titles(), List({"Сумма", "", "Работает", "Признаки", "Адрес"}));
}

TEST_F(FltGridTest, edit_fields_choose_the_fields_and_their_order_and_all_show_when_none_matches)
{
    // The lines follow the order of this list, not that of the filter, where "Фамилия" comes
    // first.
    grid->SetEditFields({QStringLiteral("Flag"), QStringLiteral("FIO")});
    EXPECT_EQ(Titles(), List({"Работает", "Фамилия"}));
    grid->SetEditFields({QStringLiteral("A.City")});
    EXPECT_EQ(Titles(), List({"Город"})) << "its group, not shown, hides nothing";
    grid->SetEditFields({QStringLiteral("Нет.Такого")});
    EXPECT_EQ(Titles().size(), 5);
}

TEST_F(FltGridTest, an_empty_filter_shows_one_empty_line_and_no_editor)
{
    TDBFlt empty;
    grid->SetFilter(&empty);
    EXPECT_EQ(grid->VisibleCount(), 0);
    // The model keeps one row even with no lines, so its rowCount does not tell how many fields
    // are shown; VisibleCount does.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_FALSE(grid->Editor()->isVisible());
    // With no editor shown the keys go to the grid itself, which must cope without a current
    // field.
    QTest::keyClick(grid.get(), Qt::Key_F3);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // The grid outlives the local filter, so it has to let go of it before the test ends.
    grid->SetFilter(nullptr);
}

TEST_F(FltGridTest, typing_a_value_and_moving_on_switches_the_field_on_and_enters_the_condition)
{
    GoTo(QStringLiteral("Фамилия"));
    Type(QStringLiteral("Ив"));
    EXPECT_FALSE(name->IsOn()) << "nothing reaches the field while typing";
    // Leaving the line is what hands the typed text to the field; setting a value also switches
    // the field on.
    Key(Qt::Key_Down);
    EXPECT_TRUE(name->IsOn());
    EXPECT_EQ(name->Value(), QStringLiteral("Ив"));
    EXPECT_EQ(grid->CurrentLine(), 1);
    EXPECT_TRUE(grid->Modified);
    EXPECT_TRUE(grid->model()->index(0, 0).data(Qt::CheckStateRole) == Qt::Checked);
    EXPECT_FALSE(filter->GetSql().isEmpty());
}

TEST_F(FltGridTest, f3_switches_the_current_field_on_and_off_but_not_a_read_only_one)
{
    name->SetRowText(0, QStringLiteral("Пет"));
    GoTo(QStringLiteral("Фамилия"));
    ASSERT_TRUE(name->IsOn());
    Key(Qt::Key_F3);
    EXPECT_FALSE(name->IsOn());
    EXPECT_EQ(name->Value(), QStringLiteral("Пет")) << "the value stays for the next time";
    Key(Qt::Key_F3);
    EXPECT_TRUE(name->IsOn());

    name->UsrReadOnly = true;
    // UsrReadOnly is a plain member and tells nobody of its change, so the editor is reloaded to
    // take it up.
    grid->ReloadEditor();
    EXPECT_TRUE(grid->Editor()->isReadOnly());
    Key(Qt::Key_F3);
    EXPECT_TRUE(name->IsOn());
    TypeText(grid->Editor(), QStringLiteral("xyz"));
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("Пет"));
    // Column 0 holds the indicator. A click there is another way to switch a field, and a
    // read-only field must withstand it as it did F3.
    const QRect indicator = grid->visualRect(grid->model()->index(0, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
    EXPECT_TRUE(name->IsOn());
}

TEST_F(FltGridTest, a_click_on_the_indicator_switches_the_line)
{
    const int row = int(Titles().indexOf(QStringLiteral("Сумма")));
    const QRect indicator = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
    EXPECT_TRUE(sum->IsOn());
    // The click does two things at once: it switches the field and makes its line current.
    EXPECT_EQ(grid->CurrentLine(), row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
    EXPECT_FALSE(sum->IsOn());
}

TEST_F(FltGridTest, escape_brings_back_the_fields_text_and_forgets_the_typing)
{
    name->SetRowText(0, QStringLiteral("Пет"));
    GoTo(QStringLiteral("Фамилия"));
    Type(QStringLiteral("Сидоров"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid->Editor()->text(), QStringLiteral("Пет"));
    // Leaving the line would store "Сидоров" if the grid still remembered the typing; the field
    // keeps "Пет".
    Key(Qt::Key_Down);
    EXPECT_EQ(name->Value(), QStringLiteral("Пет"));
}

// One typed value: line is the title of the line to go to and shown the editor's text after Enter.
// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct TypedCase {
    const char* name;
    const char* line;
    const char* typed;
    const char* shown;
};

class FltGridTyped : public FltGridTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(FltGridTyped, shows_what_the_field_made_of_a_typed_value)
{
    // Expanded for all the cases, since the line "Минимум" exists only then.
    sum->SetZoomed(true);
    grid->RebuildRows();
    const QString line = QString::fromUtf8(GetParam().line);
    GoTo(line);
    Type(QString::fromUtf8(GetParam().typed));
    Key(Qt::Key_Return);
    // Enter passes the text to the field and the editor takes back the field's own wording: "5" on
    // the sum comes back as "от 5".
    EXPECT_EQ(grid->Editor()->text(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(grid->CurrentLine(), Titles().indexOf(line)) << "Enter stays on the line";
}

INSTANTIATE_TEST_SUITE_P(Values, FltGridTyped,
                         ::testing::Values(TypedCase{"a_lower_bound_gets_its_word", "Сумма", "5", "от 5"},
                                           TypedCase{"a_bound_loses_its_leading_zeros", "Минимум", "007", "7"},
                                           TypedCase{"any_text_but_no_is_yes", "Работает", "x", "Да"},
                                           // letter case alone is no difference worth showing
                                           TypedCase{"letter_case_alone_keeps_the_typing", "Работает", "да", "да"}),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return info.param.name; });

TEST_F(FltGridTest, a_yes_no_field_shown_as_a_check_box_toggles_with_space_and_enter)
{
    // With this option off the yes/no line is edited as a check box; the lines are rebuilt so that
    // the grid takes it up.
    GlbOptions().VarFltBooleanAsCombo = false;
    grid->RebuildRows();
    GoTo(QStringLiteral("Работает"));
    EXPECT_EQ(grid->Editor()->EditStyle(), fesCheck);
    // Read-only here means just that no text can be typed; the value can still be changed, unlike
    // with UsrReadOnly.
    EXPECT_TRUE(grid->Editor()->isReadOnly());
    Key(Qt::Key_Space);
    EXPECT_TRUE(works->Value());
    EXPECT_TRUE(works->IsOn());
    // Enter toggles as Space does, so the value goes from true back to false, and the click on the
    // box below makes it true again.
    Key(Qt::Key_Return);
    EXPECT_FALSE(works->Value());
    QTest::mouseClick(grid->Editor(), Qt::LeftButton, Qt::NoModifier, grid->Editor()->ButtonRect().center());
    EXPECT_TRUE(works->Value());
}

TEST_F(FltGridTest, bit_lines_are_check_boxes_on_their_bits)
{
    // The bits have lines of their own only while the field is expanded.
    bits->SetZoomed(true);
    grid->RebuildRows();
    GoTo(QStringLiteral("Второй"));
    EXPECT_EQ(grid->Editor()->EditStyle(), fesCheck);
    Key(Qt::Key_Space);
    EXPECT_TRUE(bits->GetChecked(2));
    EXPECT_TRUE(bits->IsOn());
    // On a bit line F3 clears the bit itself, whereas on an ordinary field it leaves the value and
    // only switches the field off.
    Key(Qt::Key_F3);
    EXPECT_FALSE(bits->GetChecked(2));
}

TEST_F(FltGridTest, the_clue_button_and_a_right_click_ask_for_the_properties)
{
    int asked = 0;
    grid->OnClueClick = [&asked](TFltGrid*, int, int) { ++asked; };
    // The line is made current first, because a left click on the clue button asks only there.
    GoTo(QStringLiteral("Сумма"));
    const int row = grid->CurrentLine();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->ClueRect(row).center());
    EXPECT_EQ(asked, 1);
    // the clue button of a line that is not current only makes it current
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->ClueRect(row + 1).center());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(grid->CurrentLine(), row + 1);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, grid->ClueRect(0).center());
    EXPECT_EQ(asked, 2);
}

TEST_F(FltGridTest, page_and_control_keys_move_between_lines)
{
    // Everything is expanded to get more lines than fit on the small page set below.
    address->SetZoomed(true);
    sum->SetZoomed(true);
    bits->SetZoomed(true);
    grid->RebuildRows();
    const int last = grid->VisibleCount() - 1;
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), last);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), 0);
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), 1);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), 0);
    // Leaves room for the header and about four lines; the events are processed so that PageSize
    // sees the new height.
    grid->resize(500, grid->horizontalHeader()->height() + 4 * grid->rowHeight(0) + 4);
    QApplication::processEvents();
    const int page = grid->PageSize();
    // If all the lines fitted on one page, the two PageDown steps could not be told apart from a
    // jump to the end.
    ASSERT_LT(page, last);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->CurrentLine(), page - 1);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->CurrentLine(), std::min(2 * page - 1, last));
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), last);
    Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(grid->CurrentLine(), 0);
}
