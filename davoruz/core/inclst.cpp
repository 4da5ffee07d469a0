/*
 * Holds one tax card's monthly amounts and derives the tax pages' rows from them. SetCard loads
 * the lines of the kinds GetKinds names, the setters change them in memory, and Save replaces the
 * stored lines unless another user has changed them meanwhile. An amount is imported (SrcId 0) or
 * a correction (SrcId 1), and most reads pass through SumOfLines, which picks by month, code,
 * branch and source. The setters turn a shown amount into the correction that produces it. Month 0
 * lies before January, and the row functions take month 13 as the whole year.
 */
#include "davoruz/core/inclst.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incmoney.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <algorithm>

namespace {

QString KindList(const QList<int>& kinds)
{
    // Gives "0,2,4,18" for the kinds of TIncLst. The callers put it inside IN (), so GetKinds must
    // name at least one kind.
    QStringList list;
    for (int kind : kinds)
        list.append(SqlInt(kind));
    return list.join(u',');
}

// What identifies the card's stored lines of the kinds: every save writes
// new rows, so another user's save between a load and a save changes it.
QString LinesVersionSql(int cardCode, const QString& kinds)
{
    // Sorting by ID makes the same rows give the same digest. string_agg gives NULL for a card
    // without lines, which COALESCE turns into a comparable text. Amounts are not part of the
    // digest, so rows updated in place would go unnoticed.
    return QStringLiteral("SELECT COALESCE(md5(string_agg(l.ID::text, ',' ORDER BY l.ID)), '') FROM IncLst l"
                          " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE l.CardCode=")
           + SqlInt(cardCode) + QStringLiteral(" AND t.Kind IN (") + kinds + u')';
}

bool CountsImported(int mode)
{
    return mode == kSourceImported || mode == kSourceBoth;
}

bool CountsCorrections(int mode)
{
    return mode == kSourceCorrections || mode == kSourceBoth;
}

} // namespace

TCustomIncLst::TCustomIncLst(const TIncCatalogue* catalogue) : UserReg(CurCou()), catalogue_(catalogue)
{}

TCustomIncLst::~TCustomIncLst() = default;

const TIncCatalogue* TCustomIncLst::Catalogue() const
{
    // The session's catalogue is fetched on each call instead of being stored, so a reload leaves
    // no stale pointer in the list.
    return catalogue_ ? catalogue_ : IncCatalogue();
}

const QList<int>* TCustomIncLst::GroupCodes(const QString& group) const
{
    const TIncCatalogue* catalogue = Catalogue();
    // Null when there is no catalogue as well as when the group is absent; the group sums treat
    // both as zero.
    return catalogue ? catalogue->Config.CodesOf(group) : nullptr;
}

bool TCustomIncLst::SetCard(int cardCode)
{
    // The old lines and their version go before the load, so a failed load does not show another
    // card's amounts. A code of 0 or less is a card not stored yet: it starts empty and Save gives
    // it its key.
    cardCode_ = cardCode;
    items_.clear();
    version_.clear();
    if (cardCode <= 0)
        return true;
    return Load();
}

bool TCustomIncLst::Load()
{
    TLwQuery query;
    // The condition on t.Kind drops lines whose code has no IncTypes row, despite the outer join.
    // The version query and the DELETE in Save join in the same way, so all three work on the same
    // rows.
    query.SetSql(
        {QStringLiteral("SELECT l.IncCode,t.Shifr,t.Kind,l.iMonth,l.LstSum,COALESCE(l.SrcId,0) AS SrcId,l.Reg"),
         QStringLiteral("FROM IncLst l"), QStringLiteral("LEFT OUTER JOIN IncTypes t ON t.IncKey=l.IncCode"),
         QStringLiteral("WHERE l.CardCode=") + SqlInt(cardCode_),
         QStringLiteral("AND t.Kind IN (") + KindList(GetKinds()) + u')',
         QStringLiteral("ORDER BY l.iMonth,l.IncCode,l.ID")});
    if (!TryRunQuery(&query, true))
        return false;
    for (query.First(); !query.Eof(); query.Next()) {
        TIncLstItem item;
        item.IncCode = query.Field(0).AsInteger();
        item.Shifr = query.Field(1).AsString();
        item.Kind = query.Field(2).AsInteger();
        item.iMonth = query.Field(3).AsInteger();
        item.LstSum = query.Field(4).AsCurrency();
        // Any source other than 1 is taken as imported.
        item.SrcId = query.Field(5).AsInteger() == 1 ? 1 : 0;
        item.Reg = query.Field(6).AsInteger();
        items_.append(item);
    }
    query.Close();
    return ReadVersion(query, version_);
}

