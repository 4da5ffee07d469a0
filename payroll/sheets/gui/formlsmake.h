#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TGridTools;
class TMonthYearEdit;
class TDateEdit;
class TLwFldRefLookup;
class TRefFieldEdit;
class TTableRec;

// "Генерация ведомости": the number of the first sheet (the button fills
// the next one), its date and period, the subdivision, calculation,
// expense item, bank (several banks), budget and note; "Составить" makes
// the sheets of the place's calculation month in one transaction. From an
// employee list the sheets are of the list's employees (all, the marked or
// the current one, with or without personal accounts); for one employee,
// of him.
class TFormLSMake : public QDialog {
    Q_OBJECT

public:
    explicit TFormLSMake(QWidget* parent = nullptr);
    ~TFormLSMake() override;

    TRefFieldEdit* EVedNum() const { return eVedNum_; }
    TDateEdit* EVedDate() const { return eVedDate_; }
    TMonthYearEdit* EVedPer() const { return eVedPer_; }
    TLwFldRefLookup* EPodr() const { return ePodr_; }
    TLwFldRefLookup* EClcID() const { return eClcID_; }
    // "Группа подразд.": the place's groups of subdivisions (item data: the
    // group's ID, 0 for none); shown only when the place has groups.
    QComboBox* EVed() const { return eVed_; }
    TLwFldRefLookup* EShzCode() const { return eShzCode_; }
    TLwFldRefLookup* EBud() const { return eBud_; }
    // "Банк": only when the employees are in several banks.
    TLwFldRefLookup* EBankId() const { return eBankId_; }
    // " Создавать ведомость ": shown only with an employee list.
    QGroupBox* RgKind() const { return rgKind_; }
    QRadioButton* RbAll() const { return rbAll_; }
    QRadioButton* RbMarked() const { return rbMarked_; }
    QRadioButton* RbCurrent() const { return rbCurrent_; }
    // "С лицевыми счетами" / "Без лицевых счетов": with an employee list
    // when employees have personal accounts; kept for the program's run.
    QCheckBox* CbAccount() const { return cbAccount_; }
    QCheckBox* CbNoAccount() const { return cbNoAccount_; }
    // "Создать проводки": only with the right "Генерация проводок".
    QCheckBox* CbProv() const { return cbProv_; }
    TRefFieldEdit* EComm() const { return eComm_; }
    // The drop-down of the recent comments around EComm.
    QComboBox* CbComm() const { return cbComm_; }
    QPushButton* BtnOk() const { return btnOk_; }
    TTableRec& Rec() const { return *rec_; }

    // The sheet to show after a generation, and how many were kept.
    int First = 0;
    int Count = 0;
    // The calculation had a child calculation (its sheets come in pairs).
    bool HasChildCalc = false;

    // Whom the sheets are for: the employee list window (or none) and one
    // employee (key > 0: his subdivision, budget and bank are preset).
    void SetSource(TGridTools* list, int empKey);
    // The employees the sheets are made for: the one employee, or the
    // list's rows as the radio group and the account boxes choose them;
    // empty without a list and an employee (the subdivisions decide).
    QList<int> ChosenEmployees() const;
    bool ForEmployees() const { return list_ || empKey_ > 0; }
    // The account boxes as the generation reads them: 0 both or neither,
    // 1 with accounts, 2 without.
    int AccountFilter() const;

    // The account boxes' states kept for the rest of the program's run
    // (both start unticked).
    static bool& RememberedAccountBox(bool withAccount);

    void FillNextNumber();
    // The calculation's default expense item, when it has one, is taken
    // and the item is not edited; otherwise the item is the clerk's.
    void TakeDefaultExpenseItem();
    // A subdivision and a group exclude each other: the one set disables
    // the other's editor.
    void UpdateSbdOrGroup();
    // Checks and generates; true when the dialog may close.
    bool Generate();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TTableRec> rec_;
    TRefFieldEdit* eVedNum_;
    TDateEdit* eVedDate_;
    TMonthYearEdit* eVedPer_;
    TLwFldRefLookup* ePodr_;
    QComboBox* eVed_;
    TLwFldRefLookup* eClcID_;
    TLwFldRefLookup* eShzCode_;
    TLwFldRefLookup* eBud_;
    TLwFldRefLookup* eBankId_;
    QGroupBox* rgKind_;
    QRadioButton* rbAll_;
    QRadioButton* rbMarked_;
    QRadioButton* rbCurrent_;
    QCheckBox* cbAccount_;
    QCheckBox* cbNoAccount_;
    QCheckBox* cbProv_;
    TGridTools* list_ = nullptr;
    int empKey_ = 0;
    bool accountsShown_ = false;
    bool severalBanks_ = false;
    TRefFieldEdit* eComm_;
    QComboBox* cbComm_;
    QPushButton* btnOk_;
};

// Opens the dialog (calculation preset when clcId > 0) for the place's
// subdivisions, for the employees of list, or for the employee key (> 0).
// On success offers the print of the first sheet when one sheet (a parent
// and its child sheet) was made or the sheet of the current employee was
// asked, else tells "Сформировано ведомостей: N" and, from a list, shows
// the sheets' book on the first. The first sheet's key comes back in key;
// true when a sheet was kept.
bool RunSheetGeneration(TGridTools* list, int& key, int clcId);
bool RunSheetGeneration(int& key, int clcId);
