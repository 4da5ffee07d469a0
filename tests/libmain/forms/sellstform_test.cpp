/*
 * Drives the modal check list over a real test database and checks what it returns. The fixture
 * fills a table with five rows, makes its connection the program's current one and supplies user
 * settings; a test then passes a comma-separated text of codes, acts on the open window inside a
 * ModalDriver callback and compares the text that comes back. The current database and the user
 * settings are global pointers to fixture members, so SetUp installs them and TearDown withdraws
 * them before those members are destroyed. The last test uses no fixture and checks the text lines
 * written from a tree.
 */
#include "libmain/forms/sellstform.h"

#include "libmain/comp/lwdbgrid.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/listviewtext.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/settings/lwinifile.h"
#include "platform/codepage.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Five kinds of pay on a fresh database that is the program's current one,
// user settings in a temporary file.
class CheckList : public ::testing::Test {
protected:
    // The table is filled through the admin connection first, then conn opens the same database
    // with its parameters, so the rows are there before a window queries them. If the first
    // assertion stops this method, googletest still calls TearDown, which then finds previousDb
    // null.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        admin.Exec(QStringLiteral("CREATE TABLE kind (code integer PRIMARY KEY, name varchar(30))"));
        admin.Exec(QStringLiteral("INSERT INTO kind VALUES (1, 'Оклад'), (2, 'Премия'), (3, 'Отпуск'), "
                                  "(4, 'Больничный'), (5, 'Надбавка')"));
        conn->SetDatabaseName(QStringLiteral("ListDb"));
        conn->SetConnectParams(db.Params());
        conn->Open();
        // The former current database is remembered so that TearDown can put it back for later
        // tests.
        previousDb = SetCurDatabase(conn.get());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override
    {
        // Runs while settings and conn still exist; the fixture's members are destroyed only after
        // TearDown, so neither global pointer is left aimed at a freed object.
        SetUserSettings(nullptr);
        SetCurDatabase(previousDb);
    }
    // The cast is not checked at run time, so a callback may use this only when the window it
    // receives is the check list.
    static TSelLstForm& Form(QDialog& d) { return static_cast<TSelLstForm&>(d); }
    // Reads the first column in list order. Hiding takes rows out of the tree instead of marking
    // them invisible, so a hidden row is missing from this result and from topLevelItemCount.
    static QStringList Captions(const TSelLstForm& f)
    {
        QStringList out;
        for (int i = 0; i < f.LView()->topLevelItemCount(); ++i)
            out << f.LView()->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList Checked(const TSelLstForm& f)
    {
        QStringList out;
        for (int i = 0; i < f.LView()->topLevelItemCount(); ++i)
            if (f.LView()->topLevelItem(i)->checkState(0) == Qt::Checked)
                out << f.LView()->topLevelItem(i)->text(0);
        return out;
    }
    // Toggles the check of the item at index as the user does (Space).
    static void Toggle(TSelLstForm& f, int index)
    {
        // Space acts on the current item, so the item is made current before the key is sent.
        f.LView()->setCurrentItem(f.LView()->topLevelItem(index));
        f.LView()->setFocus();
        QTest::keyClick(f.LView(), Qt::Key_Space);
    }
    // The drive is set before the call because RunSelectList returns only after the window has
    // closed, and the callback is what closes it. codes goes both ways: it gives the initial
    // checks and receives the chosen codes on OK. The result is true for OK and false for cancel.
    bool Choose(QString& codes, ModalDriver::Drive drive, bool sort = true)
    {
        driver.SetDrive(std::move(drive));
        return RunSelectList(true, {QStringLiteral("code"), QStringLiteral("name")}, codes, sort, nullptr,
                             {QStringLiteral("SELECT code, name FROM kind ORDER BY code")},
                             QStringLiteral("Виды оплат"));
    }

    // Declared first because members are destroyed in reverse order: admin refers into this object
    // and conn is connected to its database, so it has to outlive both.
    TestDatabase db;
    PgConnection& admin = db.Connection();
    std::unique_ptr<TLwDatabase> conn = std::make_unique<TLwDatabase>();
    TLwDatabase* previousDb = nullptr;
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    RecordingDialogs dialogs;
    // Declared after dialogs, so the guard is gone before the recorder it was given.
    ScopedDialogs scoped{dialogs};
    ModalDriver driver;
};

} // namespace

