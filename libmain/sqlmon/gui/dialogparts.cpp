/*
 * Makes the small widgets the dialogs are assembled from and manages the items of their history
 * combos. Typing adds nothing to such a combo, so its list changes through SetComboItems and
 * PushComboText, and ComboItems reads it back. The row from OkCancelRow has no parent until the
 * caller adds it to a layout.
 */
#include "libmain/sqlmon/gui/dialogparts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QComboBox* HistoryCombo(const char* name, QWidget* parent, int minimumWidth)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(16);
    combo->setMinimumWidth(minimumWidth);
    return combo;
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

void SetComboItems(QComboBox* combo, const QStringList& items)
{
    // clear() also wipes the edit line, and filling an empty combo can select its first item, so
    // the text is saved first and restored last.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setEditText(text);
}

void PushComboText(QComboBox* combo)
{
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    // The match is case-sensitive, so "Abc" and "abc" stay separate items. With items a, b, c and
    // the text "b", the list becomes b, a, c.
    const int at = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        combo->removeItem(at);
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
}

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, const char* okName, const QString& okText, const char* cancelName)
{
    auto* row = new QHBoxLayout;
    QPushButton* ok = NamedButton(okName, okText, dialog);
    QPushButton* cancel = NamedButton(cancelName, QStringLiteral("Отказ"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
