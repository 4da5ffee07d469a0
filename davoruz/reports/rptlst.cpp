/*
 * Holds the stored lines of the tax and contribution reports as sums under ten-character keys, and
 * derives the report figures from them. The base class loads, looks up, changes and saves the
 * lines of one month and branch; the derived lists translate grid cells and report lines into keys
 * and formulas. The period must be set before lines mean anything, and loading also notes a
 * version that saving compares. A cumulative list reads January up to the month, uses other
 * formulas for the bands and is not saved.
 */
#include "davoruz/reports/rptlst.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"

namespace {

QString RptDateSql(const QDate& date)
{
    return SqlDate(TDateTime::FromQDate(date));
}

// Head counts are the report month's alone; every other line adds up. The
// social tax names its counts "...Count..", the pension and insurance
// reports "AllCnt...". A month's count already counts the persons paid since
// January, so summing the months would count each person once per month.
bool IsHeadCountKey(const QString& shifr)
{
    return shifr.contains(QLatin1String("Count")) || shifr.contains(QLatin1String("Cnt"));
}

Currency Sum(std::initializer_list<Currency> values)
{
    Currency total;
    for (Currency value : values)
        total += value;
    return total;
}

} // namespace

// ---------------------------------------------------------------------------
// TRptLst

TRptLst::TRptLst(int kind, QString tableName, const TIncCatalogue* catalogue)
    : Kind(kind), TableName(std::move(tableName)), catalogue_(catalogue)
{}

TRptLst::~TRptLst() = default;

const TIncType* TRptLst::Keys() const
{
    // A catalogue passed to the constructor wins over the shared one. With neither, there are no
    // keys: Value gives 0 and SetValue does nothing.
    const TIncCatalogue* catalogue = catalogue_ ? catalogue_ : IncCatalogue();
    return catalogue ? catalogue->List(Kind) : nullptr;
}

Currency TRptLst::PersonsTimes(Currency count, Currency limit)
{
    // The count arrives as Currency because head counts are stored like any other line: 3 persons
    // at a limit of 280000 give 840000.
    return limit.MulRounded(count.ToDouble());
}

bool TRptLst::SetPeriod(const QDate& date)
{
    // The day is dropped, since lines are stored under the first of their month.
    const QDate month(date.year(), date.month(), 1);
    // The same month again does not reload, so changes not yet saved stay in the list.
    if (month == period_)
        return true;
    period_ = month;
    // The scale with limits ends with 2009. From 2010 both limits are 0, which makes the
    // PersonsTimes terms in the cumulative formulas vanish.
    const bool regressive = month.year() < 2010;
    Limit1 = regressive ? Currency::FromInt(280000) : Currency();
    Limit2 = regressive ? Currency::FromInt(600000) : Currency();
    return AutoReload ? Load() : true;
}

QString TRptLst::RegCondition(const QString& column) const
{
    // Branch 0 also covers rows stored with a null Reg. Load, ReadVersion and Save share this
    // condition, so they agree on which rows belong to the list.
    return Reg == 0 ? QStringLiteral("COALESCE(") + column + QStringLiteral(",0)=0") : column + u'=' + SqlInt(Reg);
}

bool TRptLst::Load()
{
    // Cleared before the query, so a failed load leaves the list empty and not filled with another
    // month's lines.
    items_.clear();
    if (!period_.isValid())
        return true;
    // The outer join keeps lines whose IncCode has no type. Save deletes the whole month and
    // writes back what the list holds, so a line dropped here would be lost on the next save.
    QStringList sql{
        QStringLiteral("SELECT Lst.IncCode,Inc.Shifr,EXTRACT(MONTH FROM Lst.LstMY)::int AS iMonth,Lst.LstSum"),
        QStringLiteral("FROM ") + TableName + QStringLiteral(" Lst"),
        QStringLiteral("LEFT OUTER JOIN IncTypes Inc ON Inc.IncKey=Lst.IncCode")};
    if (Cumulative) {
        sql << QStringLiteral("WHERE Lst.LstMY>=") + RptDateSql(QDate(period_.year(), 1, 1))
            << QStringLiteral("AND Lst.LstMY<=") + RptDateSql(period_)
            << QStringLiteral("AND ") + RegCondition(QStringLiteral("Lst.Reg"))
            << QStringLiteral("ORDER BY Inc.Shifr, iMonth, Lst.ID");
    } else {
        sql << QStringLiteral("WHERE Lst.LstMY=") + RptDateSql(period_)
            << QStringLiteral("AND ") + RegCondition(QStringLiteral("Lst.Reg"))
            << QStringLiteral("ORDER BY Inc.Shifr, Lst.ID");
    }
    TLwQuery query;
    query.SetSql(sql);
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TEsnRptLstItem item;
        item.IncCode = query.Field(0).AsInteger();
        item.Shifr = query.Field(1).AsString();
        item.iMonth = query.Field(2).AsInteger();
        item.LstSum = query.Field(3).AsCurrency();
        // With counts of 10, 11 and 12 for January to March, a cumulative March list keeps the 12
        // alone; adding them would show 33 persons.
        if (Cumulative && item.iMonth != period_.month() && IsHeadCountKey(item.Shifr))
            continue;
        items_.append(item);
    }
    query.Close();
    // A cumulative list is not saved, so it needs no version.
    if (Cumulative)
        return true;
    return ReadVersion(query, version_);
}

