/*
 * Turns the tags in a report's SQL into values and computes the text columns those tags ask for. A
 * resolver expands one text at a time: a tag's name is looked up among the parameters, then the
 * filter fields, then the template functions, and what is left goes to the dataset functions,
 * which only register a column and leave nothing in the SQL. The registered columns are computed
 * later, row by row, from a callback that reads the current row. To collect them, the resolver's
 * Functions pointer has to be set before the text is expanded.
 */
#include "libmain/print/xlreports/xlfunctions.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/flttime.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "platform/currency.h"
#include "platform/variant.h"

#include <cmath>

namespace {

// The values are positions in XLDataSetFunctionNames(): AddFunction and Compute both go from name
// to number by index, so a new function needs the same place in both lists. "РубКоп", the last
// name, has index 13 and so is dfRubKop.
enum TDataSetFunc : int {
    dfDate,
    dfDateQuoted,
    dfDateYear,
    dfPeriod,
    dfNumber,
    dfWeight,
    dfSum,
    dfSumRub,
    dfBankSum,
    dfBankSumWords,
    dfMonth,
    dfMonthShort,
    dfInitials,
    dfRubKop,
};

// A variant that already holds Currency keeps its exact amount; any other number goes through
// double and is rounded. Null counts as 0, so the sum functions write out a zero sum for it and
// not an empty text.
Currency ToCurrency(const QVariant& v)
{
    if (VarHolds<Currency>(v))
        return v.value<Currency>();
    return Currency::FromDoubleRounded(VarIsEmptyOrNull(v) ? 0.0 : VarToNumber(v));
}

// Null becomes the zero date, which the date functions below receive like any other.
TDateTime ToDate(const QVariant& v)
{
    return VarIsEmptyOrNull(v) ? TDateTime() : VarToDateTime(v);
}

// Only the listed words count as yes, with case and outer blanks ignored; an empty or unknown word
// is no.
bool IsYes(const QString& text)
{
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("да"), QStringLiteral("истина"),
                                 QStringLiteral("1")};
    return yes.contains(text.trimmed(), Qt::CaseInsensitive);
}

// Lets callers read optional words without testing the count first: a missing word is an empty
// one.
QString Arg(const QStringList& args, int i)
{
    return i < args.size() ? args[i] : QString();
}

} // namespace

// Works through the text once, from left to right. What resolve returns is appended and not
// scanned again, so a value that itself contains "<#" stays as it is. In "x<#A b>y" the tag starts
// at 1 and ends at 6, the words are "A" and "b", and the scan goes on at 7 with "y".
QString ExpandXLTags(const QString& text,
                     const std::function<QString(const QString& name, const QStringList& args)>& resolve)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = text.indexOf(QStringLiteral("<#"), i);
        if (start < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, start - i);
        // The first ">" closes the tag, so no argument can contain that character.
        qsizetype end = text.indexOf(u'>', start + 2);
        if (end < 0)
            end = text.size();
        // Runs of blanks count as one separator, so an argument can be neither empty nor contain a
        // blank.
        QStringList words = text.mid(start + 2, end - start - 2).split(u' ', Qt::SkipEmptyParts);
        const QString name = words.isEmpty() ? QString() : words.takeFirst();
        out += resolve(name.trimmed(), words);
        // For an unclosed tag end is the text's size, so i passes it and the loop ends.
        i = end + 1;
    }
    return out;
}

