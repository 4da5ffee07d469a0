/*
 * Filters a column by one or several records of a reference book, whether picked, typed or
 * restored from saved state. Input reaches Select, which has OnSelect or DoSelect resolve it, and
 * SetSelected stores code and text, sets the switches and notifies. GetCondition turns the result
 * into SQL, from selectedCode_ for a single choice and from the rows of selection_ for a multiple
 * one. With an optional list of books, row 0 picks the book and row 1 the value. The book may be
 * unavailable at times, so methods fetch it anew and allow for null.
 */
#include "libmain/filter/fltselect.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/refs/refroles.h"
#include "libmain/refs/sprref.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/fieldtype.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace {

// "(shifr)name"; the shifr alone without a name, the name alone without a
// shifr.
QString JoinShifrName(const QString& shifr, const QString& name)
{
    if (shifr.isEmpty())
        return name;
    if (name.isEmpty())
        return shifr;
    return u'(' + shifr + u')' + name;
}

// The reverse of JoinShifrName: a text beginning with "(" is split at the
// first ")"; any other text is a shifr typed by the user.
void SplitShifrName(const QString& text, QString& shifr, QString& name)
{
    // "(12)Болты" gives the shifr "12" and the name "Болты", while "12*" gives the shifr "12*" and
    // no name. An opening bracket without a closing one leaves the whole text as the shifr.
    const QString t = text.trimmed();
    const qsizetype close = t.indexOf(u')');
    if (t.startsWith(u'(') && close > 0) {
        shifr = t.mid(1, close - 1);
        name = t.mid(close + 1);
    } else {
        shifr = t;
        name.clear();
    }
}

// The database whose session serves the book of the number now; nullptr
// while none does (no workplace yet, no database, or one not connected).
TLwDatabase* ServingDatabase(int number)
{
    TVirtualArm* arm = Arm();
    // Numbers of 0 and below stand for no real book, so the session is not asked about them.
    if (number <= 0 || !arm)
        return nullptr;
    try {
        TLwDatabase* db = arm->GetRefDatabase(number);
        return db && db->RefList && db->Connected() ? db : nullptr;
    } catch (const Exception&) {
        return nullptr;
    }
}

// A value of the state lines in the type of a selection column.
QVariant StateValueOf(TFieldType type, const QString& text)
{
    // These branches mirror StateTextOf, which writes the text read here; a change to the format
    // of one kind has to be made in both.
    if (IsIntegerFieldType(type))
        return StateStrToInt(text);
    if (IsFloatFieldType(type))
        return StateStrToFloat(text);
    if (type == ftTime)
        return QVariant::fromValue(StateStrToTime(text));
    if (IsDateFieldType(type))
        return QVariant::fromValue(StateStrToDate(text));
    return text;
}

// Text as it is, integers in decimal, floats with "." and every digit they
// need, dates "dd.mm.yyyy", times "hh:mm:ss"; other kinds are empty.
QString StateTextOf(TFieldType type, const QVariant& value)
{
    if (VarIsEmptyOrNull(value))
        return QString();
    if (IsIntegerFieldType(type))
        return QString::number(value.toLongLong());
    if (IsFloatFieldType(type))
        return StateFloatToStr(value.toDouble());
    if (type == ftTime)
        return StateTimeToStr(VarToDateTime(value));
    if (IsDateFieldType(type))
        return DateToStrDMY(VarToDateTime(value));
    if (IsStringFieldType(type))
        return value.toString();
    return QString();
}

} // namespace

TFltSelect::TFltSelect(QObject* owner) : TFltField(owner)
{
    kind_ = fkSelect;
    hasEditButton_ = true;
    // This matches what EmptyCode returns while no book is available.
    selectedCode_ = 0;
}

// Defined here, where TLwMultiSelect is a complete type, so that the owned selection_ can be
// destroyed.
TFltSelect::~TFltSelect() = default;

