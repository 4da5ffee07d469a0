/*
 * Shows one right's value in the control that suits its kind and hands the edited value back
 * without storing it. SetRight remembers the kind, fills one of three controls and hides the
 * others; Value later reads the same control by the same kind. SetRight has to run before
 * InitCard, because the focus goes to the control that SetRight left unhidden. AskRightValue runs
 * the whole sequence for a caller that needs just the answer.
 */
#include "admin/gui/rightscard.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TFormDefRigh::TFormDefRigh(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDefRigh"));
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QFormLayout;
    ePath_ = new QLineEdit(Body());
    ePath_->setObjectName(QStringLiteral("EPath"));
    ePath_->setEnabled(false);
    eName_ = new QLineEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->setEnabled(false);
    top->addRow(QStringLiteral("Группа"), ePath_);
    top->addRow(QStringLiteral("Доступ"), eName_);
    layout->addLayout(top);
    valueForm_ = new QFormLayout;
    auto* value = valueForm_;
    eList_ = new QComboBox(Body());
    eList_->setObjectName(QStringLiteral("EList"));
    eText_ = new QLineEdit(Body());
    eText_->setObjectName(QStringLiteral("EText"));
    // Both rows carry the same caption because SetRight leaves at most one of them visible.
    value->addRow(QStringLiteral("Значение"), eList_);
    value->addRow(QStringLiteral("Значение"), eText_);
    layout->addLayout(value);
    eChecks_ = new QListWidget(Body());
    eChecks_->setObjectName(QStringLiteral("EChecks"));
    eChecks_->setMinimumHeight(180);
    layout->addWidget(eChecks_);
    setMinimumWidth(440);
}

QString TFormDefRigh::GetBaseCaption() const
{
    return QStringLiteral("Доступ");
}

void TFormDefRigh::SetRight(const QString& path, const QString& name, const TRightRow& right)
{
    kind_ = right.Kind;
    ePath_->setText(path);
    eName_->setText(name);
    // Empty parts are dropped, so "a;;b" gives the two items "a" and "b".
    const QStringList items = right.VarLst.split(u';', Qt::SkipEmptyParts);
    const bool list = kind_ == rkBool || kind_ == rkRGroup;
    const bool set = kind_ == rkSetOf;
    eList_->clear();
    eChecks_->clear();
    if (list) {
        // A yes/no right always offers "Нет", "Да".
        eList_->addItems(kind_ == rkBool ? QStringList{QStringLiteral("Нет"), QStringLiteral("Да")} : items);
        // The match ignores case, so "да" selects "Да". A value missing from the list, an empty
        // one included, falls back to the first item, and confirming the card then returns that
        // item.
        const int at = eList_->findText(right.Value, Qt::MatchFixedString);
        eList_->setCurrentIndex(at < 0 ? 0 : at);
    } else if (set) {
        // Ticks depend on the items of the list, compared without case. With the list "a;b;c" and
        // the value "C;a;x", rows a and c are ticked and Value gives "a;c": the list's spelling
        // and order win, and x, having no row, drops out.
        const QStringList chosen = right.Value.split(u';', Qt::SkipEmptyParts);
        for (const QString& item : items) {
            auto* row = new QListWidgetItem(item, eChecks_);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            bool on = false;
            for (const QString& c : chosen)
                on = on || c.compare(item, Qt::CaseInsensitive) == 0;
            row->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    } else {
        eText_->setText(right.Value);
    }
    // Hiding the form row takes its caption away together with the field; the size is then fitted
    // to what remains.
    valueForm_->setRowVisible(eList_, list);
    valueForm_->setRowVisible(eText_, !list && !set);
    eChecks_->setVisible(set);
    adjustSize();
}

QString TFormDefRigh::Value() const
{
    if (kind_ == rkBool || kind_ == rkRGroup)
        return eList_->currentText();
    if (kind_ == rkSetOf) {
        QStringList chosen;
        for (int i = 0; i < eChecks_->count(); ++i)
            if (eChecks_->item(i)->checkState() == Qt::Checked)
                chosen << eChecks_->item(i)->text();
        return chosen.join(u';');
    }
    return eText_->text();
}

void TFormDefRigh::InitCard(int mode, TTableRec* rec)
{
    TChildFormAvto::InitCard(mode, rec);
    // The card has no record to bind: its controls follow the mode here.
    ApplyModeToControls();
    UpdateButtons();
}

// Runs after the base has set the controls for the mode, so the path and name stay disabled even
// in an editing mode.
void TFormDefRigh::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    ePath_->setEnabled(false);
    eName_->setEnabled(false);
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    eList_->setEnabled(edit);
    eChecks_->setEnabled(edit);
    // Read-only instead of disabled, so a long text can still be scrolled and copied while
    // viewing.
    eText_->setReadOnly(!edit);
    // isHidden is asked, not isVisible: before the card is on the screen isVisible is false for
    // all three controls, while isHidden already tells which ones SetRight put away.
    if (!eList_->isHidden())
        eList_->setFocus();
    else if (!eChecks_->isHidden())
        eChecks_->setFocus();
    else
        eText_->setFocus();
}

// On cancel value keeps what the caller had in it.
bool AskRightValue(QWidget* owner, const QString& path, const QString& name, const TRightRow& right, QString& value)
{
    TFormDefRigh card(owner);
    card.SetRight(path, name, right);
    card.InitCard(kOpChange, nullptr);
    if (RunModal(card) != QDialog::Accepted)
        return false;
    value = card.Value();
    return true;
}
