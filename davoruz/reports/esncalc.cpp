/*
 * Computes the unified social tax report of a month from the tax cards. ReadCardPersons adds the
 * card lines up in SQL, first per card and then per person, and hands each row to a callback;
 * FillEsnEmpTable turns those rows into persons. EsnCodes then splits the persons into bands by
 * their year base and builds the report codes, which CalcEsnReport stores in the list.
 * CalcEsnMonth runs both steps, and the list is written only after the reading has succeeded.
 */
#include "davoruz/reports/esncalc.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incmoney.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"

#include <iterator>

namespace {

// A person's money column, the card lines (unified social tax shifrs) it is
// made of and whether it takes the year from January or the month alone.
struct TEsnSource {
    // Serves both as the alias in the SQL and as the field name read back, so the two cannot drift
    // apart.
    const char* column;
    // Already quoted and comma-separated, because the text is pasted as it stands into an IN (...)
    // list.
    const char* shifrs;
    bool year;
    Currency TEsnPerson::*field;
};

// This one table drives both the query (through EsnCardSums) and the reading in FillEsnEmpTable,
// so a new sum needs only a row here and a member in TEsnPerson. SumBaseG and SumBase share a
// shifr and differ only in the year flag. The names SumBaseG and SumBaseGFSS are also used
// directly for the NULL checks.
const TEsnSource kEsnSources[] = {
    {"SumBaseG", "'08'", true, &TEsnPerson::SumBaseG},
    {"SumBase", "'08'", false, &TEsnPerson::SumBase},
    {"SumFB", "'10'", false, &TEsnPerson::SumFB},
    {"SumFSS", "'13'", false, &TEsnPerson::SumFSS},
    {"SumFFOMS", "'11'", false, &TEsnPerson::SumFFOMS},
    {"SumTFOMS", "'12'", false, &TEsnPerson::SumTFOMS},
    {"SumBaseFSS", "'09'", false, &TEsnPerson::SumBaseFSS},
    {"SumBaseGFSS", "'09'", true, &TEsnPerson::SumBaseGFSS},
    {"SumAdvantage", "'06'", false, &TEsnPerson::SumAdvantage},
    {"SumNoTax_2452", "'15'", false, &TEsnPerson::SumNoTax_2452},
    {"SumInsurance", "'18','19'", false, &TEsnPerson::SumInsurance},
    {"SumSpendFSS", "'14'", false, &TEsnPerson::SumSpendFSS},
    {"SumFromProfit", "'17'", false, &TEsnPerson::SumFromProfit},
    {"SumNoTax__238", "'02','04'", false, &TEsnPerson::SumNoTax__238},
};

QList<TCardSum> EsnCardSums()
{
    QList<TCardSum> sums;
    for (const TEsnSource& s : kEsnSources)
        sums.append({s.column, s.shifrs, s.year});
    return sums;
}

Currency EsnField(const TEsnPerson& p, Currency TEsnPerson::*field)
{
    return p.*field;
}

// One band above the first: the persons whose year base lies above low (and
// not above high when there is one), for the federal budget and the social
// insurance fund apart. prefixBelow/prefixAbove name the base codes, tax
// and count the tax and head count codes.
struct TEsnBand {
    const char* belowFB;
    const char* belowFSS;
    const char* aboveFB;
    const char* aboveFSS;
    const char* taxFB;
    const char* taxFSS;
    const char* taxFFOMS;
    const char* taxTFOMS;
    const char* countFB;
    const char* countFS;
};

// Adds the ten codes of one band. A zero high means the band has no upper limit. The federal
// budget and the social insurance fund have separate year bases, so one person may be in this band
// for one and in another band for the other.
void AddEsnBand(TRptCodeList& out, const QList<TEsnPerson>& persons, const TEsnBand& band, Currency low, Currency high,
                bool regressive)
{
    // Without the scale the codes are still added, as zeros, so that storing them clears band
    // values left in the list by an earlier run.
    if (!regressive) {
        for (const char* code : {band.belowFB, band.belowFSS, band.aboveFB, band.aboveFSS, band.taxFB, band.taxFSS,
                                 band.taxFFOMS, band.taxTFOMS, band.countFB, band.countFS})
            out.Add(code, Currency());
        return;
    }
    const bool capped = high > Currency();
    // The lower limit is exclusive and the upper one inclusive, which makes neighbouring bands
    // meet without overlap. With limits 100 and 200, a base of 100 stays in the first band, 200 is
    // in the second and 201 in the third.
    auto inFB = [&](const TEsnPerson& p) { return p.HasBaseG && p.SumBaseG > low && (!capped || p.SumBaseG <= high); };
    auto inFSS = [&](const TEsnPerson& p) {
        return p.HasBaseGFSS && p.SumBaseGFSS > low && (!capped || p.SumBaseGFSS <= high);
    };
    // The predicate guarantees a year base above low, which EsnPartBelow and EsnPartAbove rely on.
    // Together the two parts give back the person's whole month base.
    out.Sum(band.belowFB, persons, inFB, [&](const TEsnPerson& p) { return EsnPartBelow(p.SumBaseG, p.SumBase, low); });
    out.Sum(band.belowFSS, persons, inFSS,
            [&](const TEsnPerson& p) { return EsnPartBelow(p.SumBaseGFSS, p.SumBaseFSS, low); });
    out.Sum(band.aboveFB, persons, inFB, [&](const TEsnPerson& p) { return EsnPartAbove(p.SumBaseG, p.SumBase, low); });
    out.Sum(band.aboveFSS, persons, inFSS,
            [&](const TEsnPerson& p) { return EsnPartAbove(p.SumBaseGFSS, p.SumBaseFSS, low); });
    // Unlike the base, the tax is not split at the limit: the month's whole tax goes to the band
    // the person is in now.
    out.Sum(band.taxFB, persons, inFB, [](const TEsnPerson& p) { return p.SumFB; });
    out.Sum(band.taxFSS, persons, inFSS, [](const TEsnPerson& p) { return p.SumFSS; });
    // Both medical funds follow the federal budget's base and band, having no base of their own in
    // TEsnPerson.
    out.Sum(band.taxFFOMS, persons, inFB, [](const TEsnPerson& p) { return p.SumFFOMS; });
    out.Sum(band.taxTFOMS, persons, inFB, [](const TEsnPerson& p) { return p.SumTFOMS; });
    out.Count(band.countFB, persons, inFB);
    out.Count(band.countFS, persons, inFSS);
}

} // namespace

