#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

// Pieces the SQL tools' dialogs are built of.

// An editable combo that keeps a history: nothing is added by typing, 16
// lines drop down.
QComboBox* HistoryCombo(const char* name, QWidget* parent, int minimumWidth = 220);
QStringList ComboItems(const QComboBox* combo);
// Replaces the items, keeping the typed text.
void SetComboItems(QComboBox* combo, const QStringList& items);
// The typed text goes to the top of the combo's items (an equal item moves).
void PushComboText(QComboBox* combo);

QPushButton* NamedButton(const char* name, const QString& text, QWidget* parent);
// A row of the confirming button (default, accept()) and "Отказ" (reject())
// on the right.
QHBoxLayout* OkCancelRow(QDialog* dialog, const char* okName, const QString& okText, const char* cancelName);
