/*
 * Checks the alias list, the card that edits one alias, and the alias file behind them. Each test
 * starts with two aliases written to a temporary file. A modal runner takes the place of the wait
 * for the user: it gets the card or the list that would have opened, fills or accepts it in code
 * and returns its result. The runner has to be set before the operation that opens the window, and
 * it stays in force for later operations until it is replaced. In these tests operation 1 adds, 2
 * edits and 3 deletes.
 */
#include "libmain/forms/formalias.h"
#include "libmain/forms/gridalias.h"

#include "libmain/settings/aliasfile.h"
#include "platform/gui/qtdialogs.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/russianlocale.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AliasWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The file has to be chosen before the first WriteAlias, so that the test aliases go into
        // the temporary folder.
        UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
        WriteAlias(QStringLiteral("Бухгалтерия"), {QStringLiteral("host=h1"), QStringLiteral("password=p")});
        WriteAlias(QStringLiteral("Архив"), {QStringLiteral("Server=local")});
    }
    // The runner must not outlive its test: the one in the last test holds a reference to a local
    // counter.
    void TearDown() override
    {
        SetModalRunner(nullptr);
        SetModalRunner(nullptr);
        UseAliasFile(QString());
    }

    // The card is filled as the user would and OK pressed, without a modal wait.
    void AnswerCard(const QString& name, const QString& text, int commandTimeout = 300)
    {
        // The arguments are captured by value because the runner is called later, when AnswerCard
        // has already returned. OkClick may refuse the input, so the result is read from the card
        // and not assumed to be a success.
        SetModalRunnerFor<TFormAlias>([=](TFormAlias& card) {
            card.findChild<QLineEdit*>(QStringLiteral("eName"))->setText(name);
            card.findChild<QPlainTextEdit*>(QStringLiteral("EConnectionString"))->setPlainText(text);
            card.findChild<QSpinBox*>(QStringLiteral("ECommandTimeout"))->setValue(commandTimeout);
            card.OkClick();
            return card.result();
        });
    }

    QTemporaryDir dir_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};

TEST_F(AliasWindowsTest, the_list_shows_sorted_aliases_with_masked_passwords)
{
    TGridAlias list;
    QTableWidget* grid = list.findChild<QTableWidget*>(QStringLiteral("Grid"));
    ASSERT_EQ(grid->rowCount(), 2);
    // "Архив" was written second but must come first, as the rows are sorted by name. The name is
    // in column 1 because column 0 is hidden.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Архив"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("host=h1;password=***"));
    EXPECT_TRUE(grid->isColumnHidden(0));
}

TEST_F(AliasWindowsTest, an_added_alias_is_read_back_with_its_parameters_and_time_outs)
{
    TGridAlias list;
    AnswerCard(QStringLiteral("Новая"), QStringLiteral("host=db;port=5433;dbname=\"a;b\""), 120);
    // The false does not mean that adding failed: the checks below find the new alias both in the
    // file and as the current row.
    EXPECT_FALSE(list.ExecuteOperation(1));
    UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
    int commandTimeout = 0;
    int connectionTimeout = 0;
    // The lookup ignores letter case, as the alias was saved as "Новая". Both time-outs come back
    // through the reference arguments.
    const PgParams pg = ResolveAlias(QStringLiteral("новая"), commandTimeout, connectionTimeout);
    EXPECT_EQ(pg.value(QStringLiteral("port")), QStringLiteral("5433"));
    EXPECT_EQ(pg.value(QStringLiteral("dbname")), QStringLiteral("a;b")); // the quotes only held the ";"
    EXPECT_EQ(commandTimeout, 120);
    // The runner sets only the command time-out, so 60 is what the card itself supplies for the
    // connection.
    EXPECT_EQ(connectionTimeout, 60);
    EXPECT_EQ(list.CurrentAlias(), QStringLiteral("Новая"));
}

