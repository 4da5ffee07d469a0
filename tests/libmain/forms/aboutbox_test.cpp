#include "libmain/forms/aboutbox.h"

#include "libmain/arm/customarm.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/update/versioninfo.h"
#include "tests/support/recordingdialogs.h"

#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        arm.SetCurrent();
        arm.FileVersion = QStringLiteral("2.5.1.7");
        arm.LegalCopyright = QStringLiteral("© Бюджетное учреждение");
        arm.Comments.clear();
        savedProduct = GetProductName();
        SetProductName(QString());
        MainFormCaption() = QStringLiteral("Зарплата");
        InstallArmWindows();
        savedOpener = TFormSQLcall::MailOpener();
        // The link is collected in mails instead of starting a mail program.
        TFormSQLcall::MailOpener() = [this](const QUrl& url) {
            mails << url;
            return true;
        };
    }
    void TearDown() override
    {
        // The opener set in SetUp captures this fixture, so the saved one must be back before the
        // fixture is destroyed.
        TFormSQLcall::MailOpener() = savedOpener;
        SetProductName(savedProduct);
        SetMainCaptionHook(nullptr);
        MainFormCaption().clear();
    }
    static void Click(QLabel* label) { QTest::mouseClick(label, Qt::LeftButton); }

    // Declared before scope, which refers to it: members are destroyed in reverse order, so the
    // recorder outlives its use.
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};
    TCustomArm arm{{QStringLiteral("wagebook")}};
    QString savedProduct;
    std::function<bool(const QUrl&)> savedOpener;
    QList<QUrl> mails;
};

} // namespace

TEST_F(AboutBoxTest, shows_the_version_the_notice_and_the_computers_memory)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе ..."));
    EXPECT_EQ(box.LName()->text(), QStringLiteral("Зарплата"));
    EXPECT_EQ(box.LVersion()->text(), QStringLiteral("Версия 2.5.1.7"));
    EXPECT_EQ(box.LCopyright()->text(), QStringLiteral("© Бюджетное учреждение"));
    EXPECT_TRUE(box.LPhysMem()->text().endsWith(QStringLiteral(" KB")));
    EXPECT_TRUE(box.LUsePerc()->text().endsWith(u'%'));
    // Without comments their line is not shown.
    EXPECT_TRUE(box.LComments()->isHidden()) << box.LComments()->text().toStdString();
    arm.Comments = QStringLiteral("Для бюджетных организаций");
    // The first box was filled while the comments were empty, so a second one is built to show the
    // line.
    TAboutBox withComments;
    EXPECT_FALSE(withComments.LComments()->isHidden());
    EXPECT_TRUE(box.LId()->isHidden()); // no settings in the database here
}

TEST_F(AboutBoxTest, a_click_on_the_title_renames_the_main_window)
{
    TCustomMainForm main;
    main.setWindowTitle(QStringLiteral("Зарплата"));
    TAboutBox box(&main);
    EXPECT_EQ(box.LName()->toolTip(), QStringLiteral("Нажмите, чтобы поменять заголовок главной формы"));
    dialogs.AnswerInput(QStringLiteral("Зарплата — филиал"));
    Click(box.LName());
    ASSERT_EQ(dialogs.Calls().size(), 1);
    // The input dialog opens with the present title as its value, ready to be edited.
    EXPECT_EQ(dialogs.Calls().at(0).value, QStringLiteral("Зарплата"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Зарплата — филиал"));
    // A cancelled input must keep the title given by the first click rather than clear it.
    dialogs.CancelInput();
    Click(box.LName());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Зарплата — филиал"));
}

TEST_F(AboutBoxTest, the_mail_link_writes_to_support_about_this_program)
{
    TAboutBox box;
    EXPECT_EQ(box.LMail()->text(), TFormSQLcall::SupportAddress());
    Click(box.LMail());
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.at(0).scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mails.at(0).path(), TFormSQLcall::SupportAddress());
    // The subject holds spaces, quotes and Cyrillic letters that are percent-encoded in the URL,
    // so it is decoded before the comparison. The name in it is the caption from SetUp.
    EXPECT_EQ(QUrl::fromPercentEncoding(mails.at(0).query().toUtf8()), QStringLiteral("Subject=АРМ 'Зарплата'"));
}

TEST(AboutBoxTitle, a_long_title_is_broken_after_delimiters_into_lines_that_fit)
{
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString title = QStringLiteral("Заработная плата - расчет, учет и отчеты бюджетного учреждения");
    // The width is measured with the same font metrics instead of being a fixed number of pixels.
    // The extra 2 keep the phrase itself strictly below the limit, as the check on the lines
    // demands.
    const int width = metrics.horizontalAdvance(QStringLiteral("Заработная плата - расчет,")) + 2;
    const QStringList lines = TAboutBox::BreakTitle(title, metrics, width);
    ASSERT_GE(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_LT(metrics.horizontalAdvance(line), width) << line.toStdString();
    // Joining the lines with spaces must give the title back: a lost word or a break inside a word
    // would show as a difference. simplified() absorbs doubled spaces where a line kept its own.
    EXPECT_EQ(lines.join(u' ').simplified(), title);
    // Both the dash and the comma lie within the measured phrase, so either is a valid place for
    // the first break.
    EXPECT_TRUE(lines.first().endsWith(u',') || lines.first().endsWith(u'-')) << lines.first().toStdString();
    EXPECT_EQ(TAboutBox::BreakTitle(QStringLiteral("  Коротко  "), metrics, 500),
              QStringList{QStringLiteral("Коротко")});
}
