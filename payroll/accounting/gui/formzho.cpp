#include "payroll/accounting/gui/formzho.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "payroll/accounting/buhsection.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QWidget>

TFormZho::TFormZho(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormZho"));
    const TBuhSchema& z = BuhZhoSchema();
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("PZho"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);

    eKind_ = new TFldComboBox(panel);
    eKind_->setObjectName(QStringLiteral("EKind"));
    eKind_->SetFieldName(QStringLiteral("Kind"));
    eKind_->SetIsNumeric(true);
    QStringList kinds{QStringLiteral(";0")};
    for (int kind = 1; kind <= 3; ++kind)
        kinds << CashKindName(kind) + u';' + QString::number(kind);
    eKind_->SetChoiceList(kinds);
    form->addRow(QStringLiteral("Тип"), eKind_);

    ePath_ = new TLwEditCustom(panel);
    ePath_->setObjectName(QStringLiteral("EPath"));
    ePath_->SetFieldName(QStringLiteral("Path"));
    ePath_->installEventFilter(this);
    form->addRow(QStringLiteral("Счет"), ePath_);

    eAcc_ = new TLwEditCustom(panel);
    eAcc_->setObjectName(QStringLiteral("EAcc"));
    eAcc_->SetFieldName(QStringLiteral("Acc"));
    form->addRow(QStringLiteral("Счета"), eAcc_);

    // Each field goes with its row when the table lacks its column.
    const auto keep = [form](QWidget* editor, bool has) {
        if (!has)
            form->setRowVisible(editor, false);
    };
    keep(eKind_, z.ZhoHasKind);
    keep(ePath_, z.ZhoHasPath);
    keep(eAcc_, z.ZhoHasAcc);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(panel);
}

bool TFormZho::eventFilter(QObject* watched, QEvent* event)
{
    // The accounts field is a list separated by ","; the account field takes
    // a typed "," as its ".".
    if (watched == ePath_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(",")) {
        ePath_->insert(QStringLiteral("."));
        return true;
    }
    return TFormRef::eventFilter(watched, event);
}
