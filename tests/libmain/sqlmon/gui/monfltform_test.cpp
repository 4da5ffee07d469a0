/*
 * Drives the filter dialog with real key presses and clicks, then looks at the two places where OK
 * puts its result: the filter record and the settings file. The fixture fills the filter before
 * building the form on it, so the form can show what was set. A refused numbers list must leave
 * both places untouched and the dialog open for another try. RecordingDialogs collects the
 * messages the dialog would show.
 */
#include "libmain/sqlmon/gui/monfltform.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/sqlmon/sqlmonfilter.h"
#include "tests/support/findchild.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// TMonFltForm over a filter and the user's settings file, shown as the
// monitor opens it.
class MonitorFilterDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.ini")));
        filter.Kind = QStringLiteral("TableRec");
        form = std::make_unique<TMonFltForm>(filter, ini.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void Retype(const char* combo, const QString& typed)
    {
        QLineEdit* edit = Find<QComboBox>(*form, combo)->lineEdit();
        // With the old text selected, the first key replaces it; otherwise the typing would be
        // added to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
    }
    void ClickOk() { QTest::mouseClick(Find<QPushButton>(*form, "BtnOk"), Qt::LeftButton); }
    QString Stored(const char* key) const
    {
        // A missing key reads as an empty string, which is how the tests see that nothing was
        // stored.
        return ini->ReadString(QString::fromLatin1(kSqlMonitorSection), QString::fromLatin1(key), QString());
    }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> ini;
    TFltRec filter;
    // Declared last and so destroyed first, while the filter and the settings it was given still
    // exist.
    std::unique_ptr<TMonFltForm> form;
};

} // namespace

TEST_F(MonitorFilterDialog, shows_the_filter_and_ok_stores_what_the_user_set_into_the_filter_and_the_settings)
{
    EXPECT_EQ(Find<QComboBox>(*form, "eKind")->currentText(), QStringLiteral("TableRec"));
    Retype("eFind", QStringLiteral("employee"));
    Retype("eNum", QStringLiteral("1,3-5"));
    QTest::mouseClick(Find<QCheckBox>(*form, "eWhole"), Qt::LeftButton);
    QTest::mouseClick(Find<QRadioButton>(*form, "rbNotEquals"), Qt::LeftButton);
    QSpinBox* seconds = Find<QSpinBox>(*form, "eSec");
    seconds->selectAll();
    QTest::keyClicks(seconds, QStringLiteral("7"));
    ClickOk();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(filter.Find, QStringLiteral("employee"));
    // "1,3-5" stands for 1, 3, 4 and 5: 4 is in through the range, 2 lies in the gap.
    EXPECT_TRUE(filter.NumList.Contains(4));
    EXPECT_FALSE(filter.NumList.Contains(2));
    EXPECT_TRUE(filter.WholeWords);
    EXPECT_FALSE(filter.Equals);
    EXPECT_EQ(filter.TimeSeconds, 7);
    EXPECT_EQ(Stored("Find"), QStringLiteral("employee"));
    // The history has its own key, FindItem, beside the current value under Find.
    EXPECT_EQ(ReadHistory(*ini, QString::fromLatin1(kSqlMonitorSection), QStringLiteral("FindItem")),
              QStringList{QStringLiteral("employee")});
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST_F(MonitorFilterDialog, a_numbers_list_that_cannot_be_read_keeps_the_dialog_open_and_stores_nothing)
{
    Retype("eFind", QStringLiteral("employee"));
    // A semicolon is not accepted between numbers, so this list is refused.
    Retype("eNum", QStringLiteral("2;3"));
    ClickOk();

    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Неаправильный формат списка номеров")});
    EXPECT_TRUE(form->isVisible());
    QComboBox* numbers = Find<QComboBox>(*form, "eNum");
    // Either the combo box or its inner line edit may report the focus, so both are accepted.
    EXPECT_TRUE(numbers->hasFocus() || numbers->lineEdit()->hasFocus()) << "the list to mend has the focus";
    // The search text was fine in itself, yet it is not taken over: one unreadable field holds
    // back the others too.
    EXPECT_TRUE(filter.Find.isEmpty());
    EXPECT_TRUE(Stored("Find").isEmpty());

    // The same dialog takes the mended list, so the refusal leaves nothing behind that blocks OK.
    Retype("eNum", QStringLiteral("2,3"));
    ClickOk();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(filter.NumList.Contains(3));
}