bool TCustomIncLst::ReadVersion(TLwQuery& query, QString& version) const
{
    query.SetSql({LinesVersionSql(cardCode_, KindList(GetKinds()))});
    if (!TryRunQuery(&query, true))
        return false;
    // No check for an empty result is needed: an aggregate without GROUP BY gives exactly one row.
    version = query.Field(0).AsString();
    query.Close();
    return true;
}

bool TCustomIncLst::Save(int cardCode)
{
    // The argument counts just for a list without a card yet; a loaded list keeps the card it was
    // read from.
    if (cardCode_ <= 0)
        cardCode_ = cardCode;
    // The kinds limit the deletion because a card's lines are shared out among lists: TIncLst and
    // TEsnIncLst name different kinds, and saving one must leave the other's rows alone.
    QStringList statements{QStringLiteral("DELETE FROM IncLst lst USING IncTypes typ"),
                           QStringLiteral("WHERE lst.IncCode=typ.IncKey AND lst.CardCode=") + SqlInt(cardCode_),
                           QStringLiteral("AND typ.Kind IN (") + KindList(GetKinds()) + QStringLiteral(");")};
    // The rows are inserted anew even where nothing changed, and their new IDs are what other
    // users' version checks notice.
    for (const TIncLstItem& item : items_)
        statements.append(QStringLiteral("INSERT INTO IncLst (IncCode,CardCode,iMonth,LstSum,SrcId,Reg) VALUES (")
                          + SqlInt(item.IncCode) + u',' + SqlInt(cardCode_) + u',' + SqlInt(item.iMonth) + u','
                          + SqlCurr(item.LstSum) + u',' + SqlInt(item.SrcId) + u',' + SqlInt(item.Reg)
                          + QStringLiteral(");"));
    // One save of a card at a time; a save that finds the lines changed
    // since this list read them writes nothing.
    TLwQuery query;
    // version_ is both the version expected and the place for the new one, so after a successful
    // save the list can be saved again without loading.
    return RunIfUnchanged(
        query, WorkLockSql(QStringLiteral("IncLst"), cardCode_),
        [this](TLwQuery& q, QString& version) { return ReadVersion(q, version); }, version_, statements,
        QStringLiteral("Суммы карточки тем временем изменил другой пользователь. Изменения не сохранены: "
                       "откройте карточку заново."),
        version_);
}

void TCustomIncLst::AddLine(const TIncLstItem& item)
{
    items_.append(item);
}

// The one filter behind the monthly and group sums. With codes given, incKey is ignored. Both
// month limits are inclusive.
Currency TCustomIncLst::SumOfLines(int incKey, int fromMonth, int toMonth, const QList<int>* codes, bool byReg) const
{
    Currency sum;
    for (const TIncLstItem& item : items_) {
        if (item.iMonth < fromMonth || item.iMonth > toMonth)
            continue;
        if (codes ? !codes->contains(item.IncCode) : item.IncCode != incKey)
            continue;
        // The branch filter applies on request: MonthSum asks for it, while the group sums pass
        // false and take in all branches.
        if (byReg && RegFilter != 0 && item.Reg != RegFilter)
            continue;
        // With an imported 1000 and a correction of 200, kSourceBoth gives 1200, kSourceImported
        // 1000 and kSourceCorrections 200.
        if (item.SrcId == 1 ? CountsCorrections(SourceMode) : CountsImported(SourceMode))
            sum += item.LstSum;
    }
    return sum;
}

