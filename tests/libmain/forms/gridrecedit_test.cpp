/*
 * Tests the window that lists the fields of a record or dataset, one grid row per field, and can
 * write edited values back to the table. The main fixture swaps the modal loop for a runner that
 * copies the window's state into `seen` and then calls the test's `inside` hook. A test therefore
 * sets `inside` before it calls ShowRecordSpy, and checks `seen` or the database afterwards. Tests
 * that save through the window's commands first call Maintenance. The SpyRows tests fill the
 * window without showing it and call WriteSpyRows directly, and the last tests check how dates are
 * turned into text and back.
 */
#include "libmain/forms/gridrecedit.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwspylist.h"
#include "libmain/forms/frameworkspies.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the user saw in the spy window, and what the runner did in it.
struct SpyRun {
    // Counts opened windows, so 0 after a call proves that nothing was shown.
    int runs = 0;
    QString caption;
    QString subType;
    QStringList columns;
    QMap<QString, QStringList> rows; // field name → the row's texts
    bool editable = false;
    bool commands = false;
};

// The record spy over table spydoc of session A; the window is driven by a
// runner instead of a modal loop.
class RecordSpy : public DocToolsTest {
protected:
    void SetUp() override
    {
        // The base goes first because the table below is created through its admin connection.
        DocToolsTest::SetUp();
        admin.Exec(QStringLiteral("CREATE TABLE spydoc (id integer PRIMARY KEY, name varchar(30), code char(4), "
                                  "summa numeric(19,4), made timestamp, qty integer)"));
        // Row 2 fills only id and name, which gives the null marks something to show next to a
        // field with a value.
        admin.Exec(QStringLiteral("INSERT INTO spydoc VALUES (1, 'Приказ', 'A1', 10.5, '2024-03-05 10:20:30', 7), "
                                  "(2, 'Акт', NULL, NULL, NULL, NULL)"));
        // The runner captures this, so TearDown has to put the previous one back before the
        // fixture is gone.
        previousRunner = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& form) {
            auto* spy = dynamic_cast<TGridRecEdit*>(&form);
            EXPECT_NE(spy, nullptr);
            // ASSERT_ macros need a function returning void, so this runner checks with EXPECT and
            // leaves by hand before the null pointer is used.
            if (!spy)
                return int(QDialog::Rejected);
            // Recording comes before the hook, so `seen` describes the window as it opened, not as
            // the test left it.
            Record(*spy);
            if (inside)
                inside(*spy);
            // The result is Rejected whether or not a command ran, so what a test finds saved
            // depends on the triggered command and not on how the window closed.
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        SetModalRunner(previousRunner);
        arm.reset();
        DocToolsTest::TearDown();
    }

