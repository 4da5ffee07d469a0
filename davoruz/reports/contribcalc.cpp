/*
 * Computes the monthly pension contribution report from the tax cards. FillStrahEmpTable reads one
 * entry per person, StrahCodes sorts the persons by age group and by the band of their year's base
 * and adds up each code, and CalcStrahReport stores the codes in the list. The band is chosen by
 * the base since January, while the amounts reported are those of the month. Persons without a
 * birth date fall out of every sum and appear only in the protocol.
 */
#include "davoruz/reports/contribcalc.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/db/lwquery.h"

namespace {

// The first member names the result column that FillStrahEmpTable reads back, so a rename must be
// made in both places. The two bases use the same lines and differ in the flag: SumBaseG runs from
// January, SumBase covers the month.
const TCardSum kStrahSums[] = {
    {"SumBaseG", "'08','06'", true},
    {"SumStrah", "'18'", false},
    {"SumNakop", "'19'", false},
    {"SumBase", "'08','06'", false},
};

// This and StrahYounger both demand a valid date, so a person without one is in neither group. The
// border day belongs to the younger: 31 December 1966 is older, 1 January 1967 younger.
bool StrahOlder(const TStrahPerson& p)
{
    return p.BirthDay.isValid() && p.BirthDay < StrahYoungerFrom();
}

bool StrahYounger(const TStrahPerson& p)
{
    return p.BirthDay.isValid() && p.BirthDay >= StrahYoungerFrom();
}

// The codes of one band above the first for both groups.
struct TStrahBand {
    // StrahCodes fills these by position, so their order must match its lists. The ending 66 marks
    // the older group and 67 the younger; the funded part has no code for the older group.
    const char* below66;
    const char* above66;
    const char* below67;
    const char* above67;
    const char* strah66;
    const char* strah67;
    const char* nakop67;
    const char* count66;
    const char* count67;
};

// The lower limit is outside the band and the upper one inside; a zero upper limit leaves the band
// open. With limits 100 and 200, a year's base of 100 stays in the first band, 200 is in the
// second and 201 in the third.
void AddStrahBand(TRptCodeList& out, const QList<TStrahPerson>& persons, const TStrahBand& band, Currency low,
                  Currency high, bool regressive)
{
    // Without the regressive scale the codes are still given out, as zeros, so that storing them
    // clears values an earlier run left in the list.
    if (!regressive) {
        for (const char* code : {band.below66, band.above66, band.below67, band.above67, band.strah66, band.strah67,
                                 band.nakop67, band.count66, band.count67})
            out.Add(code, Currency());
        return;
    }
    const bool capped = high > Currency();
    auto in = [&](const TStrahPerson& p) { return p.HasBaseG && p.SumBaseG > low && (!capped || p.SumBaseG <= high); };
    auto older = [&](const TStrahPerson& p) { return in(p) && StrahOlder(p); };
    auto younger = [&](const TStrahPerson& p) { return in(p) && StrahYounger(p); };
    // The band is found by the year's base, but it is the month's base that is divided at the
    // band's lower limit, which is why both are passed on.
    auto below = [&](const TStrahPerson& p) { return EsnPartBelow(p.SumBaseG, p.SumBase, low); };
    auto above = [&](const TStrahPerson& p) { return EsnPartAbove(p.SumBaseG, p.SumBase, low); };
    out.Sum(band.below66, persons, older, below);
    out.Sum(band.above66, persons, older, above);
    out.Sum(band.below67, persons, younger, below);
    out.Sum(band.above67, persons, younger, above);
    out.Sum(band.strah66, persons, older, [](const TStrahPerson& p) { return p.SumStrah; });
    out.Sum(band.strah67, persons, younger, [](const TStrahPerson& p) { return p.SumStrah; });
    out.Sum(band.nakop67, persons, younger, [](const TStrahPerson& p) { return p.SumNakop; });
    out.Count(band.count66, persons, older);
    out.Count(band.count67, persons, younger);
}

} // namespace

