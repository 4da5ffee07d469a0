/*
 * Types into the search dialog and checks what it hands back and what becomes of its history. The
 * fixture gives it the history FROM, WHERE and the text FROM before showing it. Accepting puts the
 * text first in the history, once, while cancelling leaves the history alone.
 */
#include "libmain/sqlmon/gui/searchdialogs.h"

#include "tests/support/findchild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// TTextSearchDialog shown with a history, as the editors open it.
class SearchDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.SetSearchHistory({QStringLiteral("FROM"), QStringLiteral("WHERE")});
        dialog.SetSearchText(QStringLiteral("FROM"));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The combo box belongs to the dialog; the fixture just keeps a pointer to it.
        text = Find<QComboBox>(dialog, "cbSearchText");
    }
    void Retype(const QString& typed)
    {
        // Selecting first makes the typing replace FROM, the text set before the dialog was shown.
        text->lineEdit()->selectAll();
        QTest::keyClicks(text->lineEdit(), typed);
    }

    TTextSearchDialog dialog;
    QComboBox* text = nullptr;
};

} // namespace

TEST_F(SearchDialog, ok_takes_the_typed_text_and_options_and_puts_the_text_on_top_of_the_history)
{
    Retype(QStringLiteral("select"));
    QTest::mouseClick(Find<QCheckBox>(dialog, "cbSearchCaseSensitive"), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(dialog, "cbSearchWholeWords"), Qt::LeftButton);
    QTest::mouseClick(Find<QRadioButton>(dialog, "rbBackward"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SearchText(), QStringLiteral("select"));
    EXPECT_TRUE(dialog.SearchCaseSensitive());
    EXPECT_TRUE(dialog.SearchWholeWords());
    EXPECT_TRUE(dialog.SearchBackwards());
    // This option was not clicked and stays off, so the other clicks do not spill over into it.
    EXPECT_FALSE(dialog.SearchRegularExpression());
    // A new text goes in front and the older entries keep their order behind it.
    EXPECT_EQ(dialog.SearchHistory(),
              (QStringList{QStringLiteral("select"), QStringLiteral("FROM"), QStringLiteral("WHERE")}));
}

TEST_F(SearchDialog, a_text_from_the_history_moves_to_the_top_and_is_not_listed_twice)
{
    Retype(QStringLiteral("WHERE"));
    // Return in the edit line accepts the dialog just as btnOK does.
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // WHERE was second and is now first; the list still has two entries, not three.
    EXPECT_EQ(dialog.SearchHistory(), (QStringList{QStringLiteral("WHERE"), QStringLiteral("FROM")}));
}

TEST_F(SearchDialog, cancel_leaves_the_history_as_it_was)
{
    Retype(QStringLiteral("select"));
    QTest::mouseClick(Find<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The typed "select" is absent, so the history changes on acceptance and not while typing.
    EXPECT_EQ(dialog.SearchHistory(), (QStringList{QStringLiteral("FROM"), QStringLiteral("WHERE")}));
}
