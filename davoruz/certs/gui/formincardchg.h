#pragma once

#include "davoruz/certs/cardmasschange.h"
#include "libmain/forms/childformavto.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Изменение отмеченных": each value is taken only while its check box is
// ticked, and is then required; OK with no box ticked says "Нет
// отмеченных" and the dialog stays open.
class TFormIncCardChg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIncCardChg(QWidget* parent = nullptr);

    bool CheckAll() override;
    // The change the ticked boxes ask for (valid after CheckAll accepted).
    const TCardMassChange& Change() const { return change_; }

private:
    QCheckBox* AddRow(const QString& caption, const char* boxName, QWidget* editor);

    QCheckBox* cbCountryCode_;
    QCheckBox* cbStatus_;
    QCheckBox* cbRegCode_;
    QCheckBox* cbInd_;
    QCheckBox* cbCntrCode_;
    QLineEdit* eCountryCode_;
    QComboBox* eStatus_;
    QLineEdit* eRegCode_;
    QLineEdit* eInd_;
    QLineEdit* eCntrCode_;
    TCardMassChange change_;
};

// Runs the dialog and changes the cards; true when they were changed.
bool ChangeMarkedCards(const QList<int>& cardKeys);
