/*
 * Serves the book of budgets, the financing-source kinds with their filters, and the program's
 * current budget. The current code lives in a one-field record attached to a shared record source;
 * changing the field leads to the source's handler, which rereads the budget's shifr and name into
 * two static texts and writes the code to the settings. The getters then answer from those texts
 * without a query. The kinds come from one table that supplies names, SQL conditions and filter
 * items alike, so a new kind starts there, but the loops that run up to 3 must follow.
 */
#include "libmain/books/budgetref.h"

#include "libmain/books/cbcref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/recsource.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refeventers.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"

#include <QList>

#include <algorithm>
#include <memory>

namespace {

const QString kBudgetTable = QStringLiteral("BuhSrcFin");
const QString kBudCodeField = QStringLiteral("BudCode");

// A kind has two numeric forms: its number, as compared in SQL, and its bit, as combined in masks.
// They agree for 1 and 2 but not for kind 3, whose bit is 4, so one must not be passed for the
// other.
struct SrcFinKind {
    int kind;
    const char16_t* name;
    int bit;
};

constexpr SrcFinKind kSrcFinKinds[] = {{1, u"Бюджет", 1}, {2, u"ПД", 2}, {3, u"ЦС и БП", 4}};

const SrcFinKind* FindKind(int kind)
{
    for (const SrcFinKind& k : kSrcFinKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

QString& CurShifr()
{
    static QString text;
    return text;
}

QString& CurName()
{
    static QString text;
    return text;
}

// Both texts are cleared before anything else, so code 0 or a code with no row leaves them empty
// instead of showing the previous budget.
void ReadCurBudget(int code)
{
    CurShifr().clear();
    CurName().clear();
    if (code == 0)
        return;
    TLwQuery query;
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT shifr, name FROM ") + kBudgetTable + QStringLiteral(" WHERE Id=") + SqlInt(code)});
    TQueryCloser closer(query);
    if (query.IsEmpty())
        return;
    CurShifr() = query.Field(0).AsString();
    CurName() = query.Field(1).AsString();
}

void OnBudgetChanged(TRecSource*, TFldRec* field)
{
    // The source reports changes of its record's fields in general; a missing field or one with
    // another name is ignored.
    if (!field || field->FieldName().compare(kBudCodeField, Qt::CaseInsensitive) != 0)
        return;
    const int code = field->GetAsInteger();
    ReadCurBudget(code);
    IniWriteIntegerDef(QStringLiteral("Type budget"), QStringLiteral("Code"), code, 0);
}

} // namespace

TBudgetRef::TBudgetRef(TRefListClass* list) : TRefClass(list)
{
    CardFormClass = QStringLiteral("TFormBudget");
    ListFormClass = QStringLiteral("TGridBudget");
    MultiSelect = true;
}

TTableRec* TBudgetRef::CreateRec()
{
    return new TTableRec(GetDatabaseName(), kBudgetTable, QStringLiteral("Id"));
}

void TBudgetRef::SetupColumns()
{
    TRefClass::SetupColumns();
    // Here the roles and the table's columns have the same names, so one word serves for both.
    for (const char* role : {"shifr", "name", "del"})
        MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
}

// An existing record answers from its own fields; without one the database is asked whether the
// table has the column. Callers can thus work with tables that have it and tables that do not.
bool TBudgetRef::HasDateClose() const
{
    // The list asks before any card has made the book's record.
    if (Rec)
        return Rec->FindField(QStringLiteral("DateClose")) != nullptr;
    return ColumnExists(GetDatabaseName(), kBudgetTable, QStringLiteral("DateClose"));
}

TCustomRef* BudgetRef()
{
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kBudgetRefNumber);
    return book;
}

// A kind outside the table, 0 included, gives an empty name.
QString SrcFinName(int kind)
{
    const SrcFinKind* k = FindKind(kind);
    return k ? QString::fromUtf16(k->name) : QString();
}

// Builds a choice item as text, semicolon, value: kind 2 gives "ПД;2", and kind 0 gives ";0"
// because it has no name.
QString SrcFinItem(int kind)
{
    return SrcFinName(kind) + u';' + QString::number(kind);
}

void FillSrcFinList(QStringList& list)
{
    list.clear();
    // Starts at 0 so that the list begins with a blank choice, ";0", ahead of the three named
    // kinds.
    for (int kind = 0; kind <= 3; ++kind)
        list.append(SrcFinItem(kind));
}

int SrcFinBit(int kind)
{
    const SrcFinKind* k = FindKind(kind);
    return k ? k->bit : 0;
}

// Tests each known bit: 5 is 1 + 4 and gives kinds 1 and 3. Bits outside the table are ignored.
QSet<int> SrcFinBitsToSet(int bits)
{
    QSet<int> kinds;
    for (const SrcFinKind& k : kSrcFinKinds)
        if (bits & k.bit)
            kinds.insert(k.kind);
    return kinds;
}

// Kinds 1 and 3 give "column IN (1,3)", kind 2 alone gives "column=2". No known kind gives an
// empty string, which the caller must treat as no condition and not join with AND.
QString SrcFinSql(const QSet<int>& kinds, const QString& column)
{
    QStringList numbers;
    // Walks the table rather than the set, because QSet has no fixed order; the same set thus
    // gives the same SQL text. Kinds not in the table, such as 0, drop out.
    for (const SrcFinKind& k : kSrcFinKinds)
        if (kinds.contains(k.kind))
            numbers.append(QString::number(k.kind));
    if (numbers.isEmpty())
        return QString();
    if (numbers.size() == 1)
        return column + u'=' + numbers.front();
    return column + QStringLiteral(" IN (") + numbers.join(u',') + u')';
}

void TSrcFinGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    const QVariant value = field.Value();
    // A null is tested apart from the number, though null and a stored 0 both show as empty text.
    text = value.isNull() ? QString() : SrcFinName(value.toInt());
}

