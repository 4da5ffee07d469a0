/*
 * Drives the calculation-order editor with keys, mouse and menu actions against a real database.
 * The fixture opens an editing window on a known order. Steps are entered through a modal dialog,
 * which a driver armed beforehand fills while the key press that opened it is still waiting.
 * Results are checked in the grid, in the pending edits held by Order() and in the ZpRange rows
 * read back over the admin connection. Edits stay in memory until a save, so a test has to save,
 * or print, before it looks for them in the table.
 */
#include "libmain/rights/usrrights.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/gridrange.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/calc/calculatorfixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order editor over the calculator's order: 100 "Оклад", 200 "Налог",
// 300 "К выдаче", each computed always, on user A's connection.
class OrderEditor : public CalculatorFixture {
protected:
    // Runs the base first, since its connections and its three-step order must exist before the
    // editor can load. The window has to be shown and active before a test begins, because the
    // helpers send their keys through keyboard focus.
    void SetUp() override
    {
        CalculatorFixture::SetUp();
        // Codes 150 and 160 exist in the code table but stand outside the order, so tests have
        // something valid to add to it.
        admin.Exec(QStringLiteral("INSERT INTO ZpNu(Code,NuType,Name) VALUES(150,1,'Премия'),(160,3,'Перевод')"));
        editor = std::make_unique<TGridRange>(nullptr, true);
        ASSERT_TRUE(editor->Load());
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
    }
    // The editor goes before the base takes its fixture down. The rights object behind ZpRights()
    // is not a fixture member, so a blank one is put back; otherwise rights loaded by
    // GrantCalcSettings() would carry over into the next test.
    void TearDown() override
    {
        editor.reset();
        ZpRights() = TZpRights();
        CalculatorFixture::TearDown();
    }

    // QTableWidget::item() gives null for a cell that holds no item, so the row and the column
    // must be ones the editor has filled.
    QString Cell(int row, int column) const { return editor->Grid()->item(row, column)->text(); }
    // The tests use column 0 for the step's number, 1 for its code, 2 for the name and 3 for the
    // task codes as shown.
    QStringList Column(int column) const
    {
        QStringList out;
        for (int row = 0; row < editor->Grid()->rowCount(); ++row)
            out << Cell(row, column);
        return out;
    }
    // Reads the table itself, so unsaved edits do not appear here. A step becomes
    // "Num:RzCode:ZdCodes": code 150 standing second with codes 100 and 150 gives "2:150:100,150",
    // and an empty list leaves a trailing colon, as in "1:100:".
    QStringList Stored()
    {
        QStringList out;
        const PgResult r = admin.Exec(QStringLiteral("SELECT Num, RzCode, ZdCodes FROM ZpRange ORDER BY Num"));
        for (int i = 0; i < r.RowCount(); ++i)
            out << QStringLiteral("%1:%2:%3").arg(r.TextAt(i, 0), r.TextAt(i, 1), r.TextAt(i, 2));
        return out;
    }
    // Insert and Return open the modal step dialog, so for these keys the call comes back after
    // the dialog has closed. A ModalDriver must therefore exist before the key is sent.
    void GridKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The step dialog, once closed, hands the keys back to the editor.
        QApplication::setActiveWindow(editor.get());
        editor->Grid()->setFocus();
        QTest::keyClick(editor->Grid(), key, mods);
    }
    // Rows count from 0 while the numbers in column 0 count from 1, so Row(2) stands on step 3.
    void Row(int row) { editor->Grid()->setCurrentCell(row, 0); }
    // Fills the step dialog and presses "Сохранить"; a refused step is
    // then cancelled, so that the driver never leaves it open.
    static ModalDriver::Drive Fill(const QString& code, const QString& codes)
    {
        // The strings are captured by value because the driver calls this later, when the
        // arguments given to Fill() may be gone.
        return [code, codes](QDialog& d) {
            auto& dialog = static_cast<TFormRngIt&>(d);
            QApplication::setActiveWindow(&dialog);
            // A null string leaves the field as the dialog offers it, whereas an empty one that is
            // not null clears it. QString() and "" therefore mean different things to Fill().
            if (!code.isNull())
                ModalDriver::Retype(dialog.RzCodeEdit(), code);
            if (!codes.isNull())
                ModalDriver::Retype(dialog.ZdCodesEdit(), codes);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
            // A refused step leaves the dialog visible without an accepted result. Unless it is
            // cancelled here, the key press that opened it would not return.
            if (dialog.isVisible() && dialog.result() != QDialog::Accepted)
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
        };
    }
    void Save() { editor->Action(QStringLiteral("BtnSave"))->trigger(); }
    // The program's user gets the payroll right to set up calculations from
    // the rights catalogue, as at the start of the program.
    void GrantCalcSettings()
    {
        // The catalogue's own rows for this group are removed first, so the group and its single
        // right are exactly those inserted here. The group row goes in before the right whose Path
        // names it.
        admin.ExecBatch(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name());"
                           "DELETE FROM DefRights WHERE Path='Вагебук' OR (Name='Вагебук' AND Path IS NULL);"
                           "INSERT INTO DefRights (Name, Path, Kind, IsGrp) VALUES ('Вагебук', NULL, 0, 1);"
                           "INSERT INTO DefRights (Name, Path, Kind, DefVal, IsGrp) VALUES"
                           " ('Настройка расчетов', 'Вагебук', 1, 'Да', 0);"));
        // A second database object is opened on the parameters of db, this time with rights
        // switched on. Those switches are set before Open(), and Rights is read after it.
        TLwDatabase withRights;
        withRights.SetDatabaseName(QStringLiteral("RightsDb"));
        withRights.UsrExist = true;
        withRights.SetWithRights(true);
        withRights.SetConnectParams(db.Params());
        withRights.Open();
        ZpRights().LoadFromRights(*withRights.Rights);
    }

    // Tests that open the window by another route reset this first; the reset in TearDown() then
    // finds it null and does nothing.
    std::unique_ptr<TGridRange> editor;
};

} // namespace