// The order matters. Forgetting the failed attempt lets Ref try the new book, byNameFromBook_ must
// be set before BindRef uses it up, and ClearValue comes after the number has changed because the
// empty code depends on the new book's code column.
void TFltSelect::SetSprNum(int number)
{
    if (number == sprNum_)
        return;
    sprNum_ = number;
    triedBooks_ = nullptr;
    byNameFromBook_ = GlbOptions().VarFltSelectByNameFromRef;
    BindRef();
    ClearValue();
    if (!defSpr_.isEmpty())
        codeIsOn_ = false;
    if (number == -1)
        isOn_ = false;
    // A number missing from the list gives an index of -1, which is raised to 0, the first entry.
    defSprIndex_ = std::max(0, static_cast<int>(defSprNumbers_.indexOf(number)));
    // LoadState sets loading_ so that nobody is notified while the field is half restored.
    if (!loading_)
        Changed();
}

TCustomRef* TFltSelect::Ref() const
{
    // The book is asked of the session each time: a field made before a
    // session could serve its book finds it once one can, and a book freed
    // with its session is never used.
    TLwDatabase* db = ServingDatabase(sprNum_);
    if (!db)
        return nullptr;
    TRefListClass* books = db->RefList;
    if (TCustomRef* book = books->FindByNumber(sprNum_))
        return book;
    if (!RefRegList().FindByNumber(sprNum_))
        return nullptr; // not registered (yet)
    // A book that could not be made is tried once per session, not on
    // every look at the field.
    const int session = db->Connection().Sessions();
    // The failed attempt is remembered by book list and session number together, so a change of
    // either allows another try. triedBooks_ is merely compared, not dereferenced, and may
    // therefore outlive the list it points to.
    if (books == triedBooks_ && session == triedSession_)
        return nullptr;
    // Recorded before the attempt, so that one ending in an exception counts as well.
    triedBooks_ = books;
    triedSession_ = session;
    try {
        return books->RefByNumber(sprNum_);
    } catch (const Exception&) {
        return nullptr;
    }
}

TCustomRef* TFltSelect::BindRef()
{
    TCustomRef* book = Ref();
    // The default for ByName can be read from the book no sooner than the book is available, so it
    // waits in byNameFromBook_. It is taken once; clearing the flag keeps later calls from
    // overwriting a ByName set since.
    if (book && byNameFromBook_) {
        byNameFromBook_ = false;
        ByName = !book->FilterByShifr();
    }
    return book;
}

void TFltSelect::SetDefSpr(const QStringList& lines)
{
    // The lines are parsed into local lists first, so a bad line raises its error before the field
    // has changed. "Товары;12" gives the name "Товары" and the number 12. Names and numbers stay
    // parallel: an index into ChoiceList is also an index into defSprNumbers_.
    QStringList names;
    QList<int> numbers;
    for (const QString& line : lines) {
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon < 0)
            RaiseError(QStringLiteral("Неверный формат строки. Должно быть:\"название;код\""));
        bool ok = false;
        const int number = line.mid(semicolon + 1).trimmed().toInt(&ok);
        if (!ok)
            RaiseError(QStringLiteral("Неверно задан код справочника"));
        names.append(line.left(semicolon));
        numbers.append(number);
    }
    defSpr_ = lines;
    defSprNumbers_ = numbers;
    SetChoiceList(names);
    defSprIndex_ = 0;
    canZoom_ = !defSpr_.isEmpty();
}

void TFltSelect::SetMultiSelected(bool on)
{
    // The table of chosen records exists while multiple choice is on. Switching on again keeps the
    // rows already chosen, switching off discards them, and setting the title again adds or
    // removes the dots.
    multiSelected_ = on;
    if (on && !selection_)
        selection_ = std::make_unique<TLwMultiSelect>();
    else if (!on)
        selection_.reset();
    SetTitle(Title());
}

// The result also tells callers the kind of code: an invalid value means a GUID, an empty string a
// text code, and 0 a number or a book that cannot be asked. ValuePart and LoadState choose their
// branches by it.
QVariant TFltSelect::EmptyCode() const
{
    TCustomRef* const book = Ref();
    const TFldRec* code = book ? book->FieldByRole(kRoleCode) : nullptr;
    if (!code)
        return 0;
    if (code->DataType() == ftGuid)
        return QVariant();
    return code->IsStringKind() ? QVariant(QString()) : QVariant(0);
}

bool TFltSelect::HasActiveSelection() const
{
    return multiSelected_ && selection_ && selection_->Active();
}

