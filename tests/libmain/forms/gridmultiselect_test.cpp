/*
 * Checks the window that shows a selection of records and lets the user remove some. The fixture
 * builds a source table of three people. SetSelection passes it to the list, which from then on
 * shows and edits its own selection set. One test runs the window modally through a substituted
 * runner, and another opens it as a child and deletes rows by keyboard.
 */
#include "libmain/forms/gridmultiselect.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/memtable/lwmultiselect.h"
#include "platform/exception.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SelectionList : public ::testing::Test {
protected:
    // The source is filled but not handed over here, so the selection is still closed when a test
    // begins. The first test depends on that.
    void SetUp() override
    {
        source.AddField(QStringLiteral("code"), TFieldType::ftString, 10);
        source.AddField(QStringLiteral("name"), TFieldType::ftString, 20)->SetDisplayLabel(QStringLiteral("Имя"));
        source.Open();
        for (auto [code, name] : {std::pair{"A1", "Иванов"}, std::pair{"B2", "Петров"}, std::pair{"C3", "Сидоров"}}) {
            source.Append();
            source.FieldByName(QStringLiteral("code")).SetValue(QString::fromUtf8(code));
            source.FieldByName(QStringLiteral("name")).SetValue(QString::fromUtf8(name));
            source.Post();
        }
        list = std::make_unique<TGridMultiSelect>();
        list->SetKeyFieldName(QStringLiteral("code"));
    }
    QStringList Codes() const
    {
        QStringList codes;
        TLwMultiSelect* set = list->SelectionSet();
        // Column 0 is the code, the first field added in SetUp.
        for (int row = 0; row < set->RowCount(); ++row)
            codes << set->RowValue(row, 0).toString();
        return codes;
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    TMTable source;
    std::unique_ptr<TGridMultiSelect> list;
};

TEST_F(SelectionList, a_closed_selection_cannot_be_shown)
{
    try {
        // SetSelection has not been called, so Execute must throw instead of showing an empty
        // window.
        list->Execute();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("MultiSelect not active"));
    }
}

TEST_F(SelectionList, ok_on_a_selection_of_strings_answers_minus_one_and_keeps_it_open)
{
    list->SetSelection(source);
    // The list is not a child here, so Execute runs it modally and the runner plays the user.
    // Pending events are handled first, then the select action is triggered.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([](TFormDataSet& form) {
        QApplication::processEvents();
        form.FindActionByOperation(kOpSelect)->trigger();
        return form.result();
    });
    const int answer = list->Execute();
    SetModalRunner(previous);
    // The keys are strings such as "A1", which can't be returned as an integer, so the answer is
    // -1. The chosen records are read from the set, which therefore stays open.
    EXPECT_EQ(answer, -1);
    EXPECT_TRUE(list->SelectionSet()->Active());
    EXPECT_EQ(Codes(), (QStringList{"A1", "B2", "C3"}));
}

TEST_F(SelectionList, delete_takes_the_marked_rows_or_else_the_current_one)
{
    list->SetSelection(source);
    list->IsChild = true;
    list->Execute();
    QApplication::processEvents();
    list->Grid()->setFocus();
    EXPECT_EQ(list->Grid()->model()->columnCount(), 2);

    // No row is marked yet, so Delete takes the current one, B2.
    list->SelectionSet()->SetCurrentRow(1);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Codes(), (QStringList{"A1", "C3"}));

    list->Grid()->SetMultiSelected(true);
    // After the first deletion rows 0 and 1 are A1 and C3. Both are marked, and one Delete removes
    // the two together.
    list->Grid()->ToggleRowMark(0);
    list->Grid()->ToggleRowMark(1);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_TRUE(Codes().isEmpty());
    // With nothing left to delete the action switches itself off.
    EXPECT_FALSE(list->FindActionByOperation(kOpDelete)->isEnabled());
}

} // namespace
