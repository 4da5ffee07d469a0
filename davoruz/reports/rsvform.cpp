/*
 * Fills the printed quarterly form with ready text. BuildRsvForm empties the form, loads the line
 * lists of the edition, has one of the two Write functions turn them into named parameters, and
 * lastly reads the disability certificates as rows. Both editions share TRsvFormLists for loading
 * and TRsvFormWriter for naming and formatting, and differ in the lines, columns and heading
 * parameters they ask for. The parameter names are the link to the template, so a name changed
 * here must change there too.
 */
#include "davoruz/reports/rsvform.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rptlst.h"
#include "davoruz/xml/pfrpackxml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"

#include <memory>

namespace {

// The year from January to the quarter's last month and the quarter's three
// months, of one branch, read from the stored lines.
template <class TList>
struct TRsvFormLists {
    TList Year;
    TList Months[3];

    // Quarter 2 gives last = 6: Year is set to June as a cumulative list, Months to April, May and
    // June. A false from SetPeriod ends the loading at once, and the lists must then not be used.
    bool Load(int quarter, int year, int reg)
    {
        const int last = quarter * 3;
        // Cumulative and Reg are set before SetPeriod is called, so that the period is taken with
        // them in force; BuildRsvMainFile keeps the same order.
        Year.Cumulative = true;
        Year.Reg = reg;
        if (!Year.SetPeriod(QDate(year, last, 1)))
            return false;
        for (int i = 0; i < 3; ++i) {
            Months[i].Reg = reg;
            if (!Months[i].SetPeriod(QDate(year, last - 2 + i, 1)))
                return false;
        }
        return true;
    }
};

class TRsvFormWriter {
public:
    // The writer keeps references to the form and the parameters, so both must outlive it. It only
    // appends to form.Params: writing one name twice leaves two entries.
    TRsvFormWriter(TRsvForm& form, const TSqlTStrings& pars, bool thousands)
        : form_(form), pars_(pars), thousands_(thousands)
    {}

    // The name goes through fromLatin1, as in Value, so parameter names must stay Latin, while the
    // texts may be Cyrillic.
    void Boxes(const char* name, const QString& text, int cells)
    {
        AddCharParams(form_.Params, QString::fromLatin1(name), text, cells, true);
    }
    void BoxesOf(const char* name, const QString& parameter, int cells)
    {
        Boxes(name, EnterpriseValue(pars_, parameter), cells);
    }
    void Value(const char* name, const QString& parameter)
    {
        form_.Params.append({QString::fromLatin1(name), EnterpriseValue(pars_, parameter)});
    }
    void Money(int line, int column, Currency amount)
    {
        form_.Params.append({QStringLiteral("s%1_%2").arg(line).arg(column), RsvFormMoney(amount, thousands_)});
    }
    // The head count in its six boxes; none prints nothing.
    void Count(Currency count)
    {
        // Rounding to whole persons comes before the division by kScale, which is an integer
        // division and would otherwise simply cut a fraction off.
        const qint64 persons = RoundDigits(count, 0, false).Raw() / Currency::kScale;
        Boxes("CntChar", persons == 0 ? QString() : QString::number(persons), 6);
    }

