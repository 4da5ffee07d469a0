/*
 * Defines the group of filter fields for payment sheets and keeps it in step with the calculation
 * month. The constructor creates the fields, presets the month and the place, and then names and
 * prefixes them. FollowMonth moves the period and date fields to a new month unless they were
 * changed by hand, which it tells by comparing them with month_. The subdivision field writes no
 * condition itself: SbdCondition turns the choice into a condition on sheets, including sheets
 * made for a group of subdivisions.
 */
#include "payroll/sheets/lshvedfilter.h"

#include "libmain/arm/customarm.h"
#include "libmain/books/sbdref.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/work/wgbkarm.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QSet>

#include <utility>

namespace {

template <class T>
T* AddField(TDBFlt& filter, TFltField* group, const QString& fieldName, const QString& title, const QString& name)
{
    // The current field count of the group is used as the position, so a new field goes last and
    // the order of the calls is the order of the fields.
    auto* field = new T(&filter);
    PlaceFltField(field, &filter, group, fieldName, QString(), title, name, FltFieldCount(&filter, group));
    return field;
}

} // namespace

TZpLSHVedFilter::TZpLSHVedFilter(TDBFlt& filter) : TZpCustomFilter(filter)
{
    SetTitle(QStringLiteral("Ведомость"));
    const TDateTime month = ZpCurrent().CurCalcMY;
    vedPer_ = AddField<TFltPeriod>(filter, this, QStringLiteral("VedPer"), QStringLiteral("Расчетный период"),
                                   QStringLiteral("FltVedPer"));
    vedPer_->SetIsOn(true);
    // The field's condition selects subdivisions ("subdivision Hdr"), not
    // sheets: SbdCondition makes the sheets' condition of it.
    sbd_ = AddFltSbd(filter, this, SubCount(), QStringLiteral("KeySbd"), QStringLiteral("FltSbd"));
    sbd_->ToSQL = false;
    bud_ = AddBudFilter(filter, this, QStringLiteral("Bud"), QStringLiteral("FltBud"));
    // Where employees are in several banks each sheet pays one bank.
    if (auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm()); arm && arm->HasSeveralBanks())
        bank_ = AddFltSelect(&filter, this, SubCount(), QString(), false, kZpBankRefNumber, QStringLiteral("BankId"),
                             QString(), QStringLiteral("Банк"), QStringLiteral("FltBank"));
    calc_ = AddCalcFilter(filter, this, QStringLiteral("ClcID"), QStringLiteral("FltCalc"));
    vedNum_ =
        AddFltString(&filter, this, SubCount(), TFltStrOptions(fsoSubLStr) | fsoAstAsLike, QStringLiteral("VedNum"),
                     QString(), QStringLiteral("Регистрационный №"), QStringLiteral("FltVedNum"));
    vedDate_ = AddField<TFltDate>(filter, this, QStringLiteral("VedDate"), QStringLiteral("Дата ведомости"),
                                  QStringLiteral("FltVedDate"));
    // Has to come after both vedPer_ and vedDate_ are made, since it writes to both. It also sets
    // month_, the value that FollowMonth later compares with.
    MoveToMonth(month, true, true);
    place_ = AddPlaceFilter(filter, this, QStringLiteral("FltPlace"), false, QStringLiteral("Place"));
    // Code 0 means no current place, and then the field is left without a preset.
    if (ZpCurrent().CurPlaceCode != 0)
        place_->SetValue(ZpCurrent().CurPlaceCode);
    salSum_ = AddField<TFltReal>(filter, this, QStringLiteral("SalSum"), QStringLiteral("К выплате"),
                                 QStringLiteral("FltSalSum"));
    closed_ = AddField<TFltExist>(filter, this, QStringLiteral("ClsDate"), QStringLiteral("Закрытые пл.ведомости"),
                                  QStringLiteral("FltLsClosed"));
    SetVisible(true);
    SetZoomed(true);
    // The group gets its own name first, because the fields are named after it in the loop below.
    Rename(QStringLiteral("FltHVed"));
    for (const auto& [field, base] :
         std::initializer_list<std::pair<TFltField*, const char*>>{{vedPer_, "FltVedPer"},
                                                                   {sbd_, "FltSbd"},
                                                                   {bud_, "FltBud"},
                                                                   {bank_, "FltBank"},
                                                                   {calc_, "FltCalc"},
                                                                   {vedNum_, "FltVedNum"},
                                                                   {vedDate_, "FltVedDate"},
                                                                   {place_, "FltPlace"},
                                                                   {salSum_, "FltSalSum"},
                                                                   {closed_, "FltLsClosed"}})
        if (field)
            NameAfterGroup(field, QString::fromLatin1(base));
    // The sheet table must therefore carry the alias Hdr in queries that use this filter. It is
    // also why SbdCondition gives subdivision that alias when it evaluates the field's condition.
    SetPrefix(QStringLiteral("Hdr"));
}

