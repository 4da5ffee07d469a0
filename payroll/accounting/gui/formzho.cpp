/*
 * Adds extra fields to the general reference card for two books: journals, and journal-order or
 * statement definitions. Each constructor puts its editors on a panel of its own and appends that
 * panel to the base form's body. The editors are tied to the record by field name, so loading and
 * saving are left to the base class. What differs by database or by book is settled by hiding rows
 * in the first form and by changing a label in the second.
 */
#include "payroll/accounting/gui/formzho.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldreflookup.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

TFormZho::TFormZho(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormZho"));
    // The schema tells which optional columns BUHZHO has in this database; the rows are shown or
    // hidden by it at the end.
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
    // The values run from 1 to 3 after the empty line with 0, each as "name;number", so kind 2
    // ends in ";2".
    for (int kind = 1; kind <= 3; ++kind)
        kinds << CashKindName(kind) + u';' + QString::number(kind);
    eKind_->SetChoiceList(kinds);
    form->addRow(QStringLiteral("Тип"), eKind_);

    ePath_ = new TLwEditCustom(panel);
    ePath_->setObjectName(QStringLiteral("EPath"));
    ePath_->SetFieldName(QStringLiteral("Path"));
    // Only this editor is watched. In the accounts field a comma separates entries and must stay a
    // comma.
    ePath_->installEventFilter(this);
    form->addRow(QStringLiteral("Счет"), ePath_);

    eAcc_ = new TLwEditCustom(panel);
    eAcc_->setObjectName(QStringLiteral("EAcc"));
    eAcc_->SetFieldName(QStringLiteral("Acc"));
    form->addRow(QStringLiteral("Счета"), eAcc_);

    // Each field goes with its row when the table lacks its column.
    const auto keep = [form](QWidget* editor, bool has) {
        // Hiding the row takes the caption away together with the editor. The editor still exists,
        // so its accessor stays valid.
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
        // Typing "201,34" gives "201.34". The key press is then swallowed so that the comma is not
        // added too.
        ePath_->insert(QStringLiteral("."));
        return true;
    }
    return TFormRef::eventFilter(watched, event);
}

// --- journal-orders and statements ---

TFormOrv::TFormOrv(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormOrv"));
    auto* panel = new QWidget(Body());
    panel->setObjectName(QStringLiteral("POrv"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);

    eDetail_ = new TFldComboBox(panel);
    eDetail_->setObjectName(QStringLiteral("EDetail"));
    eDetail_->SetFieldName(QStringLiteral("Detail"));
    eDetail_->SetIsNumeric(true);
    // The number after each semicolon is what the Detail field stores. Reordering the lines is
    // harmless, but renumbering them would change the meaning of saved records.
    eDetail_->SetChoiceList({QStringLiteral("Счет;0"), QStringLiteral("Проводка;1"), QStringLiteral("Операция;2"),
                             QStringLiteral("День;3"), QStringLiteral("Неделя;4"), QStringLiteral("Декада;5"),
                             QStringLiteral("Месяц;6"), QStringLiteral("Квартал;7"), QStringLiteral("Год;8")});
    form->addRow(QStringLiteral("Детализация"), eDetail_);

    eFilter_ = new TLwEditCustom(panel);
    eFilter_->setObjectName(QStringLiteral("EFilter"));
    eFilter_->SetFieldName(QStringLiteral("Filter"));
    auto* label = new QLabel(QStringLiteral("С кредита сч."), panel);
    // Kept because the caption depends on the book, which is not known until SetRef. The text
    // given here is only the starting one.
    filterLabel_ = label;
    form->addRow(label, eFilter_);

    eZho_ = new TLwFldRefLookup(panel);
    eZho_->setObjectName(QStringLiteral("EZho"));
    eZho_->SetFieldName(QStringLiteral("ZhoCode"));
    // The look-up finds its book by number, here the book of journals.
    eZho_->SetSysNo(kZhoRefNumber);
    form->addRow(QStringLiteral("Ж/О"), eZho_);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(panel);
}

void TFormOrv::SetRef(TCustomRef* book)
{
    TFormRef::SetRef(book);
    // The cast gives null for no book or one of another class, and the credit caption is used
    // then. Kind 0 shows "В дебет сч.", other kinds "С кредита сч.".
    const auto* orv = dynamic_cast<const TOrvRefClass*>(book);
    static_cast<QLabel*>(filterLabel_)
        ->setText(orv && orv->GetKind() == 0 ? QStringLiteral("В дебет сч.") : QStringLiteral("С кредита сч."));
}