    void Record(TGridRecEdit& spy)
    {
        // The count grows over the whole test, while the other members are overwritten by each
        // window, so a test with two windows sees the rows of the last one.
        ++seen.runs;
        spy.show();
        QApplication::processEvents();
        seen.caption = spy.windowTitle();
        seen.subType = spy.GetSubType();
        seen.editable = spy.MTable()->CanModify();
        // One command stands for the group: the popup menu holds nSaveRec only when the record may
        // be changed.
        seen.commands = spy.PopupMenu()->findChild<QAction*>(QStringLiteral("nSaveRec")) != nullptr;
        TLwDBGridModel* model = spy.Grid()->GridModel();
        seen.columns.clear();
        for (int c = 0; c < model->columnCount(); ++c)
            seen.columns << model->Column(c)->fieldName;
        seen.rows.clear();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList texts;
            for (int c = 0; c < model->columnCount(); ++c)
                texts << model->index(r, c).data().toString();
            // Column 0 is NN and column 1 is FieldName, so rows are looked up by field name and
            // value(2) of a row is its Value text.
            seen.rows.insert(texts.value(1), texts);
        }
    }
    // Sets both conditions of maintenance mode: the administrator flag and the /Pemral argument of
    // a newly made current arm. Call it before the window opens, since the window is recorded as
    // soon as it is shown.
    void Maintenance(bool adminUser, bool maintenanceSwitch)
    {
        a->IsAdmin = adminUser;
        QStringList arguments{QStringLiteral("wagebook")};
        if (maintenanceSwitch)
            arguments << QStringLiteral("/Pemral");
        arm = std::make_unique<TVirtualArm>(arguments);
        arm->SetCurrent();
    }
    std::unique_ptr<TTableRec> ReadRec(int id)
    {
        auto rec = std::make_unique<TTableRec>(QStringLiteral("A"), QStringLiteral("spydoc"), QStringLiteral("id"));
        // A failed read is reported but does not stop the test, because a function that returns a
        // value cannot use ASSERT.
        EXPECT_TRUE(rec->ReadByKey(id));
        return rec;
    }
    // Types a value into the row of the field, as the grid's editor takes it.
    static void SetCell(TGridRecEdit& spy, const QString& field, const QString& column, const QString& value)
    {
        TMTable& t = *spy.MTable();
        // Locate also moves the table to the found row, which is the row written next and stays
        // current afterwards. If the field is missing, ASSERT leaves only this helper and the
        // caller goes on.
        ASSERT_TRUE(t.Locate(QStringLiteral("FieldName"), field, loCaseInsensitive));
        t.SetRowValue(t.CurrentRow(), t.FieldIndex(column), value);
    }
    static void Command(TGridRecEdit& spy, const char* name)
    {
        // findChild searches all descendants by object name, so the item is found in a submenu
        // too. It is absent when the record is shown read-only.
        QAction* item = spy.PopupMenu()->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    // Gives the first column of the first row, so a query should select the one value of interest.
    QVariant Db(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0); }

    TModalRunner previousRunner;
    std::unique_ptr<TVirtualArm> arm;
    // May stay empty, and then the window is only recorded. It stays set for later windows of the
    // same test until it is replaced, and it often captures the test's locals by reference.
    std::function<void(TGridRecEdit&)> inside;
    SpyRun seen;
};

TEST_F(RecordSpy, alt_i_on_a_grid_with_an_open_dataset_shows_the_fields_of_its_current_row)
{
    InstallFrameworkSpies();
    SpyList().Install();
    TDocTools* tools = Open();
    // Rows count from 0, so this is the second document, the one whose id is expected to be 2
    // below.
    tools->GetDataSet()->SetCurrentRow(1);
    QTest::keyClick(tools->Grid(), Qt::Key_I, Qt::AltModifier);
    // The spies are removed before the first ASSERT, because a failed one returns at once and
    // would leave them installed for later tests.
    SpyList().Uninstall();

    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.caption, QStringLiteral("TLwQuery-A"));
    EXPECT_EQ(seen.subType, QStringLiteral("DataSetInfo"));
    EXPECT_EQ(seen.columns, (QStringList{"NN", "FieldName", "Value", "DisplayLabel", "Visible", "ReadOnly", "IsNull",
                                         "ClassName", "Size"}));
    // In column order this reads: visible yes, read-only yes, null no, where Да is yes and Нет is
    // no.
    EXPECT_EQ(seen.rows.value(QStringLiteral("name")),
              (QStringList{"1", "name", "Счёт", "name", "Да", "Да", "Нет", "ftString", "30"}));
    EXPECT_EQ(seen.rows.value(QStringLiteral("id")).value(2), QStringLiteral("2"));
    EXPECT_FALSE(seen.editable);
}

TEST_F(RecordSpy, alt_i_on_a_grid_whose_dataset_is_closed_does_nothing_special)
{
    InstallFrameworkSpies();
    SpyList().Install();
    TDocTools* tools = Open();
    // Only the dataset is closed; the grid still exists and receives the key, so the test covers
    // the check on the dataset and not a missing grid.
    tools->GetDataSet()->Close();
    QTest::keyClick(tools->Grid(), Qt::Key_I, Qt::AltModifier);
    SpyList().Uninstall();
    EXPECT_EQ(seen.runs, 0);
}

