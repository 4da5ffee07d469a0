#pragma once

#include "admin/admdbftool.h"
#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFormDbfTool;

// "Файлы": the dBase files of the window's folder, one column "Файл"; the
// user marks files (Ctrl+click, Shift+arrows) for "Insert" and "Create",
// which take the current file when none is marked; a double click shows
// the file on the "Таблица" page.
class TGridDbfFiles : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridDbfFiles(TFormDbfTool* owner);

    TMTable& Files() { return files_; }
    void Fill(const QStringList& names);
    // The marked file names in list order; the current one is marked first
    // when none is.
    QStringList MarkedFiles();
    void Unmark(const QString& name);
    QString CurrentFile() const;
    QAction* BtnInsert() const { return btnInsert_; }
    QAction* BtnCreate() const { return btnCreate_; }

    bool DoAction(int code) override;

protected:
    void GridDblClick() override;

private:
    TFormDbfTool* owner_;
    TMTable files_;
    QAction* btnInsert_;
    QAction* btnCreate_;
};

// "Таблица": the records of the open file; the label above names the count
// and the file, the memo below shows the current cell whole.
class TGridDbfTable : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridDbfTable(TMTable& table);

    QPlainTextEdit* ECell() const { return eCell_; }
    void ShowCurrentCell();

private:
    TMTable& table_;
    QPlainTextEdit* eCell_;
};

// "DBF": dBase files of a folder of this computer looked at, scripted as
// CREATE TABLE into the "Текст" page, or loaded into the tables of the
// connected database named after them ("Insert": each file replaces its
// table's rows in one transaction). The folder is kept in [Dbf] DbfPath.
class TFormDbfTool : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDbfTool(QWidget* parent = nullptr);

    QLineEdit* EPath() const { return ePath_; }
    QPushButton* BtnPath() const { return btnPath_; }
    QTabWidget* Pages() const { return pages_; }
    TGridDbfFiles* GridFiles() const { return gridFiles_; }
    TGridDbfTable* GridTable() const { return gridTable_; }
    QPlainTextEdit* EMemo() const { return eMemo_; }
    QPushButton* BtnCopy() const { return btnCopy_; }
    QPushButton* BtnClear() const { return btnClear_; }
    QLabel* LTable() const { return lTable_; }
    TMTable& DbfData() { return dbf_; }

    // Fills the file list from EPath.
    void FillFiles();
    void ChooseFolder();
    // The path of a file of the list; opens it into DbfData (false after
    // the message of a missing or broken file).
    QString PathOf(const QString& name) const;
    bool OpenFile(const QString& name);
    void CloseFile();
    void ViewFile();
    void CreateClick();
    void InsertClick();

    void SetMode(int mode) override;
    QString GetBaseCaption() const override;
    QString GetModeCaption() const override;
    QString GetCancelCaption() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* ePath_;
    QPushButton* btnPath_;
    QTabWidget* pages_;
    TGridDbfFiles* gridFiles_;
    TGridDbfTable* gridTable_;
    QPlainTextEdit* eMemo_;
    QPushButton* btnCopy_;
    QPushButton* btnClear_;
    QLabel* lTable_;
    TMTable dbf_;
    TDbfLoaded loaded_;
    bool shown_ = false;
};

// The menu's command: the window shown modally.
void ShowDbfTool();