bool TRptLst::ReadVersion(TLwQuery& query, QString& version) const
{
    // The version is a hash of the row IDs and does not see the sums. It works because Save
    // deletes and inserts rows instead of updating them; a sum updated in place would leave the
    // version as it was. An aggregate without GROUP BY returns one row even when the month has no
    // lines, so field 0 can be read without a check.
    query.SetSql({QStringLiteral("SELECT COALESCE(md5(string_agg(ID::text, ',' ORDER BY ID)), '') FROM ") + TableName,
                  QStringLiteral("WHERE LstMY=") + RptDateSql(period_) + QStringLiteral(" AND ")
                      + RegCondition(QStringLiteral("Reg"))});
    if (!TryRunQuery(&query, true))
        return false;
    version = query.Field(0).AsString();
    query.Close();
    return true;
}

bool TRptLst::Save()
{
    // A cumulative list mixes the lines of several months, and the INSERT below would put them all
    // under the report month. Skipping the save counts as success.
    if (Cumulative || !period_.isValid())
        return true;
    // The month is replaced as a whole, so a line removed from the list disappears from the table
    // as well. For branch 0, rows with a null Reg are deleted too and come back with Reg 0.
    QStringList statements{QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE LstMY=")
                           + RptDateSql(period_) + QStringLiteral(" AND ") + RegCondition(QStringLiteral("Reg"))
                           + u';'};
    for (const TEsnRptLstItem& item : items_)
        // The full four decimals: a stored figure is never rounded on the way.
        statements.append(QStringLiteral("INSERT INTO ") + TableName
                          + QStringLiteral(" (IncCode,LstMY,LstSum,Reg) VALUES (") + SqlInt(item.IncCode) + u','
                          + RptDateSql(period_) + u',' + SqlCurr(item.LstSum) + u',' + SqlInt(Reg)
                          + QStringLiteral(");"));
    // One save of a month and branch at a time; a save that finds the lines
    // changed since this list read them writes nothing.
    TLwQuery query;
    // The lock number joins year, month and branch: March 2009 of branch 7 gives 200903007.
    // Branches whose numbers differ by a multiple of 1000 share a lock, which merely makes one
    // save wait for the other.
    return RunIfUnchanged(
        query, WorkLockSql(TableName, (period_.year() * 100 + period_.month()) * 1000 + Reg % 1000),
        [this](TLwQuery& q, QString& version) { return ReadVersion(q, version); }, version_, statements,
        QStringLiteral("Строки отчета за этот месяц тем временем изменил другой пользователь. Изменения не "
                       "сохранены: откройте отчет заново."),
        version_);
}

Currency TRptLst::Value(const QString& key) const
{
    const TIncType* keys = Keys();
    const TIncTypeItem* row = keys ? keys->FindItem(key) : nullptr;
    if (!row)
        return Currency();
    // Adds up all lines of the key, since a cumulative list holds one or more per month. An
    // unknown key gives 0, the same as a key without lines.
    Currency sum;
    for (const TEsnRptLstItem& item : items_)
        if (item.IncCode == row->IncKey)
            sum += item.LstSum;
    return sum;
}

void TRptLst::SetValue(const QString& key, Currency amount)
{
    const TIncType* keys = Keys();
    const TIncTypeItem* row = keys ? keys->FindItem(key) : nullptr;
    if (!row)
        return;
    // The first line of the key takes the amount and the others go, so Value then returns just
    // this amount: lines of 100 and 50 set to 120 become a single 120. A zero amount removes them
    // all, because zero lines are not kept.
    bool kept = false;
    for (int i = 0; i < items_.size();) {
        if (items_[i].IncCode != row->IncKey) {
            ++i;
            continue;
        }
        if (amount != Currency() && !kept) {
            items_[i].LstSum = amount;
            kept = true;
            ++i;
        } else {
            // The index stays, as the next line has moved into this place.
            items_.removeAt(i);
        }
    }
    if (!kept && amount != Currency())
        items_.append({row->Shifr, row->IncKey, period_.month(), amount});
}