// DisplayOf and ShifrPart both rely on this test, so a text is split by the same rule that
// composed it as long as the book and ByName stay the same.
bool TFltSelect::ShowsShifr() const
{
    TCustomRef* const book = Ref();
    return book && book->HasShifrField() && !ByName;
}

QString TFltSelect::DisplayOf(const QString& shifr, const QString& name) const
{
    return ShowsShifr() ? JoinShifrName(shifr, name) : name;
}

QString TFltSelect::ShifrPart() const
{
    if (!ShowsShifr())
        return QString();
    QString shifr;
    QString name;
    SplitShifrName(selectedName_, shifr, name);
    return shifr;
}

QString TFltSelect::GetDisplayText() const
{
    return ShifrPart();
}

// A true result guarantees that both the book and selection_ are non-null; SetValue, AddValue and
// LoadState use them on the strength of it.
bool TFltSelect::SelectionUsable()
{
    TCustomRef* const book = BindRef();
    return multiSelected_ && selection_ && book && book->PrepareSelection(selection_.get());
}

void TFltSelect::SetValue(const QVariant& code)
{
    TCustomRef* const book = BindRef();
    const bool usable = SelectionUsable();
    if (usable)
        selection_->DeleteAll();
    QVariant value = code;
    QString text;
    if (!VarIsBlank(code) && book) {
        // The shifr, the name and the added row are taken from the record on which LocateCode
        // leaves the book, so nothing may move the book in between.
        if (book->LocateCode(code)) {
            const TFldRec* shifr = book->FieldByRole(kRoleShifr);
            text = DisplayOf(shifr ? shifr->GetAsString() : QString(), book->GetRecName());
            if (usable)
                book->AddSelectedRow(*selection_);
        } else {
            // A code the book does not know is replaced by the empty code; AddValue, in contrast,
            // keeps it.
            value = EmptyCode();
        }
    }
    SetSelected(value, text);
}

// Replaces the previous choice, as the rows are deleted first. The text is taken as given, and a
// code the book cannot find still gets a row holding just that code, so a multiple choice filters
// by it as well.
void TFltSelect::AddValue(const QVariant& code, const QString& text)
{
    TCustomRef* const book = BindRef();
    if (SelectionUsable()) {
        selection_->DeleteAll();
        if (book->LocateCode(code)) {
            book->AddSelectedRow(*selection_);
        } else if (TMTableField* field = selection_->FindField(book->ColumnName(kRoleCode))) {
            selection_->Append();
            field->SetValue(code);
            selection_->Post();
        }
    }
    SetSelected(code, text);
}

void TFltSelect::SetValueByShifr(const QString& text)
{
    TCustomRef* const book = BindRef();
    // Going through the code lets SetValue fill the text and the selection row. An unknown shifr
    // leaves the field unchanged.
    if (book && book->LocateShifr(text, false))
        SetValue(book->GetValue(kRoleCode));
}

void TFltSelect::ApplySelection(TMTable& dataset)
{
    TCustomRef* const book = BindRef();
    if (!book)
        return;
    // LoadState passes selection_ itself, and a table must not be assigned to itself.
    if (selection_ && &dataset != selection_.get())
        selection_->Assign(dataset);
    QVariant code;
    QString shifr;
    QString name;
    book->SelectionToText(dataset, ByName, name, shifr, code);
    SetSelected(code, DisplayOf(shifr, name));
}

void TFltSelect::SelectInto(TLwMultiSelect& table)
{
    // The table is lent for this one dialog. The rollback resets borrowed_ on leaving, also after
    // an exception, so no pointer to the caller's table remains.
    const QScopedValueRollback lend(borrowed_, &table);
    Select(true, selectedName_, false);
}

void TFltSelect::SetSelected(const QVariant& code, const QString& text)
{
    // A repeated value is ignored, except while the user is typing: typed text that resolves to
    // the same record must still switch the row on and notify.
    if (code == selectedCode_ && text == selectedName_ && !typing_)
        return;
    selectedCode_ = code;
    selectedName_ = text;
    // A blank code with a text still counts as a value, as with a shifr mask such as "12*", which
    // has no single record behind it. With a list of books the value row is switched on too.
    if (VarIsBlank(code) && text.isEmpty()) {
        isOn_ = false;
    } else {
        CheckRowIfChanged(true, 0);
        if (!defSpr_.isEmpty())
            CheckRowIfChanged(true, 1);
    }
    if (OnDisplay)
        OnDisplay(this, selectedCode_, selectedName_);
    Changed();
}