TFltSelect* AddFltBudget(TDBFlt& filter, TFltField* parent, const QString& column)
{
    const TCustomRef* book = BudgetRef();
    // Whether several budgets can be chosen follows the book's own MultiSelect; without a book the
    // filter takes a single one. The count of fields already under the parent is the index, which
    // puts the new field last.
    return AddFltSelect(&filter, parent, FltFieldCount(&filter, parent), QString(), book && book->MultiSelect,
                        kBudgetRefNumber, column, QString(), QStringLiteral("Бюджет"), QStringLiteral("FltBudget"));
}

TFltSelect* AddFltBudgetLook(TDBFlt& filter, TFltField* subFilter, const QString& column, const QString& caption,
                             const QString& ident)
{
    TFltSelect* select = AddFltSelect(&filter, subFilter, FltFieldCount(&filter, subFilter), QString(), false,
                                      kCbcRefNumber, column, QString(), caption, ident);
    if (select)
        select->ByShifr = true;
    return select;
}

namespace {

// Shared by both filters below. The values inside items must suit asList: kind numbers when it is
// true, bits when it is false.
TFltBits* AddSrcFinField(TDBFlt& filter, TFltField* parent, int index, const QString& column, const QStringList& items,
                         bool asList)
{
    auto* field = new TFltBits(&filter);
    PlaceFltField(field, &filter, parent, column, QString(), QStringLiteral("Источник финансирования"),
                  QStringLiteral("FltSrcFin"), index);
    field->SetChoiceList(items);
    field->AsList = asList;
    return field;
}

} // namespace

TFltBits* AddFltSrcFin(TDBFlt& filter, TFltField* parent, int index, const QString& column)
{
    // Kind 0 gets its own wording here, since SrcFinItem(0) would show a blank line. The values
    // that follow are kind numbers 1 to 3.
    QStringList items{QStringLiteral("Не определен;0")};
    for (int kind = 1; kind <= 3; ++kind)
        items.append(SrcFinItem(kind));
    return AddSrcFinField(filter, parent, index, column, items, true);
}

TFltBits* AddFltSrcFinBits(TDBFlt& filter, TFltField* parent, int index, const QString& column)
{
    QStringList items;
    // The values are bits, so the third item reads "ЦС и БП;4". There is no item for kind 0, which
    // has no bit.
    for (int kind = 1; kind <= 3; ++kind)
        items.append(SrcFinName(kind) + u';' + QString::number(SrcFinBit(kind)));
    return AddSrcFinField(filter, parent, index, column, items, false);
}

TRecSource& BudRecSource()
{
    static TRecSource source;
    // The handler is attached on first use, and one already installed by other code is left in
    // place.
    if (!source.OnRecordChanged)
        source.OnRecordChanged = OnBudgetChanged;
    return source;
}

TTableRec& CurBudgetRec()
{
    static std::unique_ptr<TTableRec> rec;
    // Made on first use, without a table: its one integer field exists only in memory. Attaching
    // it to the source is what links a change of the code to OnBudgetChanged.
    if (!rec) {
        rec = std::make_unique<TTableRec>();
        rec->AddFields({kBudCodeField + QStringLiteral(" INT")});
        BudRecSource().SetTableRec(rec.get());
    }
    return *rec;
}

int CurBudCode()
{
    return CurBudgetRec().FieldByName(kBudCodeField)->GetAsInteger();
}

void SetCurBudCode(int code)
{
    TFldRec* field = CurBudgetRec().FieldByName(kBudCodeField);
    // Setting the code already held does nothing, which spares the query and the settings write.
    // The null test lets a first code of 0 be written to a field that has no value yet.
    if (field->IsNull() || field->GetAsInteger() != code)
        field->SetAsInteger(code);
}

// Answers the text read at the last code change; it is empty before the first one.
QString CurBudShifr()
{
    return CurShifr();
}

QString CurBudName()
{
    return CurName();
}

void RegisterBudgetRef()
{
    TRefRegList& registry = RefRegList();
    registry.Register(kBudgetRefNumber, QStringLiteral("Budzh"), QStringLiteral("Бюджеты"));
    // Follows Register, because the class is attached by number to an entry of the registry.
    registry.SetRefClass(RefClassOf<TBudgetRef>(), kBudgetRefNumber);
}

QObject* TBudgetRef::CreateEventer(QObject* editor)
{
    return MakeRefEventer(kBudEventerKind, editor);
}