void TRptLst::MergeMonth(const TRptLst& other)
{
    if (!Cumulative)
        return;
    const int month = other.PeriodMonth();
    // The month's old lines go first, so merging the same month again replaces it and does not
    // count it twice.
    items_.removeIf([month](const TEsnRptLstItem& item) { return item.iMonth == month; });
    for (const TEsnRptLstItem& item : other.items_) {
        if (item.LstSum == Currency())
            continue;
        // Keeps the rule of Load: head counts are taken from the report month alone, while sums
        // are taken from whichever month is merged.
        if (item.iMonth == PeriodMonth() || !IsHeadCountKey(item.Shifr))
            items_.append(item);
    }
}

QString TRptLst::FigureText(Currency value)
{
    // As the lists show amounts, kopecks and all; an empty cell for none.
    return FormatDisplayNumber(QStringLiteral("#,##0.00;-#,##0.00; "), value.ToDouble());
}

QString TRptLst::CountText(qint64 count)
{
    return FormatDisplayNumber(QStringLiteral("#,##0;-#,##0; "), double(count));
}

// ---------------------------------------------------------------------------
// TEsnRptLst

TEsnRptLst::TEsnRptLst(const TIncCatalogue* catalogue)
    : TRptLst(kIncKindEsnLine, QStringLiteral("IncEsnRptLst"), catalogue)
{}

int TEsnRptLst::FigureLineOfRow(int row)
{
    static const int lines[] = {10, 20, 21, 22, 30, 31, 32, 40};
    return row >= 0 && row < 8 ? lines[row] : 0;
}

Currency TEsnRptLst::Figure(int line, int column) const
{
    // Columns 0 to 2 are bases, 3 to 6 taxes and 7 to 9 head counts. Column 2 reads the same
    // "BaseFB_" keys as column 0, and column 9 the same counts as column 7.
    const bool fss = column == 1;
    const bool base = column == 0 || column == 1 || column == 2;
    auto baseKey = [fss](const char* prefix) {
        return QString::fromLatin1(prefix) + (fss ? QStringLiteral("BaseFSS") : QStringLiteral("BaseFB_"));
    };
    auto VB = [&](const char* prefix) { return Value(baseKey(prefix)); };
    auto VC = [&](const char* prefix) {
        return Value(QString::fromLatin1(prefix) + (fss ? QStringLiteral("CountFS") : QStringLiteral("CountFB")));
    };
    // Head counts: columns 7 and 9 of the federal budget, 8 of the fund.
    auto countColumn = [&](const char* prefix) -> Currency {
        if (column < 7 || column > 9)
            return Currency();
        return Value(QString::fromLatin1(prefix)
                     + (column == 8 ? QStringLiteral("CountFS") : QStringLiteral("CountFB")));
    };
    // Taxes: columns 3 … 6 by fund ("TaxFB_____", "300TxFFOMS", ...).
    auto taxColumn = [&](const char* prefix) -> Currency {
        static const char* const funds[] = {"FB", "FSS", "FFOMS", "TFOMS"};
        // The caller must have checked that the column is 3 to 6, as it indexes the funds
        // directly. "300Tx" with column 3 gives "300TxFB___".
        return Value((QString::fromLatin1(prefix) + QString::fromLatin1(funds[column - 3])).leftJustified(10, u'_'));
    };
    const bool C = Cumulative;
    switch (line) {
    case 10:
        if (base)
            return C ? VB("000") + VB("100") - PersonsTimes(VC("300"), Limit1) - PersonsTimes(VC("600"), Limit1)
                     : VB("000");
        if (column >= 3 && column <= 6)
            return taxColumn("Tax");
        return countColumn("000");
    case 20:
        if (base)
            return C ? Figure(21, column) + Figure(22, column) : VB("300") + VB("100");
        if (column >= 3 && column <= 6)
            return taxColumn("300Tx");
        return countColumn("300");
    case 21:
        if (base)
            return C ? PersonsTimes(VC("300"), Limit1) : VB("100");
        return countColumn("300");
    case 22:
        if (base)
            return C ? VB("300") + VB("601") - PersonsTimes(VC("600"), Limit2 - Limit1) : VB("300");
        return Currency();
    case 30:
        if (base)
            return C ? Figure(31, column) + Figure(32, column) : VB("600") + VB("601");
        if (column >= 3 && column <= 6)
            return taxColumn("600Tx");
        return countColumn("600");
    case 31:
        if (base)
            return C ? PersonsTimes(VC("600"), Limit2) : VB("601");
        return countColumn("600");
    case 32:
        return base ? VB("600") : Currency();
    case 40:
        return Figure(10, column) + Figure(20, column) + Figure(30, column);
    default:
        return Currency();
    }
}

bool TEsnRptLst::IsFigureNotApplicable(int line, int column)
{
    return (line == 22 || line == 32) && column >= 7 && column <= 9;
}

