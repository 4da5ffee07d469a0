/*
 * Each dialog call is first appended to calls_, then takes the oldest entry of answers_ through
 * TakeAnswer, and falls back to a default or a cancel when that yields nothing. Tests queue
 * answers before running the code under test and read the record afterwards. Recording comes first
 * because the failure text in TakeAnswer quotes the newest call.
 */
#include "tests/support/recordingdialogs.h"

#include <gtest/gtest.h>

namespace {

bool ButtonShown(int modalResult, TMsgDlgButtons buttons)
{
    // Tries one button bit at a time up to mbHelp; a button above that bit would never match.
    for (unsigned bit = 1; bit <= mbHelp; bit <<= 1) {
        if ((buttons & bit) && ModalResultOf(static_cast<TMsgDlgBtn>(bit)) == modalResult)
            return true;
    }
    return false;
}

const char* KindName(int kind)
{
    // Indexed by Answer::Kind, so the order must follow that enum: File is 2 and gives "a file
    // choice".
    static const char* const names[] = {"a message box", "an input question", "a file choice"};
    return names[kind];
}

} // namespace

void RecordingDialogs::AnswerMessage(int modalResult)
{
    answers_.append({Answer::Kind::Message, modalResult, {}, true});
}

void RecordingDialogs::AnswerInput(const QString& value)
{
    answers_.append({Answer::Kind::Input, mrOk, value, true});
}

void RecordingDialogs::CancelInput()
{
    // InputQuery goes by the false flag, not by mrCancel, so an empty text from AnswerInput still
    // counts as accepted.
    answers_.append({Answer::Kind::Input, mrCancel, {}, false});
}

void RecordingDialogs::AnswerFile(const QString& path)
{
    answers_.append({Answer::Kind::File, mrOk, path, true});
}

QStringList RecordingDialogs::MessageTexts() const
{
    QStringList texts;
    for (const DialogCall& call : calls_) {
        if (call.kind == DialogCall::Kind::Message)
            texts.append(call.text);
    }
    return texts;
}

void RecordingDialogs::Clear()
{
    // The default message answer and the beep count stay as they are.
    calls_.clear();
    answers_.clear();
}

// A scripted answer of the wrong kind is dropped with a failure rather than
// kept: the script is out of step with the code, and the test says so.
bool RecordingDialogs::TakeAnswer(Answer::Kind kind, Answer& answer)
{
    if (answers_.isEmpty())
        return false;
    answer = answers_.takeFirst();
    if (answer.kind == kind)
        return true;
    ADD_FAILURE() << "the dialog seam was asked " << KindName(int(kind)) << " but the next scripted answer is for "
                  << KindName(int(answer.kind)) << "; call: " << qPrintable(calls_.back().text);
    return false;
}

int RecordingDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption)
{
    calls_.append({DialogCall::Kind::Message, text, type, buttons, caption, {}, {}});
    Answer answer;
    if (TakeAnswer(Answer::Kind::Message, answer)) {
        // The failure does not end the call: the unfitting result is still returned.
        if (!ButtonShown(answer.result, buttons)) {
            ADD_FAILURE() << "scripted answer " << answer.result
                          << " is not a button of the message: " << qPrintable(text);
        }
        return answer.result;
    }
    // Reached with an empty queue and also after an answer of the wrong kind was dropped.
    if (defaultMessageAnswer_ != mrNone && ButtonShown(defaultMessageAnswer_, buttons))
        return defaultMessageAnswer_;
    return CloseAnswer(buttons);
}

int RecordingDialogs::MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type,
                                         TMsgDlgButtons buttons, const QString& caption)
{
    const int answer = MessageDlg(text, type, buttons, caption);
    // MessageDlg has just appended this call, so the last record is the one to complete.
    calls_.back().detail = detail;
    return answer;
}

bool RecordingDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    calls_.append({DialogCall::Kind::Input, prompt, TMsgDlgType::Custom, 0, caption, value, {}});
    Answer answer;
    // On cancel the caller's value stays untouched.
    if (!TakeAnswer(Answer::Kind::Input, answer) || !answer.accepted)
        return false;
    value = answer.text;
    return true;
}

// Opening, saving and choosing a folder share one answer kind, so the record alone tells them
// apart.
QString RecordingDialogs::FileChoice(DialogCall call)
{
    calls_.append(std::move(call));
    Answer answer;
    return TakeAnswer(Answer::Kind::File, answer) ? answer.text : QString();
}

QString RecordingDialogs::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return FileChoice({DialogCall::Kind::OpenFile, {}, TMsgDlgType::Custom, 0, caption, dir, filter});
}

QString RecordingDialogs::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return FileChoice({DialogCall::Kind::SaveFile, {}, TMsgDlgType::Custom, 0, caption, dir, filter});
}

QString RecordingDialogs::ChooseFolder(const QString& caption, const QString& dir)
{
    return FileChoice({DialogCall::Kind::Folder, {}, TMsgDlgType::Custom, 0, caption, dir, {}});
}