TEST_F(RecordSpy, a_record_shows_its_fields_with_dates_and_null_marks)
{
    auto rec = ReadRec(1);
    ShowRecordSpy(rec.get());
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.caption, QStringLiteral("TTableRec(spydoc)-A"));
    EXPECT_EQ(seen.subType, QStringLiteral("TableRecInfo"));
    // A record has no Visible column, so the columns after it move one place left against the
    // dataset layout: IsNull is 5, ClassName 6 and Size 7, instead of 6, 7 and 8.
    EXPECT_FALSE(seen.columns.contains(QStringLiteral("Visible")));
    EXPECT_EQ(seen.rows.value(QStringLiteral("made")).value(2), QStringLiteral("05.03.2024 10:20:30"));
    EXPECT_EQ(seen.rows.value(QStringLiteral("name")).value(6), QStringLiteral("TFldString"));
    EXPECT_EQ(seen.rows.value(QStringLiteral("name")).value(7), QStringLiteral("30"));

    auto empty = ReadRec(2);
    ShowRecordSpy(empty.get());
    // In record 2 summa is NULL and name is 'Акт', so one window shows both null marks.
    EXPECT_EQ(seen.rows.value(QStringLiteral("summa")).value(5), QStringLiteral("Да"));
    EXPECT_EQ(seen.rows.value(QStringLiteral("name")).value(5), QStringLiteral("Нет"));
}

TEST_F(RecordSpy, a_record_without_fields_or_a_closed_dataset_opens_nothing)
{
    // Two different sources with nothing to show: a record with no fields and a table that was
    // never opened.
    TFldsRec none;
    ShowRecordSpy(&none);
    TMTable closed;
    ShowRecordSpy(&closed);
    EXPECT_EQ(seen.runs, 0);
}

// Here editable is the expected outcome for the mode itself, for the values and for the commands
// alike.
struct MaintenanceCase {
    bool admin;
    bool maintenanceSwitch;
    bool editable;
};

class RecordSpyMaintenance : public RecordSpy, public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(RecordSpyMaintenance, values_can_be_edited_only_by_an_administrator_started_with_the_switch)
{
    Maintenance(GetParam().admin, GetParam().maintenanceSwitch);
    EXPECT_EQ(IsMaintenanceMode(), GetParam().editable);
    auto rec = ReadRec(1);
    ShowRecordSpy(rec.get());
    EXPECT_EQ(seen.editable, GetParam().editable);
    EXPECT_EQ(seen.commands, GetParam().editable);
}

// All four combinations are listed; only the last, with both conditions true, allows editing.
INSTANTIATE_TEST_SUITE_P(Users, RecordSpyMaintenance,
                         ::testing::Values(MaintenanceCase{false, false, false}, MaintenanceCase{false, true, false},
                                           MaintenanceCase{true, false, false}, MaintenanceCase{true, true, true}));

TEST_F(RecordSpy, an_edited_value_typed_into_the_grid_is_saved_under_the_document_lock)
{
    Maintenance(true, true);
    auto rec = ReadRec(1);
    bool lockedWhileOpen = false;
    inside = [&](TGridRecEdit& spy) {
        // Counted while the window is open and before the save; the last check of the test expects
        // the lock to be gone once the window has closed.
        lockedWhileOpen = Db(QStringLiteral("SELECT count(*) FROM LwDocLocks WHERE DocId = '1'")).toInt() == 1;
        TLwDBGrid* grid = spy.Grid();
        TMTable& t = *spy.MTable();
        ASSERT_TRUE(t.Locate(QStringLiteral("FieldName"), QStringLiteral("name"), 0));
        grid->setFocus();
        // Column 2 is Value, after NN and FieldName.
        grid->SetCurrentColumn(2);
        // A typed character opens the cell's editor with it.
        QTest::keyClick(grid, 'N');
        auto* editor = grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("o 15"));
        // Return ends the cell edit first, so the row holds the whole text, "N" plus "o 15", when
        // the save command reads it.
        QTest::keyClick(editor, Qt::Key_Return);
        Command(spy, "nSaveRec");
    };
    ShowRecordSpy(rec.get());
    EXPECT_TRUE(lockedWhileOpen);
    EXPECT_EQ(Db(QStringLiteral("SELECT name FROM spydoc WHERE id = 1")).toString(), QStringLiteral("No 15"));
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM LwDocLocks")).toInt(), 0);
}

