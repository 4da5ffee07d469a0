/*
 * Checks the menu commands that end in the SQL console: widening a character column and loading a
 * service packet. The fixture installs one modal runner that tells the windows apart by class,
 * picks the table in the chooser, hands the widening dialog to onWiden and copies the console's
 * text. A test therefore sets table, onWiden and runConsole before Choose, which returns after the
 * windows are done, and reads consoleText afterwards. An empty consoleText means that no script
 * reached the console.
 */
#include "admin/gui/formtblcolexp.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/gui/tablechooser.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "platform/codepage.h"
#include "tests/admin/gui/admstart.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Gatehouse's main window with every modal window driven by the test: the
// table chooser picks the table given, the widening dialog and the console
// are handed to the test's steps.
class ServiceTools : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        // The quotes keep the capital in "Kladr". Its name column is the one with a length to
        // widen, as code is int and memo is text; the table plain has no such column.
        db_.Connection().Exec(
            QStringLiteral("CREATE TABLE \"Kladr\" (code int NOT NULL, name varchar(20) COLLATE ci NOT NULL, "
                           "memo text); INSERT INTO \"Kladr\" VALUES (1, 'Москва', NULL);"
                           "CREATE TABLE plain (t text, n int)"));
        // The runner shows the window itself, so that it has a layout to click on, and returns the
        // result the clicks left in it. It captures this, so it must not outlive the fixture.
        SetModalRunner([this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            if (auto* chooser = qobject_cast<TTableChooser*>(&d)) {
                // MatchFixedString ignores case unless told otherwise, and value(0) gives null
                // when nothing is found.
                QListWidgetItem* item = chooser->List()->findItems(table, Qt::MatchFixedString).value(0);
                EXPECT_NE(item, nullptr) << table.toStdString();
                chooser->List()->setCurrentItem(item);
                QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
            } else if (auto* widen = qobject_cast<TFormTblColExp*>(&d)) {
                // With no steps set the dialog is left untouched, and its result stays that of a
                // rejected one.
                if (onWiden)
                    onWiden(*widen);
            } else if (auto* console = qobject_cast<TformSqlExec*>(&d)) {
                // The text is taken before the script runs, so it is what the command put there.
                consoleText = console->eSql()->toPlainText();
                if (runConsole)
                    console->nExecClick();
            } else {
                // An unexpected window fails the test by its class name, but the runner still
                // returns and the program goes on.
                ADD_FAILURE() << d.metaObject()->className();
            }
            return d.result();
        });
    }
    void TearDown() override
    {
        // Removed before the base TearDown, so a window opened while closing down cannot reach
        // this runner.
        SetModalRunner(nullptr);
        AdmStartTest::TearDown();
    }
    QString table;
    std::function<void(TFormTblColExp&)> onWiden;
    // Off by default: the script is then read but not executed.
    bool runConsole = false;
    QString consoleText;
};

} // namespace

TEST_F(ServiceTools, a_column_widened_from_the_menu_reaches_the_database_through_the_console)
{
    Open();
    table = QStringLiteral("Kladr");
    runConsole = true;
    QStringList offered;
    onWiden = [&](TFormTblColExp& d) {
        // The first 29 characters are the 24 of the wording with its spaces and the 5 of 'Kladr';
        // the rest of the title is not checked.
        EXPECT_EQ(d.windowTitle().left(29), QStringLiteral("Расширения поля таблицы Kladr"));
        for (int i = 0; i < d.EField()->count(); ++i)
            offered << d.EField()->itemText(i);
        EXPECT_EQ(d.ESize()->text(), QStringLiteral("20"));
        Shot(d, QStringLiteral("tblcolexp"));
        // Without selecting first, the typed 40 would join the 20 already in the field.
        d.ESize()->selectAll();
        TypeText(d.ESize(), QStringLiteral("40"));
        QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
    };
    Choose("nTblColExp");
    EXPECT_EQ(offered, QStringList{QStringLiteral("\"name\" varchar(20) COLLATE \"ci\" NOT NULL")});
    // The script repeats the collation because ALTER COLUMN TYPE without COLLATE falls back to the
    // type's default one.
    EXPECT_TRUE(consoleText.endsWith(
        QStringLiteral("ALTER TABLE \"Kladr\" ALTER COLUMN \"name\" TYPE varchar(40) COLLATE \"ci\"")))
        << consoleText.toStdString();
    // PostgreSQL stores a varchar length plus 4, so 44 stands for 40. With attnotnull in the
    // condition, a lost NOT NULL would leave no row to read.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT atttypmod - 4 FROM pg_attribute WHERE attrelid = '\"Kladr\"'::regclass "
                                    "AND attname = 'name' AND attnotnull")),
              40);
}

