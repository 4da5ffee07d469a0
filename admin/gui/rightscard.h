#pragma once

#include "admin/rights.h"
#include "libmain/forms/childformavto.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QListWidget;

// The card "Доступ": one value of a right, edited as its kind asks: a
// drop-down list of the value list for yes/no and one-of rights, a check
// list for a set right, a text edit otherwise. The card only asks: the
// caller writes the value (Value()) after a confirmed card.
class TFormDefRigh : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDefRigh(QWidget* parent = nullptr);

    // The right (its group path, name, kind and value list) and the value
    // to edit.
    void SetRight(const QString& path, const QString& name, const TRightRow& right);
    // The edited value: the chosen element; the ticked elements joined by
    // ";" in list order; the text.
    QString Value() const;

    QLineEdit* EPath() const { return ePath_; }
    QLineEdit* EName() const { return eName_; }
    QComboBox* EList() const { return eList_; }
    QListWidget* EChecks() const { return eChecks_; }
    QLineEdit* EText() const { return eText_; }

    QString GetBaseCaption() const override;
    void InitCard(int mode, TTableRec* rec) override;
    void ApplyModeToControls() override;

private:
    QLineEdit* ePath_;
    QLineEdit* eName_;
    QComboBox* eList_;
    QListWidget* eChecks_;
    QLineEdit* eText_;
    QFormLayout* valueForm_;
    int kind_ = 0;
};

// Asks a value of the right in the card; false when the card was cancelled.
bool AskRightValue(QWidget* owner, const QString& path, const QString& name, const TRightRow& right, QString& value);