void TFltSelect::Select(bool dialog, const QString& text, bool quiet)
{
    // Working on copies means that a cancelled or failed choice leaves the stored value alone. A
    // quiet call without OnSelect ends after the lookup and stores nothing.
    QVariant code = selectedCode_;
    QString value = text;
    bool ok = false;
    if (OnSelect) {
        ok = OnSelect(this, dialog, code, value);
    } else {
        ok = DoSelect(dialog, code, quiet, value);
        if (quiet)
            return;
    }
    // A dialog or typed text is stored when it was resolved. A call that is neither stores its
    // result even without success.
    if ((!dialog || ok) && (!typing_ || ok))
        SetSelected(code, value);
}

// Resolves a value as Select does, but into the caller's variables and without asking OnSelect or
// touching the stored value.
bool TFltSelect::Lookup(bool dialog, QVariant& code, QString& text)
{
    return DoSelect(dialog, code, false, text);
}

bool TFltSelect::DoSelect(bool dialog, QVariant& code, bool quiet, QString& text)
{
    TCustomRef* const book = BindRef();
    if (!book)
        return false;
    // The book's list condition comes back when the resolving ends.
    const QScopedValueRollback restore(book->FixedWhere);
    // The book's own base condition and the field's are combined, so a lookup or dialog sees just
    // the records that satisfy both.
    QString where;
    book->GetBaseWhere(where);
    AppendAnd(where, GetSelectWhere());
    // A book without multiple choice of its own opens its SelectMany instead. The false result
    // keeps Select from storing anything after a dialog or typed text.
    if (multiSelected_ && !book->MultiSelect) {
        book->FixedWhere = where;
        try {
            book->SelectMany();
        } catch (const Exception& e) {
            ShowError(e.Message());
        }
        return false;
    }
    QString shifr;
    QString name;
    if (ShowsShifr())
        SplitShifrName(text, shifr, name);
    else
        name = text.trimmed();
    // The shifr typed by the user narrows the lookup, but not a dialog, where the user should
    // still see the other records.
    if (!dialog && ByShifr && !ByName) {
        QString column;
        book->QualifyField(book->Alias, book->ColumnName(kRoleShifr), column);
        AppendAnd(where, SqlMaskListCond(QString(), column, shifr, QStringLiteral(","), LeftAsterisk, RightAsterisk,
                                         LeftAsteriskAdd, RightAsteriskAdd, 0));
    }
    book->FixedWhere = where;
    // Shifr patterns are the value of a ByShifr field: they are taken as
    // typed even when no single record answers them.
    const bool acceptAnyText = quiet || ByShifr;
    bool ok = false;
    if (multiSelected_) {
        ok = book->ResolveValue(code, shifr, name, ByName, dialog, false, acceptAnyText, 0, Selection(), false, {});
    } else {
        ok = book->Lookup(ByName, false, acceptAnyText, dialog, code, shifr, name);
    }
    if (ok)
        text = DisplayOf(shifr, name);
    return ok;
}

void TFltSelect::SetTitle(const QString& title)
{
    // Stripping first makes repeated calls harmless: "Товар..." becomes "Товар" and then
    // "Товар..." again for a multiple choice.
    QString text = title;
    while (text.endsWith(u'.'))
        text.chop(1);
    if (multiSelected_)
        text += QStringLiteral("...");
    TFltField::SetTitle(text);
}

bool TFltSelect::GetChecked(int row) const
{
    if (row == 0)
        return IsOn();
    // codeIsOn_ may stay set while the field as a whole is off, so both flags are tested.
    return row == 1 && codeIsOn_ && IsOn();
}

QString TFltSelect::GetRowTitle(int row) const
{
    if (row > 0 && Visible())
        return QStringLiteral("Значение");
    return Title();
}

QString TFltSelect::GetRowText(int row) const
{
    if (row == 0 && !defSpr_.isEmpty())
        return ChoiceList().value(defSprIndex_);
    return selectedName_;
}

// Without a list of books row 0 holds the value and has the edit button. With a list row 0 picks
// the book and the value moves to row 1; SetRowText relies on this split.
bool TFltSelect::HasPickList(int row) const
{
    return row == 0 && !defSpr_.isEmpty();
}