bool TEsnRptLst::IsFigureReadOnly(int line, int column)
{
    return IsFigureNotApplicable(line, column) || line == 21 || line == 22 || line == 31 || line == 32 || line == 40
           || column == 2 || column == 9;
}

void TEsnRptLst::SetFigure(int line, int column, Currency amount)
{
    static const struct {
        int line;
        int column;
        const char* key;
    } keys[] = {
        {10, 0, "000BaseFB_"}, {10, 1, "000BaseFSS"}, {10, 3, "TaxFB_____"}, {10, 4, "TaxFSS____"},
        {10, 5, "TaxFFOMS__"}, {10, 6, "TaxTFOMS__"}, {10, 7, "000CountFB"}, {10, 8, "000CountFS"},
        {20, 3, "300TxFB___"}, {20, 4, "300TxFSS__"}, {20, 5, "300TxFFOMS"}, {20, 6, "300TxTFOMS"},
        {20, 7, "300CountFB"}, {20, 8, "300CountFS"}, {21, 0, "100BaseFB_"}, {21, 1, "100BaseFSS"},
        {21, 7, "300CountFB"}, {21, 8, "300CountFS"}, {22, 0, "300BaseFB_"}, {22, 1, "300BaseFSS"},
        {30, 0, "600BaseFB_"}, {30, 1, "600BaseFSS"}, {30, 3, "600TxFB___"}, {30, 4, "600TxFSS__"},
        {30, 5, "600TxFFOMS"}, {30, 6, "600TxTFOMS"}, {30, 7, "600CountFB"}, {30, 8, "600CountFS"},
    };
    for (const auto& k : keys)
        if (k.line == line && k.column == column) {
            SetValue(QString::fromLatin1(k.key), amount);
            return;
        }
}

Currency TEsnRptLst::ReportLine(int line, int fund) const
{
    auto V = [this](const char* key) { return Value(QString::fromLatin1(key)); };
    switch (line) {
    case 100:
        // Fund 3 takes its base from column 1, the other funds from column 0.
        return Figure(40, fund == 3 ? 1 : 0);
    case 200:
        // Funds 2 to 5 lie in the tax columns 3 to 6, hence the shift by one.
        return fund >= 2 && fund <= 5 ? Figure(40, fund + 1) : Currency();
    case 300:
        return V("Insurance_");
    case 400:
        return V("Advantage_");
    case 600:
        return fund == 2 ? ReportLine(200, fund) - ReportLine(300, fund) - ReportLine(500, fund)
                         : ReportLine(200, fund) - ReportLine(400, fund);
    case 700:
        return V("SpendFSS__");
    case 800:
        return V("RepayFSS__");
    case 900:
        return ReportLine(600, fund) - ReportLine(700, fund) + ReportLine(800, fund);
    case 1000:
        return V("FromProfit");
    case 1100:
        // For fund 3 the difference between the two bases is added: 10 stored, with bases of 500
        // for fund 2 and 450 for fund 3, gives 60.
        return fund == 3 ? V("NoTax__238") + ReportLine(100, 2) - ReportLine(100, 3) : V("NoTax__238");
    case 1200:
        return V("NoTax_2452");
    case 1300:
        return V("NoTax_2453");
    default:
        return Currency();
    }
}

bool TEsnRptLst::IsReportLineNotApplicable(int line, int fund) const
{
    if ((line == 300 || line == 310 || line == 1300) && fund != 2)
        return true;
    return (line == 700 || line == 710 || line == 800 || line == 810 || line == 900 || line == 910) && fund != 3;
}

bool TEsnRptLst::IsReportLineReadOnly(int line, int fund) const
{
    if (IsReportLineNotApplicable(line, fund))
        return true;
    if (line == 100 || line == 200 || line == 400 || line == 500 || line == 600 || line == 900)
        return true;
    // The keys of these lines carry no fund, so one stored amount serves all funds and is typed
    // under fund 2.
    return fund != 2 && (line == 1000 || line == 1100 || line == 1200);
}

void TEsnRptLst::SetReportLine(int line, int, Currency amount)
{
    static const struct {
        int line;
        const char* key;
    } keys[] = {{300, "Insurance_"},  {400, "Advantage_"},  {700, "SpendFSS__"},  {800, "RepayFSS__"},
                {1000, "FromProfit"}, {1100, "NoTax__238"}, {1200, "NoTax_2452"}, {1300, "NoTax_2453"}};
    for (const auto& k : keys)
        if (k.line == line)
            SetValue(QString::fromLatin1(k.key), amount);
}

// ---------------------------------------------------------------------------
// TStrahRptLst