// The three steps are stored with an empty ZdCodes, which the grid shows as a phrase meaning that
// the step is computed in every case.
TEST_F(OrderEditor, shows_the_steps_with_steps_without_task_codes_computed_always)
{
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(1), (QStringList{"100", "200", "300"}));
    EXPECT_EQ(Column(2), (QStringList{"Оклад", "Налог", "К выдаче"}));
    EXPECT_EQ(Column(3), QStringList(3, QStringLiteral("нет (вычисл.всегда)")));

    // The rows are removed behind the editor's back, so it takes another Load() to notice. The
    // blank row is not a step: for an empty order rowCount() is 1, not the number of steps.
    admin.Exec(QStringLiteral("DELETE FROM ZpRange"));
    ASSERT_TRUE(editor->Load());
    EXPECT_EQ(editor->Grid()->rowCount(), 1) << "an empty order shows one blank row";
    EXPECT_EQ(Cell(0, 1), QString());
}

// Both kinds of outcome run through one loop: a refusal must show its message and leave the grid
// alone, an accepted step must show its normalised codes. Accepted steps stay in memory, which the
// last check against the table confirms.
TEST_F(OrderEditor, the_step_dialog_refuses_what_the_order_cannot_hold)
{
    struct Case {
        const char* what;
        int row;       // -1 adds before the first row, else changes this row
        QString code;  // null: as it stands
        QString codes; // null: as it stands
        QString message;
        QString storedCodes; // what the step holds once accepted
    };
    const Case cases[] = {
        {"a code already in the order", -1, "200", "", QString::fromUtf16(kRangeDuplicateMessage), {}},
        {"another step's code", 0, "300", QString(), QString::fromUtf16(kRangeDuplicateMessage), {}},
        {"codes split by semicolons", 0, QString(), "12; 15", QString::fromUtf16(kRangeBadListMessage), {}},
        {"a code that does not exist", 0, QString(), "100, 999", QString::fromUtf16(kRangeUnknownCodeMessage), {}},
        {"its own code kept", 0, QString(), "100, 150", QString(), "100,150"},
        {"a new code with a blank list", -1, "150", "  ", QString(), "нет (вычисл.всегда)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading the order again drops the step accepted by the previous case, and clearing the
        // dialogs drops its message, so the cases do not depend on one another.
        ASSERT_TRUE(editor->Load());
        dialogs.Clear();
        // Built inside the loop and before the key is sent, so each case has a fresh count of
        // runs.
        ModalDriver driver(Fill(c.code, c.codes));
        Row(0);
        GridKey(c.row < 0 ? Qt::Key_Insert : Qt::Key_Return);
        // One run is expected for refusals too: the dialog stays open after its message instead of
        // being opened a second time.
        EXPECT_EQ(driver.Runs(), 1);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
            // Row 0 holds the accepted step either way, whether it was changed in place or
            // inserted before the first row. "100, 150" loses its space, and a list of blanks
            // counts as no list.
            EXPECT_EQ(Cell(0, 3), c.storedCodes);
        } else {
            EXPECT_EQ(dialogs.MessageTexts(), QStringList{c.message});
            EXPECT_EQ(Column(1), (QStringList{"100", "200", "300"})) << "a refused step changes nothing";
        }
    }
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:200:", "3:300:"})) << "nothing is written before saving";
}