bool TFltSelect::HasEditButton(int row) const
{
    return row == 1 || (row == 0 && defSpr_.isEmpty());
}

void TFltSelect::SetChecked(int row, bool on)
{
    if (row == 0) {
        if (!on)
            codeIsOn_ = false;
        SetIsOn(on);
        return;
    }
    if (on == codeIsOn_)
        return;
    // The book number -1 stands for no book, so there is no value to switch on. Switching row 1
    // off leaves the field on, filtering by the book alone where FldSprNum is set.
    if (!defSpr_.isEmpty() && on && sprNum_ == -1)
        return;
    codeIsOn_ = on;
    if (on)
        isOn_ = true;
    Changed();
}

void TFltSelect::SetIsOn(bool on)
{
    // Switching on with no book chosen yet takes the first of the list. If the book is then -1,
    // the request turns into switching off.
    if (!defSpr_.isEmpty() && on) {
        if (sprNum_ == 0 && HasPickList(0))
            SetSprNum(defSprNumbers_.value(0));
        if (sprNum_ == -1)
            on = false;
    }
    const bool changed = isOn_ != on;
    isOn_ = on;
    if (changed)
        Changed();
}

// Resets the value without touching the switches or notifying; the callers do both as they need.
// Closing the selection makes ValuePart treat it as empty.
void TFltSelect::ClearValue()
{
    selectedCode_ = EmptyCode();
    selectedName_.clear();
    if (selection_)
        selection_->Close();
}

void TFltSelect::SetRowText(int row, const QString& text)
{
    if (HasPickList(row)) {
        // An exact match is preferred, then one ignoring case, and an unknown text falls back to
        // the first book.
        int index = ChoiceList().indexOf(text);
        for (int i = 0; index < 0 && i < ChoiceList().size(); ++i) {
            if (ChoiceList()[i].compare(text, Qt::CaseInsensitive) == 0)
                index = i;
        }
        SetSprNum(defSprNumbers_.value(std::max(index, 0)));
        if (sprNum_ == -1)
            SetIsOn(false);
        return;
    }
    if (!HasEditButton(row) || text == selectedName_)
        return;
    if (text.trimmed().isEmpty()) {
        ClearValue();
        // With a list of books just the value row goes off and the field keeps filtering by the
        // book; otherwise nothing is left to filter by and the field goes off.
        if (!defSpr_.isEmpty())
            codeIsOn_ = false;
        else
            isOn_ = false;
        Changed();
        return;
    }
    // While typing_ is set, Select rejects a text that cannot be resolved and SetSelected lets an
    // unchanged value through.
    const QScopedValueRollback typing(typing_, true);
    Select(false, text, false);
}

// With a list of books the two rows are joined by a colon, as in "Товары:(12)Болты"; with the
// value row off the book's name stands alone.
QString TFltSelect::GetCaptionText()
{
    QStringList texts;
    for (int row = 0; row <= 1; ++row) {
        if (GetChecked(row))
            texts.append(GetRowText(row));
    }
    const QString text = texts.join(u':');
    return GetInverted() ? QStringLiteral("исключая ") + text : text;
}

void TFltSelect::EditButtonClick(int row, const QPoint& screenPoint, const QString& text)
{
    Q_UNUSED(row);
    Q_UNUSED(screenPoint);
    if (defSpr_.isEmpty() || sprNum_ != -1)
        Select(true, text, false);
}

bool TFltSelect::ByPathInForce() const
{
    TCustomRef* const book = Ref();
    return ByPath && multiSelected_ && !ByShifr && book && book->HasColumn(kRolePath) && selection_
           && selection_->FindField(book->ColumnName(kRolePath));
}