TStrahRptLst::TStrahRptLst(const TIncCatalogue* catalogue)
    : TRptLst(kIncKindStrahLine, QStringLiteral("IncStrahRptLst"), catalogue)
{}

double TStrahRptLst::Rate(TRate rate) const
{
    const int year = PeriodYear();
    // The rates change with 2008 and with 2010. From 2010 three rows are 0 and the limits are 0
    // too, so no split at the limits remains.
    const int column = year < 2008 ? 0 : year < 2010 ? 1 : 2;
    static const double rates[6][3] = {
        {0.14, 0.14, 0.2},  {0.055, 0.055, 0}, {0.10, 0.08, 0.14},
        {0.04, 0.06, 0.06}, {0.039, 0.031, 0}, {0.016, 0.024, 0},
    };
    // The enum value is the row number, so the rows must stay in the order of TRate.
    return rates[rate][column];
}

Currency TStrahRptLst::Rated(TRate rate, Currency base) const
{
    return base.MulRounded(Rate(rate));
}

Currency TStrahRptLst::Figure(int line, int column) const
{
    auto V = [this](const QString& key) { return Value(key); };
    // The keys of the persons born up to 1966 (columns 0 … 2) or later.
    const bool young = column >= 3;
    const QString g = young ? QStringLiteral("67") : QStringLiteral("66");
    // The age goes between prefix and suffix and the key is padded to ten: "280Base" gives
    // "280Base66_" or "280Base67_".
    auto K = [&](const char* prefix, const char* suffix) {
        QString key = QString::fromLatin1(prefix) + g + QString::fromLatin1(suffix);
        return key.leftJustified(10, u'_');
    };
    const bool C = Cumulative;
    // The width of the middle band, 320000 before 2010.
    const Currency W = Limit2 - Limit1;
    const TRate partRate = column == 5 ? R67n : R67s;
    const TRate partRateHigh = column == 5 ? R67nh : R67sh;
    const TRate rate = young ? partRate : R66;
    const TRate rateHigh = young ? partRateHigh : R66h;
    const bool isBase = column == 0 || column == 3;
    const bool isCount = column == 2 || column == 6;
    const char* money = column == 5 ? "Nakop" : "Strah";
    switch (line) {
    // As in the social tax list, the cumulative base leaves out everyone counted in the two higher
    // bands, at Limit1 per person.
    case 100:
        if (isBase)
            return C ? V(K("Base", "")) + V(K("280Base", "")) - PersonsTimes(V(K("300Count", "")), Limit1)
                           - PersonsTimes(V(K("600Count", "")), Limit1)
                     : V(K("Base", ""));
        if (isCount)
            return V(K("Count", ""));
        // Cumulatively the contributions are worked out from the derived base of the same age
        // group; the stored monthly amounts are used just for a single month.
        return C ? Rated(rate, Figure(100, young ? 3 : 0)) : V(K(money, ""));
    case 200:
        if (isCount)
            return V(K("300Count", ""));
        if (C)
            return Figure(210, column) + Figure(220, column);
        if (isBase)
            return V(K("280Base", "")) + V(K("300Base", "")) + V(K("601Base", ""));
        return V(K((std::string("300") + money).c_str(), ""));
    case 210:
        if (isCount)
            return Currency();
        if (isBase)
            return C ? PersonsTimes(V(K("300Count", "")), Limit1) : V(K("280Base", ""));
        // In both modes this part is the rate times its base, as Figure reads no stored
        // contribution for it.
        return C ? Rated(rate, PersonsTimes(V(K("300Count", "")), Limit1)) : Rated(rate, V(K("280Base", "")));
    case 220:
        if (isCount)
            return Currency();
        if (isBase) {
            const Currency sum = V(K("300Base", "")) + V(K("601Base", ""));
            return C ? sum - PersonsTimes(V(K("600Count", "")), W) : sum;
        }
        return C ? Rated(rateHigh, Figure(220, young ? 3 : 0)) : Figure(200, column) - Figure(210, column);
    case 300:
        if (isCount)
            return V(K("600Count", ""));
        if (isBase)
            return V(K("600Base", "")) + (C ? PersonsTimes(V(K("600Count", "")), Limit2) : Currency());
        if (C) {
            const Currency count = V(K("600Count", ""));
            // Contributions stop growing at Limit2, so each person adds a fixed amount and the
            // "600" base plays no part. Two persons are charged the lower band's rate on 560000
            // and the higher band's rate on 640000.
            return Rated(rate, PersonsTimes(count, Limit1)) + Rated(rateHigh, PersonsTimes(count, W));
        }
        return V(K((std::string("600") + money).c_str(), ""));
    case 400:
        return Figure(100, column) + Figure(200, column) + Figure(300, column);
    default:
        return Currency();
    }
}

