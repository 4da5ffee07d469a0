/*
 * Asks for a start number and a step in a small modal dialog and hands both back together. The
 * typed texts live in the two edits; CheckAll turns them into numbers, and AskRenumbering reads
 * those only after the dialog was accepted.
 */
#include "davoruz/core/gui/formgetrenum.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/comp/validate.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLineEdit* AddLabeledEdit(QWidget* parent, QFormLayout* form, const QString& caption, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(caption, parent);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

TFormGetRenum::TFormGetRenum(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormGetRenum"));
    setWindowTitle(QStringLiteral("Перенумерация"));
    SetBaseCaption(QStringLiteral("Перенумерация"));
    DbBound = false;
    FixedCaptions = true;
    SetMode(kOpChange);
    auto* form = new QFormLayout(Body());
    eStart_ = AddLabeledEdit(Body(), form, QStringLiteral("Начинать нумерацию с номера"), "eStart");
    eStep_ = AddLabeledEdit(Body(), form, QStringLiteral("Увеличивать следующий номер на"), "eStep");
    BtnOk()->setText(GetOkCaption());
}

bool TFormGetRenum::CheckAll()
{
    // Parsed into locals first, so that a valid start beside a refused step leaves both members as
    // they were.
    int start = 0, step = 0;
    if (!ValidateIntControl(start, eStart_, true) || !ValidateIntControl(step, eStep_, true))
        return false;
    start_ = start;
    step_ = step;
    return TChildFormAvto::CheckAll();
}

bool AskRenumbering(int& start, int& step)
{
    TFormGetRenum dialog;
    // A start of 0 or -5 is proposed as 1, while 7 stays 7; the step is treated alike.
    dialog.EStart()->setText(QString::number(start > 0 ? start : 1));
    dialog.EStep()->setText(QString::number(step > 0 ? step : 1));
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    start = dialog.Start();
    step = dialog.Step();
    return true;
}