namespace {

// The first and the last day of the month; zero days for no month.
std::pair<TDateTime, TDateTime> MonthDays(TDateTime month)
{
    if (month.IsZero())
        return {};
    // Any day of the month will do: 15.02.2024 gives 01.02.2024 and 29.02.2024.
    const QDate day = month.ToQDate();
    return {TDateTime::FromQDate(QDate(day.year(), day.month(), 1)),
            TDateTime::FromQDate(QDate(day.year(), day.month(), day.daysInMonth()))};
}

bool HoldsRange(const TCustomFltDate& field, const std::pair<TDateTime, TDateTime>& range)
{
    // Both ends must match exactly, so a change to either one marks the range as the clerk's own.
    return field.DateValue(0) == range.first && field.DateValue(1) == range.second;
}

} // namespace

void TZpLSHVedFilter::MoveToMonth(TDateTime month, bool period, bool dates)
{
    // The period holds the month itself at both ends, while the date field holds the month's first
    // and last day. A zero month empties the period but leaves the dates alone.
    if (period) {
        vedPer_->SetDateValue(0, month);
        vedPer_->SetDateValue(1, month);
    }
    if (dates && !month.IsZero()) {
        const auto [first, last] = MonthDays(month);
        vedDate_->SetDateValue(0, first);
        vedDate_->SetDateValue(1, last);
    }
    // Stored even when neither field was moved, so the next comparison is made against the latest
    // month.
    month_ = month;
}

void TZpLSHVedFilter::FollowMonth(TDateTime month)
{
    if (month == month_ || month.IsZero())
        return;
    // Both tests see the old month_, as arguments are worked out before the call. Say month_ is
    // March 2024, the period is still March and the dates were changed to 05.03 to 10.03: going to
    // April moves the period and leaves the dates.
    MoveToMonth(month, HoldsRange(*vedPer_, {month_, month_}), HoldsRange(*vedDate_, MonthDays(month_)));
}

void TZpLSHVedFilter::PresetSbd(int sbdCode)
{
    // Code 0 means no subdivision; the field then keeps its present state.
    if (sbdCode != 0)
        sbd_->SetValue(sbdCode);
}

QString TZpLSHVedFilter::SbdCondition(PgConnection& connection, int place)
{
    // A field that is switched off, or has no condition of its own, puts no limit on the sheets.
    if (!sbd_->IsOn())
        return QString();
    const QString own = sbd_->GetCondition();
    if (own.isEmpty())
        return QString();
    // The field's condition is run against the subdivisions first, so whatever it selects becomes
    // a plain list of keys.
    const PgResult chosen = connection.Exec(QStringLiteral("SELECT DISTINCT KeySbd FROM subdivision Hdr WHERE ") + own
                                            + QStringLiteral(" ORDER BY KeySbd"));
    if (chosen.RowCount() == 0)
        return QString();
    QStringList keys;
    QSet<int> keySet;
    // The keys are kept twice: as text for the IN list and as a set for matching the groups' codes
    // below.
    for (int row = 0; row < chosen.RowCount(); ++row) {
        keys << SqlInt(chosen.TextAt(row, 0).toInt());
        keySet.insert(chosen.TextAt(row, 0).toInt());
    }
    // SbdCode has two meanings. With SbdSrc 0 or null it is a subdivision key, otherwise the ID of
    // a group, so the same number can stand for either and SbdSrc must be tested with it. Keys 5
    // and 8 give SbdCode IN (5,8) for the sheets of single subdivisions.
    QString condition =
        QStringLiteral("(COALESCE(Hdr.SbdSrc,0)=0 AND Hdr.SbdCode IN (") + keys.join(u',') + QStringLiteral("))");
    // A group's sheet pays the group's subdivisions together: it belongs
    // to each of them.
    const PgResult groups = connection.Exec(QStringLiteral("SELECT ID, Codes FROM ZpRpt WHERE Type=10 AND Kind=")
                                            + SqlInt(place) + QStringLiteral(" ORDER BY ID"));
    QStringList groupIds;
    for (int row = 0; row < groups.RowCount(); ++row)
        for (const QString& part : groups.TextAt(row, 1).split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int code = part.trimmed().toInt(&ok);
            if (ok && keySet.contains(code)) {
                groupIds << SqlInt(groups.TextAt(row, 0).toInt());
                // One match is enough, and stopping here keeps a group's ID from being listed
                // twice.
                break;
            }
        }
    // The outer brackets keep the OR together when the caller joins this to other conditions with
    // AND. If no group matches, the condition stays with single subdivisions.
    if (!groupIds.isEmpty())
        condition = u'(' + condition + QStringLiteral(" OR (COALESCE(Hdr.SbdSrc,0)>0 AND Hdr.SbdCode IN (")
                    + groupIds.join(u',') + QStringLiteral(")))");
    // The NOT goes round the finished condition, so it covers the group part as well as the list
    // of subdivisions.
    if (sbd_->GetInverted())
        condition = QStringLiteral("NOT (") + condition + u')';
    return condition;
}
