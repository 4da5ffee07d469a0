/*
 * Serves the reference books of characteristic definitions and the grid texts of their values. One
 * class, TPrzRef, stands behind four registered books over the same table ZpDefPrz; its Kind
 * decides which definitions a book shows. Registration puts the books into the registry, SetName
 * derives Kind from the registered name, and the getters find a book by number in the current
 * list. For display, a handler collects the row's columns into a TPrzValue and PrzValueText
 * formats it by type.
 */
#include "payroll/refs/przrefs.h"

#include "libmain/books/sbdref.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/shortnames.h"
#include "platform/dialogs.h"

namespace {

// One row per registered book; kind is the value of the Spr column the book is limited to, with 0
// for no limit.
struct PrzBook {
    int number;
    const char16_t* name;
    const char16_t* caption;
    int kind;
};

// Registration and SetName both read this table, so a book's name and its kind cannot drift apart.
const PrzBook kPrzBooks[] = {
    {kPrzRefNumber, u"AllPrz", u"Доп.характеристики", 0},
    {kPlntPrzRefNumber, u"PlntPrz", u"Доп.характеристики предприятия", 1},
    {kSbdPrzRefNumber, u"SbdPrz", u"Доп.характеристики подразделения", 2},
    {kEmpPrzRefNumber, u"EmpPrz", u"Доп.характеристики работников", 3},
};

// Gives null when there is no current list or the number belongs to a book of another class, so
// callers must check. Kind is set again on each lookup, except for the general book, which keeps
// the one it has.
TPrzRef* BookOf(int number, int kind)
{
    TRefListClass* list = CurRefList();
    auto* book = list ? dynamic_cast<TPrzRef*>(list->RefByNumber(number)) : nullptr;
    if (book && number != kPrzRefNumber)
        book->Kind = kind;
    return book;
}

// The field's value in the row of the field, or nothing when the row lacks it.
struct RowReader {
    // Only a reference is kept, so a reader must not outlive the field it was made from.
    const TLwField& field;
    // A missing column gives an invalid QVariant, which converts to 0 or an empty string, so grids
    // with fewer columns can use the same handlers.
    QVariant Value(const char* name) const
    {
        const TLwQuery& q = field.DataSet();
        const int index = q.FindField(QString::fromLatin1(name));
        return index < 0 ? QVariant() : TLwField(&q, index).Value();
    }
    // Ask this before calling Field, which does not check the column and would pass on a negative
    // index.
    bool Has(const char* name) const { return field.DataSet().FindField(QString::fromLatin1(name)) >= 0; }
    TLwField Field(const char* name) const
    {
        return TLwField(&field.DataSet(), field.DataSet().FindField(QString::fromLatin1(name)));
    }
};

} // namespace

TPrzRef::TPrzRef(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TGridPrzRef");
    CardFormClass = QStringLiteral("TPrzForm");
}

TTableRec* TPrzRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), QStringLiteral("ZpDefPrz"), QStringLiteral("ID"));
}

void TPrzRef::SetupColumns()
{
    TRefClass::SetupColumns();
    // ValueExists finds the code's field through the "shifr" name mapped here.
    MapColumn(QStringLiteral("code"), QStringLiteral("ID"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("shifr"));
    MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    Alias = QStringLiteral("Prz");
}

// A name not in the table leaves Kind unchanged; letter case does not matter.
void TPrzRef::SetName(const QString& name)
{
    TRefClass::SetName(name);
    // The number comes only after the book is made: its registered name
    // tells the kind.
    for (const PrzBook& b : kPrzBooks)
        if (name.compare(QString::fromUtf16(b.name), Qt::CaseInsensitive) == 0)
            Kind = b.kind;
}

// Narrows the inherited condition by Spr; with Kind 0 nothing is added, so the general book shows
// definitions of all kinds.
void TPrzRef::ActiveCond(QString& text) const
{
    TRefClass::ActiveCond(text);
    if (Kind != 0)
        AppendAnd(text, AliasPrefix() + QStringLiteral("Spr=") + QString::number(Kind));
}

// Returns the reason a code cannot be used, or an empty text when it can. The short-name check
// comes first, and its refusal hides a clash with a parameter name.
QString TPrzRef::CodeRefusal(int ownId, const QString& code)
{
    TLwQuery query;
    const QString refusal = ShortNameRefusal(query, ownId, code, 0);
    if (!refusal.isEmpty())
        return refusal;
    int slot = 0;
    TNuParamList& params = NuParamList();
    // Reloads the parameters before the search, so that the code is not compared with an older
    // list.
    params.Refresh();
    if (params.FindName(code, slot))
        return QStringLiteral("Шифр совпадает с именем параметра Н/У");
    return QString();
}

// True means the code was refused and the user has already seen why; the caller should not show a
// second message.
bool TPrzRef::ValueExists(TTableRec* rec)
{
    if (!rec)
        return false;
    const TFldRec* shifr = rec->FindField(ColumnName(QStringLiteral("shifr")));
    const TFldRec* id = rec->FindField(QStringLiteral("ID"));
    // A record without a key yet is checked as ID 0, and the code is trimmed so that outer spaces
    // cannot hide a match.
    const QString refusal =
        CodeRefusal(id && !id->IsNull() ? id->GetAsInteger() : 0, shifr ? shifr->GetAsString().trimmed() : QString());
    if (refusal.isEmpty())
        return false;
    ShowMessage(refusal);
    return true;
}

TValPrzRec::TValPrzRec(const QString& databaseName)
    : TLogRecCustom(databaseName, QStringLiteral("ZpValPrz"), QStringLiteral("ID"))
{
    // A coefficient or a rate keeps every decimal the clerk typed.
    if (auto* number = dynamic_cast<TFldFloat*>(FindField(QStringLiteral("NumVal"))))
        number->SetDecimals(15);
}

// Fmt decides which member is read; the others are ignored and may stay unfilled.
QString PrzValueText(const TPrzValue& v)
{
    switch (v.Fmt) {
    case 0:
        return FormatDisplayNumber(QStringLiteral("0.00;; "), v.NumVal).trimmed();
    case 1:
        return DateToStrDMY(v.DateVal);
    case 2:
        return v.IntVal == 0 ? QStringLiteral("Нет") : QStringLiteral("Да");
    case 3:
        return v.StrVal;
    case 4:
        // A service value without a date means the service was taken off.
        if (v.DateVal.Value() == 0)
            return QStringLiteral("снята");
        // DateVal is the start of the service, not its length: 15.12.2001 with YMDDate 15.03.2007
        // shows "05л 03м 00д на 15.03.2007".
        return FormatServiceLength(v.DateVal, v.YMDDate);
    case 5:
        // Code 0 means nothing is chosen, so no empty brackets appear.
        if (v.IntVal == 0)
            return QString();
        return v.RefName + QStringLiteral(" (") + v.UsrCode + u')';
    default:
        return v.IntVal == 0 ? QString() : QString::number(v.IntVal);
    }
}

void TZpPrzFmtGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    // The empty set is tested before the field is read, because type 0 has a caption of its own
    // and must not show in a grid without rows.
    text = field.DataSet().IsEmpty() ? QString() : GetPrzTypeCaption(field.AsInteger());
}

void TZpPrzValGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    if (field.DataSet().IsEmpty()) {
        text.clear();
        return;
    }
    const RowReader row{field};
    TPrzValue v;
    // Without an Fmt column the type is 0 and the value is shown as a number.
    v.Fmt = row.Value("Fmt").toInt();
    v.NumVal = row.Has("NumVal") ? row.Field("NumVal").AsFloat() : 0;
    v.DateVal = row.Has("DateVal") ? row.Field("DateVal").AsDateTime() : TDateTime();
    v.StrVal = row.Value("StrVal").toString();
    v.IntVal = row.Value("IntVal").toInt();
    v.RefName = row.Value("RefName").toString().trimmed();
    v.UsrCode = row.Value("UsrCode").toString().trimmed();
    v.YMDDate = row.Has("YMDDate") ? row.Field("YMDDate").AsDateTime() : TDateTime();
    text = PrzValueText(v);
}

void TZpPrzRecNameGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    const RowReader row{field};
    // The holder's name comes from a different column for each kind; other kinds, or a row without
    // Spr, show nothing.
    const int spr = row.Value("Spr").toInt();
    if (spr == 2)
        text = row.Value("SbdName").toString();
    else if (spr == 3)
        text = row.Value("EmpName").toString();
    else
        text.clear();
}

TPrzRef* GetPrzRef()
{
    return BookOf(kPrzRefNumber, 0);
}

TPrzRef* GetPlntPrzRef()
{
    return BookOf(kPlntPrzRefNumber, 1);
}

TPrzRef* GetSbdPrzRef()
{
    return BookOf(kSbdPrzRefNumber, 2);
}

TPrzRef* GetEmpPrzRef()
{
    return BookOf(kEmpPrzRefNumber, 3);
}

// Any kind outside 1 to 3 falls back to the general book.
TPrzRef* GetPrzRefBySpr(int kind)
{
    switch (kind) {
    case 1:
        return GetPlntPrzRef();
    case 2:
        return GetSbdPrzRef();
    case 3:
        return GetEmpPrzRef();
    default:
        return GetPrzRef();
    }
}

QString GetPrzSprCaption(int kind)
{
    if (kind == 2)
        return QStringLiteral("Подразделение");
    if (kind == 3)
        return QStringLiteral("Работник");
    return QStringLiteral("Принадлежность");
}

int GetPrzSprRefNumber(int kind)
{
    if (kind == 2)
        return kSbdRefNumber;
    if (kind == 3)
        return kEmpListRefNumber;
    // 0 means the kind has no book to choose a holder from.
    return 0;
}

void RegisterPrzRefs()
{
    TRefRegList& registry = RefRegList();
    for (const PrzBook& b : kPrzBooks) {
        // Numbers already registered are skipped, so a repeated call changes nothing.
        if (registry.FindByNumber(b.number))
            continue;
        registry.Register(b.number, QString::fromUtf16(b.name), QString::fromUtf16(b.caption));
        // The class is attached by number, so the book must be registered first.
        registry.SetRefClass(RefClassOf<TPrzRef>(), b.number);
    }
}
