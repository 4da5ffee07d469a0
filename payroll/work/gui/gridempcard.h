#pragma once

#include "payroll/work/gui/gridemp.h"

#include <vector>

class TEmpForm;
struct TCalcSelection;

// "Список работников": the card index proper. Its rows open the employee
// card for viewing and change; in the implementation stage
// cards are also added and deleted here. A card is locked for its user
// while it is open for a change.
class TGridEmpCard : public TGridEmp {
    Q_OBJECT

public:
    explicit TGridEmpCard(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    int Execute() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void InitCardForm(int code, QDialog* card) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    bool DoAction(int code) override;

    // The keys of the marked rows, of every row (list order) and of the
    // current row (0 without rows).
    std::vector<int> MarkedKeys() const;
    std::vector<int> AllKeys() const;
    int CurrentKey() const;
    TCalcSelection CalcRows() const;
    // "Добавление заданий пачкой" for the marked rows or for every row.
    void AddPac(bool marked);
    // "Изменение выделенных": the marked cards (and the current one) of the
    // current place that the user may change.
    void MoveSel();
    // "Расчет": the calculation dialog over the list.
    void CalcEmployees();
    // "Приказ": "Добавить приказ" for the current employee; the list then
    // stands on the employee (a hired one's new card).
    void AddOrder();
    // "Перевод работника": the transfer wizard on the current employee; the
    // list then stands on him again. Places of the regional head branch are
    // offered for choosing only to its own users meanwhile.
    void TransferEmployee();
    // "Пересчет накопителей по выделенным": from a month asked for through
    // the calculation month.
    void RecalcNakop();

protected:
    virtual TActionSet ListOperations() const;
    // The row may be changed: of the current place and of a branch the
    // user may change.
    virtual bool CanEditRow() const;
    bool IsMoveList = false;

private:
    // here: the employee the card showed (0 for a new one).
    void CardClosing(TEmpForm* card, int code, int here);
    // The employees of the marked rows in the order they were marked.
    std::vector<int> MarksInOrder() const;
    // The employees "Следующая карточка" walks through, kept from the card
    // that began the walk.
    std::vector<int> walkKeys_;
    bool walking_ = false;
    void AddMassItems();
    void ReopenAtCurrent();
    // True (and said) when this program's own card of the employee is open
    // for a change: its save would write the old values over an order's.
    bool CardOpenHere(int key) const;
    // "Ввод": the task input documents, the orders changing characteristics
    // and, per input template, its documents, each list opened modally.
    void AddInputMenu();
    void OpenDocList(int kind, int itemCode, const QString& caption);
};

// "Список переведенных работников": the transfer history rows (ZpEmpMove);
// "Вернуть" takes back an employee's latest transfer. In its history mode
// it shows one employee's rows.
class TGridEmpMove : public TGridEmpCard {
    Q_OBJECT

public:
    explicit TGridEmpMove(QWidget* parent = nullptr, int historyKey = 0);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void UpdateCaption() override;

protected:
    QString SourceTable() const override;
    QString ExtraColumns() const override;
    QStringList ExtraJoins() const override;
    TActionSet ListOperations() const override;
    bool CanEditRow() const override;

private:
    int historyKey_ = 0;
};

// Opens the program's employee list (one per main window).
void OpenEmpList(QWidget* mainForm);
// The main menu's "Картотека" and "Список заметок", the card's "История
// карточки".
void RegisterEmpListCommands();
