#pragma once

#include <QString>

class QWidget;
class TFormRef;
class TPersonRefClass;
class TRefFieldEdit;

// What the cards of people share.

// A labelled editor of the field, not required, added to the parent's
// layout.
TRefFieldEdit* AddPersonEdit(QWidget* parent, const char* name, const QString& caption, const QString& field);

// With one name column the card's name editor, labelled "Ф.И.О.", holds the
// whole name and the first name and patronymic editors are hidden; with
// three they show beside the family name. Answers whether there are three.
bool ShowPersonNameEditors(TFormRef& card, const TPersonRefClass* book, TRefFieldEdit* name1, TRefFieldEdit* name2);
