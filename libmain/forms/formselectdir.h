#pragma once

#include "libmain/forms/childformavto.h"

#include <QString>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTreeView;

// The folder chooser "Выбор каталога": the path DirEdit, the volume list
// DriveList (the mounted file systems), the folder tree DirList and the
// files of the chosen folder FileList side by side, "Создать" for a new
// folder, "Выбрать" and "Закрыть". NetButton stays hidden: the platform has
// no network-connection dialog.
class TFormSelectDir : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormSelectDir(QWidget* parent = nullptr);

    QLineEdit* DirEdit() const { return dirEdit_; }
    QComboBox* DriveList() const { return driveList_; }
    QTreeView* DirList() const { return dirList_; }
    QListWidget* FileList() const { return fileList_; }
    QPushButton* BtnNewFolder() const { return btnNewFolder_; }
    QPushButton* NetButton() const { return netButton_; }

    // The folder shown; a folder that cannot be entered (missing or
    // unreadable) gives the program's current folder. Nothing for "".
    void SetDirectory(const QString& path);
    // The folder of the tree (without a trailing separator).
    QString Directory() const { return directory_; }

    bool AllowEdit() const { return allowEdit_; }
    // The path may be typed only while AllowEdit is on.
    void SetAllowEdit(bool on);
    // With AllowEdit, OK asks "Создать папку?" for a typed folder that does
    // not exist; No keeps the dialog open.
    bool AskCreate = false;

    bool CheckAll() override;
    // "Создать": asks the name, creates the folder under the current one
    // (with missing parents) and selects it; a failure says
    // "Папка "<path>" не создана".
    void BtnNewFolderClick();

private:
    void ShowFolder(const QString& path);
    void FillFiles();
    void FillDrives();
    void DirChanged();

    QLineEdit* dirEdit_;
    QComboBox* driveList_;
    QTreeView* dirList_;
    QListWidget* fileList_;
    QSplitter* splitter_;
    QFileSystemModel* model_;
    QPushButton* btnNewFolder_;
    QPushButton* netButton_;
    QString directory_;
    bool allowEdit_ = false;
    bool syncing_ = false;
};

// Flags of SelectDirectoryDialog.
enum : int {
    sdAllowEdit = 1,     // the path may be typed
    sdPerformCreate = 2, // the chosen folder is created (with parents) after OK
    sdPrompt = 4,        // ask before accepting a typed folder that does not exist
};

// Asks for a folder starting at folder; true on OK with the path typed or
// chosen.
bool SelectDirectoryDialog(QString& folder, int flags, const QString& caption);

// A folder choice as a component: Execute is SelectDirectoryDialog on
// Directory without flags under "Выбор каталога".
class TLwBrowseForFolder {
public:
    QString Directory;
    virtual ~TLwBrowseForFolder() = default;
    virtual bool Execute();
};