QString TFltSelect::ValuePart()
{
    TCustomRef* const book = BindRef();
    const QString e = GetQualifiedName();
    // The column of the book to compare with is RefFieldName if given, else the code, else the
    // shifr or the name, whichever the field shows.
    QString r = RefFieldName;
    if (r.isEmpty() && book) {
        r = book->ColumnName(kRoleCode);
        if (r.isEmpty())
            r = ShowsShifr() ? book->ColumnName(kRoleShifr) : book->ColumnName(kRoleName);
    }
    const bool empty = multiSelected_ ? !selection_ || !selection_->Active() || selection_->RecordCount() == 0
                                      : VarIsBlank(selectedCode_);
    if (empty) {
        // A typed mask that matched no record selects nothing, not the rows
        // that have no code.
        if (multiSelected_ && ShifrPart().contains(u'*'))
            return QStringLiteral("1=0");
        // With no column known there is no type to ask for either, so the empty value is taken to
        // be 0.
        if (multiSelected_ && r.isEmpty()) {
            return IsNull ? QStringLiteral("(COALESCE(") + e + QStringLiteral(",0)=0)")
                          : u'(' + e + QStringLiteral("=0)");
        }
        // An empty choice looks for rows without a code. For a numeric code that is
        // (COALESCE(e,0)=0) with IsNull set and (e=0) without; a GUID has no empty literal and is
        // tested with IS NULL.
        const QVariant emptyCode = EmptyCode();
        if (!emptyCode.isValid())
            return u'(' + e + QStringLiteral(" IS NULL)");
        const QString x = SqlValue(emptyCode);
        return IsNull ? QStringLiteral("(COALESCE(") + e + u',' + x + QStringLiteral(")=") + x + u')'
                      : u'(' + e + u'=' + x + u')';
    }
    if (!multiSelected_)
        return u'(' + e + u'=' + SqlValue(selectedCode_) + u')';
    const TMTableField* codeField = r.isEmpty() ? nullptr : selection_->FindField(r);
    if (!codeField)
        return QString();
    // Every chosen record goes into one list, whatever their number.
    QStringList literals;
    QStringList groups;
    const bool byPath = ByPathInForce();
    // ByPathInForce includes a non-null book, so the path column and the dereference of the book
    // in the loop depend on byPath being true.
    const TMTableField* pathField = byPath ? selection_->FindField(book->ColumnName(kRolePath)) : nullptr;
    const TMTableField* flagField = byPath ? selection_->FindField(book->ColumnName(kRoleFlgGrp)) : nullptr;
    const TMTableField* shifrField = byPath ? selection_->FindField(book->ColumnName(kRoleShifr)) : nullptr;
    const QString table = book ? book->GetTableName() : QString();
    // The walk moves the table's current record, so the position is kept and put back for whoever
    // is showing the selection.
    const TBookmark mark = selection_->GetBookmark();
    for (selection_->First(); !selection_->Eof(); selection_->Next()) {
        literals.append(SqlValue(codeField->Value()));
        // A "*" in the flag column marks a group record: its path is collected so that the records
        // below it match too.
        if (pathField && flagField && flagField->AsString().trimmed() == QStringLiteral("*")) {
            const QString full =
                GroupFullPath(*book, pathField->AsString(), shifrField ? shifrField->AsString() : QString());
            groups.append(GroupPathLikeCond(table + u'.' + book->ColumnName(kRolePath), full));
        }
    }
    selection_->GotoBookmark(mark);
    // The codes 3 and 5 give e IN (3,5), a single 3 gives e=3.
    const QString codes =
        literals.size() == 1 ? e + u'=' + literals.first() : e + QStringLiteral(" IN (") + literals.join(u',') + u')';
    if (groups.isEmpty())
        return codes;
    QString members = groups.join(QStringLiteral(" OR "));
    // Books that share their table with others take only their own rows.
    if (book->HasColumn(QStringLiteral("type"))) {
        // The brackets are needed because AND binds tighter than OR; without them the type would
        // restrict just the last path.
        members = u'(' + members + QStringLiteral(") AND ") + table + u'.' + book->ColumnName(QStringLiteral("type"))
                  + u'=' + SqlQuoteStr(book->Name);
    }
    // The first part matches the chosen records themselves, groups included, and the sub-select
    // adds the records found under the groups' paths.
    return QStringLiteral("((") + codes + QStringLiteral(") OR (") + e + QStringLiteral(" IN (SELECT DISTINCT ") + table
           + u'.' + r + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + members + QStringLiteral(")))");
}

