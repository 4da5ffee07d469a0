#pragma once

#include "payroll/sheets/postaltransfers.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSqlTStrings;

// "Настройки перечислений": where the postal forms stand on the paper
// (hundredths of a millimetre), the message between the sides, the
// sender's own bank details, the dividing line and the order of printing.
// "Сохранить" writes the list "Печать перечислений" whole; "Отказ" leaves
// it as it was.
class TTransferCfgForm : public QDialog {
    Q_OBJECT

public:
    explicit TTransferCfgForm(TSqlTStrings& list, QWidget* parent = nullptr);

    QLineEdit* ELMargin() const { return eLMargin_; }
    QLineEdit* ETMargin() const { return eTMargin_; }
    QLineEdit* ECMargin() const { return eCMargin_; }
    QLineEdit* ECenterLineMargin() const { return eCenterLineMargin_; }
    QCheckBox* ChkMsg() const { return chkMsg_; }
    QCheckBox* ChkBankAccount() const { return chkBankAccount_; }
    QCheckBox* ChkDelimiter() const { return chkDelimiter_; }
    QRadioButton* OrderByPages() const { return byPages_; }
    QRadioButton* OrderByDocuments() const { return byDocuments_; }
    QPushButton* BtnSave() const { return btnSave_; }

    // Writes the controls into the list and the list into the database;
    // false keeps the window open.
    bool Save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSqlTStrings& list_;
    QLineEdit* eLMargin_;
    QLineEdit* eTMargin_;
    QLineEdit* eCMargin_;
    QLineEdit* eCenterLineMargin_;
    QCheckBox* chkMsg_;
    QCheckBox* chkBankAccount_;
    QCheckBox* chkDelimiter_;
    QRadioButton* byPages_;
    QRadioButton* byDocuments_;
    QPushButton* btnSave_;
};

// Opens the settings window; true when they were saved.
bool ShowTransferSettings(QWidget* parent = nullptr);

// The choice of the sender among the legal entities, positioned on code;
// false when the clerk cancels. The book's window unless replaced.
using TPostSenderChooser = std::function<bool(int& code)>;
TPostSenderChooser SetPostSenderChooser(TPostSenderChooser chooser);
bool ChoosePostSender(int& code);

class TPostFormBase;
// The form of a print run with the sender's data given: Ф.112 (twoUp)
// with the sender's line and the month's name, or ф.112юф with the
// sender's requisites; the settings say whether his bank details print.
std::unique_ptr<TPostFormBase> MakePostForm(bool twoUp, const TPostSender& firm, const TTransferPrintSettings& settings,
                                            TDateTime month);

// Prints one form per position among rows: Ф.112 two-up (twoUp) or
// ф.112юф, the fronts and the backs as separate print jobs with the
// message to turn the paper between them, in the order the settings ask;
// month is the start of the list's period. The sender is asked first; a
// cancelled choice prints nothing. preview: into the preview window, else
// to the printer. The work table is dropped and the recorder's mode and
// orientation put back whatever happens; an error goes on to the caller.
// Answers the number of forms printed (0 when cancelled or none).
int PrintPostForms(bool twoUp, const QList<TPerLstSource>& rows, TDateTime month, bool preview);