Currency TCustomIncLst::MonthSum(int incKey, int month) const
{
    return SumOfLines(incKey, month, month, nullptr, true);
}

// Takes imported lines whatever SourceMode says, because SetSum subtracts them from the amount the
// user sees.
Currency TCustomIncLst::ImportedSum(int incKey, int month) const
{
    Currency sum;
    for (const TIncLstItem& item : items_)
        if (item.IncCode == incKey && item.iMonth == month && item.SrcId == 0
            && (RegFilter == 0 || item.Reg == RegFilter))
            sum += item.LstSum;
    return sum;
}

Currency TCustomIncLst::SumByShifr(const QString& shifr, int month) const
{
    const TIncCatalogue* catalogue = Catalogue();
    // Groups are resolved first, so a group's code gives the lines posted to the group row itself;
    // the sum over its members is GroupMonthSum. An unknown code gives zero.
    const std::optional<int> key = catalogue ? catalogue->ResolveKey(shifr) : std::nullopt;
    return key ? MonthSum(*key, month) : Currency();
}

Currency TCustomIncLst::SumMonths(const QString& shifr, int n) const
{
    Currency sum;
    // Starts at January: amounts of month 0 are left out, and Duty adds them itself.
    for (int month = 1; month <= n; ++month)
        sum += SumByShifr(shifr, month);
    return sum;
}

Currency TCustomIncLst::GroupSumUpTo(int month, const QList<int>* codes) const
{
    // Without this return a null list would make SumOfLines look for the code 0 that is passed
    // below.
    if (!codes || codes->isEmpty())
        return Currency();
    // Starts at month 0, so amounts from before January count in the running total.
    return SumOfLines(0, 0, month, codes, false);
}

Currency TCustomIncLst::GroupSumInMonth(int month, const QList<int>* codes) const
{
    if (!codes || codes->isEmpty())
        return Currency();
    return SumOfLines(0, month, month, codes, false);
}

Currency TCustomIncLst::GroupMonthSum(const QString& group, int month) const
{
    return GroupSumInMonth(month, GroupCodes(group));
}

// Takes the amount as shown and stores the part the user's own correction must supply. With
// kSourceBoth, an imported 1000, another branch's correction of 50 and a value of 1200, the line
// gets 1200 - 1000 - 50 = 150. Entering 1050 leaves 0 and removes the line.
void TCustomIncLst::SetSum(int incKey, int month, Currency value)
{
    // With imported amounts alone on view, a correction would not show, so nothing is changed.
    if (SourceMode == kSourceImported)
        return;
    // The amount shown holds the corrections of the other branches too (of
    // all of them while no branch is chosen): the user's own line is what
    // remains, so a save of what is shown never adds them a second time.
    Currency others;
    for (const TIncLstItem& item : items_)
        if (item.SrcId == 1 && item.IncCode == incKey && item.iMonth == month && item.Reg != UserReg
            && (RegFilter == 0 || item.Reg == RegFilter))
            others += item.LstSum;
    Currency correction;
    // Past MonthLimit the correction stays zero, so the user's line for that month is removed
    // below instead of written.
    if (month <= MonthLimit)
        correction = (SourceMode == kSourceBoth ? value - ImportedSum(incKey, month) : value) - others;
    int index = -1;
    for (int i = 0; i < items_.size(); ++i) {
        const TIncLstItem& item = items_[i];
        // Lines of other branches and imported lines are left untouched; just the user's own
        // correction is looked for.
        if (item.Reg == UserReg && item.iMonth == month && item.SrcId == 1 && item.IncCode == incKey) {
            index = i;
            break;
        }
    }
    // A zero correction is not kept as a line.
    if (correction == Currency()) {
        if (index >= 0)
            items_.removeAt(index);
        return;
    }
    if (index < 0) {
        TIncLstItem line;
        line.IncCode = incKey;
        line.iMonth = month;
        line.SrcId = 1;
        line.Reg = UserReg;
        // The code and kind serve the list in memory; Save writes neither, so a key without a
        // catalogue row simply leaves them unset.
        if (const TIncCatalogue* catalogue = Catalogue()) {
            int kind = 0;
            if (const TIncTypeItem* row = catalogue->FindLineItem(incKey, &kind)) {
                line.Shifr = row->Shifr;
                line.Kind = kind;
            }
        }
        items_.append(line);
        index = int(items_.size()) - 1;
    }
    // Replaces the amount rather than adding to it, since the correction was worked out from the
    // whole shown value.
    items_[index].LstSum = correction;
}