    // Lines 110 and 140 by month: 111 … 113 the months, 114 their sum.
    template <class TList>
    void ByMonth(const TRsvFormLists<TList>& lists, int line, int column)
    {
        // The sum is taken from the amounts as the lists give them; RsvFormMoney rounds each value
        // only when it is turned into text.
        Currency sum;
        for (int i = 0; i < 3; ++i) {
            const Currency amount = lists.Months[i].ReportLine(line, column);
            Money(line + 1 + i, column, amount);
            sum += amount;
        }
        Money(line + 4, column, sum);
    }
    // A section-2 line: the year (3) and the months (4 to 6).
    template <class TList>
    void Section2(const TRsvFormLists<TList>& lists, int line)
    {
        Money(line, 3, lists.Year.Figure(line));
        for (int i = 0; i < 3; ++i)
            Money(line, 4 + i, lists.Months[i].Figure(line));
    }

private:
    TRsvForm& form_;
    const TSqlTStrings& pars_;
    bool thousands_;
};

void WriteRsv2014(TRsvFormWriter& w, const TRsvFormLists<TRsvRptLst>& lists, int quarter, int year)
{
    // The period has a single box, so the full year is given as "0" and not "12". The index needs
    // a quarter of 1 to 4, which BuildRsvForm has checked before.
    static const char* const periods[] = {"3", "6", "9", "0"};
    w.BoxesOf("pfr", kParPfrRegNumber, 14);
    w.Boxes("OtPer", QString::fromLatin1(periods[quarter - 1]), 1);
    w.Boxes("YearChar", QString::number(year), 4);
    w.BoxesOf("InnChar", kParInn, 12);
    w.BoxesOf("KppChar", kParKpp, 9);
    w.Value("Name", kParFullName);
    w.BoxesOf("OKVED", QStringLiteral("ОКВЭД"), 8);
    w.BoxesOf("Phone", kParPhone, 15);
    // The heading's head count is that of the quarter's last month, not a sum over the months,
    // which would count the same person again.
    w.Count(lists.Months[2].Figure(207));
    w.Value("BossFIO", QStringLiteral("Руководитель"));
    w.Value("BuhFIO", QStringLiteral("Главный бухгалтер"));

    const TRsvRptLst& y = lists.Year;
    for (int column : {3, 4, 5, 8}) {
        for (int line : {100, 120, 140})
            w.Money(line, column, y.ReportLine(line, column));
        w.ByMonth(lists, 140, column);
        // The insurance and accumulative parts have no charges of their own
        // on line 110 (ReportLine gives 0 for them).
        const Currency total = y.ReportLine(100, column) + y.ReportLine(110, column) + y.ReportLine(120, column);
        w.Money(130, column, total);
        w.Money(150, column, total - y.ReportLine(140, column));
    }
    for (int column : {3, 8}) {
        w.Money(110, column, y.ReportLine(110, column));
        w.ByMonth(lists, 110, column);
    }
    // The list keeps nothing for line 121.
    for (int column : {3, 4, 8})
        w.Money(121, column, Currency());
    for (int line : TRsvRptLst::GridCodes())
        w.Section2(lists, line);
}

void WritePfr2010(TRsvFormWriter& w, const TRsvFormLists<TPfrRptLst>& lists, int quarter, int year)
{
    w.BoxesOf("Pfr", kParPfrRegNumber, 14);
    // Two boxes here, so the period is the last month padded with a zero: "03", "06", "09" or
    // "12".
    w.Boxes("OtPer", QStringLiteral("%1").arg(quarter * 3, 2, 10, QLatin1Char('0')), 2);
    w.Boxes("YearChar", QString::number(year), 4);
    w.BoxesOf("TFoms", QStringLiteral("Регистрационный номер ТФОМС"), 15);
    w.BoxesOf("OKATOChar", kParOktmo, 11);
    w.BoxesOf("InnChar", kParInn, 12);
    w.BoxesOf("KppChar", kParKpp, 9);
    w.BoxesOf("OGRNChar", QStringLiteral("ОГРН"), 15);
    w.Value("Name", kParFullName);
    w.BoxesOf("OKVED", QStringLiteral("ОКВЭД"), 8);
    w.BoxesOf("OKPO", QStringLiteral("ОКПО"), 10);
    w.BoxesOf("OKOPF", QStringLiteral("ОКОПФ"), 2);
    w.BoxesOf("OKFC", QStringLiteral("ОКФС"), 2);
    w.BoxesOf("Phone", kParPhone, 15);
    w.Count(lists.Months[2].Figure(1) + lists.Months[2].Figure(2));
    // Each pair is the template's parameter name and the enterprise parameter that fills it; the
    // second is Cyrillic and therefore read as UTF-8.
    const std::pair<const char*, const char*> address[] = {
        {"Region", "Область"}, {"Rajon", "Район"}, {"City", "Город"},     {"NasPunkt", "Населенный пункт"},
        {"Street", "Улица"},   {"BldNum", "Дом"},  {"KorpNum", "Корпус"}, {"AprNum", "Квартира"},
        {"Ind", "Индекс"}};
    for (const auto& [name, parameter] : address)
        w.Value(name, QString::fromUtf8(parameter));
    w.Value("BossFIO", QStringLiteral("Руководитель"));
    w.Value("BuhFIO", QStringLiteral("Главный бухгалтер"));

    const TPfrRptLst& y = lists.Year;
    for (int column = 3; column <= 6; ++column) {
        for (int line : {100, 110, 120, 140})
            w.Money(line, column, y.ReportLine(line, column));
        w.ByMonth(lists, 110, column);
        w.ByMonth(lists, 140, column);
        const Currency total = y.ReportLine(100, column) + y.ReportLine(110, column) + y.ReportLine(120, column);
        w.Money(130, column, total);
        w.Money(150, column, total - y.ReportLine(140, column));
    }
    // Each code is written twice, as it stands and 100 higher: 200 and 300, 244 and 344. Both go
    // through Section2, so the lists are asked for the higher code as well.
    for (int line : {200, 201, 202, 210, 211, 212, 216, 217, 218, 220, 221, 230, 241, 242, 243, 244})
        for (int disabled : {0, 100})
            w.Section2(lists, line + disabled);
}

// One row per disability certificate of a card of the year: each
// certificate meets only itself, whatever other certificates its card has.
bool ReadRsvFormInv(int quarter, int year, TRsvForm& form)
{
    const int last = quarter * 3;
    // An unfinished piece of SQL: each use adds the comparison, the month and the closing "),0)".
    // For quarter 2 AllSum takes iMonth<=6, and Mes1 to Mes3 take iMonth=4, 5 and 6.
    const QString paid = QStringLiteral("COALESCE(SUM(l.LstSum) FILTER (WHERE l.iMonth");
    TLwQuery query;
    // The lateral subquery sums without GROUP BY and so gives exactly one row, which keeps a
    // certificate without payments in the result with zeros. The year is fixed by the card
    // (c.iYear), so the payments are chosen by month number alone.
    query.SetSql({QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY s.ID)::int AS ID1,"),
                  QStringLiteral(" LTRIM(c.iFamily)||' '||LTRIM(c.iName)||' '||LTRIM(c.iPatronymic) AS FIO, s.Num,"),
                  QStringLiteral(" TO_CHAR(s.Dat,'DD.MM.YY') AS Dat, TO_CHAR(s.Srok,'DD.MM.YY') AS Srok,"),
                  QStringLiteral(" m.AllSum, m.Mes1+m.Mes2+m.Mes3 AS Kv, m.Mes1, m.Mes2, m.Mes3"),
                  QStringLiteral("FROM IncInvSprav s JOIN IncCards c ON c.CardKey=s.CardCode"),
                  QStringLiteral("CROSS JOIN LATERAL (SELECT ") + paid + QStringLiteral("<=") + SqlInt(last)
                      + QStringLiteral("),0) AS AllSum,"),
                  QStringLiteral(" ") + paid + u'=' + SqlInt(last - 2) + QStringLiteral("),0) AS Mes1,"),
                  QStringLiteral(" ") + paid + u'=' + SqlInt(last - 1) + QStringLiteral("),0) AS Mes2,"),
                  QStringLiteral(" ") + paid + u'=' + SqlInt(last) + QStringLiteral("),0) AS Mes3"),
                  QStringLiteral(" FROM IncLst l JOIN IncTypes t ON t.IncKey=l.IncCode AND t.Kind=")
                      + SqlInt(kIncKindEsnIncome) + QStringLiteral(" AND t.Shifr='01'"),
                  QStringLiteral(" WHERE l.CardCode=s.CardCode) m"), QStringLiteral("WHERE c.iYear=") + SqlInt(year),
                  QStringLiteral("ORDER BY ID1")});
    if (!TryRunQuery(&query, true))
        return false;
    form.InvFields =
        QStringList{QStringLiteral("ID1"),  QStringLiteral("FIO"),    QStringLiteral("Num"), QStringLiteral("Dat"),
                    QStringLiteral("Srok"), QStringLiteral("AllSum"), QStringLiteral("Kv"),  QStringLiteral("Mes1"),
                    QStringLiteral("Mes2"), QStringLiteral("Mes3")};
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        // The type of a value follows from its place in InvFields: ID1 is a number, the next four
        // are text while the row holds fewer than five values, and from AllSum on they are
        // Currency. A field put in among the first five shifts this border.
        for (const QString& field : form.InvFields) {
            const TLwField& value = query.FieldByName(field);
            if (field == QLatin1String("ID1"))
                row << value.AsInteger();
            else if (row.size() < 5)
                row << value.AsString();
            else
                row << QVariant::fromValue(value.AsCurrency());
        }
        form.InvRows << row;
    }
    query.Close();
    return true;
}

} // namespace

