/*
 * Checks the window that reports a failed query: what it shows, the text report it builds, and how
 * that report is saved, mailed and searched. The base fixture swaps in its own dialogs, describes
 * a database and fills the form with a two-line faulty statement, so each test starts from a form
 * that already holds an error. A derived fixture adds a user settings file for the tests of fonts,
 * colours and window size. Dialogs, user settings, product name and mail opener are shared by the
 * whole process, so whoever replaces one has to put it back.
 */
#include "libmain/comp/sqlhighlighter.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/update/versioninfo.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Answers at once instead of opening windows. Message texts are collected in shown, while a test
// sets saveAs and inputAnswer before the click that will need them. InputQuery reports success
// each time, so a cancelled prompt cannot be played with this class.
class SeamDialogs : public IDialogs {
public:
    QString saveAs;
    QStringList shown;
    QString inputAnswer;
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons, const QString&) override
    {
        shown << text;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString& value) override
    {
        value = inputAnswer;
        return true;
    }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return saveAs; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

class FormSqlCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous dialogs are kept for TearDown. The replacement is a member of the fixture,
        // and the process must not go on pointing at it once the fixture is gone.
        previous = SetDialogs(&dialogs);
        // The name differs from the "errdb" carried by the error only in letter case, and the
        // report is still expected to show the server lines of this database.
        db.SetDatabaseName(QStringLiteral("ErrDb"));
        db.ServerName = QStringLiteral("srv1");
        db.ServerVersionText = QStringLiteral("PostgreSQL 15");
        db.DbName = QStringLiteral("payroll");
        form.Fill(error);
    }
    void TearDown() override { SetDialogs(previous); }

    // Looks a widget up by its object name, which must match exactly, including case: "BtnSave"
    // but "btnCancel". A wrong name or type gives null, and most callers use the result without a
    // check.
    template <typename T>
    T* Child(const char* name)
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }

    SeamDialogs dialogs;
    IDialogs* previous = nullptr;
    TLwDatabase db;
    EQueryException error{QStringLiteral("syntax error at or near \"SELEC\""),
                          102,
                          QStringLiteral("errdb"),
                          {QStringLiteral("SELEC 1"), QStringLiteral("FROM t")}};
    // Declared last, so it is destroyed before the error, the database and the dialogs it was used
    // with.
    TFormSQLcall form;
};

TEST_F(FormSqlCallTest, shows_the_message_and_the_statement)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ошибка выполнения запроса"));
    EXPECT_EQ(Child<QPlainTextEdit>("mError")->toPlainText(), error.Message());
    EXPECT_EQ(Child<QPlainTextEdit>("eSql")->toPlainText(), QStringLiteral("SELEC 1\nFROM t"));
    EXPECT_TRUE(
        Child<QLabel>("lCaption")->text().startsWith(QStringLiteral("Произошла ошибка при обращении к базе данных")));
    EXPECT_EQ(Child<QLabel>("lCoor")->text(), QStringLiteral("Строка 1, столбец 1"));
    for (const char* name : {"BtnSave", "BtnMail", "btnCancel"})
        EXPECT_NE(Child<QPushButton>(name), nullptr) << name;
}

TEST_F(FormSqlCallTest, builds_a_report_with_the_system_block_message_and_statement)
{
    QLineEdit edit;
    edit.setObjectName(QStringLiteral("eCode"));
    // The blanks around the number are there on purpose: the last line of the report must show the
    // trimmed value, "(42)".
    edit.setText(QStringLiteral(" 42 "));
    form.Fill(error, &edit);
    const QStringList lines = form.BuildReport().split(u'\n');
    // Stops the test here if the report is too short, because the checks below read lines by fixed
    // index.
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[0].size(), 89);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Время: ")));
    EXPECT_EQ(lines[3], QStringLiteral("АРМ"));
    EXPECT_EQ(lines[4], QStringLiteral("  ") + TFormSQLcall::GetProgramCaption() + u' ' + GetVersionText(true));
    EXPECT_TRUE(lines[4].contains(QStringLiteral(" (Сборка ")));
    EXPECT_TRUE(lines[4].contains(QStringLiteral(" от ")));
    EXPECT_EQ(lines[5], QStringLiteral("Сервер"));
    EXPECT_EQ(lines[6], QStringLiteral("  Название srv1"));
    EXPECT_EQ(lines[7], QStringLiteral("  Версия PostgreSQL 15"));
    EXPECT_EQ(lines[8], QStringLiteral("  Текущая база payroll"));
    EXPECT_TRUE(lines.contains(error.Message()));
    EXPECT_TRUE(lines.contains(QStringLiteral("FROM t")));
    // The edit has no parent, so the component stack is a single line under its heading. With a
    // parent there would be one more line, as in the password test.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Стек визуальных компонент:"));
    EXPECT_EQ(lines.last(), QStringLiteral("  QLineEdit.eCode(42)"));
}

