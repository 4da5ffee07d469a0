#pragma once

#include "platform/datetime.h"

#include <QDialog>

class QPushButton;
class TDateEdit;

// "Ввод даты": one date editor eDate under "Введите дату:", BtnOk
// "Выбрать" and btnCancel "Выход". F2 and Ctrl+Enter press BtnOk (once the
// editor let the focus go), F10 presses btnCancel.
class TFormDate : public QDialog {
    Q_OBJECT
public:
    explicit TFormDate(QWidget* parent = nullptr);

    TDateEdit* EDate() const { return eDate_; }
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnCancel() const { return btnCancel_; }

    TDateTime Date;
    // OK: the editor's date, once it passes its check, becomes Date.
    void BtnOkClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDateEdit* eDate_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

// Asks for a date; true with the date when the user chose.
bool InputDateDialog(const QString& caption, TDateTime& date, bool required);
bool InputRequiredDateDialog(const QString& caption, TDateTime& date);
