/*
 * Checks the functions that carry values between record fields and widgets, and those that bind
 * and validate a whole form. PutToControl writes a field's text, check state or date into a
 * widget, and GetFromControl reads it back, answering false and leaving the field alone when the
 * input is refused. Where messages matter, a recorder takes the place of the dialogs, so a refusal
 * is counted instead of opening a window.
 */
#include "libmain/comp/fldcontrols.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/fldsrec.h"
#include "libmain/records/tablerec.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A probe control: it keeps the record it was given, counts the validations and answers with
// accept, so a test can see how far a walk went.
class BoundEdit : public QLineEdit, public IRecBoundControl {
public:
    using QLineEdit::QLineEdit;
    TTableRec* rec = nullptr;
    bool accept = true;
    int validated = 0;
    void BindTableRec(TTableRec* r) override { rec = r; }
    bool ValidateField() override
    {
        ++validated;
        return accept;
    }
};

} // namespace

TEST(FldControls, values_go_to_controls_and_come_back_by_kind)
{
    // The recorder is declared before the scope that installs it, so it is destroyed later and
    // stays valid for as long as it is installed.
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TFldsRec rec;
    auto* s = static_cast<TFldString*>(CreateFldRec(&rec, ftString, QStringLiteral("Name")));
    s->SetSize(6);
    s->SetAsString(QStringLiteral("Иван"));
    QLineEdit edit;
    PutToControl(*s, &edit);
    EXPECT_EQ(edit.text(), QStringLiteral("Иван"));
    // The field's size becomes the length limit of the edit.
    EXPECT_EQ(edit.maxLength(), 6);
    edit.setText(QStringLiteral("  Пётр "));
    // Blanks around the text are cut on the way back to the field.
    ASSERT_TRUE(GetFromControl(*s, &edit, true));
    EXPECT_EQ(s->GetAsString(), QStringLiteral("Пётр"));

    TFldRec* money = CreateFldRec(&rec, ftCurrency, QStringLiteral("Sum"));
    money->SetAsFloat(12.5);
    QLineEdit sum;
    PutToControl(*money, &sum);
    EXPECT_EQ(sum.text(), QStringLiteral("12,5"));
    // The comma is the decimal mark, and the third decimal is rounded away: 3,456 becomes 3.46.
    sum.setText(QStringLiteral("3,456"));
    ASSERT_TRUE(GetFromControl(*money, &sum, false));
    EXPECT_EQ(money->GetAsCurrency(), Currency::Parse(QStringLiteral("3.46")));

    TFldRec* flag = CreateFldRec(&rec, ftBoolean, QStringLiteral("On"));
    flag->SetAsBoolean(true);
    QCheckBox box;
    PutToControl(*flag, &box);
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    ASSERT_TRUE(GetFromControl(*flag, &box, false));
    EXPECT_FALSE(flag->GetAsBoolean());

    TFldRec* day = CreateFldRec(&rec, ftDate, QStringLiteral("Day"));
    day->SetAsDateTime(TDateTime::FromDate(2024, 3, 5));
    QDateEdit date;
    PutToControl(*day, &date);
    EXPECT_EQ(date.date(), QDate(2024, 3, 5));
    // A line edit gets the same date as text with a two-digit year.
    QLineEdit dayText;
    PutToControl(*day, &dayText);
    EXPECT_EQ(dayText.text(), QStringLiteral("05.03.24"));
    date.setDate(QDate(2025, 1, 2));
    ASSERT_TRUE(GetFromControl(*day, &date, true));
    EXPECT_EQ(day->GetAsDateTime(), TDateTime::FromDate(2025, 1, 2));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

TEST(FldControls, refused_input_leaves_the_field_and_answers_false)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TFldsRec rec;
    TFldRec* n = CreateFldRec(&rec, ftInteger, QStringLiteral("Count"));
    n->SetAsInteger(4);
    QLineEdit edit;
    // The leading 12 must not be taken: the whole text is refused with one message, and 4 stays.
    edit.setText(QStringLiteral("12x"));
    EXPECT_FALSE(GetFromControl(*n, &edit, true));
    EXPECT_EQ(n->GetAsInteger(), 4);
    EXPECT_EQ(dialogs.Calls().size(), 1);
}

