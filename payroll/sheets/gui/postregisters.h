#pragma once

#include "libmain/print/engine/prform.h"
#include "payroll/sheets/formtext.h"
#include "payroll/sheets/postaltransfers.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
class QToolButton;
class TDateEdit;

// "Введите параметры печати": the particulars of a register of postal
// transfers. It shows the values last confirmed in this program run (the
// sender built from the organisation's details and the post office taken
// from them when empty); "Сохранить" keeps them for the next register,
// "Отказ" leaves them as they were.
class TFormReestr2 : public QDialog {
    Q_OBJECT

public:
    explicit TFormReestr2(QWidget* parent = nullptr);

    QLineEdit* EListNum() const { return eListNum_; }
    QLineEdit* ESrc() const { return eSrc_; }
    QToolButton* BtnSrc() const { return btnSrc_; }
    QLineEdit* EFrom() const { return eFrom_; }
    QLineEdit* EPlpNum() const { return ePlpNum_; }
    TDateEdit* EPlpDate() const { return ePlpDate_; }
    QPushButton* BtnSave() const { return btnSave_; }

    // A list number that is no integer is refused with the message and the
    // window stays open.
    bool Save();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChooseSender();

    int senderCode_ = 0;
    QLineEdit* eListNum_;
    QLineEdit* eSrc_;
    QToolButton* btnSrc_;
    QLineEdit* eFrom_;
    QLineEdit* ePlpNum_;
    TDateEdit* ePlpDate_;
    QPushButton* btnSave_;
};

// The two registers over the print run's work table, in the order it was
// filled: "Реестр" with the totals and the count in words
// (TprReestr2_1Form) and "Реестр 2014" (TprReestr2Form). Landscape. The
// labels that show data are found by their names (lTit, LPlp, lCnt...).
class TPrPostRegister : public TPrDetailForm {
public:
    explicit TPrPostRegister(bool layout2014);
    ~TPrPostRegister() override;

    TRegisterParams Params;
    // The labels' texts after the print.
    QString LabelText(const QString& name) const;

protected:
    void BeforePrint() override;
    void AfterPrint() override;

private:
    TprLabel* Add(TPrintPanel* panel, const QString& name, int x, int y, int w, int h, const QString& caption,
                  int align = 0, TLwFrameTypes frame = 0);
    TprLabel* Label(const QString& name) const;
    void BuildTitle();
    void AddColumnsAndRowNumber(const QList<TFormColumn>& columns);
    void BuildRegister();
    void Build2014();
    void AddSignatures(int y);

    bool layout2014_;
    QHash<QString, TprLabel*> labels_;
};

class TprReestr2_1Form : public TPrPostRegister {
public:
    TprReestr2_1Form() : TPrPostRegister(false) {}
};

class TprReestr2Form : public TPrPostRegister {
public:
    TprReestr2Form() : TPrPostRegister(true) {}
};

// Asks the particulars, fills the work table from the positions among rows
// and prints the register (preview or printer); the work table is dropped
// whatever happens. False when the clerk cancelled or nothing was printed.
bool PrintPostRegister(bool layout2014, const QList<TPerLstSource>& rows, bool preview);