TEST_F(AliasWindowsTest, renaming_erases_the_old_section_and_a_taken_name_is_refused)
{
    TGridAlias list;
    // The beginning of a name is enough, in either case: "бух" finds "Бухгалтерия".
    ASSERT_TRUE(list.LocateAlias(QStringLiteral("бух")));
    // "архив" differs from the existing "Архив" only in case and still counts as taken. The
    // refused card must leave the old section in the file.
    AnswerCard(QStringLiteral("архив"), QStringLiteral("host=h2"));
    list.ExecuteOperation(2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Такой алиас уже есть!")});
    EXPECT_TRUE(AliasExists(QStringLiteral("Бухгалтерия")));

    AnswerCard(QStringLiteral("Касса"), QStringLiteral("host=h2"));
    list.ExecuteOperation(2);
    EXPECT_FALSE(AliasExists(QStringLiteral("Бухгалтерия")));
    QStringList params;
    ReadAlias(QStringLiteral("Касса"), params);
    // The new section holds just the text from the card. The password of the old alias must not be
    // carried over.
    EXPECT_EQ(BuildConnectionString(params), QStringLiteral("host=h2"));
}

TEST_F(AliasWindowsTest, the_card_checks_name_and_parameters_and_warns_of_a_password)
{
    TFormAlias card(1);
    card.SetParams({QStringLiteral("host=h")});
    // The card is never shown, so isVisible would be false in any case. isVisibleTo tells whether
    // the label would appear together with the card.
    EXPECT_FALSE(card.findChild<QLabel*>(QStringLiteral("PasswordWarning"))->isVisibleTo(&card));
    card.findChild<QPlainTextEdit*>(QStringLiteral("EConnectionString"))
        ->setPlainText(QStringLiteral("host=h;password=x"));
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("PasswordWarning"))->isVisibleTo(&card));
    // The name is checked first and each call reports one problem. Here the parameters are good
    // but the name is empty. Next the name is filled, blanks around it included, and the blank
    // parameters are reported.
    EXPECT_FALSE(card.CheckAll());
    card.findChild<QLineEdit*>(QStringLiteral("eName"))->setText(QStringLiteral("  X "));
    card.findChild<QPlainTextEdit*>(QStringLiteral("EConnectionString"))->setPlainText(QStringLiteral(" "));
    EXPECT_FALSE(card.CheckAll());
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Задайте алиас!"), QStringLiteral("Определите параметры!")}));
}

TEST_F(AliasWindowsTest, deleting_asks_first_and_removes_the_section_and_the_row_only_on_yes)
{
    TGridAlias list;
    ASSERT_TRUE(list.LocateAlias(QStringLiteral("Архив")));
    // This runner accepts the card unchanged. It serves both attempts, so only the answer to the
    // question decides whether the alias goes.
    SetModalRunnerFor<TFormAlias>([](TFormAlias& card) {
        card.OkClick();
        return card.result();
    });
    dialogs_.AnswerMessage(mrNo);
    list.ExecuteOperation(3);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Удалить алиас \"Архив\"?")});
    EXPECT_TRUE(AliasExists(QStringLiteral("Архив")));
    EXPECT_EQ(list.Grid()->rowCount(), 2);

    dialogs_.AnswerMessage(mrYes);
    // The row is not located again: after No, "Архив" must still be the current one.
    list.ExecuteOperation(3);
    EXPECT_FALSE(AliasExists(QStringLiteral("Архив")));
    EXPECT_EQ(list.Grid()->rowCount(), 1);
}

TEST_F(AliasWindowsTest, under_the_russian_locale_the_alias_card_speaks_russian)
{
    // The order matters: locale first, then the Qt translations, and only then the card, so that
    // its buttons are made with the Russian texts. The "&" of a keyboard shortcut is removed
    // before comparing.
    ScopedRussianLocale russian;
    ASSERT_TRUE(LoadQtTranslations());
    TFormAlias card(2);
    card.show();
    EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("BtnCancel"))->text().remove(u'&'), QStringLiteral("Отмена"));
    EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("BtnOk"))->text().remove(u'&'), QStringLiteral("OK"));
}

TEST_F(AliasWindowsTest, the_heading_of_the_alias_column_is_not_cut)
{
    TGridAlias list;
    list.show();
    QTableWidget* grid = list.Grid();
    const QString heading = grid->horizontalHeaderItem(1)->text();
    // A lower bound only: the width of the text alone, without the margins of the heading.
    EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(heading));
}

TEST_F(AliasWindowsTest, select_alias_shows_the_list_only_when_needed)
{
    int shown = 0;
    // Counts how often the list is opened and picks "Архив" by the beginning of its name.
    SetModalRunnerFor<TGridAlias>([&](TGridAlias& list) {
        ++shown;
        list.LocateAlias(QStringLiteral("Арх"));
        list.Choose();
        return list.result();
    });
    QString alias;
    EXPECT_TRUE(SelectAlias(alias, false, false));
    EXPECT_EQ(shown, 0);
    alias = QStringLiteral(" Бухгалтерия ");
    // A known alias is accepted without opening the list, and the blanks around it are cut from
    // the caller's string.
    EXPECT_TRUE(SelectAlias(alias, true, false));
    EXPECT_EQ(alias, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(shown, 0);
    alias = QStringLiteral("Нет такого");
    // An unknown name does open the list, and the choice made there replaces it. EditAliases below
    // opens the list even though the alias now exists, which brings the count to 2.
    EXPECT_TRUE(SelectAlias(alias, false, false));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(alias, QStringLiteral("Архив"));
    EXPECT_TRUE(EditAliases(alias));
    EXPECT_EQ(shown, 2);
}

} // namespace
