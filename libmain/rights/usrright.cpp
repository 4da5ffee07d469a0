/*
 * Keeps user rights as a tree of typed values that can be read and written as boolean, number or
 * text. In the base class a boolean or float write goes to SetAsInteger and from there to
 * SetOrdValue, while the text kinds replace these steps and work on value_ directly. Choice kinds
 * look their values up in varLst_, so the list has to be set before the value, as LoadFromQuery
 * does. Each right carries a nested collection, and climbing from owner to owner leads back to the
 * root.
 */
#include "libmain/rights/usrright.h"

#include "libmain/db/lwquery.h"
#include "libmain/rights/usrrights.h"
#include "libmain/util/strutils.h"

#include <cmath>

namespace {

// In varLst_ "Нет" stands at 0 and "Да" at 1, matching the 0 and 1 that SetAsBoolean passes on.
const QString kNo = QStringLiteral("Нет");
const QString kYes = QStringLiteral("Да");

bool InWords(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsYesWord(const QString& text)
{
    return InWords(text, {"Да", "True", "1"});
}

bool IsNoWord(const QString& text)
{
    return InWords(text, {"Нет", "False", "0"});
}

int IndexOfNoCase(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Whoever uses a right uses the tree of a connection (usrrights.cpp).
[[maybe_unused]] const bool g_rightsUsed = AttachRightsToConnections();

} // namespace

TUsrRightsList::~TUsrRightsList() = default;

// Searches this collection alone, ignoring case; rights nested under its items are not visited.
TUsrRight* TUsrRightsList::FindByName(const QString& name) const
{
    for (const auto& r : items_)
        if (r->Name.compare(name, Qt::CaseInsensitive) == 0)
            return r.get();
    return nullptr;
}

TUsrRight::TUsrRight(TUsrRightsList* collection) : TUsrRight(collection, 0)
{}

// The right passes itself to its nested collection as the owner, the link that RightsRoot climbs.
TUsrRight::TUsrRight(TUsrRightsList* collection, int kind) : collection_(collection), kind_(kind), rights_(this)
{}

TUsrRight::~TUsrRight() = default;

bool TUsrRight::GetAsBoolean() const
{
    return GetOrdValue() != 0;
}

int TUsrRight::GetAsInteger() const
{
    return GetOrdValue();
}

double TUsrRight::GetAsFloat() const
{
    return GetOrdValue();
}

QString TUsrRight::GetAsString() const
{
    return value_;
}

QString TUsrRight::GetQuotedValue() const
{
    return value_;
}

QVariant TUsrRight::GetAsVariant() const
{
    return value_;
}

// A case-sensitive substring test, so an empty text is found in every value.
bool TUsrRight::IsValue(const QString& text) const
{
    return value_.contains(text, Qt::CaseSensitive);
}

int TUsrRight::GetOrdValue() const
{
    return 0;
}

void TUsrRight::SetAsBoolean(bool value)
{
    // Only a change of truth is written: setting true on an ordinal of 2 leaves the 2 instead of
    // turning it into 1.
    if (value != GetAsBoolean())
        SetAsInteger(value ? 1 : 0);
}

void TUsrRight::SetAsInteger(int value)
{
    if (value != GetOrdValue())
        SetOrdValue(value);
}

void TUsrRight::SetAsFloat(double value)
{
    // The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    SetAsInteger(int(std::trunc(value)));
}

void TUsrRight::SetAsString(const QString& text)
{
    value_ = text;
}

void TUsrRight::SetVarLst(const QStringList& list)
{
    // A right handed its own list has nothing to change, so VarLstChanged is not run.
    if (&list == &varLst_)
        return;
    ChangeVarLst(list);
}

void TUsrRight::ChangeVarLst(const QStringList& list)
{
    varLst_ = list;
    // Lets a kind fit its state to the new list, as the choice kind does with its index.
    VarLstChanged();
}

void TUsrRight::SetElement(const QString&, bool)
{}

void TUsrRight::SetOrdValue(int)
{}

void TUsrRight::SetVarLstText(const QString& text)
{
    QStringList list;
    if (!text.isEmpty()) {
        // Positions count from 1, hence the <= in the loop, which ends because NextToken moves pos
        // forward.
        int pos = 1;
        QString token;
        while (pos <= text.size()) {
            NextToken(text, QStringLiteral(";"), pos, token);
            list.append(token);
        }
    } else if (const TUsrRight* parent = Parent(); parent && parent->Kind() == Kind()) {
        // An empty text takes the list of a parent of the same kind. It is a copy made now: the
        // parent's list must already be filled, and later changes to it do not reach this right.
        list = parent->VarLst();
    }
    ChangeVarLst(list);
}

void TUsrRight::LoadFromQuery(const TLwQuery& query)
{
    Name = query.FieldByName(QStringLiteral("Name")).AsString();
    IsGrp = query.FieldByName(QStringLiteral("IsGrp")).AsInteger() != 0;
    Key = query.FieldByName(QStringLiteral("rkey")).AsInteger();
    // Must come before SetAsString, because the choice and set kinds drop words that varLst_ does
    // not hold.
    SetVarLstText(query.FieldByName(QStringLiteral("VarLst")).AsString());
    const QString value = query.FieldByName(QStringLiteral("Value")).AsString();
    const QString defVal = query.FieldByName(QStringLiteral("DefVal")).AsString();
    // An empty stored value means the default applies.
    SetAsString(value.isEmpty() ? defVal : value);
    Default = defVal;
}

// The right's own name is left out: C under B under A gives "A\B", and a top-level right gives an
// empty text.
QString TUsrRight::GetParentPath() const
{
    QStringList names;
    for (const TUsrRight* p = Parent(); p; p = p->Parent())
        names.prepend(p->Name);
    return names.join(u'\\');
}

TBooleanRight::TBooleanRight(TUsrRightsList* collection) : TUsrRight(collection, 1)
{
    varLst_ = {kNo, kYes};
}

QString TBooleanRight::GetAsString() const
{
    return Flag ? kYes : kNo;
}

QString TBooleanRight::GetQuotedValue() const
{
    return u'"' + GetAsString() + u'"';
}

bool TBooleanRight::IsValue(const QString& text) const
{
    if (IsYesWord(text))
        return Flag;
    // A word that is neither yes nor no answers false whatever the flag is.
    if (IsNoWord(text))
        return !Flag;
    return false;
}

void TBooleanRight::SetAsString(const QString& text)
{
    // Any text other than a yes word clears the flag, including an empty or unknown one.
    Flag = IsYesWord(text);
}

void TBooleanRight::VarLstChanged()
{
    // Puts the fixed pair back after ChangeVarLst has stored another list.
    varLst_ = {kNo, kYes};
}

TRGroupRight::TRGroupRight(TUsrRightsList* collection) : TUsrRight(collection, 2)
{}

bool TRGroupRight::IsValue(const QString& text) const
{
    // The range check matters because VarLstChanged leaves the index at 0 even when the list is
    // empty.
    return ItemIndex >= 0 && ItemIndex < varLst_.size()
           && varLst_.at(ItemIndex).compare(text, Qt::CaseInsensitive) == 0;
}

void TRGroupRight::SetAsString(const QString& text)
{
    if (text == GetAsString())
        return;
    const int i = IndexOfNoCase(varLst_, text);
    // A text outside the list leaves the present choice as it was.
    if (i < 0)
        return;
    value_ = text;
    ItemIndex = i;
}

void TRGroupRight::SetElement(const QString& text, bool include)
{
    // Excluding does nothing: a choice is replaced by another one, not taken away.
    if (include)
        SetAsString(text);
}

void TRGroupRight::SetOrdValue(int value)
{
    if (value < 0 || value >= varLst_.size())
        return;
    ItemIndex = value;
    value_ = varLst_.at(value);
}

void TRGroupRight::VarLstChanged()
{
    // The index is found again by text, since the value may have moved: B goes from 1 to 2 when
    // A;B becomes A;C;B. A value not in the new list gives 0.
    ItemIndex = qMax(0, IndexOfNoCase(varLst_, value_));
}

TSetOfRight::TSetOfRight(TUsrRightsList* collection) : TUsrRight(collection, 3)
{}

bool TSetOfRight::IsValue(const QString& text) const
{
    const int i = IndexOfNoCase(varLst_, text);
    return i >= 0 && items_.IndexOf(i) >= 0;
}

// The meaning depends on how many items are chosen: none gives -1, one gives its index in varLst_,
// several give their count. With the list A;B;C, C alone gives 2.
int TSetOfRight::GetOrdValue() const
{
    switch (items_.Count()) {
    case 0:
        return -1;
    case 1:
        return items_[0];
    default:
        return items_.Count();
    }
}

void TSetOfRight::SetAsString(const QString& text)
{
    const QString source = text; // text may be value_ itself, cleared next
    items_.Clear();
    value_.clear();
    // Keeps a token only if the list has it, in the spelling given. With the list A;B;C, the text
    // "A;;X;b" selects indexes 0 and 1 and leaves the value "A;b".
    const auto take = [this](const QString& token) {
        if (token.isEmpty())
            return;
        const int p = IndexOfNoCase(varLst_, token);
        if (p < 0)
            return;
        items_.Add(p);
        if (items_.Count() > 1)
            value_ += u';';
        value_ += token;
    };
    QString token;
    for (const QChar c : source) {
        if (c == u';') {
            take(token);
            token.clear();
        } else {
            token += c;
        }
    }
    // The last token has no ";" after it, so the loop has not taken it yet.
    take(token);
}

void TSetOfRight::SetElement(const QString& text, bool include)
{
    const int p = IndexOfNoCase(varLst_, text);
    // Acts only when membership changes, so an item already in the set is not added twice.
    if (p >= 0 && include != IsValue(text)) {
        if (include)
            items_.Add(p);
        else
            items_.Remove(p);
    }
    // The text is rebuilt from the indexes, which gives the names the list's spelling; an index
    // outside the list yields an empty name.
    QStringList names;
    for (int i = 0; i < items_.Count(); ++i)
        names.append(varLst_.value(items_[i]));
    value_ = names.join(u';');
}

void TSetOfRight::SetOrdValue(int value)
{
    if (value < 0 || value >= varLst_.size())
        return;
    // An ordinal replaces the whole set with one item; one out of range has returned above with
    // the set untouched.
    items_.Clear();
    items_.Add(value);
    value_ = varLst_.at(value);
}

TStringRight::TStringRight(TUsrRightsList* collection) : TStringRight(collection, 4)
{}

TStringRight::TStringRight(TUsrRightsList* collection, int kind) : TUsrRight(collection, kind)
{}

// The whole trimmed text must be an integer: " 12 " gives 12, while "12a" and "3.5" give 0.
// GetAsFloat reads "3.5" as 3.5.
int TStringRight::GetAsInteger() const
{
    bool ok = false;
    const int n = value_.trimmed().toInt(&ok);
    return ok ? n : 0;
}

double TStringRight::GetAsFloat() const
{
    bool ok = false;
    const double x = value_.trimmed().toDouble(&ok);
    return ok ? x : 0;
}

bool TStringRight::IsValue(const QString& text) const
{
    // Matches any part of the text, so "12" is found in "312".
    return value_.contains(text, Qt::CaseInsensitive);
}

void TStringRight::SetAsBoolean(bool value)
{
    value_ = value ? kYes : kNo;
}

void TStringRight::SetAsInteger(int value)
{
    value_ = QString::number(value);
}

void TStringRight::SetAsFloat(double value)
{
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would show the binary rounding.
    value_ = QString::number(value, 'g', 15);
}

void TStringRight::SetElement(const QString& text, bool include)
{
    // Nothing to do when the text is already present or already absent.
    if (include == IsValue(text))
        return;
    if (include) {
        // Appended without a separator: "ab" and "cd" make "abcd".
        value_ += text;
        return;
    }
    // Only the first occurrence is cut, in whatever case it stands.
    const int at = value_.indexOf(text, 0, Qt::CaseInsensitive);
    if (at >= 0)
        value_.remove(at, text.size());
}

TListRight::TListRight(TUsrRightsList* collection) : TStringRight(collection, 5)
{}

// The numbers must agree with the kinds the constructors pass on. An unknown kind adds nothing and
// gives null, which the caller has to check.
TUsrRight* AddRightOfKind(TUsrRightsList& list, int kind)
{
    switch (kind) {
    case 0:
        return list.AddRight<TUsrRight>();
    case 1:
        return list.AddRight<TBooleanRight>();
    case 2:
        return list.AddRight<TRGroupRight>();
    case 3:
        return list.AddRight<TSetOfRight>();
    case 4:
        return list.AddRight<TStringRight>();
    case 5:
        return list.AddRight<TListRight>();
    default:
        return nullptr;
    }
}

// Climbs from a collection to the right that owns it and on to that right's collection, until one
// has no owner. Null when the start is null, the chain breaks off, or the topmost list is not a
// TUsrRights.
TUsrRights* RightsRoot(const TUsrRightsList* collection)
{
    while (collection) {
        const TUsrRight* owner = collection->GetOwner();
        if (!owner)
            return dynamic_cast<TUsrRights*>(const_cast<TUsrRightsList*>(collection));
        collection = owner->Collection();
    }
    return nullptr;
}