void TStrahRptLst::SetFigure(int line, int column, Currency amount)
{
    static const char* const l100[] = {"Base66____", "Strah66___", "Count66___", "Base67____",
                                       "Strah67___", "Nakop67___", "Count67___"};
    static const char* const l200[] = {nullptr,      "300Strah66", "300Count66", nullptr,
                                       "300Strah67", "300Nakop67", "300Count67"};
    static const char* const l210[] = {"280Base66_", "280Strah66", nullptr, "280Base67_",
                                       "280Strah67", "280Nakop67", nullptr};
    static const char* const l220[] = {"300Base66_", "300Strah66", "300Count66", "300Base67_",
                                       "300Strah67", "300Nakop67", "300Count67"};
    static const char* const l300[] = {"600Base66_", "600Strah66", "600Count66", "600Base67_",
                                       "600Strah67", "600Nakop67", "600Count67"};
    // Guards the tables, which have seven entries each.
    if (column < 0 || column > 6)
        return;
    const char* key = nullptr;
    switch (line) {
    case 100:
        key = l100[column];
        break;
    case 200:
        key = l200[column];
        break;
    case 210:
        key = l210[column];
        break;
    case 220:
        key = l220[column];
        break;
    case 300:
        key = l300[column];
        break;
    default:
        break;
    }
    if (key)
        SetValue(QString::fromLatin1(key), amount);
}

void TStrahRptLst::SetPaid(int line, int type, Currency amount)
{
    if (line != 100)
        return;
    if (type == 1)
        SetValue(QStringLiteral("PayStrah__"), amount);
    else if (type == 2)
        SetValue(QStringLiteral("PayNakop__"), amount);
}

Currency TStrahRptLst::ReportLine(int line, int type) const
{
    switch (line) {
    case 100:
        return type == 0 ? Figure(400, 0) : type == 1 ? Figure(400, 3) : Figure(400, 0) + Figure(400, 3);
    case 200:
        return ReportLine(210, type) + ReportLine(220, type);
    case 210:
        return type == 0 ? Figure(400, 1) : type == 1 ? Figure(400, 4) : Figure(400, 1) + Figure(400, 4);
    case 220:
        // The older persons have no funded part, so both ages together equal the younger alone.
        return type == 0 ? Currency() : Figure(400, 5);
    case 300:
        if (type == 0)
            return ReportLine(300, 1) + ReportLine(300, 2);
        return Value(type == 1 ? QStringLiteral("PayStrah__") : QStringLiteral("PayNakop__"));
    case 400:
        if (type == 0)
            return ReportLine(400, 1) + ReportLine(400, 2);
        // Paid minus charged, with the charges of both age groups: 900 paid against 1000 charged
        // gives -100, so an amount still owed is negative.
        return type == 1 ? ReportLine(300, 1) - ReportLine(210, 2) : ReportLine(300, 2) - ReportLine(220, 2);
    default:
        return Currency();
    }
}

bool TStrahRptLst::IsReportLineReadOnly(int line, int type) const
{
    // The two paid parts can be typed; their total and every other line are derived.
    return !(line == 300 && (type == 1 || type == 2));
}

bool TStrahRptLst::IsReportLineNotApplicable(int, int) const
{
    return false;
}

void TStrahRptLst::SetReportLine(int line, int type, Currency amount)
{
    // The payments grid addresses its first row as line 100.
    SetPaid(line == 300 ? 100 : line, type, amount);
}

// ---------------------------------------------------------------------------
// TPfrRptLst

TPfrRptLst::TPfrRptLst(const TIncCatalogue* catalogue)
    : TRptLst(kIncKindPfrLine, QStringLiteral("IncPfrRptLst"), catalogue)
{}

const QList<int>& TPfrRptLst::GridCodes()
{
    // The second half repeats the first with 100 added, for the persons with a certificate. Each
    // half ends with its head count, code 1 or 2.
    static const QList<int> codes{200, 201, 202, 210, 211, 212, 214, 215, 216, 217, 218, 220, 221,
                                  230, 241, 242, 243, 244, 1,   300, 301, 302, 310, 311, 312, 314,
                                  315, 316, 317, 318, 320, 321, 330, 341, 342, 343, 344, 2};
    return codes;
}

