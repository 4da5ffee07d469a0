#pragma once

#include "payroll/sheets/registryfiles/xmlregistry.h"

#include <QDialog>

class QLineEdit;

// "Экспорт в XML": the agreement, the bank's branch and sub-branch (digits
// only) and the target folder of the salary-project file, remembered in the
// program's settings (section "FormBankXmlExp"). OK checks that all four are
// given and that the folder is there or can be made; otherwise it says what
// is missing, puts the cursor there and stays open.
class TFormBankXmlExp : public QDialog {
    Q_OBJECT

public:
    explicit TFormBankXmlExp(QWidget* parent = nullptr);

    TXmlExportParams Params() const;
    void accept() override;

private:
    QLineEdit* Edit(const char* name, const QString& label, int maxLength);

    QLineEdit* dogNum_;
    QLineEdit* bankName_;
    QLineEdit* filialName_;
    QLineEdit* path_;
};
