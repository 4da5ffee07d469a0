#pragma once

#include <QString>

// Message-box shortcuts over the dialog seam (platform/dialogs.h), with the
// flag and answer codes the system's callers pass and test.

// Buttons (the low four bits).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
// Icons (bits 4-7).
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
// Default button (bits 8-11); the seam has no default button, so these are
// accepted and have no effect.
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;

// Answers; the same numbers as TModalResult's mrOk..mrNo.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A Yes/No question; true when Yes was chosen. defaultYes names the button
// that Enter would choose; the seam does not carry it.
bool AskYesNo(const QString& text, const QString& caption, bool defaultYes = true);
// A message box with the given flags; answers the button chosen (IDOK..IDNO).
int MsgBox(const QString& text, const QString& caption, unsigned flags);