// The reference points into a static table and stays valid until the program ends. The index is
// chosen by hand, so the order of the entries must match it, and a third edition would need a new
// choice here.
const TRsvFormEditionInfo& RsvFormEditionInfo(TRsvFormEdition edition)
{
    static const TRsvFormEditionInfo editions[] = {
        {TRsvFormEdition::Rsv2014, QStringLiteral("Форма РСВ-1 ПФР 2014"),
         QStringLiteral("Расчет платежей по страховым взносам (Форма РСВ-1 ПФР 2014)"),
         QStringLiteral("nRsvRptByMonth")},
        {TRsvFormEdition::Pfr2010, QStringLiteral("Форма РСВ-1 ПФР 2010"),
         QStringLiteral("Расчет платежей по страховым взносам (Форма РСВ-1 ПФР 2010)"),
         QStringLiteral("nPfrRptByMonth")},
    };
    return editions[edition == TRsvFormEdition::Rsv2014 ? 0 : 1];
}

QString RsvFormMoney(Currency amount, bool thousands)
{
    // Whether the amount is whole is decided after rounding, so that a remainder below the kopeck
    // does not bring out ".00". With thousands, 1234.50 uses the pattern "#,##0.00;;-" and 1234
    // uses "#,##0;;-"; the last section prints the zero.
    const Currency kopecks = RoundDigits(amount, 2, false);
    const bool whole = kopecks.Raw() % Currency::kScale == 0;
    QString pattern = thousands ? QStringLiteral("#,##0") : QStringLiteral("###0");
    if (!whole)
        pattern += QStringLiteral(".00");
    return FormatDisplayNumber(pattern + QStringLiteral(";;-"), kopecks.ToDouble());
}

bool BuildRsvForm(TRsvFormEdition edition, int quarter, int year, int reg, const TSqlTStrings& pars, bool thousands,
                  TRsvForm& form)
{
    // Emptied first, so that nothing of an earlier call remains, even when the quarter is out of
    // range and false is returned at once.
    form = TRsvForm();
    if (quarter < 1 || quarter > 4)
        return false;
    TRsvFormWriter writer(form, pars, thousands);
    if (edition == TRsvFormEdition::Rsv2014) {
        const auto lists = std::make_unique<TRsvFormLists<TRsvRptLst>>();
        if (!lists->Load(quarter, year, reg))
            return false;
        WriteRsv2014(writer, *lists, quarter, year);
    } else {
        const auto lists = std::make_unique<TRsvFormLists<TPfrRptLst>>();
        if (!lists->Load(quarter, year, reg))
            return false;
        WritePfr2010(writer, *lists, quarter, year);
    }
    // The certificates come last. If their query fails, the form already holds its heading and
    // sums, so a caller must go by the result and not by whether Params is filled.
    return ReadRsvFormInv(quarter, year, form);
}