// The bands above the first are added only when their limit is set; with no second limit the band
// above limit1 has no upper end.
QList<TEsnCode> StrahCodes(const QList<TStrahPerson>& persons, Currency limit1, Currency limit2,
                           const TEsnCalcSettings& settings, const std::function<bool(const QString&)>& known)
{
    TRptCodeList out(known);
    // Without limits everybody with a base is in the first band (as in the
    // unified social tax report).
    const bool split = settings.Regressive && limit1 > Currency();
    // A person without a year's base is in no band, so contributions on such a card do not reach
    // the sums. The limit itself still belongs to this band.
    auto first = [&](const TStrahPerson& p) { return p.HasBaseG && (!split || p.SumBaseG <= limit1); };
    auto older = [&](const TStrahPerson& p) { return first(p) && StrahOlder(p); };
    auto younger = [&](const TStrahPerson& p) { return first(p) && StrahYounger(p); };
    // The month's base is summed here although the year's base chose the band: with a limit of
    // 1000, a year's base of 900 and a month's base of 300 add 300.
    out.Sum("Base66____", persons, older, [](const TStrahPerson& p) { return p.SumBase; });
    out.Sum("Base67____", persons, younger, [](const TStrahPerson& p) { return p.SumBase; });
    out.Sum("Strah66___", persons, older, [](const TStrahPerson& p) { return p.SumStrah; });
    out.Sum("Strah67___", persons, younger, [](const TStrahPerson& p) { return p.SumStrah; });
    out.Sum("Nakop67___", persons, younger, [](const TStrahPerson& p) { return p.SumNakop; });
    out.Count("Count66___", persons, older);
    out.Count("Count67___", persons, younger);
    if (limit1 > Currency())
        AddStrahBand(out, persons,
                     {"280Base66_", "300Base66_", "280Base67_", "300Base67_", "300Strah66", "300Strah67", "300Nakop67",
                      "300Count66", "300Count67"},
                     limit1, limit2, settings.Regressive);
    if (limit2 > Currency())
        AddStrahBand(out, persons,
                     {"601Base66_", "600Base66_", "601Base67_", "600Base67_", "600Strah66", "600Strah67", "600Nakop67",
                      "600Count66", "600Count67"},
                     limit2, Currency(), settings.Regressive);
    out.Round(settings.Roubles);
    return out.Codes();
}

QStringList StrahProtocol(const QList<TStrahPerson>& persons)
{
    QStringList lines;
    // The test is the same one that keeps a person out of both age groups, so whoever the sums
    // leave out for want of a birth date is named here.
    for (const TStrahPerson& p : persons)
        if (!p.BirthDay.isValid())
            lines << QStringLiteral("%1 (таб.№ %2): не указана дата рождения, в расчет не включен")
                         .arg(p.FullName(), p.TabNum);
    return lines;
}

bool FillStrahEmpTable(const TStrahRptLst& list, QList<TStrahPerson>& persons)
{
    // Clearing first means that an invalid period returns with no persons rather than those of an
    // earlier call.
    persons.clear();
    if (!list.Period().isValid())
        return false;
    QList<TCardSum> sums(std::begin(kStrahSums), std::end(kStrahSums));
    return ReadCardPersons(sums, list.PeriodYear(), list.PeriodMonth(), list.Reg, true, QStringLiteral("Card.BirthDay"),
                           [&persons](const TLwQuery& query) {
                               TStrahPerson p;
                               ReadCardPersonNames(query, p);
                               // A null date leaves BirthDay invalid, which is what the age groups
                               // and the protocol test for.
                               const TLwField& birth = query.FieldByName(QStringLiteral("BirthDay"));
                               if (!birth.IsNull())
                                   p.BirthDay = birth.AsDateTime().ToQDate();
                               // Null is noted apart from the amount, because a card with no base
                               // lines must stay out of the bands while one whose base is zero
                               // belongs to the first.
                               p.HasBaseG = !query.FieldByName(QStringLiteral("SumBaseG")).IsNull();
                               p.SumBaseG = query.FieldByName(QStringLiteral("SumBaseG")).AsCurrency();
                               p.SumBase = query.FieldByName(QStringLiteral("SumBase")).AsCurrency();
                               p.SumStrah = query.FieldByName(QStringLiteral("SumStrah")).AsCurrency();
                               p.SumNakop = query.FieldByName(QStringLiteral("SumNakop")).AsCurrency();
                               persons.append(p);
                           });
}

void CalcStrahReport(TStrahRptLst& list, const QList<TStrahPerson>& persons)
{
    // The calculation settings are read anew on each call, so a change of them takes effect with
    // the next calculation.
    for (const TEsnCode& code :
         StrahCodes(persons, list.Limit1, list.Limit2, ReadEsnCalcSettings(), EsnKnownCode(kIncKindStrahLine)))
        list.SetValue(code.Shifr, code.Val);
}

bool CalcStrahMonth(TStrahRptLst& list, QStringList* protocol)
{
    QList<TStrahPerson> persons;
    // The reading is finished before the list is touched, so on failure neither the list nor the
    // protocol changes.
    if (!FillStrahEmpTable(list, persons))
        return false;
    CalcStrahReport(list, persons);
    if (protocol)
        *protocol = StrahProtocol(persons);
    return true;
}
