#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QListView;
class QModelIndex;
class QPushButton;
class QTabWidget;
class TSqlEdit;
struct TSqlItem;

// "SQL Монитор": the statements the monitor recorded, their text and
// error, the filter and the options. The records live in the program's
// store (SqlData), so the window may be closed and opened again without
// losing them; showing it switches recording on, and closing it stops the
// recording only with "Останавливать при выходе".
class TSqlMonForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TSqlMonForm(QWidget* parent = nullptr);
    ~TSqlMonForm() override;

    // The record in the editors, or nullptr.
    const TSqlItem* Current() const { return current_; }
    void ShowItem(const TSqlItem* item);
    QString PanelText(int panel) const;

    // The menu items and buttons, as the user reaches them.
    void BtnOnClick();
    void BtnClearClick();
    void BtnDelClick();
    void BtnSaveClick();
    void nSaveAllClick();
    void nFindClick();
    void nFindAgainClick();
    void nFilterOptClick();
    void nEditSetClick();

    bool RunAtStart() const { return runAtStart_; }
    bool StopOnExit() const { return stopOnExit_; }
    bool InsertGO() const { return insertGO_; }
    bool SaveAsDos() const { return saveAsDos_; }
    const QString& Dir() const { return dir_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void LoadOptions();
    void SaveOptions();
    void SelectRow(int row);
    void CurrentRowChanged(const QModelIndex& current);
    void EntryInserted(int row);
    void ShowCount(int count);
    void ShowCaret(const TSqlEdit* editor);
    void ShowFilterState();
    TSqlEdit* ActiveEditor() const;
    // The file a save goes to (".sql" added when no suffix was typed);
    // empty when cancelled.
    QString AskFileName(const QString& caption);
    void Save(const QString& caption, const QByteArray& bytes);
    QAction* Option(QMenu* menu, const QString& text, bool* flag);

    QLabel* panels_[4];
    QPushButton* btnOn_;
    QListView* reqList_;
    QTabWidget* page_;
    TSqlEdit* eSql_;
    TSqlEdit* eErr_;
    QAction* nParams_ = nullptr;
    QAction* nComm_ = nullptr;
    const TSqlItem* current_ = nullptr;
    int shownCount_ = -1;
    bool shownOnce_ = false;
    QString fileName_;
    QString dir_;
    bool runAtStart_ = false;
    bool stopOnExit_ = true;
    bool insertGO_ = false;
    bool saveAsDos_ = false;
    bool stayOnTop_ = false;
};

// The program's monitor window, created (hidden, owned by the application)
// on first use.
TSqlMonForm* SqlMonitorForm();
// Shows the window, brings it forward (a new one in place of one shown but
// not active) or hides the active one; recording goes on when it hides.
void ToggleSqlMonitorWindow();
// Lets the monitor's automatic start see the main window and the toggle
// reach the window.
void InstallSqlMonitorWindow();