TEST_F(ServiceTools, an_unchanged_size_is_asked_about_and_no_keeps_the_dialog_open)
{
    Open();
    table = QStringLiteral("Kladr");
    bool stayed = false;
    onWiden = [&](TFormTblColExp& d) {
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        dialogs_.AnswerMessage(mrNo);
        QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
        // Visibility is noted after each refused OK, as the Cancel at the end closes the dialog in
        // any case.
        stayed = d.isVisible();
        d.ESize()->selectAll();
        TypeText(d.ESize(), QStringLiteral("2x"));
        QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
        stayed = stayed && d.isVisible();
        QTest::mouseClick(d.BtnCancel(), Qt::LeftButton);
    };
    Choose("nTblColExp");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Размер не менялся! Продолжаем?"),
                                                    QStringLiteral("\"2x\" - недопустимое значение размера")}));
    EXPECT_TRUE(consoleText.isEmpty());
}

TEST_F(ServiceTools, a_table_without_character_columns_has_nothing_to_widen)
{
    Open();
    table = QStringLiteral("plain");
    // The steps serve as a trap: the message has to come before any widening dialog is shown.
    onWiden = [](TFormTblColExp&) { ADD_FAILURE() << "dialog shown"; };
    Choose("nTblColExp");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет расширяемых полей")});
}

TEST_F(ServiceTools, a_column_another_administrator_widened_meanwhile_is_not_scripted_from_what_was_read)
{
    Open();
    table = QStringLiteral("Kladr");
    onWiden = [&](TFormTblColExp& d) {
        // The second administrator widens the column while the dialog is open.
        db_.Connection().Exec(QStringLiteral("ALTER TABLE \"Kladr\" ALTER COLUMN name TYPE varchar(30) COLLATE ci"));
        d.ESize()->selectAll();
        // 25 is wider than the 20 the dialog read but narrower than the 30 now in the database, so
        // a script made from the old size would shrink the column.
        TypeText(d.ESize(), QStringLiteral("25"));
        QTest::mouseClick(d.BtnOk(), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(d.BtnCancel(), Qt::LeftButton);
    };
    Choose("nTblColExp");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Размер поля \"name\" уже изменен другим пользователем: 30")});
    EXPECT_TRUE(consoleText.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT atttypmod - 4 FROM pg_attribute WHERE attrelid = '\"Kladr\"'::regclass "
                                    "AND attname = 'name'")),
              30);
}

TEST_F(ServiceTools, a_service_packet_is_converted_into_the_console_and_its_folder_remembered)
{
    QTemporaryDir packets;
    ASSERT_TRUE(packets.isValid());
    QFile file(packets.filePath(QStringLiteral("pack.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The packet is written in code page 1251 with CRLF line ends. It holds plain SQL, GO and a
    // table block, whose opening line names the columns and whose closing tag differs from it in
    // case.
    file.write(ToCp1251(QStringLiteral("DELETE FROM \"Kladr\"\r\nGO\r\n<#\"Kladr\" code,name>\r\n2,'O''Brien \\ ; "
                                       "--'\r\n3,'Тверь'\r\n</\"kladr\">\r\n")));
    // Closing writes out the buffer before the program opens the same file.
    file.close();
    Open();
    runConsole = true;
    dialogs_.AnswerFile(file.fileName());
    Choose("nLoadServicePacket");
    EXPECT_EQ(dialogs_.Calls().value(0).caption, QStringLiteral("Выбор файла пакета"));
    // Line ends become LF and each data line becomes one INSERT. The doubled quote, backslash,
    // semicolon and dashes inside the literal pass through unchanged.
    EXPECT_EQ(consoleText,
              QStringLiteral("DELETE FROM \"Kladr\"\nGO\nINSERT INTO \"Kladr\"(code,name) VALUES (2,'O''Brien "
                             "\\ ; --');\nINSERT INTO \"Kladr\"(code,name) VALUES (3,'Тверь');"));
    // The packet's DELETE has removed 'Москва', so codes 2 and 3 remain, and the doubled quote is
    // read back as a single one.
    EXPECT_EQ(
        db_.Connection().Exec(QStringLiteral("SELECT string_agg(name, '|' ORDER BY code) FROM \"Kladr\"")).TextAt(0, 0),
        QStringLiteral("O'Brien \\ ; --|Тверь"));
    EXPECT_EQ(usr_->ReadString(QStringLiteral("FormMain"), QStringLiteral("LastPacketDir"), QString()), packets.path());

    // The next choice starts in that folder; a cancelled one changes nothing.
    consoleText.clear();
    // No file answer is queued this time, which stands for a cancelled choice. The text was
    // cleared above because the runner sets it just when a console opens.
    Choose("nLoadServicePacket");
    EXPECT_EQ(dialogs_.Calls().last().value, packets.path());
    EXPECT_TRUE(consoleText.isEmpty());
}
