/*
 * A check box whose state changes all arrive at one stateChanged handler, which calls Change
 * unless SetChecked has muted it.
 */
#include "libmain/comp/lwcheckbox.h"

#include <QScopedValueRollback>

TLwCustomCheckBox::TLwCustomCheckBox(QWidget* parent) : TLwCustomCheckBox(QString(), parent)
{}

TLwCustomCheckBox::TLwCustomCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::stateChanged, this, [this] {
        if (notify_)
            Change();
    });
}

void TLwCustomCheckBox::SetState(Qt::CheckState state)
{
    setCheckState(state);
}

void TLwCustomCheckBox::SetChecked(bool on)
{
    // The handler runs inside setCheckState, so muting this one call is enough; the rollback then
    // restores the earlier value. Other listeners to Qt's stateChanged signal are still told.
    const QScopedValueRollback quiet(notify_, false);
    setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TLwCustomCheckBox::Change()
{
    if (OnChange)
        OnChange(this);
}

void TLwCustomCheckBox::nextCheckState()
{
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(AllowGrayed() ? Qt::PartiallyChecked : Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::Unchecked);
        break;
    case Qt::PartiallyChecked:
        setCheckState(Qt::Checked);
        break;
    }
}
