#pragma once

#include "payroll/sheets/platvedform.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

// "Печать платежной ведомости": whether to print the identity document and
// the full names. The boxes keep their state between prints for the rest of
// the program run.
class TPlatVedSetForm : public QDialog {
    Q_OBJECT

public:
    explicit TPlatVedSetForm(QWidget* parent = nullptr);

    QCheckBox* CbDocument() const { return cbDocument_; }
    QCheckBox* CbFullNames() const { return cbFullNames_; }
    QPushButton* BtnPrint() const { return btnPrint_; }

    TPlatVedOptions Options() const;
    void SetOptions(const TPlatVedOptions& options);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* cbDocument_;
    QCheckBox* cbFullNames_;
    QPushButton* btnPrint_;
};

// The options last printed with in this program run.
TPlatVedOptions& RememberedPlatVedOptions();

// Each asks the options, then prints through the preview; cancelling
// prints nothing. The order of rows is the section's.
void PrintSheet(int sheetKey);
void PrintSheetByResults(const QList<TPlatVedRow>& rows);
void PrintSheetByRecipients(const QList<TPlatVedRow>& rows);
