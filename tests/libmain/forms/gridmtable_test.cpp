/*
 * Checks a list window over an in-memory table, above all how it sorts. The fixture fills a table
 * with three people, hands it to TGridMTable as its data set and opens the list as a child window.
 * The sort order has one item per visible column. Tests mark items as used, directly or through
 * the sort dialog, and read the row order back from the table with Names.
 */
#include "libmain/forms/gridmtable.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/sortorder.h"
#include "libmain/forms/gridorderby.h"
#include "libmain/memtable/mtable.h"
#include "libmain/settings/lwinifile.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns the table, the settings and the list. The list works on a pointer to the table, so the
// table is declared earlier and is destroyed later.
class MemoryList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        table.AddField(QStringLiteral("code"), TFieldType::ftInteger)->SetDisplayLabel(QStringLiteral("Код"));
        table.AddField(QStringLiteral("name"), TFieldType::ftString, 20)->SetDisplayLabel(QStringLiteral("Имя"));
        table.Open();
        // The rows are sorted neither by code nor by name, so each sorting test sees a real change
        // of order.
        for (auto [code, name] : {std::pair{3, "Сидоров"}, std::pair{1, "Петров"}, std::pair{2, "Абрамов"}}) {
            table.Append();
            table.FieldByName(QStringLiteral("code")).SetValue(code);
            table.FieldByName(QStringLiteral("name")).SetValue(QString::fromUtf8(name));
            table.Post();
        }
        list = std::make_unique<TGridMTable>();
        list->setObjectName(QStringLiteral("People"));
        // As a child the list returns from Execute and stays open, so a test can go on working
        // with it.
        list->IsChild = true;
        list->SetKeyFieldName(QStringLiteral("code"));
        list->SetDataSet(&table);
    }
    void TearDown() override
    {
        // The list is destroyed while the user settings are still installed, and the global
        // pointer is cleared before their owner goes.
        list.reset();
        SetUserSettings(nullptr);
    }
    QStringList Names() const
    {
        QStringList names;
        // Column 1 is the name, the second field added in SetUp.
        for (int row = 0; row < table.RowCount(); ++row)
            names << table.RowValue(row, 1).toString();
        return names;
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    TMTable table;
    std::unique_ptr<TGridMTable> list;
};

TEST_F(MemoryList, shows_the_visible_fields_and_offers_them_for_sorting)
{
    list->Execute();
    QApplication::processEvents();
    EXPECT_EQ(list->Grid()->model()->columnCount(), 2);
    ASSERT_EQ(list->Order().Count(), 2);
    // Items are numbered as the columns are, and an item's caption is the display label of the
    // field, not its name.
    EXPECT_EQ(list->Order().GetItem(1)->Caption, QStringLiteral("Имя"));
    EXPECT_TRUE(list->GetOperations().test(kOpSort));
}

TEST_F(MemoryList, sorting_in_memory_keeps_the_current_row)
{
    list->Execute();
    QApplication::processEvents();
    // "Сидоров" starts in row 0 and ends in row 2 after sorting by name. The current record must
    // follow him and not stay at the row number.
    table.SetCurrentRow(0); // Сидоров
    list->Order().GetItem(1)->Used = true;
    list->SortInMemory();
    EXPECT_EQ(Names(), (QStringList{"Абрамов", "Петров", "Сидоров"}));
    EXPECT_EQ(table.FieldValue(QStringLiteral("name")).toString(), QStringLiteral("Сидоров"));
}

TEST_F(MemoryList, the_sort_dialog_sorts_without_reading_anything)
{
    list->Execute();
    QApplication::processEvents();
    // The dialog is caught by its base form type and then cast. The lambda returns an int, so a
    // failed cast is reported and answered with Rejected instead of an ASSERT.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([](TFormDataSet& form) {
        auto* dialog = dynamic_cast<TGridOrderBy*>(&form);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        // Row 0 of the dialog is the "code" item. Both stars are needed: one switches the item on,
        // the other makes it descending. Post comes before the button so that the edit is in the
        // table when it is applied.
        dialog->MTable()->SetCurrentRow(0);
        dialog->MTable()->Edit();
        dialog->MTableMark()->SetValue(QStringLiteral("*"));
        dialog->DescField()->SetValue(QStringLiteral("*"));
        dialog->MTable()->Post();
        dialog->Button(QStringLiteral("BtnSelect"))->trigger();
        return dialog->result();
    });
    QTest::keyClick(list->Grid(), Qt::Key_F2, Qt::ControlModifier);
    // The modal runner is global, so the earlier one is put back before the checks.
    SetModalRunner(previous);
    // Codes run 3, 2, 1, which gives Сидоров, Абрамов, Петров.
    EXPECT_EQ(Names(), (QStringList{"Сидоров", "Абрамов", "Петров"}));
    EXPECT_EQ(list->Order().GetOrderBy(), QStringLiteral("code DESC"));
}

TEST_F(MemoryList, the_chosen_order_survives_a_rebuild_of_the_columns)
{
    list->Execute();
    QApplication::processEvents();
    list->Order().GetItem(1)->Used = true;
    // The items are built anew from the grid's columns, and the mark on "name" has to be carried
    // over.
    list->RebuildOrderFromGrid();
    EXPECT_EQ(list->Order().GetOrderBy(), QStringLiteral("name"));
}

} // namespace
