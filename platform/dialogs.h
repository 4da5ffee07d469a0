#pragma once

#include <QString>
#include <QStringList>

// The one seam through which every message box, confirmation, input question
// and file choice of the system goes. Programs install the window-backed
// implementation at start; tests install one that answers and records, so no
// test ever waits on a modal window.

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box (bit set).
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using TMsgDlgButtons = unsigned;

// The answer of a modal window.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The answer a button gives (mrNone for mbHelp, which closes nothing).
int ModalResultOf(TMsgDlgBtn button);
// The answer of a message box closed without a choice (Escape, the window's
// close box): Cancel when shown, else No, else OK, else mrCancel.
int CloseAnswer(TMsgDlgButtons buttons);

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // Shows text with the buttons; answers the button pressed (TModalResult).
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption = QString()) = 0;
    // The same with a second text that the user may unfold: the words of the
    // server or the client library under the system's own message. Here both
    // texts go to MessageDlg as one, the detail after an empty line.
    virtual int MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                                   const QString& caption = QString());
    // Asks for one line of text; false when cancelled (value unchanged then).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // The same with a list of texts to choose from; any other text may be
    // typed as well. The base asks InputQuery (without the list).
    virtual bool InputChoice(const QString& caption, const QString& prompt, const QStringList& choices, QString& value);
    // File and folder choices; an empty text means cancelled. A filter lists
    // "Описание (*.a *.b)" items separated by ";;".
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString ChooseFolder(const QString& caption, const QString& dir) = 0;
    // The short warning sound of a refused key; nothing on the console.
    virtual void Beep() {}
};

// The installed implementation. Until one is installed, a console one answers:
// it writes messages to the error stream and answers every question with the
// negative choice (Cancel, No, or the first of the buttons otherwise).
IDialogs& Dialogs();
// Installs d (not owned; nullptr restores the console one); returns the previous one.
IDialogs* SetDialogs(IDialogs* d);

// Shorthands used throughout the system.
void ShowMessage(const QString& text); // information, OK
void ShowError(const QString& text);   // error, OK
// error, OK, with the detail (an empty one shows the text alone)
void ShowErrorDetail(const QString& text, const QString& detail);
void ShowWarning(const QString& text);  // warning, OK
bool Confirm(const QString& text);      // confirmation, Yes/No; true on Yes
int ConfirmCancel(const QString& text); // Yes/No/Cancel; mrYes, mrNo or mrCancel
void MessageBeep();                     // Dialogs().Beep()