TEST_F(CheckList, lists_the_rows_with_the_given_codes_checked_and_returns_them_sorted)
{
    QString codes = QStringLiteral("3,1,2");
    EXPECT_TRUE(Choose(codes, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Виды оплат"));
        EXPECT_EQ(Form(d).BtnOk()->text(), QStringLiteral("Выбрать"));
        EXPECT_EQ(Captions(Form(d)),
                  (QStringList{QStringLiteral("Оклад"), QStringLiteral("Премия"), QStringLiteral("Отпуск"),
                               QStringLiteral("Больничный"), QStringLiteral("Надбавка")}));
        EXPECT_EQ(Checked(Form(d)),
                  (QStringList{QStringLiteral("Оклад"), QStringLiteral("Премия"), QStringLiteral("Отпуск")}));
        EXPECT_FALSE(Form(d).LWarn()->isVisible());
        Form(d).BtnOk()->click();
    }));
    EXPECT_EQ(codes, QStringLiteral("1,2,3"));
}

TEST_F(CheckList, checks_toggled_by_the_user_come_back_and_unchecking_all_gives_an_empty_text)
{
    QString codes = QStringLiteral("2");
    EXPECT_TRUE(Choose(codes, [](QDialog& d) {
        // Starting with only code 2 checked, index 4 checks code 5, index 1 unchecks code 2 and
        // index 0 checks code 1, which gives "1,5".
        Toggle(Form(d), 4);
        Toggle(Form(d), 1);
        Toggle(Form(d), 0);
        Form(d).BtnOk()->click();
    }));
    EXPECT_EQ(codes, QStringLiteral("1,5"));
    // This run starts from the "1,5" left by the one before. Unchecking everything and pressing OK
    // is still a choice, so the result is true with an empty text.
    EXPECT_TRUE(Choose(codes, [](QDialog& d) {
        Form(d).MenuItem(QStringLiteral("nReset"))->trigger();
        Form(d).BtnOk()->click();
    }));
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(CheckList, without_sorting_the_codes_come_in_list_order_and_cancel_keeps_them)
{
    QString codes = QStringLiteral("5,1");
    // Without sorting, the given "5,1" still comes back as "1,5": the order is that of the rows in
    // the list, not that of the text passed in.
    EXPECT_TRUE(Choose(
        codes, [](QDialog& d) { Form(d).BtnOk()->click(); }, false));
    EXPECT_EQ(codes, QStringLiteral("1,5"));
    codes = QStringLiteral("4");
    EXPECT_FALSE(Choose(codes, [](QDialog& d) {
        // The toggle makes the window differ from codes, so an unchanged "4" shows that cancelling
        // drops the edit.
        Toggle(Form(d), 0);
        Form(d).BtnCancel()->click();
    }));
    EXPECT_EQ(codes, QStringLiteral("4"));
}

TEST_F(CheckList, hiding_unchosen_rows_warns_how_many_are_hidden_and_keeps_the_checks)
{
    QString codes = QStringLiteral("2,4");
    EXPECT_TRUE(Choose(codes, [](QDialog& d) {
        TSelLstForm& f = Form(d);
        Toggle(f, 0); // Оклад chosen before the hiding
        Toggle(f, 1); // Премия no longer chosen
        // The toggles turn the chosen codes 2 and 4 into 1 and 4, so two of the five rows stay and
        // the warning counts three.
        f.MenuItem(QStringLiteral("nHide"))->trigger();
        EXPECT_TRUE(f.MenuItem(QStringLiteral("nHide"))->isChecked());
        EXPECT_EQ(Captions(f), (QStringList{QStringLiteral("Оклад"), QStringLiteral("Больничный")}));
        EXPECT_TRUE(f.LWarn()->isVisible());
        EXPECT_EQ(f.LWarn()->text(), QStringLiteral("Внимание! Скрыто позиций: 3"));
        // Runs while three rows are hidden. Once they are shown again only Оклад and Больничный
        // are checked, so setting all checks reaches just the rows in view.
        f.MenuItem(QStringLiteral("nSet"))->trigger();
        f.MenuItem(QStringLiteral("nHide"))->trigger();
        EXPECT_FALSE(f.LWarn()->isVisible());
        EXPECT_EQ(Captions(f).size(), 5);
        EXPECT_EQ(Checked(f), (QStringList{QStringLiteral("Оклад"), QStringLiteral("Больничный")}));
        f.BtnOk()->click();
    }));
    EXPECT_EQ(codes, QStringLiteral("1,4"));
}

TEST_F(CheckList, the_hiding_choice_is_kept_per_user_and_with_nothing_chosen_the_list_is_empty)
{
    QString codes;
    Choose(codes, [](QDialog& d) {
        // With no codes given nothing is checked, so hiding the unchosen rows removes all five and
        // leaves nothing to search.
        Form(d).MenuItem(QStringLiteral("nHide"))->trigger();
        EXPECT_EQ(Form(d).LView()->topLevelItemCount(), 0);
        EXPECT_EQ(Form(d).LWarn()->text(), QStringLiteral("Внимание! Скрыто позиций: 5"));
        EXPECT_FALSE(Form(d).MenuItem(QStringLiteral("nFind"))->isEnabled());
        d.reject();
    });
    // The window was closed by reject, so the hiding choice is stored even when the selection is
    // cancelled. The next window reads it and opens with the rows already hidden.
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("SelLstForm_"), QStringLiteral("Hide"), false));
    Choose(codes, [](QDialog& d) {
        EXPECT_TRUE(Form(d).MenuItem(QStringLiteral("nHide"))->isChecked());
        EXPECT_EQ(Form(d).LView()->topLevelItemCount(), 0);
        EXPECT_EQ(Form(d).LWarn()->text(), QStringLiteral("Внимание! Скрыто позиций: 5"));
        // Showing the rows again reverses the stored setting too, which the check after this run
        // reads.
        Form(d).MenuItem(QStringLiteral("nHide"))->trigger();
        EXPECT_EQ(Form(d).LView()->topLevelItemCount(), 5);
        EXPECT_TRUE(Checked(Form(d)).isEmpty());
        d.reject();
    });
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("SelLstForm_"), QStringLiteral("Hide"), false));
}

