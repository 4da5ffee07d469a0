#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// One call that reached the dialog seam.
struct DialogCall {
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder };

    Kind kind = Kind::Message;
    QString text;                           // the message, or the prompt of an input question
    TMsgDlgType type = TMsgDlgType::Custom; // messages only
    TMsgDlgButtons buttons = 0;             // messages only
    QString caption;
    QString value;    // input: the value offered; file choices: the folder
    QString filter;   // file choices
    QString detail{}; // messages with a detail (MessageDlgDetailed)
};

// A dialog seam for tests: records every call and answers from a queue of
// scripted answers, in order, whatever kind of call comes next. A scripted
// answer that does not fit the call (a text for a message box, a result whose
// button the box does not show) fails the running test. With the queue empty,
// a message box answers the default result when its button is shown, else the
// choice of a box closed without one (CloseAnswer); questions are cancelled and
// file choices answer an empty name.
class RecordingDialogs final : public IDialogs {
public:
    // Answers of message boxes (TModalResult).
    void AnswerMessage(int modalResult);
    // The text an input question answers with; Cancel is pressed instead
    // with CancelInput.
    void AnswerInput(const QString& value);
    void CancelInput();
    // The name a file or folder choice answers with (empty: cancelled).
    void AnswerFile(const QString& path);
    // Used for message boxes once the queue is empty; mrNone: no default.
    void SetDefaultMessageAnswer(int modalResult) { defaultMessageAnswer_ = modalResult; }

    const QList<DialogCall>& Calls() const { return calls_; }
    // The texts of the message boxes shown, in order.
    QStringList MessageTexts() const;
    qsizetype PendingAnswers() const { return answers_.size(); }
    void Clear();

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption = QString()) override;
    int MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption = QString()) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& dir) override;
    // Beeps are counted, not recorded as calls.
    void Beep() override { ++beeps_; }
    int Beeps() const { return beeps_; }

private:
    struct Answer {
        enum class Kind { Message, Input, File } kind;
        int result = mrNone;
        QString text;
        bool accepted = true;
    };

    bool TakeAnswer(Answer::Kind kind, Answer& answer);
    QString FileChoice(DialogCall call);

    QList<DialogCall> calls_;
    QList<Answer> answers_;
    int defaultMessageAnswer_ = mrNone;
    int beeps_ = 0;
};

// Installs a dialog seam for the lifetime of the guard and puts the previous
// one back afterwards. The seam is not owned.
class ScopedDialogs {
public:
    explicit ScopedDialogs(IDialogs& dialogs) : previous_(SetDialogs(&dialogs)) {}
    ~ScopedDialogs() { SetDialogs(previous_); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    IDialogs* previous_;
};
