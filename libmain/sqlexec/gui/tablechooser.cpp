/*
 * Lets the user pick one or several table names from a list in a modal dialog. Ticks are gathered
 * in ticked_ as they change, and Chosen reads them, or the current row, once the dialog is
 * accepted.
 */
#include "libmain/sqlexec/gui/tablechooser.h"

#include "libmain/comp/modalrunner.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

TTableChooser::TTableChooser(const QStringList& names, bool multiple, const QString& start, QWidget* parent)
    : QDialog(parent), multiple_(multiple)
{
    setObjectName(QStringLiteral("TableChooser"));
    setWindowTitle(QStringLiteral("Выберите таблицу"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List"));
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list_);
        // Setting a check state is what gives the item its check box.
        if (multiple)
            item->setCheckState(Qt::Unchecked);
    }
    // This match ignores case. Without a match the first row is selected; an empty list has no
    // current row.
    const QList<QListWidgetItem*> at = list_->findItems(start, Qt::MatchFixedString);
    list_->setCurrentRow(at.isEmpty() ? 0 : list_->row(at.first()));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
        // With several choices a double click must not close the dialog while names are still
        // being ticked.
        if (!multiple_)
            accept();
    });
    // Connected after the list is filled, so the initial states do not arrive here. Removing
    // before appending prevents repeats and keeps the order of ticking: B, A, then B unticked and
    // ticked again gives A, B.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        ticked_.removeAll(item->text());
        if (item->checkState() == Qt::Checked)
            ticked_.append(item->text());
    });
    resize(320, 420);
}

QStringList TTableChooser::Chosen() const
{
    if (multiple_ && !ticked_.isEmpty())
        return ticked_;
    QListWidgetItem* current = list_->currentItem();
    return current ? QStringList{current->text()} : QStringList();
}

bool ChooseTables(QWidget* parent, const QStringList& names, bool multiple, const QString& start, QStringList& chosen)
{
    TTableChooser chooser(names, multiple, start, parent);
    if (RunModal(chooser) != QDialog::Accepted)
        return false;
    // On cancel the caller's list stays untouched; on OK it is overwritten, even with an empty
    // result, which returns false.
    chosen = chooser.Chosen();
    return !chosen.isEmpty();
}