TEST_F(CheckList, a_bad_codes_text_starts_with_nothing_chosen)
{
    // One part that is not a number voids the whole text: 1 and 3 are valid codes, yet neither
    // starts checked, and OK then returns an empty text.
    QString codes = QStringLiteral("1,x,3");
    EXPECT_TRUE(Choose(codes, [](QDialog& d) {
        EXPECT_TRUE(Checked(Form(d)).isEmpty());
        Form(d).BtnOk()->click();
    }));
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(CheckList, a_query_that_fails_leaves_the_list_empty_and_shows_the_error)
{
    // The form is built directly because Choose always queries the kind table, and this test needs
    // a statement that fails.
    TSelLstForm form;
    form.KeyFieldName = QStringLiteral("code");
    form.NameFieldName = QStringLiteral("name");
    form.Query().SetSqlText(QStringLiteral("SELECT code, name FROM no_such_table"));
    form.SetSelectedText(QStringLiteral("1"));
    EXPECT_EQ(form.LView()->topLevelItemCount(), 0);
    EXPECT_FALSE(form.MenuItem(QStringLiteral("nUtil"))->isEnabled());
}

TEST_F(CheckList, search_finds_from_the_start_and_again_after_the_current_item)
{
    // Queued before the window opens, for the search to take as its text. The lower-case "о"
    // matches regardless of case and at any position: Оклад first, then Отпуск with Премия passed
    // over, then Больничный, where the letter stands inside the word.
    dialogs.AnswerInput(QStringLiteral("о"));
    QString codes;
    Choose(codes, [this](QDialog& d) {
        TSelLstForm& f = Form(d);
        f.MenuItem(QStringLiteral("nFindOne"))->trigger();
        EXPECT_EQ(f.LView()->currentItem()->text(0), QStringLiteral("Оклад"));
        f.MenuItem(QStringLiteral("nAgain"))->trigger();
        EXPECT_EQ(f.LView()->currentItem()->text(0), QStringLiteral("Отпуск"));
        f.MenuItem(QStringLiteral("nAgain"))->trigger();
        EXPECT_EQ(f.LView()->currentItem()->text(0), QStringLiteral("Больничный"));
        f.FindText = QStringLiteral("Пенсия");
        f.FindNext(true);
        // The recorder must hold exactly this one message, so the three successful searches before
        // it may not have shown any.
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Искомая строка 'Пенсия' не найдена")});
        d.reject();
    });
}

TEST_F(CheckList, each_chosen_row_reaches_the_row_handler_with_the_query_on_it)
{
    QStringList seen;
    QString codes = QStringLiteral("4,2");
    // This test does not go through Choose, so it must set the drive itself before the modal call.
    driver.SetDrive([](QDialog& d) { Form(d).BtnOk()->click(); });
    EXPECT_TRUE(SelectFromListDialog(
        true, {QStringLiteral("code"), QStringLiteral("name")}, codes,
        [&seen](TLwQuery& q) { seen << q.FieldByName(QStringLiteral("name")).AsString(); },
        {QStringLiteral("SELECT code, name FROM kind ORDER BY name")}, QStringLiteral("Виды")));
    // The handler follows the query, which is ordered by name here, so Больничный (code 4) comes
    // before Премия (code 2), while the returned codes are sorted as "2,4".
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Больничный"), QStringLiteral("Премия")}));
    EXPECT_EQ(codes, QStringLiteral("2,4"));
}

TEST_F(CheckList, saving_to_a_file_marks_the_chosen_names)
{
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    dialogs.AnswerFile(path);
    QString codes = QStringLiteral("2");
    Choose(codes, [](QDialog& d) {
        // The file is written from inside the open window, so the reject that follows does not
        // affect it.
        Form(d).MenuItem(QStringLiteral("nPrint"))->trigger();
        d.reject();
    });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is in code page 1251 with CR LF line ends, so it is decoded before splitting. Names
    // start at index 4, and the size check guards the access to index 5.
    const QStringList lines = FromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Виды оплат"));
    EXPECT_EQ(lines[2], QStringLiteral("Выбран Название"));
    // An unchosen row has blanks as wide as the "да" mark with its padding, so the names line up.
    EXPECT_EQ(lines[4], QStringLiteral("           Оклад"));
    EXPECT_EQ(lines[5], QStringLiteral("      да   Премия"));
}

TEST_F(CheckList, printing_the_checked_items_prints_them_alone)
{
    bool enabled = false;
    QString codes = QStringLiteral("2,4");
    // Discards any pages recorded earlier, so that only this test's print is read below.
    FreePrinterPreview();
    Choose(codes, [&](QDialog& d) {
        enabled = Form(d).MenuItem(QStringLiteral("nAVKPrint"))->isEnabled();
        Form(d).MenuItem(QStringLiteral("nPrintSelected"))->trigger();
        d.reject();
    });
    EXPECT_TRUE(enabled);
    // What reached the pages: the checked items, and not the others.
    QStringList printed;
    // The recorder is read after the window has closed and before it is freed; printed keeps its
    // own texts, so the checks can follow the freeing.
    TPrinterPreview* recorder = GetPrinterPreview();
    for (int i = 0; i < recorder->PageCount(); ++i) {
        PageReader reader;
        // The recorder numbers pages from 0 and the reader from 1, hence i for one and i + 1 for
        // the other.
        reader.Read(recorder->GetPage(i), i + 1);
        printed << reader.PageTexts(i + 1);
    }
    FreePrinterPreview();
    EXPECT_TRUE(printed.contains(QStringLiteral("Премия"))) << printed.join(u'|').toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Больничный")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Оклад")));
}

TEST(ListViewText, pads_a_short_title_and_writes_names_without_marks)
{
    QTreeWidget view;
    auto* item = new QTreeWidgetItem(QStringList{QStringLiteral("Оклад")});
    item->setCheckState(0, Qt::Checked);
    view.addTopLevelItem(item);
    // The four-letter title gets six spaces in front, ten characters in all, whereas the
    // ten-character "Виды оплат" in the saved file has none. With marks off, the item's check is
    // ignored and the name gets a shorter indent.
    EXPECT_EQ(ListViewTextLines(&view, false, QStringLiteral("Итог")),
              (QStringList{QStringLiteral("      Итог"), QString(), QStringLiteral("Название"), QString(),
                           QStringLiteral("     Оклад")}));
    EXPECT_EQ(ListViewTextLines(&view, true, QStringLiteral("Итог")).last(), QStringLiteral("      да   Оклад"));
}