void TCustomIncLst::SetSumByShifr(const QString& shifr, int month, Currency value)
{
    // Stops before SetSum, which would remove an existing correction for a month past the limit.
    // Month 0 passes, as SetDuty needs.
    if (month > MonthLimit)
        return;
    const TIncCatalogue* catalogue = Catalogue();
    if (const std::optional<int> key = catalogue ? catalogue->ResolveKey(shifr) : std::nullopt)
        SetSum(*key, month, value);
}

void TCustomIncLst::SetGroupSum(const QString& group, int month, Currency value)
{
    const QList<int>* codes = GroupCodes(group);
    // The amount is posted to the first member, which is the one with the lowest IncKey in a
    // loaded catalogue.
    if (month <= MonthLimit && codes && !codes->isEmpty())
        SetSum(codes->first(), month, value);
}

// ---------------------------------------------------------------------------

QList<int> TIncLst::GetKinds() const
{
    // These kinds decide what is loaded, what the version covers and what Save deletes, so a line
    // of another kind must not be added to this list.
    return {kIncKindIncome, kIncKindDeduction, kIncKindTaxFigure, kIncKindGroup};
}

namespace {
const QString& DutyKey(int which)
{
    return which == 0 ? kKeyBeginDuty : kKeyEndDuty;
}
} // namespace

Currency TIncLst::Duty(int which) const
{
    // The duty is the sum of months 1 to MonthLimit plus the amount kept in month 0.
    return SumMonths(DutyKey(which), MonthLimit) + SumByShifr(DutyKey(which), 0);
}

void TIncLst::SetDuty(int which, Currency value)
{
    // Month 0 takes the remainder, so that Duty gives the value back: with 300 in the months and a
    // value of 1000 it gets 700. The result therefore depends on MonthLimit at the time of the
    // call.
    SetSumByShifr(DutyKey(which), 0, value - SumMonths(DutyKey(which), MonthLimit));
}

// Basic income less basic and standard deductions. The result may be negative; callers that need a
// floor apply NotBelowZero.
Currency TIncLst::TaxBase(int month, bool cumulative) const
{
    // Past the limit a single month is zero, while a running total is still given.
    if (month > MonthLimit && !cumulative)
        return Currency();
    if (cumulative)
        return GroupSumUpTo(month, GroupCodes(kGroupBasicIncome))
               - GroupSumUpTo(month, GroupCodes(kGroupBasicDeductions))
               - GroupSumUpTo(month, GroupCodes(kGroupStdDeductions));
    return GroupSumInMonth(month, GroupCodes(kGroupBasicIncome))
           - GroupSumInMonth(month, GroupCodes(kGroupBasicDeductions))
           - GroupSumInMonth(month, GroupCodes(kGroupStdDeductions));
}