// With the current row on code 200, Insert puts the new step at index 1 and pushes 200 and 300
// down, so their stored numbers go from 2 and 3 to 3 and 4.
TEST_F(OrderEditor, a_step_added_before_the_current_row_is_saved_with_its_normalised_codes)
{
    ModalDriver driver(Fill(QStringLiteral("150"), QStringLiteral("100, 150")));
    Row(1);
    GridKey(Qt::Key_Insert);
    EXPECT_EQ(Column(1), (QStringList{"100", "150", "200", "300"}));
    // Fill() typed a code and a list but no name, so this name was looked up from the code.
    EXPECT_EQ(Cell(1, 2), QStringLiteral("Премия"));
    Save();
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:150:100,150", "3:200:", "4:300:"}));
}

// Ctrl+U swaps 300 with 200 and leaves 100 alone. The save should touch just the swapped rows,
// which is checked twice: in the statements prepared, and in the row version PostgreSQL keeps for
// the row that stayed.
TEST_F(OrderEditor, moving_a_step_up_saves_only_the_two_steps_that_moved)
{
    Row(2);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(Column(1), (QStringList{"100", "300", "200"}));
    // The current row follows the moved step, so pressing the key again would carry the same step
    // further.
    EXPECT_EQ(editor->Grid()->currentRow(), 1);
    const QStringList statements = editor->Order().SaveStatements();
    ASSERT_EQ(statements.size(), 2) << statements.join(u'\n').toStdString();
    EXPECT_TRUE(statements[0].startsWith(QStringLiteral("UPDATE ZpRange SET Num=2,RzCode=300,")));
    EXPECT_TRUE(statements[1].startsWith(QStringLiteral("UPDATE ZpRange SET Num=3,RzCode=200,")));
    // xmin names the transaction that wrote the current version of a row. PostgreSQL writes a new
    // version even when an UPDATE changes no value, so an equal xmin after the save shows that the
    // row was not written at all.
    const QString untouched = admin.Exec(QStringLiteral("SELECT xmin FROM ZpRange WHERE RzCode=100")).TextAt(0, 0);
    Save();
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:300:", "3:200:"}));
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT xmin FROM ZpRange WHERE RzCode=100")).TextAt(0, 0), untouched);
    // Moving past either end does nothing.
    Row(0);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    // The save left no pending changes, so this result speaks for the last key press alone.
    EXPECT_FALSE(editor->Order().HasChanges());
}

namespace {

// Presses the mouse on the row's name, carries it to the other row and
// lets it go there.
void DragRow(QTableWidget* grid, int from, int to)
{
    // Mouse events of an item view go to its viewport, and the points come from visualRect(), so
    // both rows must be laid out in view.
    QWidget* viewport = grid->viewport();
    const QPoint start = grid->visualRect(grid->model()->index(from, 2)).center();
    const QPoint end = grid->visualRect(grid->model()->index(to, 2)).center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // The way is covered in quarters, so the grid sees a moving mouse with the button down and not
    // a jump to the end. With from equal to to, the points coincide and the gesture is a plain
    // click.
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(viewport, start + (end - start) * i / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QApplication::processEvents();
}

} // namespace

// The cases build on each other without a reload. Dragging index 0 to 3 turns 100,200,300,150,160
// into 200,300,150,100,160; dragging index 4 to 1 then brings 160 up behind 200.
TEST_F(OrderEditor, a_step_dragged_to_another_row_takes_that_place_and_is_saved_there)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(4,150,''),(5,160,'')"));
    ASSERT_TRUE(editor->Load());
    struct Case {
        int from;
        int to;
        QStringList codes;
    };
    const Case cases[] = {
        {0, 3, {"200", "300", "150", "100", "160"}}, // down: the rows between move up
        {4, 1, {"200", "160", "300", "150", "100"}}, // up: the rows between move down
        {2, 2, {"200", "160", "300", "150", "100"}}, // a click carries nothing
    };
    for (const Case& c : cases) {
        // The trace packs both rows into one number: a drag from 4 to 1 is reported as 41.
        SCOPED_TRACE(c.from * 10 + c.to);
        DragRow(editor->Grid(), c.from, c.to);
        EXPECT_EQ(Column(1), c.codes);
        // Numbers belong to the places, not to the steps, so column 0 reads the same after a drag.
        EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4", "5"}));
        EXPECT_EQ(editor->Grid()->currentRow(), c.to);
    }
    Save();
    EXPECT_EQ(Stored(), (QStringList{"1:200:", "2:160:", "3:300:", "4:150:", "5:100:"}));