Currency TPfrRptLst::Figure(int code) const
{
    // The keys are those PfrLineKey builds, padding included; a key spelled differently would
    // silently read as 0.
    auto V = [this](const char* key) { return Value(QString::fromLatin1(key)); };
    switch (code) {
    case 1:
        return V("AllCnt____");
    case 2:
        return V("AllCntI___");
    case 200:
        return Figure(201) + Figure(202);
    case 201:
        return V("AllSum66__");
    case 202:
        return V("AllSum67__");
    case 210:
        return Figure(211) + Figure(212);
    case 211:
        return V("NoTax166__");
    case 212:
        return V("NoTax167__");
    case 216:
        return Figure(217) + Figure(218);
    case 217:
        return Figure(201) - Figure(211) - Figure(214) - Figure(220);
    case 218:
        return Figure(202) - Figure(212) - Figure(215) - Figure(221);
    case 220:
        return V("Base66____") + V("NoTax266__");
    case 221:
        return V("Base67____") + V("NoTax267__");
    case 230:
        return Figure(220) + Figure(221);
    case 241:
        return V("Strah66___") + V("Strah67___");
    case 242:
        return V("Nakop67___");
    case 243:
        return V("FFoms_____");
    case 244:
        return V("TFoms_____");
    case 300:
        return Figure(301) + Figure(302);
    case 301:
        return V("AllSum66I_");
    case 302:
        return V("AllSum67I_");
    case 311:
        return V("NoTax166I_");
    case 312:
        return V("NoTax167I_");
    case 320:
        return V("Base66I___") + V("NoTax266I_");
    case 321:
        return V("Base67I___") + V("NoTax267I_");
    case 341:
        return V("Strah66I__") + V("Strah67I__");
    case 342:
        return V("Nakop67I__");
    case 343:
        return V("FFomsI____");
    case 344:
        return V("TFomsI____");
    default:
        return Currency();
    }
}

namespace {

// The key of an entered section-1 line (100 the opening balance, 120 the
// additional assessment, 140 the payment) of a part: the part's suffix after
// "Ost", "Dop" or "Pay"; empty for other lines and parts.
QString EnteredLineKey(int line, int part, const char* const (&parts)[4])
{
    // Keeps the index inside the four names. The empty key returned here tells SetReportLine to
    // store nothing.
    if (part < 0 || part > 3)
        return QString();
    const char* prefix = line == 100 ? "Ost" : line == 120 ? "Dop" : line == 140 ? "Pay" : nullptr;
    if (!prefix)
        return QString();
    return (QString::fromLatin1(prefix) + QString::fromLatin1(parts[part])).leftJustified(10, u'_');
}

QString PfrTypeKey(int line, int type)
{
    static const char* const parts[] = {"Strah", "Nakop", "FFoms", "TFoms"};
    // Types 3 to 6 become parts 0 to 3; other types fall outside and get the empty key.
    return EnteredLineKey(line, type - 3, parts);
}

} // namespace

Currency TPfrRptLst::ReportLine(int line, int type) const
{
    if (type < 3 || type > 6)
        return Currency();
    switch (line) {
    case 100:
    case 120:
    case 140:
        return Value(PfrTypeKey(line, type));
    case 110:
        // Adds the persons without and with a certificate: type 5 reads figures 243 and 343.
        return Figure(241 + type - 3) + Figure(341 + type - 3);
    case 130:
        return ReportLine(100, type) + ReportLine(110, type) + ReportLine(120, type);
    case 150:
        // What is still owed at the end: an opening balance of 100, 500 charged and 20 assessed,
        // less 550 paid, leaves 70.
        return ReportLine(130, type) - ReportLine(140, type);
    default:
        return Currency();
    }
}

void TPfrRptLst::SetReportLine(int line, int type, Currency amount)
{
    if (const QString key = PfrTypeKey(line, type); !key.isEmpty())
        SetValue(key, amount);
}

// ---------------------------------------------------------------------------
// TRsvRptLst

TRsvRptLst::TRsvRptLst(const TIncCatalogue* catalogue)
    : TRptLst(kIncKindRsvLine, QStringLiteral("IncRsvRptLst"), catalogue)
{}

const QList<int>& TRsvRptLst::GridCodes()
{
    static const QList<int> codes{200, 201, 202, 203, 204, 205, 206, 207, 208, 210, 211, 212, 213, 214, 215};
    return codes;
}

Currency TRsvRptLst::Figure(int code) const
{
    // Codes 200 and 210, 201 and 211, 203 and 213, and 204 and 214 are pairs that show one amount
    // in both blocks of the grid.
    auto V = [this](const char* key) { return Value(QString::fromLatin1(key)); };
    switch (code) {
    case 1:
        return V("AllCnt____");
    case 2:
        return V("AllCntI___");
    case 200:
    case 210:
        return V("AllSum____");
    case 201:
    case 211:
        return V("NoTax1____");
    case 203:
    case 213:
        return V("SumPred___");
    case 204:
    case 214:
        return Figure(200) - Figure(201) - Figure(202) - Figure(203);
    case 205:
        return V("All_______");
    case 206:
        return V("AllPred___");
    case 207:
        // Persons without and with a certificate together.
        return Figure(1) + Figure(2);
    case 208:
        return V("AllCntPrev");
    case 215:
        return V("Med_______");
    case 300:
        return V("DopAll____");
    case 301:
        return V("DopMed____");
    default:
        return Currency();
    }
}

