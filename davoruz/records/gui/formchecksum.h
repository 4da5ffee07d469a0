#pragma once

#include "libmain/forms/editform.h"

class QLineEdit;

// "Проценты страховых взносов": the percentages of the insurance part and
// of the funded part of the pension contributions, asked before a list
// checks its funded parts. TFormCheckSum insists on at least 1 in each
// (leaving a field below 1, or pressing "Проверить" with one, says so and
// puts the focus back), since the check divides by them;
// TFormCheckSumNull takes any whole number, zero included.
class TFormCheckSum : public TEditForm {
    Q_OBJECT
public:
    explicit TFormCheckSum(QWidget* parent = nullptr);

    QLineEdit* EStrPrc() const { return eStrPrc_; }
    QLineEdit* ENakPrc() const { return eNakPrc_; }
    void SetPercents(int str, int nak);
    int StrPrc() const;
    int NakPrc() const;

protected:
    // Whether the field may be left with its value; shows why not.
    virtual bool FieldAccepted(QLineEdit* field);
    void BtnOkClick() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* eStrPrc_;
    QLineEdit* eNakPrc_;
    bool refocusing_ = false;
};

class TFormCheckSumNull : public TFormCheckSum {
    Q_OBJECT
public:
    explicit TFormCheckSumNull(QWidget* parent = nullptr);

protected:
    bool FieldAccepted(QLineEdit* field) override;
};

// Asks the two percentages, offering the ones kept in the income program's
// main parameters; on "Проверить" both come back and are kept there for the
// rest of the run (saved with those parameters). False when cancelled.
bool AskContribPercents(int& strPrc, int& nakPrc, QWidget* parent = nullptr);
bool AskContribPercentsNull(int& strPrc, int& nakPrc, QWidget* parent = nullptr);