    // Without the right nothing is carried.
    TGridRange viewer(nullptr, false);
    ASSERT_TRUE(viewer.Load());
    viewer.show();
    // The gesture is the one that moved steps in the editor above; what differs is the false given
    // to the constructor.
    DragRow(viewer.Grid(), 0, 2);
    EXPECT_FALSE(viewer.Order().HasChanges());
}

// Deleting code 200 and adding it back must not revive its old row. Its ID is noted first, because
// the code alone cannot tell the old row from the new one.
TEST_F(OrderEditor, a_step_deleted_and_added_again_is_inserted_anew_and_its_old_row_deleted)
{
    const int oldId = Count(QStringLiteral("SELECT ID FROM ZpRange WHERE RzCode=200"));
    // The answer is queued before the key, since the question is asked while GridKey() is still
    // running.
    dialogs.AnswerMessage(mrYes);
    Row(1);
    GridKey(Qt::Key_Delete);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Удалить Налог ?")});
    EXPECT_EQ(Column(1), (QStringList{"100", "300"}));
    ModalDriver driver(Fill(QStringLiteral("200"), QString()));
    Row(0);
    GridKey(Qt::Key_Insert);
    Save();
    EXPECT_EQ(Stored(), (QStringList{"1:200:", "2:100:", "3:300:"}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpRange WHERE ID=%1").arg(oldId)), 0);
}

// Edits go from 100,200,300 to 150,200,300, then to 300,150,200 after two moves up, and end as
// 100,150,200. The step taking code 100 stands above the one giving it up, so when the save starts
// the table still holds 100 in another row.
TEST_F(OrderEditor, steps_handing_a_code_to_each_other_are_saved_in_one_go)
{
    // 100 becomes 150, then 300 takes the freed 100 while standing above it.
    ModalDriver driver(Fill(QStringLiteral("150"), QString()));
    Row(0);
    GridKey(Qt::Key_Return);
    Row(2);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    // The driver is given new text for the second dialog. The current row has followed the step to
    // the top, so Return opens the step with code 300.
    driver.SetDrive(Fill(QStringLiteral("100"), QString()));
    GridKey(Qt::Key_Return);
    Save();
    EXPECT_TRUE(errorWindow.isEmpty()) << errorWindow.join(u'|').toStdString();
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:150:", "3:200:"}));
}

// Two moved steps and one step that cannot be stored go into one save. The moves must be undone
// together with the failure, or the table would be left half renumbered.
TEST_F(OrderEditor, a_save_that_fails_midway_leaves_the_stored_order_whole)
{
    Row(2);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    // A task-code list longer than the column takes fails the last statement.
    TRangeItem huge;
    // The step is put straight into Order(), past the step dialog. 700 codes of three digits with
    // 699 commas make a list of 2799 characters.
    huge.RzCode = 150;
    huge.Name = QStringLiteral("Премия");
    huge.ZdCodes.assign(700, 100);
    editor->Order().Insert(3, huge);
    Save();
    EXPECT_EQ(errorWindow.size(), 1);
    EXPECT_TRUE(editor->isVisible()) << "a failed save keeps the editor open";
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:200:", "3:300:"})) << "no step renumbered";
    EXPECT_TRUE(editor->Order().HasChanges()) << "the edit is still there to mend";
}

// Two orders are read from the same state and saved one after the other. The later save must be
// refused as a whole, keep its edits, and succeed once the order has been read again.
TEST_F(OrderEditor, a_second_user_saving_an_order_read_before_the_first_users_save_is_refused)
{
    // Session B has to be set up before the order named after it loads.
    UseB(); // the other user's order is read over session B, found by its name
    TCalcOrder other(QStringLiteral("B"));
    ASSERT_TRUE(other.Load());
    // Turns 100,200,300 into 200,300,100 in memory, so this order has something to write when its
    // turn comes.
    ASSERT_TRUE(other.Move(0, 2));

    Row(2);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    Save();
    ASSERT_EQ(Stored(), (QStringList{"1:100:", "2:300:", "3:200:"}));

    EXPECT_FALSE(other.Save());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Порядок вычислений уже изменен другим "
                                                                 "пользователем; изменения не сохранены.")});
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:300:", "3:200:"})) << "the first user's order stands";
    EXPECT_TRUE(other.HasChanges()) << "the refused edit is kept to be done again";
    // A save with nothing to write is no conflict, whatever others saved.
    ASSERT_TRUE(other.Load());
    // Writes the value already there, so the row is updated after the second user's read although
    // its contents stay the same.
    admin.Exec(QStringLiteral("UPDATE ZpRange SET ZdCodes='' WHERE RzCode=100"));
    dialogs.Clear();
    EXPECT_TRUE(other.Save());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    // Read again, the second user's edit goes through.
    ASSERT_TRUE(other.Load());
    // The order now read is 100,300,200, so carrying the first step to the end gives 300,200,100.
    ASSERT_TRUE(other.Move(0, 2));
    EXPECT_TRUE(other.Save());
    EXPECT_EQ(Stored(), (QStringList{"1:300:", "2:200:", "3:100:"}));
}

