/*
 * Routes each message, question and file choice to whichever implementation g_current points at.
 * Until SetDialogs installs another, that is a console object which prints messages to stderr and
 * never waits for an answer. The shorthands at the end add a type and a button set and go through
 * Dialogs(), so a swap takes effect from their next call.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace {

class ConsoleDialogs final : public IDialogs {
public:
    int MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons buttons, const QString& caption) override
    {
        std::fprintf(stderr, "%s%s\n", caption.isEmpty() ? "" : qPrintable(caption + QStringLiteral(": ")),
                     qPrintable(text));
        return CloseAnswer(buttons);
    }
    // Reports a cancel and leaves the caller's value alone.
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
};

ConsoleDialogs g_console;
IDialogs* g_current = &g_console;

} // namespace

int ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrNone;
    }
    return mrNone;
}

int CloseAnswer(TMsgDlgButtons buttons)
{
    // Order decides: Yes, No and Cancel together give mrCancel, Yes and No give mrNo. The last
    // return covers sets with none of the three, such as Abort and Retry.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

int IDialogs::MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                                 const QString& caption)
{
    const QString whole = detail.trimmed().isEmpty() ? text : text + QStringLiteral("\n\n") + detail.trimmed();
    return MessageDlg(whole, type, buttons, caption);
}

bool IDialogs::InputChoice(const QString& caption, const QString& prompt, const QStringList& choices, QString& value)
{
    Q_UNUSED(choices);
    return InputQuery(caption, prompt, value);
}

IDialogs& Dialogs()
{
    return *g_current;
}

IDialogs* SetDialogs(IDialogs* d)
{
    // d is not owned and must stay alive while installed. The pointer returned is never null, so a
    // caller can pass it back to restore the former state.
    IDialogs* previous = g_current;
    g_current = d ? d : &g_console;
    return previous;
}

void ShowMessage(const QString& text)
{
    Dialogs().MessageDlg(text, TMsgDlgType::Information, mbOK);
}

void ShowError(const QString& text)
{
    Dialogs().MessageDlg(text, TMsgDlgType::Error, mbOK);
}

void ShowErrorDetail(const QString& text, const QString& detail)
{
    Dialogs().MessageDlgDetailed(text, detail, TMsgDlgType::Error, mbOK);
}

void ShowWarning(const QString& text)
{
    Dialogs().MessageDlg(text, TMsgDlgType::Warning, mbOK);
}

bool Confirm(const QString& text)
{
    // Anything but a pressed Yes counts as refusal: closing the box gives mrNo, so the console
    // implementation always answers false.
    return Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo) == mrYes;
}

int ConfirmCancel(const QString& text)
{
    return Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
}

void MessageBeep()
{
    Dialogs().Beep();
}