TEST_F(FormSqlCallTest, the_report_never_holds_what_a_password_field_holds)
{
    QWidget dialog;
    dialog.setObjectName(QStringLiteral("PasswordDlg"));
    QLineEdit password(&dialog);
    password.setObjectName(QStringLiteral("ePassword"));
    password.setText(QStringLiteral("Тайна-123"));
    // In each of these modes the field must be listed by class and name alone, without the value
    // in brackets that an ordinary edit gets. The parent dialog follows on the next line, so the
    // stack runs from the inner widget outwards.
    for (QLineEdit::EchoMode mode : {QLineEdit::Password, QLineEdit::PasswordEchoOnEdit, QLineEdit::NoEcho}) {
        password.setEchoMode(mode);
        form.Fill(error, &password);
        const QString report = form.BuildReport();
        EXPECT_FALSE(report.contains(QStringLiteral("Тайна"))) << int(mode);
        EXPECT_TRUE(report.endsWith(QStringLiteral("  QLineEdit.ePassword\n  QWidget.PasswordDlg"))) << int(mode);
    }
}

TEST_F(FormSqlCallTest, saves_the_report_as_text_through_the_dialog_seam)
{
    QTemporaryDir dir;
    // The name has no extension. Saving adds ".txt", and LastReportFileName has to return the
    // completed name rather than the one the dialog gave.
    dialogs.saveAs = dir.filePath(QStringLiteral("report"));
    QTest::mouseClick(Child<QPushButton>("BtnSave"), Qt::LeftButton);
    QFile f(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.endsWith(u'\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("SELEC 1\nFROM t")));
    EXPECT_EQ(TFormSQLcall::LastReportFileName(), dialogs.saveAs + QStringLiteral(".txt"));
}

TEST_F(FormSqlCallTest, hands_the_report_over_as_a_mailto_link)
{
    QUrl opened;
    // MailOpener gives access to the shared opener itself, so a copy is taken to restore later.
    // The replacement refers to the local variable opened and must not stay in place after the
    // test. The checks in between are EXPECT ones, which do not leave the test early.
    auto saved = TFormSQLcall::MailOpener();
    TFormSQLcall::MailOpener() = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    QTest::mouseClick(Child<QPushButton>("BtnMail"), Qt::LeftButton);
    EXPECT_EQ(opened.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened.path(), TFormSQLcall::SupportAddress());
    QUrlQuery q(opened);
    // Full decoding is asked for because the subject and body are percent-encoded in the link, and
    // the comparison is with plain text.
    EXPECT_TRUE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded)
                    .endsWith(QStringLiteral("Сообщение об ошибке")));
    EXPECT_TRUE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(error.Message()));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // An opener that returns false stands for a missing mail program. Only then is a message
    // shown.
    TFormSQLcall::MailOpener() = [](const QUrl&) { return false; };
    QTest::mouseClick(Child<QPushButton>("BtnMail"), Qt::LeftButton);
    EXPECT_EQ(dialogs.shown,
              QStringList{QStringLiteral("Почтовая программа по умолчанию не найдена или письмо не создано")});
    TFormSQLcall::MailOpener() = saved;
}

TEST_F(FormSqlCallTest, finds_text_in_the_statement_and_reports_a_miss)
{
    dialogs.inputAnswer = QStringLiteral("FROM");
    form.nFindClick();
    // A hit leaves the caret behind the found word: "FROM" takes columns 1 to 4 of the second
    // line, so the label shows column 5.
    EXPECT_EQ(Child<QLabel>("lCoor")->text(), QStringLiteral("Строка 2, столбец 5"));
    dialogs.inputAnswer = QStringLiteral("WHERE");
    form.nFindClick();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Искомая строка 'WHERE' не найдена")});
}