// The right is tested at two levels: the editing actions are hidden, and the methods behind them
// change nothing when called directly.
TEST_F(OrderEditor, without_the_right_the_order_is_only_viewed)
{
    TGridRange viewer(nullptr, false);
    ASSERT_TRUE(viewer.Load());
    for (const char* name : {"BtnAdd", "BtnEdit", "BtnDel", "BtnUp", "BtnDown", "BtnSave"})
        EXPECT_FALSE(viewer.Action(QLatin1String(name))->isVisible()) << name;
    EXPECT_TRUE(viewer.Action(QStringLiteral("BtnCancel"))->isVisible());
    viewer.MoveStep(1);
    viewer.DeleteStep();
    EXPECT_FALSE(viewer.Order().HasChanges());
}

// Compares the listing line by line. The step of code 160 is added to the table after the editor
// has loaded, and still has to be printed, so the listing is made from the stored order and not
// from the rows in the grid.
TEST_F(OrderEditor, the_printed_listing_lays_out_the_steps_and_their_formulas)
{
    admin.ExecBatch(QStringLiteral("UPDATE ZpNu SET Prz=1|16|256 WHERE Code=100;"
                                   "UPDATE ZpNu SET Prz=256|128 WHERE Code=200;"
                                   "INSERT INTO RefWithC(Code,Name,Type) VALUES(20,'Рабочие','Kat');"
                                   "INSERT INTO ZpFrms(NuCode,Kat,Body) VALUES(100,20,'{\r\nРез=ПС*2;\r\n}');"
                                   "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES(4,160,'');"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("order.txt"));
    // The path is queued before the print action runs, because the file dialog is answered during
    // the trigger.
    dialogs.AnswerFile(file);
    editor->findChild<QAction*>(QStringLiteral("nPrintFormulas"))->trigger();
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Задайте файл для печати"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The file is read as raw UTF-8 bytes. The formula stored with CR LF must come out with plain
    // line ends, since a leftover CR would break the exact comparison of its lines below.
    const QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n');
    // Code 100 has two formulas; the formats of a transfer are fixed.
    const QString salary = QStringLiteral(" 100  Оклад                 Нач   +  ")
                           + QString().leftJustified(15, u' ', false) + QStringLiteral("     с    +    2    2");
    ASSERT_GE(lines.size(), 14) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral(" Код  Наименование          Тип   Д  Формат            Р/Л  Мес  Окр  К.форм."));
    EXPECT_EQ(lines[1], QString(lines[0].size(), u'-'));
    // The line is compared at its two ends: the first 28 characters hold the code and the name,
    // the last 21 the columns after the format.
    EXPECT_EQ(lines[2].left(28), salary.left(28));
    EXPECT_EQ(lines[2].right(21), salary.right(21));
    // The heading takes 11 characters and dashes fill the rest, so the rule is as wide as the
    // step's line.
    EXPECT_EQ(lines[3], QStringLiteral("-- Формулы ") + QString(lines[2].size() - 11, u'-'));
    EXPECT_EQ(lines[4], QStringLiteral("   Подр=все, Кат=все, Грп=все, Опл.=все"));
    EXPECT_EQ(lines[5], QStringLiteral("   -----"));
    EXPECT_EQ(lines[6], QStringLiteral("    НАЧАЛО РЕЗ = ПС; КОНЕЦ"));
    EXPECT_EQ(lines[7], QStringLiteral("   -----"));
    // The formula's category 20 is printed by its name, and the conditions it does not set are
    // printed as "все".
    EXPECT_EQ(lines[8], QStringLiteral("   Подр=все, Кат=Рабочие, Грп=все, Опл.=все"));
    EXPECT_EQ(lines.mid(9, 5), (QStringList{"   -----", "    {", "    Рез=ПС*2;", "    }", "   -----"}));
    const QString tax = lines[14];
    EXPECT_TRUE(tax.startsWith(QStringLiteral(" 200  Налог                 Уд       "))) << tax.toStdString();
    EXPECT_TRUE(tax.endsWith(QStringLiteral("     ч         0    1"))) << tax.toStdString();
    // value(0) gives an empty string when no line matches, so a missing step fails the next check
    // with a readable message.
    const QString transfer = lines.filter(QStringLiteral(" 160  ")).value(0);
    EXPECT_TRUE(transfer.contains(QStringLiteral("  %..-..сумма       "))) << transfer.toStdString();
}