TEST_F(RecordSpy, emptied_values_become_null_or_the_empty_text_as_the_null_mark_says)
{
    Maintenance(true, true);
    auto rec = ReadRec(1);
    inside = [&](TGridRecEdit& spy) {
        // Three emptied values end differently. The name keeps its null mark Нет and becomes an
        // empty text; code gets the mark Да and becomes NULL; summa is a number, which has no
        // empty text, so it becomes NULL with its mark untouched.
        SetCell(spy, QStringLiteral("name"), QStringLiteral("Value"), QString());
        SetCell(spy, QStringLiteral("code"), QStringLiteral("Value"), QString());
        SetCell(spy, QStringLiteral("code"), QStringLiteral("IsNull"), QStringLiteral("Да"));
        SetCell(spy, QStringLiteral("summa"), QStringLiteral("Value"), QString());
        SetCell(spy, QStringLiteral("made"), QStringLiteral("Value"), QStringLiteral("01.02.2025 08:00:00.250"));
        Command(spy, "nSaveRec");
    };
    ShowRecordSpy(rec.get());
    // The server formats the timestamp itself, so the milliseconds are checked as stored and not
    // as the client would display them. The untouched qty must still be 7.
    const PgResult row = admin.Exec(QStringLiteral("SELECT name IS NULL, name, code IS NULL, summa IS NULL, "
                                                   "to_char(made, 'DD.MM.YYYY HH24:MI:SS.MS'), qty FROM spydoc "
                                                   "WHERE id = 1"));
    EXPECT_EQ(row.ValueAt(0, 0).toBool(), false);
    EXPECT_EQ(row.ValueAt(0, 1).toString(), QString());
    EXPECT_EQ(row.ValueAt(0, 2).toBool(), true);
    EXPECT_EQ(row.ValueAt(0, 3).toBool(), true);
    EXPECT_EQ(row.ValueAt(0, 4).toString(), QStringLiteral("01.02.2025 08:00:00.250"));
    EXPECT_EQ(row.ValueAt(0, 5).toInt(), 7);
}

TEST_F(RecordSpy, a_record_can_be_added_as_a_copy_and_deleted)
{
    Maintenance(true, true);
    auto rec = ReadRec(1);
    inside = [&](TGridRecEdit& spy) {
        // The key has to change before the add, because id is the primary key and a second row
        // with id 1 would be refused.
        SetCell(spy, QStringLiteral("id"), QStringLiteral("Value"), QStringLiteral("5"));
        Command(spy, "nAddRec");
    };
    ShowRecordSpy(rec.get());
    EXPECT_EQ(Db(QStringLiteral("SELECT name FROM spydoc WHERE id = 5")).toString(), QStringLiteral("Приказ"));

    auto added = ReadRec(5);
    inside = [&](TGridRecEdit& spy) { Command(spy, "nDelRec"); };
    ShowRecordSpy(added.get());
    // Two rows at the start, plus the copy, minus the copy.
    EXPECT_EQ(Db(QStringLiteral("SELECT count(*) FROM spydoc")).toInt(), 2);
}

TEST_F(RecordSpy, a_document_another_session_holds_is_shown_read_only)
{
    Maintenance(true, true);
    // The lock is taken before the window opens and held by a separate session. Maintenance mode
    // is fully on, so the lock alone makes the window read-only.
    DocHolder holder(admin, db.Params(), QStringLiteral("petrov"));
    holder.Lock(QStringLiteral("spydoc"), QStringLiteral("1"), QStringLiteral("КАДР-2"));
    auto rec = ReadRec(1);
    ShowRecordSpy(rec.get());
    EXPECT_FALSE(seen.editable);
    EXPECT_FALSE(seen.commands);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Запись заблокирована")));
}