namespace {

// The types are not consecutive, so they are mapped to the order of the names in RsvTypeKey; -1
// leads to an empty key there.
int RsvTypeIndex(int type)
{
    switch (type) {
    case 3:
        return 0;
    case 4:
        return 1;
    case 5:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

QString RsvTypeKey(int line, int type)
{
    static const char* const parts[] = {"All", "Strah", "Nakop", "Med"};
    return EnteredLineKey(line, RsvTypeIndex(type), parts);
}

} // namespace

Currency TRsvRptLst::ReportLine(int line, int type) const
{
    const int index = RsvTypeIndex(type);
    if (index < 0)
        return Currency();
    switch (line) {
    case 100:
    case 140:
        return Value(RsvTypeKey(line, type));
    case 110:
        // Charges arise for types 3 and 8 alone; types 4 and 5 have none, so their balance moves
        // through the entered lines.
        return index == 0 ? Figure(205) + Figure(206) : index == 3 ? Figure(215) : Currency();
    case 120:
        // Figures 300 and 301 read "DopAll____" and "DopMed____", the same keys SetReportLine
        // writes for types 3 and 8, so an entered amount shows up here too.
        return index == 0 ? Figure(300) : index == 3 ? Figure(301) : Value(RsvTypeKey(line, type));
    case 130:
        return Sum({ReportLine(100, type), ReportLine(110, type), ReportLine(120, type)});
    case 150:
        return ReportLine(130, type) - ReportLine(140, type);
    default:
        return Currency();
    }
}

void TRsvRptLst::SetReportLine(int line, int type, Currency amount)
{
    if (const QString key = RsvTypeKey(line, type); !key.isEmpty())
        SetValue(key, amount);
}

// ---------------------------------------------------------------------------
// Line codes and captions

int EsnLineCode(int index, bool split)
{
    // Without the split, rows are plain hundreds. With it, rows 0 to 17 alternate between a line
    // and its last-quarter line: 0 is 100, 1 is 110, 17 is 910. From row 18, which is 1000, each
    // row is a line of its own again.
    if (!split)
        return (index + 1) * 100;
    if (index <= 17)
        return (index / 2 + 1) * 100 + (index % 2 == 1 ? 10 : 0);
    return (index - 8) * 100;
}

int StrahLineCode(int row)
{
    static const int codes[] = {100, 200, 210, 220, 300, 400};
    return row >= 0 && row < 6 ? codes[row] : 0;
}

int LineCode100(int n, bool half)
{
    // 3 gives 300, or 310 with half.
    return n * 100 + (half ? 10 : 0);
}

int LineCode10(int n, bool half)
{
    // 2 gives 120, or 130 with half.
    return n * 10 + 100 + (half ? 10 : 0);
}

int PaidLineCode(int type, bool lastQuarter)
{
    // Just the paid line, type 1, has a separate last-quarter row; for type 2 the flag makes no
    // difference.
    if (type == 1)
        return lastQuarter ? 11 : 10;
    return type == 2 ? 15 : 0;
}

QString RptLineCaption(int code)
{
    if (code % 100 == 10)
        return QStringLiteral("   за последний квартал");
    switch (code) {
    case 100:
        return QStringLiteral("База для начисления страховых взносов");
    case 200:
        return QStringLiteral("Начислено авансовых платежей по страховым взносам");
    case 300:
        return QStringLiteral("Начислено авансовых платежей на страховую часть трудовой пенсии");
    case 400:
        return QStringLiteral("Начислено авансовых платежей на накопительную часть трудовой пенсии");
    default:
        return QString();
    }
}

QString PaidLineCaption(int code)
{
    // These are the codes PaidLineCode gives; its 0 for other types ends in an empty caption.
    switch (code) {
    case 10:
        return QStringLiteral("Уплачено авансовых платежей по страховым взносам на обязательное пенсионное "
                              "страхование");
    case 11:
        return QStringLiteral("   за последний квартал");
    case 15:
        return QStringLiteral("Разница между уплаченными суммами авансовых платежей и суммой авансовых платежей по "
                              "страховым взносам, подлежащей уплате");
    default:
        return QString();
    }
}

QString GetQuarterPeriodName(int quarter)
{
    // The names describe the span from January to the end of the quarter, so quarter 3 reads as
    // nine months. A number outside 1 to 4 gives an empty name.
    switch (quarter) {
    case 1:
        return QStringLiteral("квартальный");
    case 2:
        return QStringLiteral("за полугодие");
    case 3:
        return QStringLiteral("за 9 месяцев");
    case 4:
        return QStringLiteral("за год");
    default:
        return QString();
    }
}