// The call opens two windows in turn, the step dialog and then the order with the new step on top.
// The step dialog offers the code itself as its task codes, hence "1:150:150" in the table.
TEST_F(OrderEditor, adding_a_code_to_the_order_starts_with_its_step_and_saves_it)
{
    editor.reset();
    GrantCalcSettings();
    ASSERT_TRUE(TGridRange::CanEditCalcOrder());
    QStringList shown;
    ModalDriver driver([&](QDialog& d) {
        // The same function serves both windows and tells them apart by type; whatever is not the
        // step dialog is taken for the order window.
        if (auto* step = qobject_cast<TFormRngIt*>(&d)) {
            shown << step->RzCodeEdit()->text() << step->ZdCodesEdit()->text() << step->NameLabel()->text();
            QApplication::setActiveWindow(step);
            QTest::mouseClick(step->findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
            return;
        }
        auto& order = static_cast<TGridRange&>(d);
        for (int row = 0; row < order.Grid()->rowCount(); ++row)
            shown << order.Grid()->item(row, 1)->text();
        order.Action(QStringLiteral("BtnSave"))->trigger();
    });
    EXPECT_TRUE(AddToCalcOrder(150, QStringLiteral("Премия")));
    EXPECT_EQ(driver.Runs(), 2);
    EXPECT_EQ(shown, (QStringList{"150", "150", "Премия", "150", "100", "200", "300"}));
    EXPECT_EQ(Stored(), (QStringList{"1:150:150", "2:100:", "3:200:", "4:300:"}));
}

// The listing comes from the stored order, so pending edits are saved before it is printed. No
// save is pressed here.
TEST_F(OrderEditor, printing_an_edited_order_saves_it_first)
{
    Row(2);
    GridKey(Qt::Key_U, Qt::ControlModifier);
    QTemporaryDir dir;
    // The name is given without an extension, and the file is then looked for as order.txt.
    dialogs.AnswerFile(dir.filePath(QStringLiteral("order")));
    editor->findChild<QAction*>(QStringLiteral("nPrintPlain"))->trigger();
    EXPECT_EQ(Stored(), (QStringList{"1:100:", "2:300:", "3:200:"}));
    QFile out(dir.filePath(QStringLiteral("order.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The break after the last line would add an empty entry, so empty parts are skipped. Five
    // lines remain: the heading, its rule and three steps, which puts the second step at index 3.
    const QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral(" 300  К выдаче"))) << lines[3].toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("-- Формулы"))) << "without formulas";
}

// Looks the command up by name and runs it as the menu would. The window is modal, so the driver
// has filled shown and rejected the window by the time the command returns.
TEST_F(OrderEditor, the_main_menu_item_opens_the_order_on_its_first_step)
{
    editor.reset();
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nRange"));
    ASSERT_NE(command, nullptr);
    QStringList shown;
    ModalDriver driver([&](QDialog& d) {
        auto& order = static_cast<TGridRange&>(d);
        shown << order.windowTitle() << QString::number(order.Grid()->currentRow());
        d.reject();
    });
    QWidget main;
    (*command)(&main);
    EXPECT_EQ(shown, (QStringList{"Порядок вычислений", "0"}));
}