TEST_F(RecordSpy, closing_without_a_command_writes_nothing)
{
    Maintenance(true, true);
    auto rec = ReadRec(1);
    // The edit reaches only the window's own table; without nSaveRec it must not get to the
    // database.
    inside = [&](TGridRecEdit& spy) { SetCell(spy, QStringLiteral("name"), QStringLiteral("Value"), "Иное"); };
    ShowRecordSpy(rec.get());
    EXPECT_EQ(Db(QStringLiteral("SELECT name FROM spydoc WHERE id = 1")).toString(), QStringLiteral("Приказ"));
}

TEST_F(RecordSpy, rows_cannot_be_added_or_deleted_in_the_window)
{
    Maintenance(true, true);
    auto rec = ReadRec(1);
    int rowsAfter = 0;
    inside = [&](TGridRecEdit& spy) {
        TMTable& t = *spy.MTable();
        const int before = t.RecordCount();
        // Append and Delete are refused even in maintenance mode, because each row stands for a
        // field of the record. The keys below must be ignored too, without a message.
        EXPECT_THROW(t.Append(), EAbort);
        EXPECT_THROW(t.Delete(), EAbort);
        QTest::keyClick(spy.Grid(), Qt::Key_Delete);
        QTest::keyClick(spy.Grid(), Qt::Key_Insert);
        // Holds the change in the number of rows, not the number itself, so 0 means that none came
        // or went.
        rowsAfter = t.RecordCount() - before;
    };
    ShowRecordSpy(rec.get());
    EXPECT_EQ(rowsAfter, 0);
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
}