void TRptCodeList::Add(const char* shifr, Currency value)
{
    const QString code = QString::fromLatin1(shifr);
    // An empty known_ lets every code through; otherwise a rejected code is dropped silently, and
    // a later Find returns null for it.
    if (!known_ || known_(code))
        codes_.append({code, value});
}

// The pointer leads into codes_, so it must not be kept across a further Add, which may move the
// elements.
TEsnCode* TRptCodeList::Find(const char* shifr)
{
    for (TEsnCode& code : codes_)
        if (code.Shifr == QLatin1String(shifr))
            return &code;
    return nullptr;
}

void TRptCodeList::Round(bool roubles)
{
    if (roubles)
        for (TEsnCode& code : codes_)
            code.Val = RoundToRoubles(code.Val);
}

// Sums the lines per card into rpt_cards, then merges the cards into persons. The callback runs
// once per person, inside the transaction and only after both statements have succeeded, so a
// failure delivers no rows at all.
bool ReadCardPersons(const QList<TCardSum>& sums, int year, int month, int reg, bool placeRequired,
                     const QString& personColumns, const std::function<void(const TLwQuery&)>& row)
{
    const QString monthText = SqlInt(month);
    QStringList cardSums;
    QStringList personSums;
    for (const TCardSum& s : sums) {
        // FILTER lets one pass over the lines compute every sum. A source with shifrs '08' and the
        // month alone becomes SUM(Lst.LstSum) FILTER (WHERE Inc.Shifr IN ('08') AND Lst.iMonth=3)
        // AS SumBase for March; a year source omits the month test and is bounded by the WHERE
        // below. When no line matches, the sum is NULL and not 0, which is how a missing base is
        // recognised later.
        cardSums << QStringLiteral("SUM(Lst.LstSum) FILTER (WHERE Inc.Shifr IN (") + QString::fromLatin1(s.shifrs)
                        + u')' + (s.year ? QString() : QStringLiteral(" AND Lst.iMonth=") + monthText)
                        + QStringLiteral(") AS ") + QString::fromLatin1(s.column);
        // SUM skips NULLs, so a person's sum is NULL only when it is NULL on every one of the
        // cards.
        personSums << QStringLiteral("SUM(c.%1) AS %1").arg(QString::fromLatin1(s.column));
    }
    // The shifrs are not part of this join, so a card with any line of kind 10 gets a row, even if
    // all its requested sums are NULL.
    QStringList working{QStringLiteral("CREATE TEMP TABLE rpt_cards ON COMMIT DROP AS"),
                        QStringLiteral("SELECT Lst.CardCode, ") + cardSums.join(QStringLiteral(", ")),
                        QStringLiteral("FROM IncLst Lst"),
                        QStringLiteral("JOIN IncCards Card ON Lst.CardCode=Card.CardKey"),
                        QStringLiteral("JOIN IncTypes Inc ON Lst.IncCode=Inc.IncKey AND Inc.Kind=10")};
    // The inner join is itself the filter: a card whose place is not in ZpPlace drops out. With
    // reg 0 and no placeRequired the join is omitted, and such cards stay in.
    if (placeRequired || reg != 0)
        working << QStringLiteral("JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place")
                       + (reg != 0 ? QStringLiteral(" AND Plc.Reg=") + SqlInt(reg) : QString());
    // The upper month bound applies to all the sums, so the year sums run from January to this
    // month.
    working << QStringLiteral("WHERE Card.iYear=") + SqlInt(year) + QStringLiteral(" AND Lst.iMonth<=") + monthText
            << QStringLiteral("GROUP BY Lst.CardCode;");
    // The same text is used for SELECT and GROUP BY, which keeps the two in step when
    // personColumns adds to it. Each added column also splits persons: cards that differ in it are
    // no longer merged.
    const QString group = QStringLiteral("Card.TabNum, Card.iFamily, Card.iName, Card.iPatronymic, Card.StNom")
                          + (personColumns.isEmpty() ? QString() : QStringLiteral(", ") + personColumns);
    const QStringList select{QStringLiteral("SELECT ") + group + QStringLiteral(", ")
                                 + personSums.join(QStringLiteral(", ")),
                             QStringLiteral("FROM rpt_cards c JOIN IncCards Card ON c.CardCode=Card.CardKey"),
                             QStringLiteral("GROUP BY ") + group,
                             QStringLiteral("ORDER BY Card.iFamily, Card.iName, Card.iPatronymic, Card.TabNum, "
                                            "Card.StNom")};
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        return false;
    // The working set goes with the transaction, also after an error, so
    // that windows on one connection never meet each other's tables.
    PgTransaction transaction(database->Connection());
    // Both statements must run on this transaction's connection, since a temporary table is
    // visible only to the session that made it and this one is dropped at commit.
    query.SetSql(working);
    if (!TryRunQuery(&query, false))
        return false;
    query.SetSql(select);
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next())
        row(query);
    // The rows are used up and the query closed before the commit that drops rpt_cards.
    query.Close();
    transaction.Commit();
    return true;
}

