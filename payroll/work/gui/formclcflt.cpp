/*
 * Asks for a calculation and a range of employees, then starts the run. The caller passes the
 * candidate keys in TCalcSelection; the dialog keeps its own copy, disables the ranges that copy
 * cannot fill and refuses OK without a calculation. SelectAndCalc reads the choice back from the
 * accepted form and picks one of two run calls: the uncalculated range goes as a comma-separated
 * key list, the other ranges as a vector of keys.
 */
#include "payroll/work/gui/formclcflt.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/work/currentvalues.h"
#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <QVBoxLayout>

namespace {

// The range chosen last, offered again while the program runs.
TFormClcFlt::Range& LastRange()
{
    // Shared by all dialogs of the process; the first one starts from Current.
    static TFormClcFlt::Range range = TFormClcFlt::Current;
    return range;
}

} // namespace

TFormClcFlt::TFormClcFlt(const TCalcSelection& rows, QWidget* parent) : TChildFormAvto(parent), rows_(rows)
{
    setObjectName(QStringLiteral("FormClcFlt"));
    setWindowTitle(QStringLiteral("Рассчитать работников"));
    SetBaseCaption(QStringLiteral("Рассчитать работников"));
    FixedCaptions = true;
    DbBound = false;
    SetMode(kOpChange);
    auto* layout = new QVBoxLayout(Body());
    auto* form = new QFormLayout;
    layout->addLayout(form);
    eCalc_ = new QComboBox(Body());
    eCalc_->setObjectName(QStringLiteral("eCalc"));
    eCalc_->setMinimumWidth(260);
    eCalc_->addItem(QString(), 0);
    for (const TCurrentChoice& row : MainCalcChoices())
        eCalc_->addItem(row.Name, row.Code);
    // findData gives -1 when the current calculation is not among the choices. The blank item at
    // index 0, whose code is 0, is selected then, and CheckAll asks for a choice.
    const int index = eCalc_->findData(GetCurrentClcID());
    eCalc_->setCurrentIndex(index < 0 ? 0 : index);
    form->addRow(QStringLiteral("Расчет"), eCalc_);

    rgRange_ = new QGroupBox(QStringLiteral(" Рассчитывать "), Body());
    rgRange_->setObjectName(QStringLiteral("rgRange"));
    auto* buttons = new QVBoxLayout(rgRange_);
    range_ = new QButtonGroup(this);
    // The position of a caption becomes its button id, so this list must keep the order of the
    // Range enum.
    const QStringList captions{QStringLiteral("Текущего"), QStringLiteral("Выделенных"),
                               QStringLiteral("Только нерассчитанных"), QStringLiteral("Всех")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], rgRange_);
        button->setObjectName(QStringLiteral("rbRange%1").arg(i));
        range_->addButton(button, i);
        buttons->addWidget(button);
    }
    RangeButton(Current)->setEnabled(rows_.CurrentKey != 0);
    RangeButton(Marked)->setEnabled(!rows_.Marked.empty());
    // The remembered range may be disabled for this list. With Marked remembered and no marked
    // rows, a current key of 12 makes the start Current, and a key of 0 makes it All, which the
    // constructor leaves enabled.
    Range start = LastRange();
    if (!RangeButton(start)->isEnabled())
        start = rows_.CurrentKey != 0 ? Current : All;
    RangeButton(start)->setChecked(true);
    layout->addWidget(rgRange_);
    BtnOk()->setText(QStringLiteral("Выполнить"));
}

QRadioButton* TFormClcFlt::RangeButton(Range range) const
{
    return qobject_cast<QRadioButton*>(range_->button(range));
}

int TFormClcFlt::ClcID() const
{
    return eCalc_->currentData().toInt();
}

TFormClcFlt::Range TFormClcFlt::ChosenRange() const
{
    // checkedId is -1 when no button is checked; that becomes 0, which is Current.
    return Range(std::max(0, range_->checkedId()));
}

std::vector<int> TFormClcFlt::Keys() const
{
    switch (ChosenRange()) {
    case Current:
        return rows_.CurrentKey != 0 ? std::vector<int>{rows_.CurrentKey} : std::vector<int>{};
    case Marked:
        return rows_.Marked;
    // NotCalculated and All give the same keys here; SelectAndCalc makes the difference by the run
    // call it picks.
    default:
        return rows_.All;
    }
}

void TFormClcFlt::FormShow()
{
    TChildFormAvto::FormShow();
    if (eCalc_->isEnabled())
        eCalc_->setFocus();
}

bool TFormClcFlt::CheckAll()
{
    if (ClcID() == 0) {
        Dialogs().MessageDlg(QStringLiteral("Не заполнено поле \"Расчет\""), TMsgDlgType::Warning, mbOK);
        eCalc_->setFocus();
        return false;
    }
    // A refusal above leaves the remembered range as it was.
    LastRange() = ChosenRange();
    return TChildFormAvto::CheckAll();
}

bool SelectAndCalc(QWidget* parent, const TCalcSelection& rows)
{
    TFormClcFlt form(rows, parent);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    const std::vector<int> keys = form.Keys();
    if (form.ChosenRange() == TFormClcFlt::NotCalculated) {
        QStringList list;
        for (int key : keys)
            list << QString::number(key);
        // An empty list would mean the whole place: no key stands for none.
        RunCalcForSelection(form.ClcID(), list.isEmpty() ? QStringLiteral("0") : list.join(u','), false, true, true);
    } else {
        RunCalcForKeys(keys, form.ClcID());
    }
    return true;
}
