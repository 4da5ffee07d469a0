#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/work/empmasschange.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Изменение выделенных работников": which attributes the employee list
// changes on its marked cards, and to what. Each change is switched on by
// its check box; a change of group, calendar or place is a transfer and
// needs its date. The dialog writes nothing: the list applies the change.
class TFormMoveSel : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormMoveSel(QWidget* parent = nullptr);

    QCheckBox* Check(const char* name) const;
    QComboBox* Editor(const char* name) const;
    QLineEdit* EMoveDate() const { return eMoveDate_; }
    // The change the dialog holds once accepted.
    const TEmpMassChange& Change() const { return change_; }

    bool CheckAll() override;

private:
    QComboBox* AddLookup(class QGridLayout* grid, int row, const char* checkName, const QString& caption,
                         const char* editorName, const QStringList& sql);
    bool Required(const char* check, const char* editor);

    QLineEdit* eMoveDate_;
    TEmpMassChange change_;
};
