#pragma once

#include "libmain/sqlexec/sqlexecrunner.h"
#include "platform/codepage.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;
class TGridQuery;
class TLwDataSet;
class TLwDatabase;
class TLwFormIni;
class TLwQuery;
class TLwVirtualDatabase;
class TSqlEdit;

// The identifier style of the console's generators, one for the program:
// 0 "Отсутствуют", 1 double quotes (SQL 6.5), 2 square brackets (SQL 2000).
// Every style quotes names the one way the server reads them (SqlQuoteIdent).
int SqlExecIdentStyle();
void SetSqlExecIdentStyle(int style);

// The console's own connection "SqlExecDatabase", made on first use with the
// login, password and connect time-out of the program's current database and
// kept for the program's run: it connects under the user's own login, so the
// server's rights decide what the console may do. No user lookup, no rights.
TLwDatabase* SqlExecDatabase();

// "Выполнение запросов": the SQL console. Scripts are typed or loaded into
// the query editor and run on the work database batch by batch (Ctrl+E);
// their results show as text tables or as grids, with the messages on the
// result text page. The query list keeps the texts of several queries while
// the window is open. With AliasChoice the console runs on its own
// connection and may be switched to any alias of the alias file; without it
// every statement runs on the database given to SetDatabase (the program's
// current database by default).
class TformSqlExec : public QDialog {
    Q_OBJECT

public:
    explicit TformSqlExec(QWidget* parent = nullptr);
    ~TformSqlExec() override;

    TSqlEdit* eSql() const { return eSql_; }
    TSqlEdit* eRes() const { return eRes_; }
    QTabWidget* Pages() const { return pages_; }
    QComboBox* eQuerys() const { return eQuerys_; }
    QComboBox* eAliases() const { return eAliases_; }
    QCheckBox* EDOS() const { return eDos_; }
    QMenuBar* MainMenu() const { return menu_; }
    QLabel* StatusPanel(int index) const { return panels_[index]; }
    // The grids of the last run, top to bottom.
    QList<TGridQuery*> Grids() const;
    TLwQuery& Query() const { return *query_; }

    bool AliasChoice() const { return aliasChoice_; }
    void SetAliasChoice(bool on);
    bool StopOnError = false;
    bool ResultAsGrid() const { return resultAsGrid_; }
    bool OnlyNonEmpty() const { return onlyNonEmpty_; }
    QString LastTable;

    // The console connection, always: with the alias choice opened on the
    // chosen alias, else on the database of SetDatabase (the program's
    // current database when it names none) under its login.
    TLwVirtualDatabase* WorkDatabase() const;
    // A user without the administrator's right works read-only: the
    // session refuses writes, and the title says so.
    bool ReadOnly() const { return readOnly_; }
    TSqlExecRunner& Runner() const { return *runner_; }
    // Takes the alias of the open database of that name (the current
    // database for an empty name; the program's alias when there is none),
    // binds the query to the work database, selects the alias and starts a
    // new query entry.
    void SetDatabase(const QString& databaseName);
    // The file of the active page (the query page's, or the result pages').
    QString GetFileName() const;
    void SetFileName(const QString& fileName);
    // Tells a hooked change handler of the query editor of a new text.
    void DoEditorChange();

    // The handlers of the menu items, buttons and lists, for derived windows.
    void BtnNewClick(bool byUser = true);
    void BtnDropClick();
    void eQuerysChange();
    void eAliasesChange();
    void SelectAlias(const QString& alias);
    void ConnectAlias(const QString& alias, bool secondAttempt = false);
    void FillAliases();
    void nLoadClick();
    void nSaveClick();
    void nSaveAsClick();
    void nExecClick();
    void nViewClick();
    void nGenSqlClick();
    void nChangePageClick();
    void nFindClick();
    void nFindAgainClick();
    void nReplaceClick();
    void nResultAsGridClick();
    void nResultOnlySuccesClick();
    void nSetEditClick();
    void nIdentAutoClick(int style);
    // Runs the text as nExecClick runs the editor's text.
    void RunText(const QString& text);

    // The settings section of the window: its class name without the "T".
    QString SettingsSection() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    virtual void FormShow();

private:
    void ConnectToDatabase(TLwVirtualDatabase* database);
    void UpdateReadOnly();
    void BuildMenu();
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key);
    void UpdateStatus();
    void UpdateSaveItems();
    void PagesChange();
    TSqlEdit* ActiveEditor() const;
    bool OnQueryPage() const;
    void StoreCurrentEntry();
    void LoadEntry(int id);
    void UpdateEntryAfterBatch(const QString& firstLine);
    bool WriteFile();
    void ShowResultPages();
    void AddGrid(TLwDataSet& rows);
    void SizeGrids();
    void ClearGrids();
    QStringList TableNames(bool sorted);

    std::unique_ptr<TLwQuery> query_;
    std::unique_ptr<TSqlExecRunner> runner_;
    QString databaseName_;
    QString sqlFileName_;
    QString txtFileName_;
    TextEncoding sqlEncoding_ = TextEncoding::Utf8;
    bool aliasChoice_ = false;
    bool resultAsGrid_ = true;
    bool onlyNonEmpty_ = false;
    bool firstShow_ = true;
    bool readOnly_ = true;

    QMenuBar* menu_;
    QToolButton* btnExec_;
    QToolButton* btnNew_;
    QToolButton* btnOpen_;
    QToolButton* btnSave_;
    QToolButton* btnDrop_;
    QComboBox* eQuerys_;
    QComboBox* eAliases_;
    QCheckBox* eDos_;
    QTabWidget* pages_;
    QWidget* pgSql_;
    QWidget* pgGrid_;
    QWidget* pgText_;
    TSqlEdit* eSql_;
    TSqlEdit* eRes_;
    QScrollArea* pGrid_;
    QSplitter* gridStack_;
    QList<QPointer<TGridQuery>> grids_;
    QLabel* panels_[4];
    QAction* nSave_ = nullptr;
    QAction* nSaveAs_ = nullptr;
    QAction* nResultAsGrid_ = nullptr;
    QAction* nResultOnlySucces_ = nullptr;
    QAction* identItems_[3] = {};
    TLwFormIni* formIni_;
};

// Shows a console modally (through the framework's modal seam) on the
// database, with the file name and the lines; the console connection is
// closed afterwards.
void ShowSqlConsole(const QString& databaseName = QString(), const QString& fileName = QString(),
                    bool aliasChoice = false, const QStringList& lines = QStringList());
// Closes the console connection once no console window is left; a window
// that runs its own console calls it after the console closed.
void ReleaseSqlConsoleConnection();
