/*
 * Builds the filter fields of postings lists and reports and turns some of them into SQL
 * conditions. Each adder takes an aliased column, splits it into alias and field name, creates a
 * field owned by the filter and places it, in most cases behind the fields already under its
 * parent. Fields that choose from a book go through one helper, which also sets the book number
 * and single or multiple choice. The current user's rights decide whether the workplace and user
 * fields start fixed, and the kind of chart decides whether account group fields exist and yield a
 * condition.
 */
#include "payroll/accounting/buhfilters.h"

#include "libmain/books/cbcref.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"

namespace {

// "Prv.DateReg" → prefix "Prv", field "DateReg".
void SplitColumn(const QString& column, QString& prefix, QString& field)
{
    // Splits at the last dot, so a column with several dots keeps all but its last part as the
    // prefix: "a.Prv.Sum" gives "a.Prv" and "Sum". Without a dot the prefix is empty and the whole
    // text is the field name.
    const int dot = column.lastIndexOf(u'.');
    prefix = dot < 0 ? QString() : column.left(dot);
    field = dot < 0 ? column : column.mid(dot + 1);
}

// Returns the field with its own type, so an adder can go on setting members of the derived class
// after placing it.
template <class T>
T* Place(T* field, TDBFlt& filter, TFltField* parent, const QString& column, const QString& title, const QString& name,
         int position)
{
    QString prefix, fieldName;
    SplitColumn(column, prefix, fieldName);
    PlaceFltField(field, &filter, parent, fieldName, prefix, title, name, position);
    return field;
}

// The position is the number of fields already under this parent, so the parent given here must be
// the one the field is then placed under.
int AtEnd(TDBFlt& filter, TFltField* parent)
{
    return FltFieldCount(&filter, parent);
}

// A book that is not found counts as single choice, so an adder still makes its field then.
bool BookMultiSelect(int number)
{
    const TCustomRef* book = RefByNumber(number);
    return book && book->MultiSelect;
}

template <class T>
T* PlaceSelect(T* field, TDBFlt& filter, TFltField* parent, int position, bool multiSelect, int refNumber,
               const QString& column, const QString& title, const QString& name)
{
    // A multiple choice is marked in the title: "КОСГУ" becomes "КОСГУ...". The name stays the
    // same in both modes, so code that looks a field up by name does not depend on the book's
    // setting.
    Place(field, filter, parent, column, multiSelect ? title + QStringLiteral("...") : title, name, position);
    field->SetMultiSelected(multiSelect);
    field->SetSprNum(refNumber);
    return field;
}

void CommaToPoint(QChar& key)
{
    if (key == u',')
        key = u'.';
}

} // namespace

// --- user ---

TFltPrvShuser::TFltPrvShuser(QObject* owner) : TFltString(owner)
{
    SetOptions(TFltStrOptions());
}

// With prefix "Prv", field "X" and the default table this gives SELECT DISTINCT Prv.X FROM BUHPROV
// Prv WHERE, then the date condition, AND, the chart condition, ORDER BY 1. Without a prefix both
// the alias and the dots are left out. When DateField is missing or off, the chart condition
// stands alone.
QString TFltPrvShuser::UsersSql()
{
    const QString prefix = GetPrefix();
    const QString p = prefix.isEmpty() ? QString() : prefix + u'.';
    QString dateCond;
    if (DateField && DateField->IsOn()) {
        // The date field may carry the alias of another query, while its condition has to name the
        // table alias of this statement. It is therefore lent this field's prefix just for GetSql
        // and gets its own back afterwards.
        const QString own = DateField->Prefix();
        DateField->SetPrefix(prefix);
        try {
            dateCond = DateField->GetSql();
        } catch (...) {
            // The prefix is restored on the error path too; otherwise the date field would go on
            // building its own condition with the borrowed alias.
            DateField->SetPrefix(own);
            throw;
        }
        DateField->SetPrefix(own);
    }
    QString sql = QStringLiteral("SELECT DISTINCT ") + p + FieldName() + QStringLiteral(" FROM ") + SourceTable
                  + (prefix.isEmpty() ? QString() : u' ' + prefix) + QStringLiteral(" WHERE ");
    if (!dateCond.isEmpty())
        sql += dateCond + QStringLiteral(" AND ");
    return sql + PlanCond(p + QStringLiteral("Plan_Id")) + QStringLiteral(" ORDER BY 1");
}