TEST_F(FormSqlCallTest, the_program_caption_is_the_product_name_first)
{
    // The name is shared by the process, so the old one is put back at the end for the tests that
    // follow.
    const QString saved = GetProductName();
    SetProductName(QStringLiteral("Wagebook"));
    EXPECT_EQ(TFormSQLcall::GetProgramCaption(), QStringLiteral("Wagebook"));
    EXPECT_TRUE(form.BuildReport().split(u'\n')[4].startsWith(QStringLiteral("  Wagebook Версия ")));
    SetProductName(saved);
}

TEST_F(FormSqlCallTest, the_statement_is_highlighted_as_sql)
{
    // Highlighting can wait for the event loop, so pending events are run before the formats are
    // read.
    QCoreApplication::processEvents();
    const QTextBlock first = Child<QPlainTextEdit>("eSql")->document()->firstBlock();
    ASSERT_NE(form.Highlighter(), nullptr);
    // Positions count from 0: in "SELEC 1" the letters take 0 to 4, the blank is 5 and the digit
    // is 6.
    EXPECT_EQ(form.Highlighter()->TokenKindAt(first, 6), TSqlTokenKind::Number);
    bool numberPainted = false;
    for (const QTextLayout::FormatRange& r : first.layout()->formats())
        numberPainted |= r.start == 6 && r.format.foreground().color() == QColor(0, 0, 0xFF);
    EXPECT_TRUE(numberPainted);
}

// Adds user settings to the error form. The form belongs to the base class and outlives the
// settings file declared here, so TearDown takes the settings away before either is destroyed.
class FormSqlCallSettingsTest : public FormSqlCallTest {
protected:
    void SetUp() override
    {
        FormSqlCallTest::SetUp();
        SetUserSettings(&user);
    }
    void TearDown() override
    {
        SetUserSettings(nullptr);
        FormSqlCallTest::TearDown();
    }

    QTemporaryDir dir;
    TLwIniFile user{dir.filePath(QStringLiteral("wagebook.usr"))};
};

TEST_F(FormSqlCallSettingsTest, showing_reads_the_editor_settings_of_the_user)
{
    // The list is split at ";" and put in lower case, so "UsrList" is expected back as "usrlist".
    user.WriteString(QStringLiteral("SQLHLSets"), QStringLiteral("TableNamesList"), QStringLiteral("t;UsrList"));
    user.WriteInteger(QStringLiteral("SQLHLSets"), QStringLiteral("Number_Foreground"), 0x0000FF00);
    TLwFont font;
    font.Name = QStringLiteral("DejaVu Sans Mono");
    font.SetSize(13);
    IniWriteFont(user, font, QStringLiteral("SQLEdit"), QStringLiteral("Font"));

    // The form was built before these values were written, so they can take effect only when it is
    // shown. Writing them after this line would be too late.
    form.show();
    EXPECT_EQ(form.Highlighter()->TableNames(), (QStringList{QStringLiteral("t"), QStringLiteral("usrlist")}));
    EXPECT_EQ(form.Highlighter()->Attribute(TSqlTokenKind::Number).Foreground, QColor(0, 0xFF, 0));
    auto* eSql = Child<QPlainTextEdit>("eSql");
    // Block 1 is "FROM t" and position 5 is the "t", which counts as a table name because the list
    // above holds it.
    EXPECT_EQ(form.Highlighter()->TokenKindAt(eSql->document()->findBlockByNumber(1), 5), TSqlTokenKind::TableName);
    EXPECT_EQ(eSql->font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(eSql->font().pointSize(), 13);
    form.reject();
}

TEST_F(FormSqlCallSettingsTest, the_window_size_is_kept_between_reports)
{
    form.show();
    form.resize(700, 530);
    // Closing stores the size, so the resize has to come first. The second form then takes the
    // size up when it is shown.
    form.reject();
    EXPECT_FALSE(user.ReadString(QStringLiteral("FormSize"), QStringLiteral("FormSQLcall_"), QString()).isEmpty());

    TFormSQLcall next;
    next.show();
    EXPECT_EQ(next.size(), QSize(700, 530));
    next.reject();
}

} // namespace