// The name is matched without regard to case but stored in the spelling of the table, because
// Compute looks it up again with a case-sensitive indexOf.
bool TXLDataSetFuncData::AddFunction(const QString& name, const QStringList& args)
{
    const int found = [&] {
        for (int i = 0; i < XLDataSetFunctionNames().size(); ++i) {
            if (XLDataSetFunctionNames()[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }();
    if (found < 0 || args.size() < 2)
        return false;
    if (FindTarget(args[1]))
        return false;
    TXLDataSetFuncItem item;
    item.FuncName = XLDataSetFunctionNames()[found];
    // The period function has two source columns, which moves its target to the third word.
    // "Период_прописью D1 D2 P ByMonth" gives the target P and keeps all four words, so that
    // Compute finds D1, D2 and ByMonth at 0, 1 and 3.
    if (found == dfPeriod) {
        if (args.size() < 3)
            return false;
        if (FindTarget(args[2]))
            return false;
        item.SourceField = args[0];
        item.TargetField = args[2];
        item.Args = args;
    } else {
        // "Число_прописью Qty QtyText Ноль ж" reads Qty, fills QtyText and keeps "Ноль" and "ж" as
        // Args 0 and 1.
        item.SourceField = args[0];
        item.TargetField = args[1];
        item.Args = args.mid(2);
    }
    items_.push_back(item);
    return true;
}

// Column names are compared without case. The pointer leads into the vector, so it must not be
// kept across a later AddFunction or Clear.
const TXLDataSetFuncItem* TXLDataSetFuncData::FindTarget(const QString& column) const
{
    for (const TXLDataSetFuncItem& item : items_) {
        if (item.TargetField.compare(column, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

// An item whose name is not in the table gets number -1 and ends in the default branch with an
// empty text.
QString TXLDataSetFuncData::Compute(const TXLDataSetFuncItem& item, const TRowValue& row)
{
    const int number = int(XLDataSetFunctionNames().indexOf(item.FuncName));
    const QStringList& e = item.Args;
    const QVariant v = row(item.SourceField);
    switch (number) {
    case dfDate:
        return DateToLongStr(ToDate(v));
    case dfDateQuoted:
        return DateToQuotedStr(ToDate(v));
    case dfDateYear:
        return DateToQuotedStrOr(Arg(e, 0), ToDate(v));
    case dfPeriod: {
        const QVariant from = row(Arg(e, 0));
        const QVariant to = row(Arg(e, 1));
        // An invalid variant means that the row lacks the column; without both columns there is no
        // period to write.
        if (!from.isValid() || !to.isValid())
            return QString();
        return PeriodToStr(Arg(e, 3).contains(QLatin1String("ByMonth"), Qt::CaseInsensitive), ToDate(from), ToDate(to));
    }
    case dfNumber: {
        // The gender word accepts the Cyrillic "с" and the Latin "c", which look the same, for
        // neuter; "ж" is feminine and everything else, a missing word included, masculine.
        const QString g = Arg(e, 1).trimmed().toLower();
        const int gender = g == QStringLiteral("с") || g == QLatin1String("c") ? kNeuter
                           : g == QStringLiteral("ж")                          ? kFeminine
                                                                               : kMasculine;
        return NumberInWords(gender, e.isEmpty() ? QStringLiteral("Ноль") : e[0],
                             VarIsEmptyOrNull(v) ? 0.0 : VarToNumber(v));
    }
    case dfWeight:
        // The two flags have opposite defaults: the first is on when its word is missing, the
        // second is off.
        return WeightInWords(e.isEmpty() ? QStringLiteral("Ноль") : e[0], e.size() < 2 || IsYes(e[1]),
                             e.size() >= 3 && IsYes(e[2]), VarIsEmptyOrNull(v) ? 0.0 : VarToNumber(v));
    case dfSum:
        return SumInWords(ToCurrency(v));
    case dfSumRub:
        return SumInWordsRub(ToCurrency(v));
    case dfBankSum:
        return SumToStrShort(u'-', QStringLiteral("="), ToCurrency(v));
    case dfBankSumWords:
        return SumInWordsAuto(false, ToCurrency(v));
    case dfMonth: {
        // Null counts as month 0, which falls outside 1 to 12 and so gives an empty text.
        const int month = VarIsEmptyOrNull(v) ? 0 : v.toInt();
        return month >= 1 && month <= 12 ? MonthName(month) : QString();
    }
    case dfMonthShort: {
        static const char* const kShort[] = {"Янв.", "Фев.", "Март",  "Апр.", "Май",   "Июнь",
                                             "Июль", "Авг.", "Сент.", "Окт.", "Нояб.", "Дек."};
        const int month = VarIsEmptyOrNull(v) ? 0 : v.toInt();
        return month >= 1 && month <= 12 ? QString::fromUtf8(kShort[month - 1]) : QString();
    }
    case dfInitials:
        return ShortFullName(VarIsEmptyOrNull(v) ? QString() : v.toString());
    case dfRubKop:
        return SumRubKop(ToCurrency(v));
    default:
        return QString();
    }
}

// Neither the object nor the entry point parameters are copied or owned, so both must outlive the
// resolver; pointParams may be nullptr.
TXLTagResolver::TXLTagResolver(TXLObject& object, const TXLPointParamData* pointParams)
    : object_(object), pointParams_(pointParams)
{}

QString TXLTagResolver::Expand(const QString& text)
{
    return ExpandXLTags(text, [this](const QString& name, const QStringList& args) { return Resolve(name, args); });
}

// The order decides which meaning wins when names collide: a parameter or filter field hides a
// function of the same name, which is why TXLTreeData::IsReservedName exists.
QString TXLTagResolver::Resolve(const QString& name, const QStringList& args)
{
    if (name.isEmpty())
        return QString();
    bool found = false;
    const QString value = ParamSqlValue(name, &found);
    if (found)
        return value;
    if (TFltField* field = LiveField(name))
        return field->GetSql();
    for (int i = 0; i < XLTemplateFunctionNames().size(); ++i) {
        if (XLTemplateFunctionNames()[i].compare(name, Qt::CaseInsensitive) == 0)
            return TemplateFunction(i, args);
    }
    // Registering the column is the only effect; the tag itself becomes empty, as does one with an
    // unknown name.
    if (Functions)
        Functions->AddFunction(name, args);
    return QString();
}

// An item can exist without a live field when TXLFltData::BuildField could not create one; callers
// then see nullptr, as for an unknown name.
TFltField* TXLTagResolver::LiveField(const QString& name) const
{
    auto* item = static_cast<TXLFltItem*>(object_.Filters.FindByName(name));
    return item ? item->Field : nullptr;
}

bool TXLTagResolver::IsFieldOn(const QString& name) const
{
    TFltField* field = LiveField(name);
    return field && field->IsOn();
}

QString TXLTagResolver::ParamSqlValue(const QString& name, bool* found) const
{
    if (found)
        *found = true;
    // Entry point parameters come before the report's own. "Doc.Code" is split at the first dot
    // into the parameter "Doc" and its sub-name "Code"; without a dot the whole name serves as
    // both. Once the parameter is matched, found stays true even if the sub-name yields nothing.
    if (pointParams_) {
        const int dot = int(name.indexOf(u'.'));
        if (const TXLPointParamItem* p = pointParams_->FindByName(dot < 0 ? name : name.left(dot)))
            return p->SqlValue(dot < 0 ? name : name.mid(dot + 1));
    }
    if (auto* p = static_cast<TXLParamItem*>(object_.Params.FindByName(name)))
        return SqlValue(p->Value);
    if (found)
        *found = false;
    return QString();
}

QString TXLTagResolver::FilterWhere(const QStringList& extra)
{
    QStringList parts;
    const QString filterSql = object_.Filters.Filter().GetSql().trimmed();
    if (!filterSql.isEmpty())
        parts << filterSql;
    const QString fixed = object_.HdrText(QStringLiteral("FixFltWhere")).trimmed();
    if (!fixed.isEmpty())
        parts << fixed;
    // ExpandXLTags split the condition at blanks, so it is put together again here. With the
    // filter condition "b=2" and the word "a=1" the result is "WHERE b=2 AND a=1".
    const QString words = extra.join(u' ').trimmed();
    if (!words.isEmpty())
        parts << words;
    return parts.isEmpty() ? QString() : QStringLiteral("WHERE ") + parts.join(QStringLiteral(" AND "));
}

// With bound -1 a range gives its lower value; with 0 or 1 a single-value field gives an empty
// text, which lets the template functions fall back to their default.
QString TXLTagResolver::FieldValue(TFltField* field, int bound)
{
    if (!field)
        return QString();
    const int index = bound < 0 ? 0 : bound;
    if (auto* s = dynamic_cast<TFltString*>(field))
        return bound < 0 ? SqlStr(s->Value()) : QString();
    if (auto* dateList = dynamic_cast<TFltCustomDateList*>(field)) {
        if (bound >= 0 && dateList->IsSimple())
            return QString();
        return SqlDateTime(dateList->DateValue(index));
    }
    if (auto* date = dynamic_cast<TCustomFltDate*>(field)) {
        if (bound >= 0 && date->IsSimple())
            return QString();
        return SqlDateTime(date->DateValue(index));
    }
    if (auto* time = dynamic_cast<TCustomFltTime*>(field)) {
        if (bound >= 0 && time->IsSimple())
            return QString();
        return SqlDateTime(time->TimeValue(index));
    }
    if (auto* last = dynamic_cast<TFltLast*>(field)) {
        // The number counts days back from today, or forward when negative: 7 gives today-7 to
        // today, -7 gives today to today+7.
        const int n = last->BoundValue(0).toInt();
        const TDateTime today = Today();
        const TDateTime from = n >= 0 ? today - n : today;
        const TDateTime to = n >= 0 ? today : today - n;
        return SqlDateTime(bound == 1 ? to : from);
    }
    if (auto* real = dynamic_cast<TCustomFltReal*>(field)) {
        if (bound >= 0 && real->IsSimple())
            return QString();
        const QVariant v = real->BoundValue(index);
        return VarIsEmptyOrNull(v) ? QString() : SqlFloat(VarToNumber(v));
    }
    if (auto* integer = dynamic_cast<TCustomFltInteger*>(field)) {
        if (bound >= 0 && integer->IsSimple())
            return QString();
        const QVariant v = integer->BoundValue(index);
        return VarIsEmptyOrNull(v) ? QString() : SqlInt(v.toInt());
    }
    // The kinds below have one value and no bounds.
    if (bound >= 0)
        return QString();
    if (auto* b = dynamic_cast<TFltBoolean*>(field))
        return b->Value() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* e = dynamic_cast<TFltExist*>(field))
        return e->Value() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* select = dynamic_cast<TFltSelectValue*>(field))
        return VarToSqlByKind(select->Value(), int(select->SQLType()));
    if (auto* select = dynamic_cast<TFltSelect*>(field))
        return SqlValue(select->SelectedCode());
    return QString();
}

// The numbers are positions in XLTemplateFunctionNames(). From 3 on the first word names a field
// or parameter, so those functions yield nothing without arguments.
QString TXLTagResolver::TemplateFunction(int number, const QStringList& args)
{
    if (number >= 3 && args.isEmpty())
        return QString();
    const QString a0 = Arg(args, 0);
    const QString a1 = Arg(args, 1);
    const QString a2 = Arg(args, 2);
    auto orDefault = [](const QString& value, const QString& fallback) { return value.isEmpty() ? fallback : value; };
    // The joining word appears only with a text to join: "AND" and "a=1" give " AND a=1", while an
    // empty text stays empty and leaves no dangling "AND".
    auto prefixed = [](const QString& word, const QString& text) {
        return word.isEmpty() || text.isEmpty() ? text : u' ' + word + u' ' + text;
    };
    switch (number) {
    case 0:
        return SqlStr(object_.PointName);
    case 1:
        return FilterWhere(args);
    case 2:
        return object_.Filters.Filter().IsActive() ? QStringLiteral("1") : QStringLiteral("0");
    case 3:
    case 4:
    case 5: {
        TFltField* field = LiveField(a0);
        if (!field)
            return a1;
        bool on = field->IsOn();
        auto* numeric = dynamic_cast<TFltNumeric*>(field);
        // In a range each bound has its own switch, so the min and max functions ask for theirs
        // and not for the field as a whole.
        if (number != 3 && numeric && !numeric->IsSimple())
            on = numeric->GetByIndex(number == 4 ? 0 : 1);
        return on ? QStringLiteral("1") : QStringLiteral("0");
    }
    case 6:
        return orDefault(IsFieldOn(a0) ? FieldValue(LiveField(a0), -1) : QString(), a1);
    case 7:
        return orDefault(IsFieldOn(a0) ? FieldValue(LiveField(a0), 0) : QString(), a1);
    case 8:
        return orDefault(IsFieldOn(a0) ? FieldValue(LiveField(a0), 1) : QString(), a1);
    case 9:
        return prefixed(a2, orDefault(IsFieldOn(a0) ? LiveField(a0)->GetSql() : QString(), a1));
    case 10:
        return orDefault(ParamSqlValue(a0), a1);
    case 11:
        if (args.size() < 2)
            return QString();
        // "<#ParSqlValue P Code 0 AND>" gives " AND Code = 5" when P is 5 and " AND Code = 0" when
        // P has no value.
        return prefixed(Arg(args, 3), a1 + QStringLiteral(" = ") + orDefault(ParamSqlValue(a0), a2));
    case 12: {
        // A switched-on filter field wins with its own condition; otherwise the condition is built
        // from the parameter a1 and the column a2.
        const QString condition = IsFieldOn(a0) ? LiveField(a0)->GetSql() : QString();
        if (!condition.isEmpty())
            return prefixed(Arg(args, 4), condition);
        if (args.size() < 3)
            return QString();
        // a3 stands in for a missing value, as the default of ParSqlValue.
        return prefixed(Arg(args, 4), a2 + QStringLiteral(" = ") + orDefault(ParamSqlValue(a1), Arg(args, 3)));
    }
    case 13: {
        // Tries the filter field, then the parameter, then the default, and takes the first that
        // is not empty.
        QString value = IsFieldOn(a0) ? FieldValue(LiveField(a0), -1) : QString();
        if (value.isEmpty() && args.size() >= 2)
            value = ParamSqlValue(a1);
        return orDefault(value, a2);
    }
    default:
        return QString();
    }
}