TEST_F(RecordSpy, the_create_table_script_of_a_record_is_accepted_by_the_server)
{
    QString caption;
    QStringList script;
    // The viewer writes into this test's locals by reference, so the previous one is restored as
    // soon as the window has closed and before an ASSERT can return.
    const TSpyScriptViewer previous = SetSpyScriptViewer([&](const QString& c, const QStringList& lines) {
        caption = c;
        script = lines;
    });
    auto rec = ReadRec(1);
    inside = [&](TGridRecEdit& spy) {
        QAction* item = spy.UtilsMenu()->findChild<QAction*>(QStringLiteral("nCreateTableScript"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    };
    ShowRecordSpy(rec.get());
    SetSpyScriptViewer(previous);
    EXPECT_EQ(caption, QStringLiteral("Запрос создания таблицы"));
    ASSERT_FALSE(script.isEmpty());
    // The script would clash with the existing spydoc, so the name is replaced throughout before
    // it is run. The copy must have the same 6 columns.
    const QString sql = script.join(u'\n').replace(QStringLiteral("spydoc"), QStringLiteral("spycopy"));
    admin.Exec(sql);
    EXPECT_EQ(
        Db(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 'spycopy'")).toInt(), 6);
}

TEST_F(RecordSpy, a_dataset_without_a_script_builder_says_so)
{
    // An open table with one field and no rows is still enough for the window to open, unlike a
    // closed one.
    TMTable table;
    table.AddField(QStringLiteral("n"), ftInteger);
    table.Open();
    inside = [&](TGridRecEdit& spy) { spy.ShowScript(1); };
    ShowRecordSpy(&table);
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Ошибка создания скрипта")});
}

// The rows of a spy over record 1, for the write-back alone.
class SpyRows : public RecordSpy {
protected:
    // SetSource fills the rows without a modal run, so the runner, `seen` and `inside` play no
    // part in these tests.
    void Fill(TGridRecEdit& spy, TTableRec& rec) { ASSERT_TRUE(spy.SetSource(&rec)); }
};

TEST_F(SpyRows, a_field_the_record_lacks_stops_the_write_and_nothing_is_changed)
{
    auto rec = ReadRec(1);
    TGridRecEdit spy;
    Fill(spy, *rec);
    TMTable& t = *spy.MTable();
    // Maintenance mode is not on here, so the table has to be made writable by hand.
    t.SetReadOnly(false);
    SetCell(spy, QStringLiteral("name"), QStringLiteral("Value"), "Иное");
    // The unknown name goes into the last row, after the valid edit of name. This shows that an
    // error found late leaves the earlier values unapplied, both in the record and in the
    // database.
    t.Last();
    // FieldName is a read-only column of its own, apart from the table's read-only state.
    t.FieldByName(QStringLiteral("FieldName")).SetReadOnly(false);
    t.SetRowValue(t.CurrentRow(), t.FieldIndex(QStringLiteral("FieldName")), QStringLiteral("nosuch"));

    EXPECT_FALSE(WriteSpyRows(*rec, t, TActionSet().set(kOpChange)));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Поле nosuch не найдено")});
    EXPECT_EQ(rec->FieldByName(QStringLiteral("name"))->GetAsString(), QStringLiteral("Приказ"));
    EXPECT_EQ(Db(QStringLiteral("SELECT name FROM spydoc WHERE id = 1")).toString(), QStringLiteral("Приказ"));
}

TEST_F(SpyRows, a_value_the_field_refuses_is_reported_and_nothing_is_written)
{
    auto rec = ReadRec(1);
    TGridRecEdit spy;
    Fill(spy, *rec);
    spy.MTable()->SetReadOnly(false);
    SetCell(spy, QStringLiteral("name"), QStringLiteral("Value"), "Иное");
    // The word means "yesterday" and cannot be read as a timestamp. The good value of name must be
    // dropped with it, so one refused field cancels the whole write.
    SetCell(spy, QStringLiteral("made"), QStringLiteral("Value"), "вчера");

    EXPECT_FALSE(WriteSpyRows(*rec, *spy.MTable(), TActionSet().set(kOpChange)));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("вчера")));
    EXPECT_EQ(rec->FieldByName(QStringLiteral("name"))->GetAsString(), QStringLiteral("Приказ"));
    EXPECT_EQ(Db(QStringLiteral("SELECT name FROM spydoc WHERE id = 1")).toString(), QStringLiteral("Приказ"));
}

// The name becomes part of the test's name; an empty text means that the value is shown as
// nothing.
struct DateCase {
    const char* name;
    TDateTime value;
    const char* text;
};

class SpyDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(SpyDates, are_written_day_first_with_the_time_when_there_is_one)
{
    EXPECT_EQ(FormatSpyDateTime(GetParam().value), QString::fromUtf8(GetParam().text));
    // An empty text is not parsed back, since it has lost the value: 1 June 1900 prints as "" just
    // as no date does.
    if (*GetParam().text) {
        EXPECT_EQ(ParseSpyDateTime(QString::fromUtf8(GetParam().text)), GetParam().value);
    }
}

// The time is left out when there is none, and 45 milliseconds are padded to ".045". A time
// without a date prints alone, with seconds: 8:05 gives "08:05:00". Case names may hold only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Values, SpyDates,
    ::testing::Values(
        DateCase{"date", TDateTime::FromDate(2024, 3, 5), "05.03.2024"},
        DateCase{"date_and_time", TDateTime::FromDate(2024, 3, 5) + TDateTime::FromTime(10, 20, 30).Value(),
                 "05.03.2024 10:20:30"},
        DateCase{"milliseconds", TDateTime::FromDate(1999, 12, 31) + TDateTime::FromTime(23, 59, 59, 45).Value(),
                 "31.12.1999 23:59:59.045"},
        DateCase{"time_alone", TDateTime::FromTime(8, 5), "08:05:00"}, DateCase{"no_date", TDateTime(), ""},
        DateCase{"before_1901_shows_no_date", TDateTime::FromDate(1900, 6, 1), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpyDateText, that_is_no_date_is_refused)
{
    // A day past the end of the month is refused, not carried over into March; an hour of 25 and a
    // plain word are refused as well.
    EXPECT_THROW(ParseSpyDateTime(QStringLiteral("31.02.2024")), Exception);
    EXPECT_THROW(ParseSpyDateTime(QStringLiteral("25:00")), Exception);
    EXPECT_THROW(ParseSpyDateTime(QStringLiteral("завтра")), Exception);
}

} // namespace
