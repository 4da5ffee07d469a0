/*
 * Carries values between record fields and Qt widgets, and walks widget trees to bind controls to
 * a record or make them validate. PutToControl picks the text by the field's kind; GetFromControl
 * runs the input through a validator, stores it and, for strings, integers and TFldFloat, calls
 * PutToControl to show the stored form. The tree functions share WalkControls, where the visitor's
 * answer decides whether the children are visited too.
 */
#include "libmain/comp/fldcontrols.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/fieldeditors.h"
#include "libmain/comp/validate.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/numbers.h"
#include "platform/dialogs.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

// "0.###" → 3 decimals, trailing zeros dropped; "0.00" → 2, kept. The
// system's decimal separator, which the card validators read back. A pattern
// that asks for thousands separators ("#,##0.00", the amounts' pattern) is
// laid out as the grids lay it out, so that a field shows an amount as the
// lists do; the validators take the separators back out.
QString FormatFloat(const QString& format, double x)
{
    // The comma is looked for only before the point, or before the first ";" when there is no
    // point, so one in a later section does not count. With neither, left(-1) gives the whole
    // pattern.
    const qsizetype point = format.indexOf(u'.');
    if (format.left(point < 0 ? format.indexOf(u';') : point).contains(u','))
        return FormatDisplayNumber(format, x);
    if (point < 0)
        return FloatToStrDot(x, 0, false);
    const QString decimals = format.mid(point + 1);
    int n = 0;
    bool pad = true;
    // Counting stops at the first other character, so "0.00;-0.00" gives 2 decimals. A single "#"
    // turns padding off for all of them: "0.0#" gives n = 2 and pad = false.
    for (QChar c : decimals) {
        if (c == u'0' || c == u'#') {
            ++n;
            pad = pad && c == u'0';
        } else {
            break;
        }
    }
    return FloatToStrDot(x, n, pad && n > 0).replace(u'.', SystemNumberFormat().decimalSeparator);
}

void PutDate(const TFldRec& field, QWidget* control)
{
    const TDateTime d = field.GetAsDateTime();
    if (auto* e = qobject_cast<QDateTimeEdit*>(control)) {
        if (field.DataType() == ftDate || qobject_cast<QDateEdit*>(control))
            e->setDate(d.ToQDate());
        else
            e->setDateTime(d.ToQDateTime());
        return;
    }
    auto* line = qobject_cast<QLineEdit*>(control);
    if (d.IsZero() && line && !line->inputMask().isEmpty()) {
        line->clear();
        return;
    }
    SetControlValue(control, d.IsZero() ? QString() : d.ToQDate().toString(QStringLiteral("dd.MM.yy")));
}

void ShowBadType(const TFldRec& field)
{
    ShowError(QStringLiteral("Недопустимый тип=%1 Name=%2").arg(int(field.DataType())).arg(field.FieldName()));
}

// Visits a widget before its children. False from the visitor skips that widget's children but not
// its siblings. Child windows are left out, so a dialog parented to a card is not taken for part
// of it.
template <class F>
void WalkControls(QWidget* root, F&& visit)
{
    if (!root)
        return;
    if (!visit(root))
        return;
    for (QObject* child : root->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            WalkControls(w, visit);
}

} // namespace

void PutToControl(const TFldRec& field, QWidget* control)
{
    if (!control)
        return;
    if (field.IsDateKind()) {
        PutDate(field, control);
        return;
    }
    if (auto* f = dynamic_cast<const TFldFloat*>(&field)) {
        SetControlValue(control, FormatFloat(f->GetDisplayFormat(), f->GetAsFloat()));
        return;
    }
    // The limit goes in before the text, because a QLineEdit cuts a text to the limit in force
    // when it is set.
    if (auto* s = dynamic_cast<const TFldString*>(&field); s && s->Size() > 0)
        SetControlMaxLength(control, s->Size());
    // Tested before the integer kinds, because Booleans count among those, as GetFromControl
    // shows.
    if (field.DataType() == ftBoolean)
        SetControlValue(control, field.GetAsText());
    else if (field.IsIntegerKind())
        // A number nobody has given yet (a new record's code, count or
        // number) stands as an empty box, not as a 0 the clerk never typed.
        SetControlValue(control, field.IsNull() ? QString() : QString::number(field.GetAsLargeInt()));
    else
        SetControlValue(control, field.GetAsString());
}

bool GetFromControl(TFldRec& field, QWidget* control, bool required)
{
    if (field.IsStringKind()) {
        QString s = field.GetAsString();
        auto* line = qobject_cast<QLineEdit*>(control);
        auto* str = dynamic_cast<TFldString*>(&field);
        // A line edit's own limit wins over the field's size; 0 is passed when neither gives one.
        const int maxLen = line ? line->maxLength() : (str ? str->Size() : 0);
        if (!ValidateStrControl(s, control, required, maxLen))
            return false;
        field.SetAsString(s);
    } else if (field.IsIntegerKind()) {
        int n = field.GetAsInteger();
        if (!ValidateIntControl(n, control, required))
            return false;
        if (field.DataType() == ftBoolean)
            field.SetAsBoolean(n != 0);
        else
            field.SetAsInteger(n);
    } else if (auto* f = dynamic_cast<TFldFloat*>(&field)) {
        double x = f->GetAsFloat();
        if (!ValidateFloatControl(x, control, f->Decimals(), required))
            return false;
        f->SetAsFloat(x);
    } else if (field.IsFloatKind()) {
        // Float fields other than TFldFloat return without the PutToControl below, so the control
        // is not rewritten from the field.
        double x = field.GetAsFloat();
        if (!ValidateFloatControl3(x, control, required))
            return false;
        field.SetAsFloat(x);
        return true;
    } else if (field.IsDateKind()) {
        TDateTime d = field.GetAsDateTime();
        // Date editors are read directly, with no validator and no look at required. A QDateEdit
        // or an ftDate field takes the day alone.
        if (auto* e = qobject_cast<QDateTimeEdit*>(control)) {
            d = qobject_cast<QDateEdit*>(control) || field.DataType() == ftDate
                    ? TDateTime::FromQDate(e->date())
                    : TDateTime::FromQDateTime(e->dateTime());
        } else if (!ValidateDateControl(d, control, required)) {
            return false;
        }
        field.SetAsDateTime(d);
        return true;
    } else {
        ShowBadType(field);
        return true;
    }
    // Shows the value as stored: with the format "0.00" and a comma as separator, a typed 1,5
    // becomes 1,50.
    PutToControl(field, control);
    return true;
}

void BindControls(QWidget* root, TTableRec* rec, const TBindFilter& filter)
{
    WalkControls(root, [&](QWidget* w) {
        bool bind = true;
        if (filter)
            filter(w, bind);
        if (bind)
            if (auto* b = dynamic_cast<IRecBoundControl*>(w))
                b->BindTableRec(rec);
        // Children are walked even below a bound or skipped control.
        return true;
    });
}

void BindFormToRecord(QWidget* form, TTableRec* rec, const TBindFilter& filter)
{
    BindControls(form, rec, filter);
}

bool ValidateFieldControls(QWidget* root)
{
    bool ok = true;
    WalkControls(root, [&](QWidget* w) {
        // After a refusal the remaining siblings are still visited, but return here at once, so no
        // second message appears.
        if (!ok)
            return false;
        if (auto* b = dynamic_cast<IRecBoundControl*>(w)) {
            if (IsControlReachable(w) && !b->ValidateField())
                ok = false;
            // A bound control answers for its own contents, so its children are not asked
            // separately. One that is not reachable is passed over together with them.
            return false;
        }
        return true;
    });
    return ok;
}
