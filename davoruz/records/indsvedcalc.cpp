/*
 * Works out the days and periods of one record, and fits dates, address, pack type and pack size
 * to their rules, from the arguments alone. CalcRecordDays carries the main path: it picks the
 * tasks of each kind, cuts them to the record, merges them with MergeSpans, counts them with
 * SpanDays and fills the gaps with ordinary periods. The clipping functions change their date
 * arguments in place.
 */
#include "davoruz/records/indsvedcalc.h"

#include <algorithm>

namespace {

// Half-open by days: the periods of one kind as disjoint, sorted spans.
struct TSpan {
    QDate Beg;
    // The last day belongs to the span: SpanDays adds 1 for it, and MergeSpans joins a span that
    // begins on the day after.
    QDate End;
};

// Expects valid dates with no end before its begin. 1–5 and 6–10 January become 1–10, while 1–5
// and 7–10 stay apart.
QList<TSpan> MergeSpans(QList<TSpan> spans)
{
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Beg < b.Beg; });
    QList<TSpan> merged;
    for (const TSpan& span : spans) {
        if (!merged.isEmpty() && span.Beg <= merged.last().End.addDays(1)) {
            // The later span may lie inside the earlier one: 1–20 with 5–10 must still end on the
            // 20th.
            merged.last().End = std::max(merged.last().End, span.End);
            continue;
        }
        merged.append(span);
    }
    return merged;
}

// Counts both end days, so 1–10 January is 10. The spans must be merged first, or shared days
// count twice.
int SpanDays(const QList<TSpan>& spans)
{
    qint64 days = 0;
    for (const TSpan& span : spans)
        days += span.Beg.daysTo(span.End) + 1;
    return static_cast<int>(days);
}

// Maternity and child care are reported by their latest task only.
bool LatestOnly(TSpecialKind kind)
{
    return kind == TSpecialKind::Dekret || kind == TSpecialKind::Deti;
}

// The latest task of a kind: the greatest begin; a task without a begin only
// when no task of the kind has one.
const TSpecialTask* LatestTask(const QList<TSpecialTask>& tasks, TSpecialKind kind)
{
    const TSpecialTask* latest = nullptr;
    for (const TSpecialTask& task : tasks) {
        if (task.Kind != kind)
            continue;
        // Of tasks with equal begins the first in the list stays. The pointer leads into the
        // caller's list.
        if (!latest || (task.Beg.isValid() && (!latest->Beg.isValid() || task.Beg > latest->Beg)))
            latest = &task;
    }
    return latest;
}

} // namespace

QString SpecialPeriodCode(TSpecialKind kind)
{
    switch (kind) {
    case TSpecialKind::Dekret:
        return QStringLiteral("ДЕКРЕТ");
    case TSpecialKind::Deti:
        return QStringLiteral("ДЕТИ");
    case TSpecialKind::Bol:
        return QStringLiteral("ВРНЕТРУД");
    case TSpecialKind::Prog:
        return QStringLiteral("АДМИНИСТР");
    case TSpecialKind::None:
        break;
    }
    return QString();
}