Currency TIncLst::Tax13(int month, bool cumulative) const
{
    if (month > MonthLimit && !cumulative)
        return Currency();
    // The floor is put on the running base, not on each month, so a deduction unused in one month
    // lowers the tax of later ones.
    if (cumulative)
        return PercentInRoubles(NotBelowZero(TaxBase(month, true)), 13);
    // January takes the whole running tax, including what month 0 brings in.
    if (month == 1)
        return Tax13(1, true);
    // The difference of two running taxes makes the months add up to the running figure, and it
    // may be negative: a base of 1000 in January and 800 by February gives 130, then 104 - 130 =
    // -26.
    return Tax13(month, true) - Tax13(month - 1, true);
}

Currency TIncLst::BaseDiff(int month, bool cumulative) const
{
    if (month > MonthLimit && !cumulative)
        return Currency();
    Currency incomes;
    Currency deductions;
    // Unlike TaxBase, this leaves out the standard deductions and month 0.
    for (int m = cumulative ? 1 : month; m <= month; ++m) {
        incomes += GroupMonthSum(kGroupBasicIncome, m);
        deductions += GroupMonthSum(kGroupBasicDeductions, m);
    }
    const Currency diff = incomes - deductions;
    // Deductions above the income give zero while there is income: 500 against 800 shows 0. With
    // no income at all the negative amount stays: 0 against 800 shows -800.
    return diff < Currency() && incomes > Currency() ? Currency() : diff;
}

Currency TIncLst::CumulativeTax35(int month) const
{
    Currency base;
    // The months are summed before the floor is applied, so an unused prize deduction carries
    // forward: -1000 in January and 5000 in February make a base of 4000 and a tax of 1400.
    for (int m = 0; m <= month; ++m)
        base += GroupMonthSum(kGroupPrizes, m) - GroupMonthSum(kGroupPrizeDeduction, m)
                + GroupMonthSum(kGroupInsurance, m) + GroupMonthSum(kGroupInterest, m)
                + GroupMonthSum(kGroupLoanBenefit, m);
    return PercentInRoubles(NotBelowZero(base), 35);
}

Currency TIncLst::Tax35(int month, bool cumulative) const
{
    // Unlike Tax13, this gives zero past the limit for the running total too.
    if (month > MonthLimit)
        return Currency();
    if (cumulative || month == 1)
        return CumulativeTax35(month);
    return NotBelowZero(CumulativeTax35(month) - CumulativeTax35(month - 1));
}

Currency TIncLst::TaxFigure(int group, int which) const
{
    Currency calculated;
    Currency withheld;
    if (group == 2) {
        // These two cover all twelve months, whatever MonthLimit is.
        if (which == 4)
            return SumMonths(kKeyBasicExact, 12);
        if (which == 5)
            return SumMonths(kKeyBasicReturn, 12);
        calculated = Tax13(MonthLimit, true);
        withheld = SumMonths(kKeyBasicTax, MonthLimit);
    } else if (group == 1) {
        if (which > 3)
            return Currency();
        calculated = NotBelowZero(PercentInRoubles(SumMonths(kKeyDividends, MonthLimit), 6));
        withheld = SumMonths(kKeyDividendTax, MonthLimit);
    } else {
        return Currency();
    }
    // Selects calculated, withheld, still owed and withheld in excess. With 130 calculated and 100
    // withheld the last two are 30 and 0, and at most one of them is above zero.
    switch (which) {
    case 0:
        return calculated;
    case 1:
        return withheld;
    case 2:
        return NotBelowZero(calculated - withheld);
    case 3:
        return NotBelowZero(withheld - calculated);
    default:
        return Currency();
    }
}

QString TIncLst::TaxRowCaption(int row)
{
    static const QStringList captions{QStringLiteral("Налоговая база"),
                                      QStringLiteral("Исчислено"),
                                      QStringLiteral("Удержано"),
                                      QStringLiteral("Долг за налогоплат."),
                                      QStringLiteral("Долг за нал. агентом"),
                                      QStringLiteral("Сумма на взыскание"),
                                      QStringLiteral("Возвращено")};
    // Rows count from 1 as in BasicRow and DividendRow; PrizeRow has a numbering of its own.
    return row >= 1 && row <= captions.size() ? captions[row - 1] : QString();
}

