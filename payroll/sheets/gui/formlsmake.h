#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QPushButton;
class TMonthYearEdit;
class TDateEdit;
class TLwFldRefLookup;
class TRefFieldEdit;
class TTableRec;

// "Генерация ведомости": the number of the first sheet (the button fills
// the next one), its date and period, the subdivision, calculation,
// expense item, budget and note; "Составить" makes the sheets of the
// place's calculation month in one transaction.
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
    TRefFieldEdit* EComm() const { return eComm_; }
    // The drop-down of the recent comments around EComm.
    QComboBox* CbComm() const { return cbComm_; }
    QPushButton* BtnOk() const { return btnOk_; }
    TTableRec& Rec() const { return *rec_; }

    // The sheet to show after a generation, and how many were kept.
    int First = 0;
    int Count = 0;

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
    TRefFieldEdit* eComm_;
    QComboBox* cbComm_;
    QPushButton* btnOk_;
};

// Opens the dialog for the place's employees (calculation preset when
// clcId > 0); on success offers the print of the first sheet. The first
// sheet's key comes back in key; true when a sheet was kept.
bool RunSheetGeneration(int& key, int clcId);