void TFltPrvShuser::BeforeDropDown(int row)
{
    TFltString::BeforeDropDown(row);
    // Without a linked date field no query is run and the choice list stays as it is.
    if (!DateField)
        return;
    // The list is read anew at each drop-down, so it follows the period set at that moment.
    auto query = NewBuhQuery();
    RunQueryLines(query.get(), true, {UsersSql()});
    QStringList users;
    for (int r = 0; r < query->RowCount(); ++r)
        users << query->RowText(r, 0);
    query->Close();
    SetChoiceList(users);
}

// --- source-document kind ---

TFltPrvTableId::TFltPrvTableId(QObject* owner) : TFltBits(owner)
{
    QStringList items;
    const TTableIdList& kinds = BuhTableIds();
    // Each item carries the position of its kind in BuhTableIds as its code after the ";".
    // GetCondition uses that code to find the kind again, so the order of the kinds must not
    // change while the field lives.
    for (int i = 0; i < kinds.Count(); ++i)
        items << kinds.Item(i)->Caption + u';' + QString::number(i);
    SetChoiceList(items);
}

QString TFltPrvTableId::GetCondition()
{
    QStringList values;
    const TTableIdList& kinds = BuhTableIds();
    for (int i = ItemCount() - 1; i >= 0; --i) {
        const Item item = GetItem(i);
        // A code outside the list of kinds is passed over, which keeps the lookup by position
        // within bounds.
        if (item.checked && item.code >= 0 && item.code < kinds.Count())
            values << SqlStr(kinds.Item(item.code)->TableId);
    }
    // Nothing checked means no condition, not an empty IN list, which would be invalid SQL.
    if (values.isEmpty())
        return QString();
    const QString column = GetQualifiedName();
    // One checked kind gives column='A'. Two give column IN ('B','A'), in reverse order because
    // the loop runs from the last item down; the order has no effect on the result.
    if (values.size() == 1)
        return column + u'=' + values.first();
    return column + QStringLiteral(" IN (") + values.join(u',') + u')';
}

// --- accounts ---

void TFltAccSelect::KeyPress(QChar& key)
{
    // The key is changed before the base class handles it, so the base class receives the point
    // and never the comma.
    CommaToPoint(key);
    TFltSelect::KeyPress(key);
}

void TFltAccGrpSelect::KeyPress(QChar& key)
{
    CommaToPoint(key);
    TFltSelect::KeyPress(key);
}

QString TFltAccGrpSelect::GetCondition()
{
    // The kind of chart is asked each time a condition is built, so a group field made under a
    // 2011 chart adds nothing once another kind is current.
    return BuhIs2011Plan() ? TFltSelect::GetCondition() : QString();
}

// --- adders ---

TFltDate* AddFltPrvDateReg(TDBFlt& filter, const QString& column)
{
    auto* field = Place(new TFltDate(&filter), filter, nullptr, column, QStringLiteral("Дата регистрации"),
                        QStringLiteral("FltPrvDateReg"), AtEnd(filter, nullptr));
    // Both parts of the registration date start switched on, whereas AddFltPrvDateDoc starts both
    // switched off.
    field->SetByIndex(0, true);
    field->SetByIndex(1, true);
    field->SetZoomed(true);
    return field;
}

