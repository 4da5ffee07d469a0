/*
 * Lets the user tick which summation lists include one code, and writes the ticks back. Load
 * copies the lists from table_ into the widget row for row and must run before the dialog is
 * shown. When the dialog is accepted, done carries the ticks back by the same row numbers, so the
 * widget must not be sorted or filtered. ShowCodeInclusion runs this sequence.
 */
#include "payroll/defs/gui/formnuinslst.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormNuInSLst::TFormNuInSLst(int mode, int code, const QString& name, QWidget* parent)
    : QDialog(parent), mode_(mode), code_(code)
{
    setObjectName(QStringLiteral("FormNuInSLst"));
    setWindowTitle(QStringLiteral("Таблица входимости кода %1 (%2)").arg(code).arg(name));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lvLists"));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnSave_ = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSave_->setVisible(mode == kOpChange);
    connect(btnSave_, &QPushButton::clicked, this, &QDialog::accept);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnSave_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(420, 360);
}

bool TFormNuInSLst::Load()
{
    list_->clear();
    if (!table_.Load(code_))
        return false;
    const bool editable = mode_ == kOpChange;
    for (const TNuInSLstItem& entry : table_.Items()) {
        auto* item = new QListWidgetItem(entry.Name, list_);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // An entry with ID 0 still shows its box but cannot be toggled, so done reads back the
        // state it was given here.
        if (editable && entry.ID)
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(entry.Included ? Qt::Checked : Qt::Unchecked);
    }
    if (list_->count())
        list_->setCurrentRow(0);
    return true;
}

// Both accept and reject end here, so the write happens before the dialog closes. A failed Save
// turns the result into Rejected, and ShowCodeInclusion then returns false.
void TFormNuInSLst::done(int result)
{
    if (result == QDialog::Accepted) {
        if (mode_ != kOpChange)
            return;
        for (int i = 0; i < list_->count(); ++i)
            table_.Items()[i].Included = list_->item(i)->checkState() == Qt::Checked;
        // A failed write has been shown; the table closes as it would
        // without saving.
        if (!table_.Save())
            result = QDialog::Rejected;
    }
    QDialog::done(result);
}

bool ShowCodeInclusion(int mode, int code, const QString& name)
{
    TFormNuInSLst form(mode, code, name);
    if (!form.Load())
        return false;
    return RunModal(form) == QDialog::Accepted;
}