Currency TIncLst::KeyRow(const QString& key, int month, bool cumulative) const
{
    return cumulative ? SumMonths(key, month) : SumByShifr(key, month);
}

Currency TIncLst::BasicRow(int month, int row, bool cumulative) const
{
    // Month 13 and above is the whole year.
    if (month >= 13) {
        switch (row) {
        case 2:
            return Tax13(12, true);
        case 4:
        case 5:
            // The yearly debts come from the running totals, because one month's shortfall may be
            // made up in another. With 100 calculated in each of two months and 50, then 150
            // withheld, the monthly debts add up to 50 while the year owes 0.
            return BasicRow(12, row, true);
        case 1:
        case 3:
        case 6:
        case 7: {
            if (cumulative)
                return BasicRow(12, row, true);
            Currency sum;
            for (int m = 1; m <= 12; ++m)
                sum += BasicRow(m, row, false);
            return sum;
        }
        default:
            return Currency();
        }
    }
    switch (row) {
    case 1: {
        const Currency base = TaxBase(month, cumulative);
        // The running base has a floor of zero, but a single month may be negative, so that the
        // months still add up.
        return cumulative ? NotBelowZero(base) : base;
    }
    case 2: {
        const Currency tax = Tax13(month, cumulative);
        return cumulative ? NotBelowZero(tax) : tax;
    }
    case 3:
        return KeyRow(kKeyBasicTax, month, cumulative);
    case 4:
        return NotBelowZero(BasicRow(month, 2, cumulative) - BasicRow(month, 3, cumulative));
    case 5:
        return NotBelowZero(BasicRow(month, 3, cumulative) - BasicRow(month, 2, cumulative));
    case 6:
        return KeyRow(kKeyBasicExact, month, cumulative);
    case 7:
        return KeyRow(kKeyBasicReturn, month, cumulative);
    default:
        return Currency();
    }
}

Currency TIncLst::DividendRow(int month, int row) const
{
    if (month >= 13) {
        // The yearly tax is taken from the yearly dividends and not from the monthly taxes, so any
        // rounding is done once. The other rows are sums of the months, debts included, so rows 4
        // and 5 can both be above zero here.
        if (row == 2)
            return PercentInRoubles(DividendRow(13, 1), 6, true);
        Currency sum;
        for (int m = 1; m <= 12; ++m)
            sum += DividendRow(m, row);
        return sum;
    }
    switch (row) {
    case 1:
        return SumByShifr(kKeyDividends, month);
    case 2:
        return PercentInRoubles(DividendRow(month, 1), 6, true);
    case 3:
        return SumByShifr(kKeyDividendTax, month);
    case 4:
        return NotBelowZero(DividendRow(month, 2) - DividendRow(month, 3));
    case 5:
        return NotBelowZero(DividendRow(month, 3) - DividendRow(month, 2));
    case 6:
        return SumByShifr(kKeyDividendExact, month);
    case 7:
        return SumByShifr(kKeyDividendReturn, month);
    default:
        return Currency();
    }
}