QString TRptPerson::FullName() const
{
    // The two separators are fixed, so an empty patronymic leaves a trailing space.
    return iFamily.trimmed() + u' ' + iName.trimmed() + u' ' + iPatronymic.trimmed();
}

void ReadCardPersonNames(const TLwQuery& query, TRptPerson& person)
{
    // Only the personnel number is trimmed here; the name parts keep their padding, which FullName
    // removes when it joins them.
    person.TabNum = query.FieldByName(QStringLiteral("TabNum")).AsString().trimmed();
    person.iFamily = query.FieldByName(QStringLiteral("iFamily")).AsString();
    person.iName = query.FieldByName(QStringLiteral("iName")).AsString();
    person.iPatronymic = query.FieldByName(QStringLiteral("iPatronymic")).AsString();
    person.StNom = query.FieldByName(QStringLiteral("StNom")).AsString();
}

std::function<bool(const QString&)> EsnKnownCode(int kind)
{
    // Without a catalogue or a list of this kind the answer is no for every code. EsnCodes then
    // returns nothing, and CalcEsnReport leaves the list untouched.
    const TIncCatalogue* catalogue = IncCatalogue();
    const TIncType* keys = catalogue ? catalogue->List(kind) : nullptr;
    // The function holds a bare pointer to the catalogue's list, so it must not outlive that list.
    return [keys](const QString& code) { return keys && keys->FindItem(code); };
}

