#pragma once

#include "platform/dialogs.h"

#include <memory>

class QFileDialog;
class QMessageBox;
class QWidget;

// The dialog seam shown as windows: message boxes with Russian button texts,
// a line input question and the file and folder choices. Every window is
// modal over the active window of the program.
class QtDialogs final : public IDialogs {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption = QString()) override;
    int MessageDlgDetailed(const QString& text, const QString& detail, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption = QString()) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    // An editable drop-down list of the choices.
    bool InputChoice(const QString& caption, const QString& prompt, const QStringList& choices,
                     QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& dir) override;
    void Beep() override;
};

// Builds, without showing it, the box that MessageDlg shows: the icon of the
// type, the caption by type when none is given ("Предупреждение", "Ошибка",
// "Информация", "Подтверждение"; the program's name for a custom box), the
// buttons in Russian, OK (else Yes, else Retry) as the default button and the
// button of CloseAnswer as the one Escape presses.
// A detail goes behind the box's details button.
std::unique_ptr<QMessageBox> CreateMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                                 const QString& caption = QString(), const QString& detail = QString());
// The answer (TModalResult) of a box built by CreateMessageDialog once it has
// closed: the result of the button pressed, CloseAnswer when none was.
int MessageDialogResult(const QMessageBox& box);

// Builds, without showing it, the file choice that OpenFileName and
// SaveFileName show (save: the overwrite question on); its texts come from
// the Qt translations the program loaded.
std::unique_ptr<QFileDialog> CreateFileDialog(bool save, const QString& caption, const QString& dir,
                                              const QString& filter);

// Where a file choice opens for dir: dir itself when it is an absolute path;
// a bare file name (or nothing) in the folder of the run's last choice, or
// the user's home folder before the first; never the working folder.
QString FileDialogStart(const QString& dir);
// Notes the folder of a chosen file (or the chosen folder) for the next
// file choice of the run.
void RememberFileDialogChoice(const QString& path);

// Loads Qt's own Russian texts (standard buttons, file dialogs, context
// menus of edit fields) into the application; false when they are not
// installed, and the standard texts then stay in English.
bool LoadQtTranslations();

// Makes the window-backed seam the program's one; called at program start.
void InstallQtDialogs();