TFltDate* AddFltPrvDateDoc(TDBFlt& filter, const QString& column)
{
    auto* field = Place(new TFltDate(&filter), filter, nullptr, column, QStringLiteral("Дата документа"),
                        QStringLiteral("FltPrvDateDoc"), AtEnd(filter, nullptr));
    field->SetByIndex(0, false);
    field->SetByIndex(1, false);
    field->SetZoomed(true);
    return field;
}

TFltSelect* AddFltWrp(TDBFlt& filter, const QString& column)
{
    auto* field =
        PlaceSelect(new TFltSelect(&filter), filter, nullptr, AtEnd(filter, nullptr), BookMultiSelect(kWrpRefNumber),
                    kWrpRefNumber, column, QStringLiteral("Рабочее место"), QStringLiteral("FltWrp"));
    // This is set here, so AddFltPrvPlace, which builds on this field, has it before it adds the
    // place by its code.
    field->ByShifr = true;
    return field;
}

TFltSelect* AddFltPrvPlace(TDBFlt& filter, const QString& column)
{
    TFltSelect* field = AddFltWrp(filter, column);
    const QString place = GetCurPlace();
    if (place.isEmpty())
        return field;
    // The value is added only when the book reports exactly 1 for the current place. Place "05"
    // named "Склад" gets the text "(05)Склад".
    if (TCustomRef* book = RefByNumber(kWrpRefNumber); book && book->FindByShifr(place, false) == 1)
        field->AddValue(place, QStringLiteral("(") + place + QStringLiteral(")")
                                   + book->GetValue(QStringLiteral("name")).toString());
    const TBuhRights* rights = BuhRights();
    // Without a rights object the field is not fixed. Being read-only and being on go together
    // here: a user limited to one place cannot switch the condition off, and others start with it
    // off.
    const bool fixed = rights && !rights->OtherPlaces;
    field->UsrReadOnly = fixed;
    field->SetIsOn(fixed);
    return field;
}

TFltPrvShuser* AddFltPrvShuser(TDBFlt& filter, const QString& column)
{
    auto* field = Place(new TFltPrvShuser(&filter), filter, nullptr, column, QStringLiteral("Пользователь"),
                        QStringLiteral("FltPrvShuser"), AtEnd(filter, nullptr));
    const QString login = CurLoginName();
    // The login is filled in even when the field stays off, so switching it on filters by the
    // current user at once.
    field->SetRowText(0, login);
    field->SetIsOn(false);
    const TBuhRights* rights = BuhRights();
    // The field is locked only with a known login, since it would otherwise be fixed on an empty
    // value.
    if (!login.isEmpty() && rights && !rights->OtherUsers) {
        field->UsrReadOnly = true;
        field->SetIsOn(true);
    } else {
        field->ButtonAlways = true;
    }
    return field;
}

TFltString* AddFltPrvNumDoc(TDBFlt& filter, const QString& column)
{
    QString prefix, fieldName;
    SplitColumn(column, prefix, fieldName);
    // AddFltString both creates and places the field and wants alias and field name apart, so the
    // column is split here instead of in Place.
    return AddFltString(&filter, nullptr, AtEnd(filter, nullptr), fsoSubLStr, fieldName, prefix,
                        QStringLiteral("Номер документа"), QStringLiteral("FltPrvNumDoc"));
}

TFltSelect* AddFltPrvZho(TDBFlt& filter, const QString& column, TFltField* parent)
{
    return PlaceSelect(new TFltSelect(&filter), filter, parent, AtEnd(filter, parent), BookMultiSelect(kZhoRefNumber),
                       kZhoRefNumber, column, ZhoNumCaption(), QStringLiteral("FltPrvZho"));
}

TFltString* AddFltPrvComm(TDBFlt& filter, const QString& column)
{
    QString prefix, fieldName;
    SplitColumn(column, prefix, fieldName);
    return AddFltString(&filter, nullptr, AtEnd(filter, nullptr), fsoSubMStr, fieldName, prefix,
                        QStringLiteral("Содержание операции"), QStringLiteral("FltPrvComm"));
}