TEsnCalcSettings ReadEsnCalcSettings()
{
    TEsnCalcSettings settings;
    TSqlTStrings section(QStringLiteral("ZpIniFile"), QStringLiteral("Отч_РасчПоАвПлат"));
    // When the section cannot be loaded, both settings stay off: no split by limits and no
    // rounding.
    if (!section.Load())
        return settings;
    // A missing or non-numeric text converts to 0 and so counts as off.
    settings.Regressive = section.GetValue(QStringLiteral("Отч_РегрШкала")).trimmed().toInt() != 0;
    settings.Roubles = section.GetValue(QStringLiteral("Отч_ОкрДоРуб")).trimmed().toInt() != 0;
    return settings;
}

Currency EsnPartBelow(Currency yearBase, Currency monthBase, Currency limit)
{
    // yearBase - monthBase is the base before this month. With limit 100, year 120 and month 50 it
    // was 70, so 50 - 20 = 30 lay below; with year 200 it was already 150, and nothing did. The
    // year base must lie above the limit: year 80 would give 70, more than the month itself.
    return yearBase - monthBase < limit ? monthBase - (yearBase - limit) : Currency();
}

Currency EsnPartAbove(Currency yearBase, Currency monthBase, Currency limit)
{
    // The counterpart of EsnPartBelow with the same condition, so the two add up to monthBase:
    // year 120, month 50 and limit 100 give 20 here and 30 there. A base that stood exactly at the
    // limit before the month puts the whole month above.
    return yearBase - monthBase < limit ? yearBase - limit : monthBase;
}

