/*
 * Checks the message box helpers without showing a window. A recording object takes the place of
 * the program's dialogs, returns a preset answer, and keeps the arguments of the last call for the
 * tests to compare.
 */
#include "libmain/util/msgbox.h"

#include "platform/dialogs.h"

#include <gtest/gtest.h>

namespace {

// Only MessageDlg records anything; the other dialogs answer as if the user had cancelled.
class MessageDialogs final : public IDialogs {
public:
    int answer = mrOk;
    TMsgDlgType type = TMsgDlgType::Custom;
    TMsgDlgButtons buttons = 0;
    QString text, caption;

    int MessageDlg(const QString& t, TMsgDlgType ty, TMsgDlgButtons b, const QString& c) override
    {
        text = t;
        type = ty;
        buttons = b;
        caption = c;
        return answer;
    }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

// SetDialogs returns the object it replaces. TearDown has to put that back, because the recorder
// dies with the fixture and the program would be left with a dangling pointer.
class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetDialogs(&dialogs); }
    void TearDown() override { SetDialogs(previous_); }
    MessageDialogs dialogs;

private:
    IDialogs* previous_ = nullptr;
};

} // namespace

TEST_F(MsgBoxTest, asks_yes_or_no_through_the_dialog_seam)
{
    dialogs.answer = mrYes;
    EXPECT_TRUE(AskYesNo("Удалить?", "Вопрос", false));
    EXPECT_EQ(dialogs.buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.caption, "Вопрос");
    dialogs.answer = mrNo;
    EXPECT_FALSE(AskYesNo("Удалить?", "Вопрос"));
}

// Without an icon flag the kind is Custom, and MB_DEFBUTTON2 changes neither buttons nor kind. The
// button and icon bits share one number, so each must be picked out separately.
TEST_F(MsgBoxTest, maps_message_box_flags_to_buttons_and_kinds)
{
    struct Case {
        unsigned flags;
        TMsgDlgButtons buttons;
        TMsgDlgType type;
    };
    const Case cases[] = {
        {MB_OK, mbOK, TMsgDlgType::Custom},
        {MB_OKCANCEL | MB_ICONWARNING, mbOK | mbCancel, TMsgDlgType::Warning},
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, mbYes | mbNo | mbCancel, TMsgDlgType::Confirmation},
        {MB_ABORTRETRYIGNORE | MB_ICONERROR, mbAbort | mbRetry | mbIgnore, TMsgDlgType::Error},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, mbRetry | mbCancel, TMsgDlgType::Information},
    };
    // The one answer serves all rows: it is translated to IDRETRY even where no Retry button is
    // offered.
    dialogs.answer = mrRetry;
    for (const Case& c : cases) {
        EXPECT_EQ(MsgBox("t", "c", c.flags), IDRETRY);
        EXPECT_EQ(dialogs.buttons, c.buttons) << c.flags;
        EXPECT_EQ(dialogs.type, c.type) << c.flags;
    }
}
