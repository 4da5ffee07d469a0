#pragma once

#include <QAction>
#include <QPointer>

class QMenu;
class QWidget;

// The commands of an "Окна" menu, kept in the entry's Tag.
enum TWindowMenuCommand : int {
    wmcMinimize = 1,
    wmcRestore = 2,
    wmcMaximize = 3,
    wmcClose = 4,
    wmcWindowList = 5,
};

// An entry that an "Окна" menu build adds: either a command (Tag 1-5, Form
// nullptr) or a window of the menu owner's group (Form set, Tag 0). The
// separator the build adds is one too, so the next build drops exactly what
// the previous one added. The entry's data holds its Tag.
class TLwFormMenuItem : public QAction {
    Q_OBJECT
public:
    TLwFormMenuItem(QMenu* menu, QWidget* ownerForm, QWidget* form, int tag, const QString& caption);

    QWidget* OwnerForm() const { return ownerForm_; }
    QWidget* Form() const { return form_; }
    int Tag() const;

    // A window entry brings its window forward (a minimised one is restored);
    // commands 1-3 set the state of every window of the menu except the root
    // of the menu's owner, command 4 closes them (the normal close), and then
    // the owner is shown; command 5 opens the window-management window.
    void ItemClick();

private:
    QPointer<QWidget> ownerForm_;
    QPointer<QWidget> form_;
};

// Rebuilds the "Окна" menu of form: drops the entries of the previous build,
// adds the commands, a separator and one numbered entry per shown window of
// the form's group, newest first, with the main window last when it heads
// the group. With no window to list, only "Список окон..." stays enabled.
// Entries the form put in the menu itself stay.
void BuildWindowMenu(QMenu* menu, QWidget* form);

// Makes menu rebuild itself for form each time it is opened.
void AttachWindowMenu(QMenu* menu, QWidget* form);