TEST(FldControls, binding_walks_the_tree_with_the_filter_and_validation_stops_at_a_refusal)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* a = new BoundEdit();
    auto* inner = new QWidget();
    auto* innerLayout = new QVBoxLayout(inner);
    auto* b = new BoundEdit();
    auto* c = new BoundEdit();
    // b sits one level down, so it is reached only if the walk descends into plain containers.
    innerLayout->addWidget(b);
    layout->addWidget(a);
    layout->addWidget(inner);
    layout->addWidget(c);
    TTableRec rec;
    // The filter answers through its second argument; here it leaves out c alone.
    BindFormToRecord(&form, &rec, [&](QWidget* w, bool& bind) { bind = w != c; });
    EXPECT_EQ(a->rec, &rec);
    EXPECT_EQ(b->rec, &rec);
    EXPECT_EQ(c->rec, nullptr);

    // A disabled control is passed over, so the walk gets to b, whose refusal ends it before c.
    a->setEnabled(false);
    b->accept = false;
    EXPECT_FALSE(ValidateFieldControls(&form));
    EXPECT_EQ(a->validated, 0);
    EXPECT_EQ(b->validated, 1);
    EXPECT_EQ(c->validated, 0);
    b->accept = true;
    EXPECT_TRUE(ValidateFieldControls(&form));
    // c has no record, yet it is validated: the filter limits binding, not validation.
    EXPECT_EQ(c->validated, 1);
}

// An amount field shows what the lists show ("1 234 567,89"), and what it
// shows, or what a clerk types with or without the separators, comes back
// as the same amount.
TEST(FldControls, an_amount_field_groups_thousands_and_reads_its_own_text_back)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    TFldsRec rec;
    auto* money = static_cast<TFldNumeric*>(CreateFldRec(&rec, ftCurrency, QStringLiteral("Sum")));
    money->DisplayFormat = QStringLiteral("#,##0.00");
    // Groups are split by a no-break space, named here because in a literal it looks like a plain
    // one.
    const QString nbsp(QChar(0x00A0));
    const struct {
        const char* stored;
        QString shown;
    } cases[] = {{"1234567.89", QStringLiteral("1") + nbsp + QStringLiteral("234") + nbsp + QStringLiteral("567,89")},
                 {"31000.5", QStringLiteral("31") + nbsp + QStringLiteral("000,50")},
                 {"999.99", QStringLiteral("999,99")},
                 {"-1500", QStringLiteral("-1") + nbsp + QStringLiteral("500,00")},
                 {"0", QStringLiteral("0,00")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        money->SetAsCurrency(Currency::Parse(QString::fromLatin1(c.stored)));
        QLineEdit edit;
        PutToControl(*money, &edit);
        EXPECT_EQ(edit.text(), c.shown);
        // The amount is wiped first, so that a non-zero value found afterwards can only come from
        // the text.
        money->SetAsCurrency(Currency());
        ASSERT_TRUE(GetFromControl(*money, &edit, false));
        EXPECT_EQ(money->GetAsCurrency(), Currency::Parse(QString::fromLatin1(c.stored)));
        EXPECT_EQ(edit.text(), c.shown);
    }
    QLineEdit typed;
    // Grouping typed by hand and a single decimal are both accepted: this reads as 2500000.5.
    typed.setText(QStringLiteral("2 500 000,5"));
    ASSERT_TRUE(GetFromControl(*money, &typed, false));
    EXPECT_EQ(money->GetAsCurrency(), Currency::Parse(QStringLiteral("2500000.5")));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
}

// A new record's numbers that nobody has given stand empty; a 0 that was
// given stays a 0.
TEST(FldControls, a_number_not_given_yet_stands_empty_and_a_given_zero_shows)
{
    TFldsRec rec;
    TFldRec* kind = CreateFldRec(&rec, ftInteger, QStringLiteral("DocKind"));
    kind->SetNull();
    QLineEdit edit;
    // The old 7 shows that a NULL field clears the edit rather than leaving it untouched.
    edit.setText(QStringLiteral("7"));
    PutToControl(*kind, &edit);
    EXPECT_EQ(edit.text(), QString());
    kind->SetAsInteger(0);
    PutToControl(*kind, &edit);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    kind->SetAsInteger(21);
    PutToControl(*kind, &edit);
    EXPECT_EQ(edit.text(), QStringLiteral("21"));
}
