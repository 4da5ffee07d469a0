/*
 * Translates numeric message-box flags into the button set and dialog type that the dialog seam
 * takes, and hands back its answer as a number or, for a plain question, as a bool.
 */
#include "libmain/util/msgbox.h"

#include "platform/dialogs.h"

bool AskYesNo(const QString& text, const QString& caption, bool defaultYes)
{
    Q_UNUSED(defaultYes);
    // Any answer other than Yes counts as false.
    return Dialogs().MessageDlg(text, TMsgDlgType::Confirmation, mbYes | mbNo, caption) == mrYes;
}

int MsgBox(const QString& text, const QString& caption, unsigned flags)
{
    TMsgDlgButtons buttons = mbOK;
    // The two masks read separate digits: 0x24 gives 4, Yes and No, and 0x20, a question. Codes
    // without a case keep OK alone and the Custom type.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        buttons = mbOK | mbCancel;
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = mbAbort | mbRetry | mbIgnore;
        break;
    case MB_YESNOCANCEL:
        buttons = mbYes | mbNo | mbCancel;
        break;
    case MB_YESNO:
        buttons = mbYes | mbNo;
        break;
    case MB_RETRYCANCEL:
        buttons = mbRetry | mbCancel;
        break;
    default:
        break;
    }
    TMsgDlgType type = TMsgDlgType::Custom;
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        type = TMsgDlgType::Error;
        break;
    case MB_ICONQUESTION:
        type = TMsgDlgType::Confirmation;
        break;
    case MB_ICONWARNING:
        type = TMsgDlgType::Warning;
        break;
    case MB_ICONINFORMATION:
        type = TMsgDlgType::Information;
        break;
    default:
        break;
    }
    return Dialogs().MessageDlg(text, type, buttons, caption);
}