QString TFltSelect::GetCondition()
{
    const QString e = GetQualifiedName();
    // A shifr field compares the column with the typed patterns directly and returns here, so
    // neither the book number nor the chosen codes take part.
    if (ByShifr) {
        const QString shifr = ShifrPart();
        if (!shifr.isEmpty()) {
            return SqlMaskListCond(QString(), e, shifr, QStringLiteral(","), LeftAsterisk, RightAsterisk,
                                   LeftAsteriskAdd, RightAsteriskAdd, ShifrLength);
        }
        return IsNull ? QStringLiteral("(COALESCE(") + e + QStringLiteral(",'')='')")
                      : u'(' + e + QStringLiteral("='')");
    }
    QString condition;
    if (!FldSprNum.isEmpty()) {
        // With the prefix t, the column spr and book 12 this gives (COALESCE(t.spr,0)=12). The
        // number -2 is compared as 0, which thanks to COALESCE also matches rows where the column
        // is null.
        const QString prefix = GetPrefix();
        const QString column = prefix.isEmpty() ? FldSprNum : prefix + u'.' + FldSprNum;
        condition = QStringLiteral("(COALESCE(") + column + QStringLiteral(",0)=")
                    + QString::number(sprNum_ == -2 ? 0 : sprNum_) + u')';
    }
    // With a list of books the value counts when its own row is checked; otherwise the condition
    // rests on the book number.
    if (defSpr_.isEmpty() || GetChecked(1))
        AppendAnd(condition, ValuePart());
    return condition;
}

bool TFltSelect::SaveState(QStringList& lines)
{
    TFltField::SaveState(lines);
    lines << QStringLiteral("CodeIsOn=") + StateBool(codeIsOn_) << QStringLiteral("IsOn=") + StateBool(isOn_)
          << QStringLiteral("SprNum=") + QString::number(sprNum_)
          << QStringLiteral("SelectedCode=") + (VarIsEmptyOrNull(selectedCode_) ? QString() : selectedCode_.toString())
          << QStringLiteral("SelectedName=") + selectedName_ << QStringLiteral("ByPath=") + StateBool(ByPath);
    if (ByShifr) {
        lines << QStringLiteral("LeftAsterisk=") + LeftAsterisk << QStringLiteral("RightAsterisk=") + RightAsterisk
              << QStringLiteral("LeftAsteriskAdd=") + StateBool(LeftAsteriskAdd)
              << QStringLiteral("RightAsteriskAdd=") + StateBool(RightAsteriskAdd);
    }
    // The rows follow as one line per column, such as "Record0_kod=3", numbered from 0 in table
    // order. LoadState finds them by this key.
    if (SelectionUsable()) {
        lines << QStringLiteral("RecordCount=") + QString::number(selection_->RecordCount());
        const TBookmark mark = selection_->GetBookmark();
        int k = 0;
        for (selection_->First(); !selection_->Eof(); selection_->Next(), ++k) {
            for (int i = 0; i < selection_->FieldCount(); ++i) {
                const TMTableField* field = selection_->Field(i);
                lines << QStringLiteral("Record%1_%2=").arg(k).arg(field->FieldName())
                             + StateTextOf(field->DataType(), field->Value());
            }
        }
        selection_->GotoBookmark(mark);
    }
    return true;
}

