/*
 * Keeps a fixed list of "display;value" strings behind an editor and translates between the text
 * on screen and the value in the record field. A field change comes in through NotifyField and
 * SetValueText, which select a row. DropDown selects the row that fits the text and shows the
 * list; CloseUp takes over the chosen row and updates the record. list_ and strings_ must keep the
 * same order, because one row number is used for both.
 */
#include "libmain/comp/lwfldlookup.h"

#include "libmain/records/fldrec.h"
#include "libmain/refs/refreglist.h"

#include <QKeyEvent>
#include <QScreen>

TDropDownList::TDropDownList(TLwFldLookupCustom* editor) : TTypeSearchList(editor)
{
    OnRelease = [editor](bool inside) { editor->CloseUp(inside); };
}

TLwFldLookupCustom::TLwFldLookupCustom(QWidget* parent) : TLwFldDropDownCustom(parent), list_(new TDropDownList(this))
{
    SetDropDownControl(list_);
}

QString TLwFldLookupCustom::DisplayPart(const QString& item)
{
    const qsizetype p = item.indexOf(u';');
    return p < 0 ? item : item.left(p);
}

QString TLwFldLookupCustom::ValuePart(const QString& item)
{
    const qsizetype p = item.indexOf(u';');
    // A ";" in last place brings no value, so the whole item counts, the sign included: "A;1"
    // yields "1", but "A;" yields "A;".
    if (p < 0 || p == item.size() - 1)
        return item;
    return item.mid(p + 1);
}

void TLwFldLookupCustom::SetDropDownStrings(const QStringList& strings)
{
    strings_ = strings;
    RebuildList();
}

void TLwFldLookupCustom::RebuildList()
{
    list_->clear();
    for (const QString& s : strings_)
        list_->addItem(DisplayPart(s));
}

int TLwFldLookupCustom::IndexOfValue(const QString& value) const
{
    for (int i = 0; i < strings_.size(); ++i)
        if (ValuePart(strings_.at(i)).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TLwFldLookupCustom::ItemIndex() const
{
    return list_->currentRow();
}

QString TLwFldLookupCustom::GetValueText() const
{
    const int row = ItemIndex();
    if (isReadOnly() && row >= 0 && row < strings_.size())
        return ValuePart(strings_.at(row));
    return text();
}

void TLwFldLookupCustom::SetValueText(const QString& value)
{
    const int row = IndexOfValue(value);
    // Row -1 clears the selection, so a value that matches nothing leaves no old item behind for
    // GetValueText to return.
    list_->setCurrentRow(row);
    if (isReadOnly())
        setText(row >= 0 ? DisplayPart(strings_.at(row)) : QString());
    else
        setText(value);
}

void TLwFldLookupCustom::NotifyField()
{
    if (const TFldRec* f = GetEditorField())
        SetValueText(f->GetAsString());
}

void TLwFldLookupCustom::SetMaxLengthFromField()
{
    if (!isReadOnly())
        TLwFldDropDownCustom::SetMaxLengthFromField();
}

void TLwFldLookupCustom::SelectForText()
{
    const int row = ItemIndex();
    const QString t = text();
    int found = -1;
    if (isReadOnly()) {
        // A selected row that already shows the text is kept, since a search from the top could
        // land on an earlier item with the same display text.
        if (row >= 0 && list_->item(row)->text() == t)
            return;
        for (int i = 0; i < list_->count() && found < 0; ++i)
            if (list_->item(i)->text().compare(t, Qt::CaseInsensitive) == 0)
                found = i;
    } else {
        if (row >= 0 && ValuePart(strings_.at(row)) == t)
            return;
        found = IndexOfValue(t);
    }
    // A non-empty text without a full match falls back to a prefix search; if that fails too, -1
    // deselects.
    if (found < 0 && !t.isEmpty())
        found = TTypeSearchList::FindPrefix(*list_, t);
    list_->setCurrentRow(found);
}

int TLwFldLookupCustom::ListWidth() const
{
    if (DropDownWidth > 0)
        return DropDownWidth;
    const int frame = 2 * list_->frameWidth() + 8;
    int w = width() - frame;
    const QFontMetrics fm(font());
    for (int i = 0; i < list_->count(); ++i) {
        const int iw = fm.horizontalAdvance(list_->item(i)->text());
        if (iw <= w)
            continue;
        // With an editor 100 wide, an item of 150 widens the list to 150 plus the frame, while one
        // of 201 ends the loop at 200.
        if (iw > 2 * width()) {
            // One very long item: twice the editor, no wider.
            return 2 * width();
        }
        w = iw;
    }
    return w + frame;
}

void TLwFldLookupCustom::DropDown()
{
    if (Dropped())
        return;
    BeforeDropDown();
    list_->setFont(font());
    QPalette p = list_->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Base));
    list_->setPalette(p);
    // sizeHintForRow gives -1 for an empty list, so the font height takes over, and the height
    // below still leaves room for one row.
    const int rowHeight = qMax(list_->sizeHintForRow(0), QFontMetrics(font()).height());
    const int rows = qMin(int(list_->count()), DropDownCount);
    const int h = qMax(rows, 1) * rowHeight + 2 * list_->frameWidth() + 2;
    const int w = ListWidth();
    SelectForText();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen(); s && at.y() + h > s->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -h));
    list_->setGeometry(at.x(), at.y(), w, h);
    list_->ResetSearch();
    list_->show();
    SetDropped(true);
}

void TLwFldLookupCustom::CloseUp(bool accept)
{
    if (!Dropped())
        return;
    const int row = ItemIndex();
    const bool chosen = row >= 0 && row < strings_.size();
    const QString value =
        chosen ? (isReadOnly() ? DisplayPart(strings_.at(row)) : ValuePart(strings_.at(row))) : QString();
    list_->hide();
    SetDropped(false);
    if (accept && chosen) {
        // A read-only lookup gets the display text here; the value for the field comes from the
        // row, which stays selected.
        setText(value);
        Guarded([this] { return EditorUpdateRecord(); });
    }
}

bool TLwFldLookupCustom::Validate()
{
    if (!isReadOnly())
        return TLwFldDropDownCustom::Validate();
    TFldRec* f = GetEditorField();
    // The field gets the item's value, not the text on screen, and is written only when it
    // differs; DoAfterUpdateRecord runs either way.
    if (NeedValidate() && f && GetValueText() != f->GetAsString())
        f->SetAsString(GetValueText());
    DoAfterUpdateRecord();
    return true;
}

void TLwFldLookupCustom::CheckRequired()
{
    TLwFldDropDownCustom::CheckRequired();
    if (Required && Showing() && isReadOnly() && ItemIndex() < 0)
        ValidationError(QStringLiteral("Обязательный ввод!"));
}

TLwFldCorRef::TLwFldCorRef(QWidget* parent) : TLwFldLookup(parent)
{
    setReadOnly(true);
    QStringList strings;
    // A number without a registered book is skipped, so rows and numbers can differ: with only 1
    // and 3 present, row 1 has the value "3".
    for (int number = 1; number <= 3; ++number)
        if (const TRefRegItem* item = RefRegList().FindByNumber(number))
            strings.append(item->Caption + u';' + QString::number(number));
    SetDropDownStrings(strings);
}
