/*
 * Builds the labelled field editors for cards of people and fits the name editors to a book with
 * one or three name columns.
 */
#include "libmain/books/gui/personcard.h"

#include "libmain/books/personref.h"
#include "libmain/refs/gui/formref.h"

#include <QLabel>
#include <QLayout>

TRefFieldEdit* AddPersonEdit(QWidget* parent, const char* name, const QString& caption, const QString& field)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new TRefFieldEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->FieldName = field;
    edit->Required = false;
    // ShowPersonNameEditors finds an editor's label through this buddy link. The parent must
    // already have a layout, as it is used unchecked.
    label->setBuddy(edit);
    parent->layout()->addWidget(label);
    parent->layout()->addWidget(edit);
    return edit;
}

bool ShowPersonNameEditors(TFormRef& card, const TPersonRefClass* book, TRefFieldEdit* name1, TRefFieldEdit* name2)
{
    // Without a book the extra editors are hidden too, but the caption stays as it is.
    const bool threeNames = book && !book->HasFIO;
    name1->setVisible(threeNames);
    name2->setVisible(threeNames);
    for (QLabel* label : card.PName()->findChildren<QLabel*>())
        if (label->buddy() == name1 || label->buddy() == name2)
            label->setVisible(threeNames);
    if (book && book->HasFIO)
        card.LName()->setText(QStringLiteral("Ф.И.О."));
    return threeNames;
}
