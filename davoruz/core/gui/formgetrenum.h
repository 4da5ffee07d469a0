#pragma once

#include "libmain/forms/childformavto.h"

class QFormLayout;
class QLineEdit;

// A line edit named name with its caption in a row of the form: the number
// fields of the certificate dialogs.
QLineEdit* AddLabeledEdit(QWidget* parent, QFormLayout* form, const QString& caption, const char* name);

// "Перенумерация": the number to start from and the step. Both must be
// whole numbers; a text that is not one is refused on "Выполнить" and the
// dialog stays open.
class TFormGetRenum : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormGetRenum(QWidget* parent = nullptr);

    QLineEdit* EStart() const { return eStart_; }
    QLineEdit* EStep() const { return eStep_; }
    int Start() const { return start_; }
    int Step() const { return step_; }

    bool CheckAll() override;
    QString GetOkCaption() const override { return QStringLiteral("Выполнить"); }

private:
    QLineEdit* eStart_;
    QLineEdit* eStep_;
    int start_ = 1;
    int step_ = 1;
};

// Shows "Перенумерация" with start and step (each shown as 1 when it is 0
// or less); true with the typed numbers on "Выполнить", the arguments
// untouched otherwise.
bool AskRenumbering(int& start, int& step);