TRecordDays CalcRecordDays(const QDate& recBeg, const QDate& recEnd, const QList<TSpecialTask>& tasks)
{
    TRecordDays result;
    // Past this point the record has at least one day, which the clipping and gap filling rely on.
    if (!recBeg.isValid() || !recEnd.isValid() || recEnd < recBeg)
        return result;
    struct TKindSpans {
        TSpecialKind Kind;
        QList<TSpan> Spans;
    };
    // The order in which periods of the same first day are listed.
    QList<TKindSpans> kinds{
        {TSpecialKind::Bol, {}}, {TSpecialKind::Prog, {}}, {TSpecialKind::Dekret, {}}, {TSpecialKind::Deti, {}}};
    for (TKindSpans& kind : kinds) {
        QList<const TSpecialTask*> chosen;
        // The latest task is chosen before the overlap test, so an earlier one does not take its
        // place when it misses the record.
        if (LatestOnly(kind.Kind)) {
            if (const TSpecialTask* latest = LatestTask(tasks, kind.Kind))
                chosen.append(latest);
        } else {
            for (const TSpecialTask& task : tasks)
                if (task.Kind == kind.Kind)
                    chosen.append(&task);
        }
        QList<TSpan> spans;
        for (const TSpecialTask* task : chosen) {
            QDate beg = task->Beg;
            QDate end = task->End;
            // Only child care may lack dates; a task of another kind without one is dropped by the
            // next test.
            if (kind.Kind == TSpecialKind::Deti) {
                if (!beg.isValid())
                    beg = recBeg;
                if (!end.isValid())
                    end = recEnd;
            }
            if (!beg.isValid() || !end.isValid() || end < recBeg || beg > recEnd || end < beg)
                continue;
            // For a record of January to March, a task from 20 December to 10 January is cut to
            // 1–10 January and counts 10 days.
            spans.append({std::max(beg, recBeg), std::min(end, recEnd)});
        }
        kind.Spans = MergeSpans(spans);
    }
    // The indexes rest on the order of kinds above: Bol first, Prog second.
    result.BolDays = SpanDays(kinds[0].Spans);
    result.BezDays = SpanDays(kinds[1].Spans);

    QList<TInsurancePeriod> special;
    for (const TKindSpans& kind : kinds)
        for (const TSpan& span : kind.Spans)
            special.append({span.Beg, span.End, SpecialPeriodCode(kind.Kind)});
    // Stability keeps that order for periods that begin on the same day.
    std::stable_sort(special.begin(), special.end(),
                     [](const TInsurancePeriod& a, const TInsurancePeriod& b) { return a.Beg < b.Beg; });
    if (special.isEmpty())
        return result;
    result.HasSpecial = true;
    // For January to March with disability on 10–20 January, the loop adds an ordinary 1–9
    // January, then the special period, and moves next to the 21st; the rest to 31 March is added
    // after the loop.
    QDate next = recBeg; // the first day not yet covered
    for (const TInsurancePeriod& period : special) {
        if (period.Beg > next)
            result.Periods.append({next, period.Beg.addDays(-1), QString()});
        result.Periods.append(period);
        // Periods of different kinds may overlap, and both are listed. After 10–20 January, one of
        // 12–15 must not move next back from the 21st.
        next = std::max(next, period.End.addDays(1));
    }
    // A special period that ends on the record's last day puts next beyond it, and no tail is
    // added.
    if (next <= recEnd)
        result.Periods.append({next, recEnd, QString()});
    return result;
}

// Each date is judged by itself, so a begin and end both before the period turn into the whole
// period.
void ClipRecordDates(QDate& beg, QDate& end, const QDate& first, const QDate& last)
{
    if (!beg.isValid() || beg < first || beg > last)
        beg = first;
    if (!end.isValid() || end < first || end > last)
        end = last;
}

void ClipRecordDatesLate(QDate& beg, QDate& end, const QDate& first, const QDate& last)
{
    if (!beg.isValid() || beg < first)
        beg = first;
    if (!end.isValid() || end > last)
        end = last;
    // With a period from 1 January, an end of 15 December stays as it is while the begin becomes 1
    // January, so both are emptied. A begin after the period meets an end cut to its last day and
    // is emptied too. CalcRecordDays gives an empty result for such dates.
    if (end < beg) {
        beg = QDate();
        end = QDate();
    }
}

int PackTypeOf(Currency a, Currency b)
{
    return a >= Currency() && b >= Currency() ? 0 : 1;
}

QString CardAddressText(const TCardAddress& address)
{
    const QString country = address.Country.trimmed() == QLatin1String("643") ? QString() : address.Country.trimmed();
    // Empty parts keep their commas, so each part holds its place in the row.
    return QStringList{country,          address.Ind,    address.Region, address.Rajon,   address.City,
                       address.NasPunkt, address.Street, address.BldNum, address.KorpNum, address.AprNum}
        .join(u',');
}

// " 150 " gives 150; "0", "-5", letters or a number too large for int give kDefaultPackSize.
int PackSizeFromText(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : kDefaultPackSize;
}
