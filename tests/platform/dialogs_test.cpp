/*
 * Checks the seam through which dialogs are asked for, and the recorder that stands in for real
 * windows. Dialogs() gives the current IDialogs, ScopedDialogs swaps one in for the length of a
 * scope, and the free functions such as ShowMessage and Confirm go through whichever is current.
 * RecordingDialogs answers from a script set beforehand, or with a cautious default, and keeps
 * each call for the test to look at. The last test checks how buttons map to modal results.
 */
#include "platform/dialogs.h"

#include "tests/support/recordingdialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QSet>

TEST(DialogSeam, recorder_answers_scripted_answers_in_order_and_records_each_call)
{
    RecordingDialogs dialogs;
    // Declared after the recorder, so it is destroyed first and the seam never points at a
    // recorder that is gone.
    ScopedDialogs guard(dialogs);
    // Answers are scripted in the order of the calls below, whatever their kind: message, input,
    // file, message.
    dialogs.AnswerMessage(mrNo);
    dialogs.AnswerInput(QStringLiteral("Иванов"));
    dialogs.AnswerFile(QStringLiteral("/tmp/отчёт.xlsx"));
    dialogs.AnswerMessage(mrRetry);

    EXPECT_EQ(Dialogs().MessageDlg(QStringLiteral("Удалить?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                                   QStringLiteral("Справочник")),
              mrNo);
    // The variable goes in as the proposed text and comes out as the answer. The recorder must
    // note the text before it is overwritten, which the check of input.value below relies on.
    QString name = QStringLiteral("старое");
    EXPECT_TRUE(Dialogs().InputQuery(QStringLiteral("Поиск"), QStringLiteral("Фамилия"), name));
    EXPECT_EQ(name, QStringLiteral("Иванов"));
    EXPECT_EQ(
        Dialogs().SaveFileName(QStringLiteral("Сохранить"), QStringLiteral("/tmp"), QStringLiteral("Книги (*.xlsx)")),
        QStringLiteral("/tmp/отчёт.xlsx"));
    EXPECT_EQ(Dialogs().MessageDlg(QStringLiteral("Ошибка связи"), TMsgDlgType::Error, mbAbort | mbRetry | mbIgnore),
              mrRetry);
    // Nothing left over: four answers were scripted and four calls made.
    EXPECT_EQ(dialogs.PendingAnswers(), 0);

    ASSERT_EQ(dialogs.Calls().size(), 4);
    const DialogCall& first = dialogs.Calls()[0];
    EXPECT_EQ(first.kind, DialogCall::Kind::Message);
    EXPECT_EQ(first.text, QStringLiteral("Удалить?"));
    EXPECT_EQ(first.type, TMsgDlgType::Confirmation);
    EXPECT_EQ(first.buttons, mbYes | mbNo);
    EXPECT_EQ(first.caption, QStringLiteral("Справочник"));
    const DialogCall& input = dialogs.Calls()[1];
    EXPECT_EQ(input.kind, DialogCall::Kind::Input);
    EXPECT_EQ(input.text, QStringLiteral("Фамилия"));
    EXPECT_EQ(input.value, QStringLiteral("старое"));
    const DialogCall& save = dialogs.Calls()[2];
    EXPECT_EQ(save.kind, DialogCall::Kind::SaveFile);
    EXPECT_EQ(save.value, QStringLiteral("/tmp"));
    EXPECT_EQ(save.filter, QStringLiteral("Книги (*.xlsx)"));
    EXPECT_EQ(dialogs.MessageTexts(), (QStringList{QStringLiteral("Удалить?"), QStringLiteral("Ошибка связи")}));
}

TEST(DialogSeam, recorder_without_scripted_answers_takes_the_cautious_choice)
{
    RecordingDialogs dialogs;
    struct Case {
        TMsgDlgButtons buttons;
        int answer;
    };
    // Cancel is taken where the box has it, else No, else OK. Abort with Retry has none of these
    // and still gives mrCancel, as if the window had been closed.
    const Case cases[] = {
        {mbYes | mbNo | mbCancel, mrCancel},
        {mbYes | mbNo, mrNo},
        {mbOK, mrOk},
        {mbAbort | mbRetry, mrCancel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialogs.MessageDlg(QStringLiteral("?"), TMsgDlgType::Confirmation, c.buttons), c.answer);

    // The default counts only for a box that has such a button: the box with OK alone still
    // answers mrOk.
    dialogs.SetDefaultMessageAnswer(mrYes);
    EXPECT_EQ(dialogs.MessageDlg(QStringLiteral("?"), TMsgDlgType::Confirmation, mbYes | mbNo), mrYes);
    EXPECT_EQ(dialogs.MessageDlg(QStringLiteral("!"), TMsgDlgType::Information, mbOK), mrOk);

    QString value = QStringLiteral("как было");
    EXPECT_FALSE(dialogs.InputQuery({}, {}, value));
    EXPECT_EQ(value, QStringLiteral("как было"));
    // A scripted cancel must act like no script at all: false, and the value left alone.
    dialogs.CancelInput();
    EXPECT_FALSE(dialogs.InputQuery({}, {}, value));
    EXPECT_EQ(value, QStringLiteral("как было"));
    EXPECT_TRUE(dialogs.OpenFileName({}, {}, {}).isEmpty());
    EXPECT_TRUE(dialogs.ChooseFolder({}, {}).isEmpty());
}

TEST(DialogSeam, recorder_fails_the_test_when_the_script_does_not_fit_the_call)
{
    // The macro catches the failure the recorder raises and passes only if there is exactly one
    // and its text holds the given words. The recorder lives inside the braces, so its destructor
    // runs while failures are still being caught.
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingDialogs dialogs;
            dialogs.AnswerMessage(mrYes);
            dialogs.MessageDlg(QStringLiteral("Готово"), TMsgDlgType::Information, mbOK);
        },
        "not a button");
    // An answer of the wrong kind at the head of the script is a failure too, not skipped in
    // search of one that fits.
    EXPECT_NONFATAL_FAILURE(
        {
            RecordingDialogs dialogs;
            dialogs.AnswerFile(QStringLiteral("/tmp/x"));
            dialogs.MessageDlg(QStringLiteral("Продолжить?"), TMsgDlgType::Confirmation, mbYes | mbNo);
        },
        "file choice");
}

TEST(DialogSeam, guard_restores_the_previous_seam_even_when_nested)
{
    // Kept as a pointer, since what counts is that the very same object is current again at the
    // end.
    IDialogs* const before = &Dialogs();
    RecordingDialogs outer;
    RecordingDialogs inner;
    {
        ScopedDialogs outerGuard(outer);
        EXPECT_EQ(&Dialogs(), &outer);
        {
            // The inner guard must put back the outer recorder, not the seam from before both, so
            // the second message lands in outer.
            ScopedDialogs innerGuard(inner);
            ShowMessage(QStringLiteral("внутри"));
        }
        EXPECT_EQ(&Dialogs(), &outer);
        ShowMessage(QStringLiteral("снаружи"));
    }
    EXPECT_EQ(&Dialogs(), before);
    EXPECT_EQ(inner.MessageTexts(), QStringList{QStringLiteral("внутри")});
    EXPECT_EQ(outer.MessageTexts(), QStringList{QStringLiteral("снаружи")});
}

TEST(DialogSeam, shorthands_go_through_the_seam_with_their_types_and_buttons)
{
    RecordingDialogs dialogs;
    ScopedDialogs guard(dialogs);
    ShowMessage(QStringLiteral("сообщение"));
    ShowError(QStringLiteral("ошибка"));
    ShowWarning(QStringLiteral("внимание"));
    // Scripted only now: the three calls above would have used these answers up, and mrYes is not
    // a button of a box with OK alone.
    dialogs.AnswerMessage(mrYes);
    dialogs.AnswerMessage(mrNo);
    dialogs.AnswerMessage(mrCancel);
    EXPECT_TRUE(Confirm(QStringLiteral("да?")));
    EXPECT_FALSE(Confirm(QStringLiteral("нет?")));
    EXPECT_EQ(ConfirmCancel(QStringLiteral("отмена?")), mrCancel);

    struct Expected {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
    };
    const Expected expected[] = {
        {TMsgDlgType::Information, mbOK},
        {TMsgDlgType::Error, mbOK},
        {TMsgDlgType::Warning, mbOK},
        {TMsgDlgType::Confirmation, mbYes | mbNo},
        {TMsgDlgType::Confirmation, mbYes | mbNo},
        {TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel},
    };
    // The loop below indexes the calls by the size of this table, so a differing count must stop
    // the test here.
    ASSERT_EQ(dialogs.Calls().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(dialogs.Calls()[i].type, expected[i].type) << i;
        EXPECT_EQ(dialogs.Calls()[i].buttons, expected[i].buttons) << i;
        EXPECT_TRUE(dialogs.Calls()[i].caption.isEmpty()) << i;
    }
}

TEST(DialogSeam, every_button_but_help_answers_its_own_result)
{
    EXPECT_EQ(ModalResultOf(mbYes), mrYes);
    EXPECT_EQ(ModalResultOf(mbOK), mrOk);
    EXPECT_EQ(ModalResultOf(mbIgnore), mrIgnore);
    EXPECT_EQ(ModalResultOf(mbHelp), mrNone);
    QSet<int> results;
    // Each button is a single bit, and the loop goes through those below mbHelp. A set drops
    // duplicates, so two buttons sharing a result would leave fewer than 10 in it.
    for (unsigned bit = 1; bit < mbHelp; bit <<= 1)
        results.insert(ModalResultOf(static_cast<TMsgDlgBtn>(bit)));
    EXPECT_EQ(results.size(), 10);
    EXPECT_FALSE(results.contains(mrNone));
}
