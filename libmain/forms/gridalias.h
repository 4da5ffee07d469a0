#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QTableWidget;
class QToolBar;

// The alias list: every alias of the alias file, sorted by name, with its
// connection parameters (a password shown as ***). Operations: add 1,
// change 2, delete 3, view 4, add as a copy 8, and choose 5 when opened for
// choosing. Each opens the alias card; OK writes the alias file at once.
class TGridAlias : public QDialog {
    Q_OBJECT

public:
    explicit TGridAlias(const QString& caption = QString(), bool withSelect = false, QWidget* parent = nullptr);

    // Reads the alias file into the list; the cursor goes to the first row.
    void FormCreate();
    // Runs an operation on the current row; answers false (the list is
    // already brought up to date).
    bool ExecuteOperation(int operation);
    // The current row's alias; empty without rows.
    QString CurrentAlias() const;
    // Moves the cursor to the alias of that name (without case), else to the
    // first that begins with it; false when neither exists.
    bool LocateAlias(const QString& alias);
    // The alias chosen by the choose operation; empty until then.
    const QString& ChosenAlias() const { return chosen_; }
    QTableWidget* Grid() const { return grid_; }

public slots:
    void Choose();

private:
    void AddRow(int number, const QString& alias);
    void SetRow(int row, const QString& alias);
    void UpdateActions();

    bool withSelect_;
    QString chosen_;
    QTableWidget* grid_;
    QToolBar* toolBar_;
    QAction* actions_[6] = {};
};

// Shows the alias list (caption "Выберите Alias" when none is given) with the
// cursor on alias; with select a row can be chosen, which becomes alias and
// answers true.
bool ShowAliasList(QString& alias, bool withSelect, const QString& caption = QString());
// alias trimmed; the list is shown when forced, or when (askWhenMissing or
// alias is not empty) and the alias is not in the file; otherwise true at
// once with alias unchanged.
bool SelectAlias(QString& alias, bool askWhenMissing, bool force, const QString& caption = QString());
// SelectAlias with the list always shown.
bool EditAliases(QString& alias);