Currency TIncLst::PrizeRow(int month, int row) const
{
    if (month >= 13) {
        // The yearly tax is computed once from the yearly base in row 6, as DividendRow does with
        // row 1.
        if (row == 7)
            return PercentInRoubles(PrizeRow(13, 6), 35, true);
        Currency sum;
        for (int m = 1; m <= 12; ++m)
            sum += PrizeRow(m, row);
        return sum;
    }
    switch (row) {
    case 1:
        return GroupMonthSum(kGroupPrizes, month);
    case 2:
        return GroupMonthSum(kGroupInsurance, month);
    case 3:
        return GroupMonthSum(kGroupInterest, month);
    case 4:
        return GroupMonthSum(kGroupLoanBenefit, month);
    case 5:
        return GroupMonthSum(kGroupPrizeDeduction, month);
    case 6:
        // The base is the four kinds of income less the prize deduction, with no floor: 3000 and
        // 500 less 4000 give -500.
        return PrizeRow(month, 1) + PrizeRow(month, 2) + PrizeRow(month, 3) + PrizeRow(month, 4) - PrizeRow(month, 5);
    case 7:
        return PercentInRoubles(PrizeRow(month, 6), 35, true);
    case 8:
        return SumByShifr(kKeyPrizeTax, month);
    case 9:
        return NotBelowZero(PrizeRow(month, 7) - PrizeRow(month, 8));
    case 10:
        return NotBelowZero(PrizeRow(month, 8) - PrizeRow(month, 7));
    case 11:
        return SumByShifr(kKeyPrizeExact, month);
    case 12:
        return SumByShifr(kKeyPrizeReturn, month);
    default:
        return Currency();
    }
}

void TIncLst::SetBasicRow(int month, int row, Currency value)
{
    // Accepts the rows backed by a stored key. Base, calculated tax and debts are derived, so a
    // value for them is ignored.
    switch (row) {
    case 3:
        return SetSumByShifr(kKeyBasicTax, month, value);
    case 6:
        return SetSumByShifr(kKeyBasicExact, month, value);
    case 7:
        return SetSumByShifr(kKeyBasicReturn, month, value);
    default:
        return;
    }
}

void TIncLst::SetDividendRow(int month, int row, Currency value)
{
    // Row 1 can be set here, unlike in SetBasicRow, because the dividends are a single stored
    // figure.
    switch (row) {
    case 1:
        return SetSumByShifr(kKeyDividends, month, value);
    case 3:
        return SetSumByShifr(kKeyDividendTax, month, value);
    case 6:
        return SetSumByShifr(kKeyDividendExact, month, value);
    case 7:
        return SetSumByShifr(kKeyDividendReturn, month, value);
    default:
        return;
    }
}

void TIncLst::SetPrizeRow(int month, int row, Currency value)
{
    // The order must follow rows 1 to 5 of PrizeRow, so that a value is written to the group it is
    // read from.
    static const QString* const groups[] = {&kGroupPrizes, &kGroupInsurance, &kGroupInterest, &kGroupLoanBenefit,
                                            &kGroupPrizeDeduction};
    if (row >= 1 && row <= 5)
        return SetGroupSum(*groups[row - 1], month, value);
    switch (row) {
    case 8:
        return SetSumByShifr(kKeyPrizeTax, month, value);
    case 11:
        return SetSumByShifr(kKeyPrizeExact, month, value);
    case 12:
        return SetSumByShifr(kKeyPrizeReturn, month, value);
    default:
        return;
    }
}

Currency TIncLst::TaxSummary(int row, int group) const
{
    // Group 5 is the total of groups 1 to 4; group 3 has no rows here and adds zero.
    if (group == 5) {
        Currency sum;
        for (int g = 1; g <= 4; ++g)
            sum += TaxSummary(row, g);
        return sum;
    }
    // The rows of the page functions each summary row takes: dividends and
    // the basic rate, then the 35 % rate.
    static const int rowsOf[8][2] = {{0, 0}, {2, 7}, {3, 8}, {6, 11}, {7, 12}, {0, 0}, {4, 9}, {5, 10}};
    // Row 5 has no counterpart on the pages and gives zero. Row 3, for example, is row 6 of the
    // dividend and basic pages and row 11 of the 35 % page.
    if (row < 1 || row > 7 || rowsOf[row][0] == 0)
        return Currency();
    switch (group) {
    case 1:
        return DividendRow(13, rowsOf[row][0]);
    case 2:
        return BasicRow(13, rowsOf[row][0], true);
    case 4:
        return PrizeRow(13, rowsOf[row][1]);
    default:
        return Currency();
    }
}

