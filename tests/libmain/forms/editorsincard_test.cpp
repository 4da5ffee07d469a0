/*
 * Works a record card as a user would: a save with the required name emptied is refused, then a
 * second save takes what was typed, chosen and toggled. The card ties each of its three editors to
 * a field, InitCard receives the operation and the fixture's record, F2 asks for the save, and
 * Stored reads the result back.
 */
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/forms/childformavto.h"
#include "tests/libmain/comp/editorform.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A card of table person with a name editor, a flag check box and a numeric
// combo box of the code.
class PersonCard : public TChildFormAvto {
public:
    PersonCard()
    {
        auto* layout = new QVBoxLayout(Body());
        label = new QLabel(QStringLiteral("Фамилия"), Body());
        name = new TFldEdit(Body());
        name->setObjectName(QStringLiteral("EName"));
        name->SetFieldName(QStringLiteral("name"));
        // The label's text names the field in the refusal: an empty required name gives the
        // message line followed by "Фамилия".
        name->SetLabelControl(label);
        flag = new TFldCheckBox(Body());
        flag->SetFieldName(QStringLiteral("flag"));
        code = new TFldComboBox(Body());
        code->SetIsNumeric(true);
        // The last part of a choice is the stored value: "Да;;1" is stored as 1.
        code->SetChoiceList({QStringLiteral("Нет;;0"), QStringLiteral("Да;;1")});
        code->SetFieldName(QStringLiteral("code"));
        // The list type is spelled out because braces holding different pointer types would not
        // deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{label, name, flag, code})
            layout->addWidget(w);
    }
    QLabel* label;
    TFldEdit* name;
    TFldCheckBox* flag;
    TFldComboBox* code;
};

// The editors of the framework's controls on a record card.
class EditorsInCard : public EditorForm {};

} // namespace

TEST_F(EditorsInCard, a_card_saves_what_its_editors_took_and_stays_open_on_a_refusal)
{
    PersonCard card;
    card.InitCard(kOpChange, rec.get());
    card.show();
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    EXPECT_EQ(card.name->text(), QStringLiteral("Иван"));
    EXPECT_TRUE(card.flag->isChecked());
    card.name->Required = true;
    card.name->setFocus();
    // Ctrl+A and Backspace empty the name, so the F2 below meets a required field without text.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    QTest::keyClick(&card, Qt::Key_F2);
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Обязательный ввод!\r\nФамилия")});
    EXPECT_TRUE(card.name->hasFocus());
    // The refusal has put the focus back on the name, so these keys land there without another
    // setFocus.
    Type(QStringLiteral("Ёлкин"));
    card.code->setFocus();
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    card.flag->setFocus();
    // The box was checked when the card opened, so one Space clears it and 0 is stored.
    Key(Qt::Key_Space);
    QTest::keyClick(&card, Qt::Key_F2);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(Stored(QStringLiteral("name")).toString(), QStringLiteral("Ёлкин"));
    EXPECT_EQ(Stored(QStringLiteral("flag")).toInt(), 0);
    EXPECT_EQ(Stored(QStringLiteral("code")).toString(), QStringLiteral("1"));
}
