#pragma once

#include "libmain/forms/gridtools.h"

class TFltBoolean;
class TLwDatabase;

// "Пользователи": the users of the system, each followed by the listeners of
// the programs he runs (workstation, computer, session and its start). The
// user marks listener rows and sends them a system message ("Сообщение"),
// deletes a lost listener row (its program's session ended without removing
// it), clears them all ("Почистить") and opens the history of the messages
// stored for a user or one of his programs ("История").
class TGridMesSystem : public TGridTools {
    Q_OBJECT

public:
    explicit TGridMesSystem(QWidget* parent = nullptr);

    void SetDatabase(TLwDatabase* db);
    TLwDatabase* Database() const;

    QAction* BtnClear() const { return btnClear_; }
    QAction* BtnHistory() const { return btnHistory_; }
    TFltBoolean* FltActive() const { return fltActive_; }

    // 2 (send): a listener row of a live program; 3 (delete): a lost
    // listener row; any other operation: allowed.
    bool CanDo(int operation) const;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override { return QString(); }
    void UpdateMenus() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool ExecuteOperation(int code) override;
    // Removes every lost listener row and wakes its wait; live rows stay.
    void ClearLost();
    void ShowHistory();

protected:
    void FormShow() override;
    void changeEvent(QEvent* event) override;

private:
    bool SendMessages();
    bool DeleteLost();
    QString RowText(int row, const char* field) const;
    bool CanDoRow(int row, int operation) const;

    TLwDatabase* db_ = nullptr;
    QAction* btnClear_;
    QAction* btnHistory_;
    TFltBoolean* fltActive_;
    bool activated_ = false;
};

// The messages stored for a user (and, given, one of his workstations):
// viewed in the popup window, deleted one by one.
class TGridMessageHst : public TGridTools {
    Q_OBJECT

public:
    explicit TGridMessageHst(QWidget* parent = nullptr);

    int UsrCode = 0;
    QString Arm;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    bool ExecuteOperation(int code) override;
};

// The program's window of the users on line, made on first use and brought
// forward.
void ShowUsersOnLine(QWidget* owner = nullptr);
