/*
 * Checks that a label shows its field's text, follows changes of the value and of the field name
 * while bound, and goes blank when the record is destroyed.
 */
#include "libmain/comp/fldlabel.h"

#include "tests/libmain/comp/editorform.h"

class FldLabelForm : public EditorForm {};

TEST_F(FldLabelForm, shows_the_field_follows_it_and_empties_without_a_record)
{
    auto* label = Add<TFldLabel>();
    label->SetFieldName(QStringLiteral("amount"));
    QStringList shown;
    label->OnDisplayValue = [&](QObject*, TTableRec* r, TFldRec* f, const QString& name) {
        EXPECT_EQ(r, rec.get());
        shown.append(name + u'=' + (f ? f->GetAsString() : QString()));
    };
    BindControls(&form, rec.get());
    EXPECT_EQ(label->text(), QStringLiteral("12,5"));
    Field(QStringLiteral("amount"))->SetAsFloat(3);
    EXPECT_EQ(label->text(), QStringLiteral("3"));
    EXPECT_FALSE(shown.isEmpty());
    label->SetFieldName(QStringLiteral("name"));
    EXPECT_EQ(label->text(), QStringLiteral("Иван"));
    // The label outlives the record here, so it must let go of its field as the record goes; a
    // kept pointer would dangle.
    rec.reset();
    EXPECT_EQ(label->text(), QString());
    EXPECT_EQ(label->Field(), nullptr);
}