QList<TEsnCode> EsnCodes(const QList<TEsnPerson>& persons, Currency limit1, Currency limit2,
                         const TEsnCalcSettings& settings, const std::function<bool(const QString&)>& known)
{
    TRptCodeList out(known);
    // Without limits there is nothing to split by: everybody with a base is
    // in the first band, whatever the regressive setting says.
    const bool split = settings.Regressive && limit1 > Currency();
    // The upper bound is inclusive, matching the exclusive lower bound in AddEsnBand. A person
    // without a year base is left out even when there is no split.
    auto firstFB = [&](const TEsnPerson& p) { return p.HasBaseG && (!split || p.SumBaseG <= limit1); };
    auto firstFSS = [&](const TEsnPerson& p) { return p.HasBaseGFSS && (!split || p.SumBaseGFSS <= limit1); };
    out.Sum("000BaseFB_", persons, firstFB, [](const TEsnPerson& p) { return p.SumBase; });
    out.Sum("000BaseFSS", persons, firstFSS, [](const TEsnPerson& p) { return p.SumBaseFSS; });
    out.Sum("TaxFB_____", persons, firstFB, [](const TEsnPerson& p) { return p.SumFB; });
    out.Sum("TaxFSS____", persons, firstFSS, [](const TEsnPerson& p) { return p.SumFSS; });
    out.Sum("TaxFFOMS__", persons, firstFB, [](const TEsnPerson& p) { return p.SumFFOMS; });
    out.Sum("TaxTFOMS__", persons, firstFB, [](const TEsnPerson& p) { return p.SumTFOMS; });
    out.Count("000CountFB", persons, firstFB);
    out.Count("000CountFS", persons, firstFSS);

    // A limit2 of zero passes on as "no upper limit", so this band then takes everybody above
    // limit1.
    if (limit1 > Currency())
        AddEsnBand(out, persons,
                   {"100BaseFB_", "100BaseFSS", "300BaseFB_", "300BaseFSS", "300TxFB___", "300TxFSS__", "300TxFFOMS",
                    "300TxTFOMS", "300CountFB", "300CountFS"},
                   limit1, limit2, settings.Regressive);
    // The top band starts where the previous one ends and is open upwards, hence the zero as its
    // high.
    if (limit2 > Currency())
        AddEsnBand(out, persons,
                   {"601BaseFB_", "601BaseFSS", "600BaseFB_", "600BaseFSS", "600TxFB___", "600TxFSS__", "600TxFFOMS",
                    "600TxTFOMS", "600CountFB", "600CountFS"},
                   limit2, Currency(), settings.Regressive);

    const struct {
        const char* shifr;
        Currency TEsnPerson::*field;
    } specials[] = {{"Advantage_", &TEsnPerson::SumAdvantage},  {"NoTax_2452", &TEsnPerson::SumNoTax_2452},
                    {"Insurance_", &TEsnPerson::SumInsurance},  {"SpendFSS__", &TEsnPerson::SumSpendFSS},
                    {"FromProfit", &TEsnPerson::SumFromProfit}, {"NoTax__238", &TEsnPerson::SumNoTax__238}};
    // These sums take every person, including those who have no year base and are therefore in no
    // band.
    for (const auto& s : specials)
        out.Sum(
            s.shifr, persons, [](const TEsnPerson&) { return true; },
            [&s](const TEsnPerson& p) { return EsnField(p, s.field); });

    // The article-238 sums include those of clause 2 of article 245, which
    // the report shows apart; never reduced below zero.
    const TEsnCode* clause2 = out.Find("NoTax_2452");
    // Either code may be absent from the catalogue, and then nothing is subtracted. With 500 and
    // 120 the result is 380; with 100 and 120 the first value stays 100.
    if (TEsnCode* article238 = out.Find("NoTax__238"); article238 && clause2 && article238->Val >= clause2->Val)
        article238->Val -= clause2->Val;

    // Rounding comes last so that the totals and the subtraction work on exact amounts. Each code
    // is rounded by itself, so rounded parts need not add up to a rounded whole.
    out.Round(settings.Roubles);
    return out.Codes();
}

bool FillEsnEmpTable(const TEsnRptLst& list, QList<TEsnPerson>& persons)
{
    // Cleared before anything can fail, so a false result never leaves the persons of an earlier
    // run behind.
    persons.clear();
    if (!list.Period().isValid())
        return false;
    return ReadCardPersons(EsnCardSums(), list.PeriodYear(), list.PeriodMonth(), list.Reg, false, QString(),
                           [&persons](const TLwQuery& query) {
                               TEsnPerson p;
                               ReadCardPersonNames(query, p);
                               for (const TEsnSource& s : kEsnSources)
                                   p.*s.field = query.FieldByName(QString::fromLatin1(s.column)).AsCurrency();
                               // The amount alone cannot tell a base of zero from a missing one,
                               // so NULL is checked separately. A person with a zero base is
                               // counted in the first band, one without a base in none.
                               p.HasBaseG = !query.FieldByName(QStringLiteral("SumBaseG")).IsNull();
                               p.HasBaseGFSS = !query.FieldByName(QStringLiteral("SumBaseGFSS")).IsNull();
                               persons.append(p);
                           });
}

void CalcEsnReport(TEsnRptLst& list, const QList<TEsnPerson>& persons)
{
    // The settings and the catalogue are consulted on each call, so a changed setting takes effect
    // at the next calculation.
    const QList<TEsnCode> codes =
        EsnCodes(persons, list.Limit1, list.Limit2, ReadEsnCalcSettings(), EsnKnownCode(kIncKindEsnLine));
    for (const TEsnCode& code : codes)
        list.SetValue(code.Shifr, code.Val);
}

bool CalcEsnMonth(TEsnRptLst& list)
{
    QList<TEsnPerson> persons;
    if (!FillEsnEmpTable(list, persons))
        return false;
    CalcEsnReport(list, persons);
    return true;
}
