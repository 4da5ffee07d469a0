#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/forms/formsqlcall.h"
#include "platform/dialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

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
        previous = SetDialogs(&dialogs);
        db.SetDatabaseName(QStringLiteral("ErrDb"));
        db.ServerName = QStringLiteral("srv1");
        db.ServerVersionText = QStringLiteral("PostgreSQL 15");
        db.DbName = QStringLiteral("payroll");
        form.Fill(error);
    }
    void TearDown() override { SetDialogs(previous); }

    template <typename T> T* Child(const char* name) { return form.findChild<T*>(QString::fromLatin1(name)); }

    SeamDialogs dialogs;
    IDialogs* previous = nullptr;
    TLwDatabase db;
    EQueryException error{QStringLiteral("syntax error at or near \"SELEC\""), 102, QStringLiteral("errdb"),
                          {QStringLiteral("SELEC 1"), QStringLiteral("FROM t")}};
    TFormSQLcall form;
};

TEST_F(FormSqlCallTest, shows_the_message_and_the_statement)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ошибка выполнения запроса"));
    EXPECT_EQ(Child<QPlainTextEdit>("mError")->toPlainText(), error.Message());
    EXPECT_EQ(Child<QPlainTextEdit>("eSql")->toPlainText(), QStringLiteral("SELEC 1\nFROM t"));
    EXPECT_TRUE(Child<QLabel>("lCaption")->text().startsWith(QStringLiteral("Произошла ошибка при обращении к базе данных")));
    EXPECT_EQ(Child<QLabel>("lCoor")->text(), QStringLiteral("01:01"));
    for (const char* name : {"BtnSave", "BtnMail", "btnCancel"})
        EXPECT_NE(Child<QPushButton>(name), nullptr) << name;
}

TEST_F(FormSqlCallTest, builds_a_report_with_the_system_block_message_and_statement)
{
    QLineEdit edit;
    edit.setObjectName(QStringLiteral("eCode"));
    edit.setText(QStringLiteral(" 42 "));
    form.Fill(error, &edit);
    const QStringList lines = form.BuildReport().split(u'\n');
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[0].size(), 89);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Время: ")));
    EXPECT_EQ(lines[3], QStringLiteral("АРМ"));
    EXPECT_EQ(lines[5], QStringLiteral("Сервер"));
    EXPECT_EQ(lines[6], QStringLiteral("  Название srv1"));
    EXPECT_EQ(lines[7], QStringLiteral("  Версия PostgreSQL 15"));
    EXPECT_EQ(lines[8], QStringLiteral("  Текущая база payroll"));
    EXPECT_TRUE(lines.contains(error.Message()));
    EXPECT_TRUE(lines.contains(QStringLiteral("FROM t")));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Стек визуальных компонент:"));
    EXPECT_EQ(lines.last(), QStringLiteral("  QLineEdit.eCode(42)"));
}

TEST_F(FormSqlCallTest, saves_the_report_as_text_through_the_dialog_seam)
{
    QTemporaryDir dir;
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
    auto saved = TFormSQLcall::MailOpener();
    TFormSQLcall::MailOpener() = [&](const QUrl& url) {
        opened = url;
        return true;
    };
    QTest::mouseClick(Child<QPushButton>("BtnMail"), Qt::LeftButton);
    EXPECT_EQ(opened.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(opened.path(), TFormSQLcall::SupportAddress());
    QUrlQuery q(opened);
    EXPECT_TRUE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).endsWith(QStringLiteral("Сообщение об ошибке")));
    EXPECT_TRUE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(error.Message()));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    TFormSQLcall::MailOpener() = [](const QUrl&) { return false; };
    QTest::mouseClick(Child<QPushButton>("BtnMail"), Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Почтовая программа по умолчанию не найдена или письмо несоздано")});
    TFormSQLcall::MailOpener() = saved;
}

TEST_F(FormSqlCallTest, finds_text_in_the_statement_and_reports_a_miss)
{
    dialogs.inputAnswer = QStringLiteral("FROM");
    form.nFindClick();
    EXPECT_EQ(Child<QLabel>("lCoor")->text(), QStringLiteral("05:02"));
    dialogs.inputAnswer = QStringLiteral("WHERE");
    form.nFindClick();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Искомая строка 'WHERE' не найдена")});
}

} // namespace