// ---------------------------------------------------------------------------

QList<int> TEsnIncLst::GetKinds() const
{
    // A kind TIncLst does not name, so the two lists can load and save the same card separately.
    return {kIncKindEsnIncome};
}

void TEsnIncLst::SetSum(int incKey, int month, Currency value)
{
    const int limit = MonthLimit;
    // With the limit raised to 12 the base method stores a correction for a month past MonthLimit
    // instead of removing it. The old limit is put back afterwards because the reads depend on it.
    MonthLimit = 12;
    TCustomIncLst::SetSum(incKey, month, value);
    MonthLimit = limit;
}

Currency TEsnIncLst::Codes(const QStringList& codes, int month, bool cumulative) const
{
    Currency sum;
    // A running sum starts at January. Each code adds its own amount, so one listed twice would
    // count twice.
    for (int m = cumulative ? 1 : month; m <= month; ++m)
        for (const QString& code : codes)
            sum += SumByShifr(code, m);
    return sum;
}

Currency TEsnIncLst::EsnRowA(int row, int month, bool cumulative) const
{
    // The empty entry at index 0 lets the row number serve as the index. Rows 5 and 6 both contain
    // codes 06 and 15, so adding rows together would count those amounts twice.
    static const QList<QStringList> rows{{},
                                         {QStringLiteral("01")},
                                         {QStringLiteral("17")},
                                         {QStringLiteral("02"), QStringLiteral("04")},
                                         {QStringLiteral("07")},
                                         {QStringLiteral("08"), QStringLiteral("06"), QStringLiteral("15")},
                                         {QStringLiteral("09"), QStringLiteral("06"), QStringLiteral("15")},
                                         {QStringLiteral("06")},
                                         {QStringLiteral("15")},
                                         {QStringLiteral("08")},
                                         {QStringLiteral("09")},
                                         {QStringLiteral("14")},
                                         {QStringLiteral("10")},
                                         {QStringLiteral("11")},
                                         {QStringLiteral("12")},
                                         {QStringLiteral("13")},
                                         {QStringLiteral("18")},
                                         {QStringLiteral("19")}};
    if (row < 1 || row >= rows.size())
        return Currency();
    return Codes(rows[row], month, cumulative);
}

Currency TEsnIncLst::EsnRowB(int row, int month, bool cumulative) const
{
    // The same codes as rows 2, 3, 7 and 8 of EsnRowA, used both for row 2 and for the subtraction
    // in row 3.
    static const QStringList exempt{QStringLiteral("17"), QStringLiteral("02"), QStringLiteral("04"),
                                    QStringLiteral("06"), QStringLiteral("15")};
    switch (row) {
    case 1:
        return Codes({QStringLiteral("01")}, month, cumulative);
    case 2:
        return Codes(exempt, month, cumulative);
    case 3:
        // Code 01 less the exempt codes and code 08, not below zero: 10000 less 1500 and 500 gives
        // 8000. In a running sum the floor applies to the total, not to each month.
        return NotBelowZero(Codes({QStringLiteral("01")}, month, cumulative) - Codes(exempt, month, cumulative)
                            - Codes({QStringLiteral("08")}, month, cumulative));
    case 4:
    case 5:
        return Codes({QStringLiteral("08")}, month, cumulative);
    case 6:
        return Codes({QStringLiteral("09")}, month, cumulative);
    case 7:
        return Codes({QStringLiteral("18")}, month, cumulative);
    case 8:
        return Codes({QStringLiteral("19")}, month, cumulative);
    case 9:
        return Codes({QStringLiteral("11")}, month, cumulative);
    case 10:
        return Codes({QStringLiteral("12")}, month, cumulative);
    case 11:
        return Codes({QStringLiteral("13")}, month, cumulative);
    case 12:
        return Codes({QStringLiteral("14")}, month, cumulative);
    default:
        return Currency();
    }
}