bool TFltSelect::LoadState(const QStringList& lines, bool& partial)
{
    TFltField::LoadState(lines, partial);
    QString text;
    // The book comes first because the type of the code and the columns of the selection depend on
    // it.
    if (!FindStateValue(lines, QStringLiteral("SprNum"), text)) {
        partial = true;
    } else {
        const int number = StateStrToInt(text);
        if (number == 0 && !OnSelect)
            return false;
        // A saved book is taken over when it is in the field's list. A different number from
        // outside the list makes the load fail below, unless OnSelect does the choosing.
        if (!defSpr_.isEmpty() && defSprNumbers_.contains(number)) {
            const QScopedValueRollback loading(loading_, true);
            SetSprNum(number);
        }
        if (number != 0 && number != sprNum_ && !OnSelect)
            return false;
    }
    // Missing asterisk keys do not make the load partial, since SaveState writes them for ByShifr
    // fields alone.
    if (FindStateValue(lines, QStringLiteral("LeftAsterisk"), text))
        LeftAsterisk = text;
    if (FindStateValue(lines, QStringLiteral("RightAsterisk"), text))
        RightAsterisk = text;
    if (FindStateValue(lines, QStringLiteral("LeftAsteriskAdd"), text))
        LeftAsteriskAdd = StateStrToInt(text) != 0;
    if (FindStateValue(lines, QStringLiteral("RightAsteriskAdd"), text))
        RightAsteriskAdd = StateStrToInt(text) != 0;

    QVariant code = selectedCode_;
    if (!FindStateValue(lines, QStringLiteral("SelectedCode"), text)) {
        partial = true;
    } else {
        // The text is read in the kind that EmptyCode reveals: a GUID, a string or a whole number.
        // An empty text means no code.
        const QVariant empty = EmptyCode();
        if (!empty.isValid()) {
            code = text.trimmed().isEmpty() ? QVariant() : QVariant::fromValue(QUuid(text.trimmed()));
        } else if (text.isEmpty()) {
            code = empty;
        } else if (empty.typeId() == QMetaType::QString) {
            code = text;
        } else {
            bool ok = false;
            const qlonglong n = text.trimmed().toLongLong(&ok);
            if (!ok)
                RaiseError(QStringLiteral("\"%1\" не является кодом").arg(text));
            code = n;
        }
    }
    QString name = selectedName_;
    if (!FindStateValue(lines, QStringLiteral("SelectedName"), name))
        partial = true;
    if (TCustomRef* const book = BindRef(); UsrByPath && book && book->HasColumn(kRolePath)) {
        if (FindStateValue(lines, QStringLiteral("ByPath"), text))
            ByPath = StateStrToInt(text) != 0;
        else
            partial = true;
    }
    if (SelectionUsable()) {
        int count = 0;
        if (FindStateValue(lines, QStringLiteral("RecordCount"), text))
            count = StateStrToInt(text);
        else
            partial = true;
        // The records' values by key; the file can ask for no more records
        // than it holds, and never for more than a selection may have.
        QHash<QString, QString> values;
        QSet<int> held;
        for (const QString& line : lines) {
            // "Record2_kod=5" has its underscore at 7, so the digits from 6 up to there give
            // record 2, stored as "record2_kod" with the value "5". "RecordCount=3" has no
            // underscore and is skipped.
            const qsizetype eq = line.indexOf(u'=');
            const qsizetype underscore = line.indexOf(u'_');
            if (eq <= 0 || underscore < 0 || underscore > eq
                || !line.startsWith(QStringLiteral("Record"), Qt::CaseInsensitive))
                continue;
            bool number = false;
            const int k = QStringView(line).mid(6, underscore - 6).toInt(&number);
            if (!number)
                continue;
            held.insert(k);
            values.insert(line.left(eq).toLower(), line.mid(eq + 1));
        }
        // Checked before the old rows are deleted. A count of 3 with lines for just two different
        // records is refused here and leaves the selection as it was.
        if (count < 0 || count > kMaxStateRecords || count > held.size())
            RaiseError(QStringLiteral("Неверное число записей выбора: %1").arg(count));
        selection_->DeleteAll();
        for (int k = 0; k < count; ++k) {
            selection_->Append();
            for (int i = 0; i < selection_->FieldCount(); ++i) {
                TMTableField* field = selection_->Field(i);
                const auto found =
                    values.constFind(QStringLiteral("record%1_%2").arg(k).arg(field->FieldName().toLower()));
                if (found != values.constEnd())
                    field->SetValue(StateValueOf(field->DataType(), *found));
                else
                    partial = true;
            }
            selection_->Post();
        }
        // The text composed from the rows may differ from the saved one, so the saved code and
        // name are put back afterwards.
        ApplySelection(*selection_);
        selectedCode_ = code;
        selectedName_ = name;
    } else {
        selectedCode_ = code;
        selectedName_ = name;
        if (OnDisplay)
            OnDisplay(this, selectedCode_, selectedName_);
        Changed();
    }
    // The switches are restored last because SetSelected, reached through ApplySelection, changes
    // them according to the value.
    if (FindStateValue(lines, QStringLiteral("CodeIsOn"), text))
        codeIsOn_ = StateStrToInt(text) != 0;
    if (FindStateValue(lines, QStringLiteral("IsOn"), text))
        isOn_ = StateStrToInt(text) != 0;
    else
        partial = true;
    return true;
}
