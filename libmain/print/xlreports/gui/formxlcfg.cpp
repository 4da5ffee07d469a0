/*
 * Builds the small print settings dialog in code: a line for the number of copies, a check box for
 * the print dialog, and the tab order from one to the other and on to OK. It neither loads nor
 * stores values, so the caller has to fill the two editors and read them back.
 */
#include "libmain/print/xlreports/gui/formxlcfg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormXLCfg::TFormXLCfg(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormXLCfg"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Настройка печати"));
    setWindowTitle(QStringLiteral("Настройка печати"));
    BtnOk()->setText(QStringLiteral("OK"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(8, 8, 8, 4);
    auto* copies = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Кол-во копий"), Body());
    eCopies_ = new QLineEdit(Body());
    eCopies_->setObjectName(QStringLiteral("ECopies"));
    // The range admits zero and negative numbers, and an empty line is not refused while typing,
    // so the caller must handle these when it reads the text.
    eCopies_->setValidator(new QIntValidator(-9999, 9999, eCopies_));
    eCopies_->setFixedWidth(80);
    label->setBuddy(eCopies_);
    copies->addWidget(label);
    copies->addWidget(eCopies_);
    copies->addStretch(1);
    layout->addLayout(copies);
    eDialogPrint_ = new QCheckBox(QStringLiteral("Вызывать настройку принтера перед печатью"), Body());
    eDialogPrint_->setObjectName(QStringLiteral("EDialogPrint"));
    layout->addWidget(eDialogPrint_);
    layout->addStretch(1);
    resize(360, 120);
    setTabOrder(eCopies_, eDialogPrint_);
    setTabOrder(eDialogPrint_, BtnOk());
    eCopies_->setFocus();
}
