#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class TLwVirtualDatabase;

// The "№ Справочников" page: the registry of reference books, with two
// toggle buttons that show the numbers served by a class of this program
// ("Присутствуют") and those without one ("Отсутствуют").
class TGridRefReg_ : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridRefReg_(QWidget* parent = nullptr);

    QAction* BtnPresent() const { return present_; }
    QAction* BtnAbsent() const { return absent_; }
    std::function<void()> OnToggle;

private:
    QAction* present_;
    QAction* absent_;
};

// "Database Info": what an open database object holds, read-only: its
// connection facts at the top, and the pages "LwDatabase" (server, user,
// group), "Params" (the connection parameters, never a password),
// "№ Справочников" (the reference-book registry), "Созданные" (the books
// made for this database) and "Права" (the user's rights by group).
class TFormDbSpy : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDbSpy(QWidget* parent = nullptr);

    TLwVirtualDatabase* Database() const { return database_; }
    // Shows the database (chosen in EDatabase) and refreshes.
    void SetDatabase(TLwVirtualDatabase* database);
    void EDatabaseChange();
    void Refresh();

    TMTable& MLwDatabase() { return mLwDatabase_; }
    TMTable& MRefReg() { return mRefReg_; }
    TMTable& MRef() { return mRef_; }
    // Fills the registry table as the toggle buttons say.
    void FillRefReg(bool present, bool absent);

    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;
    void SetupPageForm(QWidget* form, int index, TTableRec* rec, int mode) override;
    bool GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillDatabases();
    void FillLwDatabase();
    void FillRef();
    void FillRights();
    void FillParams();
    void AddFact(const QString& property, const QString& label, const QString& value);

    TLwVirtualDatabase* database_ = nullptr;
    QComboBox* eDatabase_;
    QLabel* eAdoVersion_;
    QLabel* eProviderName_;
    QLabel* eConnected_;
    QLabel* eKeepConnection_;
    QLabel* eServer_;
    QLabel* eConnectionTimeout_;
    QLabel* eCommandTimeout_;
    QTabWidget* pages_;
    QPlainTextEdit* eParams_;
    QTreeWidget* treeRights_;
    TMTable mLwDatabase_;
    TMTable mRefReg_;
    TMTable mRef_;
    int factNo_ = 0;
};

// Whether an information window is open now (the spy then offers nothing).
bool DbSpyOpen();
// Opens the information window on the database modally (through the
// framework's modal seam); nothing while one is open.
void ShowDbSpy(TLwVirtualDatabase* database);
