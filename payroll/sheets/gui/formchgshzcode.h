#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class TLwFldRefLookup;
class TTableRec;

// "Изменение статьи расходов": the expense item the results of a sheet's
// employees carry ("Старая статья расходов", read from them) and the one
// they get ("Новая статья расходов", required). F2 or "Сохранить" writes
// the new item into every result of the sheet's employees in the month
// and calculation of their marks, in one transaction.
class TFormChgShzCode : public QDialog {
    Q_OBJECT

public:
    explicit TFormChgShzCode(int sheetKey, QWidget* parent = nullptr);
    ~TFormChgShzCode() override;

    TLwFldRefLookup* EShzCode() const { return eShzCode_; }
    TLwFldRefLookup* ENewShzCode() const { return eNewShzCode_; }
    QPushButton* BtnOk() const { return btnOk_; }

    // Checks and writes; true when the dialog may close.
    bool Save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int sheetKey_;
    std::unique_ptr<TTableRec> rec_;
    TLwFldRefLookup* eShzCode_;
    TLwFldRefLookup* eNewShzCode_;
    QPushButton* btnOk_;
};

// Opens the dialog for the sheet; true when the item was changed.
bool RunChangeExpenseItem(int sheetKey);