TFltSelect* PlaceSelectFromBook(TDBFlt& filter, int refNumber, const QString& column, const QString& title,
                                const QString& name)
{
    // The same book number decides between single and multiple choice and becomes the field's
    // source, so the two cannot disagree.
    return PlaceSelect(new TFltSelect(&filter), filter, nullptr, AtEnd(filter, nullptr), BookMultiSelect(refNumber),
                       refNumber, column, title, name);
}

TFltSelect* AddFltHbo(TDBFlt& filter, const QString& column)
{
    return PlaceSelectFromBook(filter, kHboRefNumber, column, QStringLiteral("Типовая операция"),
                               QStringLiteral("FltOperCode"));
}

TFltAccSelect* AddFltAccSelect(TDBFlt& filter, TFltField* parent, int index, bool multiSelect, const QString& column,
                               const QString& refColumn, const QString& title, const QString& name)
{
    auto* field = PlaceSelect(new TFltAccSelect(&filter), filter, parent, index, multiSelect, kPlanRefNumber, column,
                              title, name);
    field->RefFieldName = refColumn;
    field->ByShifr = true;
    field->LeftAsterisk = kPrefixMask;
    field->RightAsterisk = kSubMask;
    return field;
}

TFltAccGrpSelect* AddFltAccGrpSelect(TDBFlt& filter, TFltField* parent, int index, bool multiSelect,
                                     const QString& column, const QString& refColumn, const QString& title,
                                     const QString& name)
{
    // Callers must be ready for nullptr, and nothing has been added to the filter in that case.
    if (!BuhIs2011Plan())
        return nullptr;
    auto* field = PlaceSelect(new TFltAccGrpSelect(&filter), filter, parent, index, multiSelect, kAccGroupRefNumber,
                              column, title, name);
    field->RefFieldName = refColumn;
    field->LeftAsterisk = kPrefixMask;
    field->RightAsterisk = kSubMask;
    return field;
}

TFltAccGrpSelect* AddFltAccGrp(TDBFlt& filter, int index, const QString& column)
{
    // Checked before the call below so that the group book is not looked up for a chart without
    // groups.
    if (!BuhIs2011Plan())
        return nullptr;
    return AddFltAccGrpSelect(filter, nullptr, index, BookMultiSelect(kAccGroupRefNumber), column, QString(),
                              QStringLiteral("Группа счетов"), QStringLiteral("FltAccGrp"));
}

TFltSelect* AddFltCosgu(TDBFlt& filter, TFltField* parent, const QString& name, const QString& column)
{
    return PlaceSelect(new TFltSelect(&filter), filter, parent, AtEnd(filter, parent), BookMultiSelect(kCosguRefNumber),
                       kCosguRefNumber, column, QStringLiteral("КОСГУ"), name);
}

TFltSelect* AddFltCbc(TDBFlt& filter, TFltField* parent, const QString& column, const QString& title,
                      const QString& name)
{
    auto* field = PlaceSelect(new TFltSelect(&filter), filter, parent, AtEnd(filter, parent),
                              BookMultiSelect(kCbcRefNumber), kCbcRefNumber, column, title, name);
    field->ShifrLength = 20;
    return field;
}

TFltReal* AddFltPrvSum(TDBFlt& filter, const QString& column)
{
    return Place(new TFltReal(&filter), filter, nullptr, column, QStringLiteral("Сумма проводки"),
                 QStringLiteral("FltPrvSum"), AtEnd(filter, nullptr));
}

TFltPrvTableId* AddFltPrvTableId(TDBFlt& filter, const QString& column)
{
    return Place(new TFltPrvTableId(&filter), filter, nullptr, column, QStringLiteral("Источник"),
                 QStringLiteral("FltPrvTableId"), AtEnd(filter, nullptr));
}
