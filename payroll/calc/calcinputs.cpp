#include "payroll/calc/calcinputs.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycopyout.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgcopybinaryreader.h"
#include "platform/pg/pgcopylinereader.h"
#include "platform/pg/pgcopyoutrow.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The result sets of a block's inputs, in the order of InputsSql.
enum BlockSet { kEmployees, kTasks, kOtherCards, kValues, kAbsences, kMoves, kRelatives, kOtherSums };

// The result sets of a block's history, in the order of HistorySql.
enum HistorySet { kClosed, kOtherClosed };

const char* const kResultColumns = "r.NuCode,r.Podr,r.Kat,r.GrpCode,r.VidOpl,r.ZdCode,r.ClcID,r.Bud,r.CalcMY,"
                                   "r.RepMY,r.Calced,r.Rez";

// The kinds of a history row's columns (its owner's key, kResultColumns,
// the result's key), which a copy does not send.
std::vector<PgResult::Kind> HistoryKinds()
{
    using Kind = PgResult::Kind;
    constexpr Kind I = Kind::Integer;
    return {I, I, I, I, I, I, I, I, I, Kind::Date, Kind::Date, I, Kind::Numeric, I};
}

// The rows of a result set of a block's statements, read by column index
// straight from the server's text: a block holds hundreds of thousands of
// values, and a field object, a type look-up and a date parse for each cost
// more than the rest of the reading. A date text met before is not parsed
// again. A value of a kind not read here goes the generic way, with the
// same outcome. The rows are those of one result, or come one by one, each
// alone in its result (Bind), with the columns' kinds of the first.
class TBlockRows {
public:
    using Kind = PgResult::Kind;
    TBlockRows() = default;
    explicit TBlockRows(const PgResult& result) { Bind(result); }
    // Rows of a copy, which come without their kinds: these are the columns'.
    explicit TBlockRows(std::vector<Kind> kinds) : kinds_(std::move(kinds)) {}
    // Reads the rows of result from now on: a set's first binds its kinds.
    void Bind(const PgResult& result)
    {
        result_ = &result;
        copy_ = nullptr;
        if (!kinds_.empty())
            return;
        const int n = result.ColumnCount();
        kinds_.reserve(size_t(n));
        for (int c = 0; c < n; ++c)
            kinds_.push_back(result.ColumnKind(c));
    }
    // Reads the row of a copy, alone, from now on (row 0).
    void Bind(const PgCopyOutRow& row)
    {
        copy_ = &row;
        result_ = nullptr;
    }
    int Count() const { return copy_ ? 1 : result_->RowCount(); }

    int Int(int row, int column) const
    {
        qint64 v = 0;
        if (IntegerAt(row, column, kinds_[size_t(column)], v))
            return int(v);
        return GenericInt(row, column);
    }
    double Float(int row, int column) const
    {
        const Kind kind = kinds_[size_t(column)];
        double d = 0;
        qint64 i = 0;
        Currency c;
        if (FloatAt(row, column, kind, d))
            return d;
        if (IntegerAt(row, column, kind, i))
            return double(i);
        if (CurrencyAt(row, column, kind, c))
            return c.ToDouble();
        const QVariant g = Generic(row, column);
        if (g.metaType() == QMetaType::fromType<Currency>())
            return g.value<Currency>().ToDouble();
        if (g.metaType() == QMetaType::fromType<TDateTime>())
            return g.value<TDateTime>().Value();
        return g.toDouble();
    }
    TDateTime Date(int row, int column)
    {
        const Kind kind = kinds_[size_t(column)];
        if (kind != Kind::Date)
            return GenericDate(row, column);
        const QByteArrayView text = copy_ ? copy_->RawAt(column) : result_->RawAt(row, column);
        if (text.isEmpty())
            return TDateTime();
        KnownDate* known = nullptr;
        if (text.size() <= qsizetype(sizeof(KnownDate::Text))) {
            char key[sizeof(KnownDate::Text)] = {};
            std::memcpy(key, text.data(), size_t(text.size()));
            known = &dates_[DateSlot(key)];
            if (std::memcmp(known->Text, key, sizeof key) == 0)
                return known->Value;
        }
        TDateTime d;
        if (!(copy_ ? copy_->DateTimeAt(column, kind, d) : result_->DateTimeAt(row, column, kind, d)))
            return GenericDate(row, column);
        if (known) {
            std::memset(known->Text, 0, sizeof known->Text);
            std::memcpy(known->Text, text.data(), size_t(text.size()));
            known->Value = d;
        }
        return d;
    }
    Currency Money(int row, int column) const
    {
        Currency c;
        if (CurrencyAt(row, column, kinds_[size_t(column)], c))
            return c;
        const QVariant g = Generic(row, column);
        if (g.metaType() == QMetaType::fromType<Currency>())
            return g.value<Currency>();
        if (Currency::TryParse(Text(row, column), c))
            return c;
        return Currency::FromDoubleRounded(g.toDouble());
    }

private:
    bool IntegerAt(int row, int column, Kind kind, qint64& out) const
    {
        return copy_ ? copy_->IntegerAt(column, kind, out) : result_->IntegerAt(row, column, kind, out);
    }
    bool FloatAt(int row, int column, Kind kind, double& out) const
    {
        return copy_ ? copy_->FloatAt(column, kind, out) : result_->FloatAt(row, column, kind, out);
    }
    bool CurrencyAt(int row, int column, Kind kind, Currency& out) const
    {
        return copy_ ? copy_->CurrencyAt(column, kind, out) : result_->CurrencyAt(row, column, kind, out);
    }
    QString Text(int row, int column) const
    {
        return copy_ ? QString::fromUtf8(copy_->RawAt(column)) : result_->TextAt(row, column);
    }
    // A date text met before and its value. A block's dates are a few
    // months over and over, in no order: a text met is looked up in a small
    // table by its bytes instead of read again. An empty slot's text (all
    // zeros) is no date's.
    struct KnownDate {
        char Text[16] = {};
        TDateTime Value;
    };
    static constexpr size_t kKnownDates = 64;
    static size_t DateSlot(const char (&key)[16])
    {
        quint64 a = 0, b = 0;
        std::memcpy(&a, key, 8);
        std::memcpy(&b, key + 8, 8);
        const quint64 h = (a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
        return size_t(h >> 58) & (kKnownDates - 1);
    }
    // The value as the result gives it, NULL as an invalid variant: the
    // columns read here are no character columns, so the query's value.
    QVariant Generic(int row, int column) const
    {
        const QVariant v = copy_ ? copy_->ValueAt(column, kinds_[size_t(column)]) : result_->ValueAt(row, column);
        return VarIsEmptyOrNull(v) ? QVariant() : v;
    }
    // Apart from Int, which reads most of a block's values: a variant's
    // construction and destruction would cost its every call.
    Q_DECL_COLD_FUNCTION int GenericInt(int row, int column) const
    {
        const QVariant g = Generic(row, column);
        if (g.metaType() == QMetaType::fromType<Currency>())
            return int(g.value<Currency>().Raw() / 10000);
        return int(g.toLongLong());
    }
    TDateTime GenericDate(int row, int column) const
    {
        const QVariant v = Generic(row, column);
        return v.metaType() == QMetaType::fromType<TDateTime>() ? v.value<TDateTime>() : TDateTime();
    }

    const PgResult* result_ = nullptr;
    const PgCopyOutRow* copy_ = nullptr;
    std::vector<Kind> kinds_;
    std::vector<KnownDate> dates_ = std::vector<KnownDate>(kKnownDates);
};

// Reads the result columns of kResultColumns from column first on.
TZpResult ReadResult(TBlockRows& q, int row, int first)
{
    TZpResult r;
    r.NuCode = q.Int(row, first);
    r.Podr = q.Int(row, first + 1);
    r.Kat = q.Int(row, first + 2);
    r.GrpCode = q.Int(row, first + 3);
    r.VidOpl = q.Int(row, first + 4);
    r.ZdCode = q.Int(row, first + 5);
    r.ClcID = q.Int(row, first + 6);
    r.TaskCode = r.NuCode;
    r.Bud = q.Int(row, first + 7);
    r.CalcMY = q.Date(row, first + 8);
    r.RepMY = q.Date(row, first + 9);
    r.Calced = q.Int(row, first + 10) != 0;
    r.Rez = q.Float(row, first + 11);
    return r;
}

// Reads a history row (HistoryKinds: the owner's key, kResultColumns, the
// result's key) in one pass from a reader started on it, the text line's
// (PgCopyLineReader) or the binary row's (PgCopyBinaryReader), as
// ReadResult reads the row split. False when a field is in a form the
// reader leaves to a slower one (an amount beyond money, a day before
// Christ); then what was read is to be read again.
template <typename Reader>
bool ReadHistoryFields(Reader& q, int& owner, TZpResult& r, int& key)
{
    qint64 ints[10];
    Currency rez;
    for (int i = 0; i < 8; ++i)
        if (!q.Integer(ints[i]))
            return false;
    if (!q.Integer(ints[8]) || !q.Date(r.CalcMY) || !q.Date(r.RepMY) || !q.Integer(ints[9]) || !q.Money(rez))
        return false;
    qint64 rezKey = 0;
    if (!q.Integer(rezKey))
        return false;
    owner = int(ints[0]);
    r.NuCode = int(ints[1]);
    r.Podr = int(ints[2]);
    r.Kat = int(ints[3]);
    r.GrpCode = int(ints[4]);
    r.VidOpl = int(ints[5]);
    r.ZdCode = int(ints[6]);
    r.ClcID = int(ints[7]);
    r.TaskCode = r.NuCode;
    r.Bud = int(ints[8]);
    r.Calced = int(ints[9]) != 0;
    r.Rez = rez.ToDouble();
    key = int(rezKey);
    return true;
}

// The same of a line of the history's copy in the text format.
bool ReadHistoryLine(PgCopyLineReader& q, const char* line, int size, int& owner, TZpResult& r, int& key)
{
    q.Start(line, size);
    return ReadHistoryFields(q, owner, r, key);
}

// A result's place in its employee's history: its month and key, and its
// index in the order read.
struct THistoryPlace {
    double CalcMY;
    int Key;
    int Read;
};

// Puts results in the order of their months, the latest first, and of their
// keys within a month. The results were read in one pass over the block's
// rows; they are put in order here, within the employee's own memory,
// through a list of small places and a spare list whose memory serves the
// next employee.
void SortHistory(std::vector<TZpResult>& results, const std::vector<int>& keys, std::vector<THistoryPlace>& places,
                 std::vector<TZpResult>& spare)
{
    places.clear();
    for (size_t i = 0; i < results.size(); ++i)
        places.push_back(THistoryPlace{results[i].CalcMY.Value(), keys[i], int(i)});
    const auto before = [](const THistoryPlace& a, const THistoryPlace& b) {
        if (a.CalcMY != b.CalcMY)
            return b.CalcMY < a.CalcMY;
        return a.Key < b.Key;
    };
    if (std::is_sorted(places.begin(), places.end(), before))
        return;
    spare.clear();
    // Months are closed one after another, so a history mostly comes
    // earliest month first, each month in the order written: its months are
    // then taken from the last back, each whole, with no sort.
    const auto earlier = [](const THistoryPlace& a, const THistoryPlace& b) {
        return a.CalcMY != b.CalcMY ? a.CalcMY < b.CalcMY : a.Key < b.Key;
    };
    if (std::is_sorted(places.begin(), places.end(), earlier)) {
        for (size_t end = places.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && places[begin - 1].CalcMY == places[end - 1].CalcMY)
                --begin;
            spare.insert(spare.end(), results.begin() + long(begin), results.begin() + long(end));
            end = begin;
        }
    } else {
        std::sort(places.begin(), places.end(), before);
        for (const THistoryPlace& p : places)
            spare.push_back(results[size_t(p.Read)]);
    }
    results.swap(spare);
}

// Empties the entries for a block of keys. An entry of the block before
// keeps the memory of its history lists, which hold some hundred results
// each and are filled again at about the same size.
void ResetEntries(const std::vector<int>& keys, std::vector<TEmpInputs>& out)
{
    out.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        std::vector<TZpResult> closed = std::move(out[i].Closed), otherClosed = std::move(out[i].OtherClosed);
        out[i] = TEmpInputs();
        closed.clear();
        otherClosed.clear();
        out[i].Closed = std::move(closed);
        out[i].OtherClosed = std::move(otherClosed);
        out[i].Emp.KeyEmp = keys[i];
    }
}

TZdnMemItem ReadTask(TBlockRows& q, int row, const std::function<int(int)>& nuType)
{
    TZdnMemItem t;
    t.KeyZdn = q.Int(row, 1);
    t.NuCode = q.Int(row, 2);
    t.GrpZdn = q.Int(row, 3);
    t.RepMY = q.Date(row, 4);
    t.Podr = q.Int(row, 5);
    t.Kat = q.Int(row, 6);
    t.GrpCode = q.Int(row, 7);
    t.VidOpl = q.Int(row, 8);
    t.MonthCnt = q.Int(row, 9);
    t.OrdCode = q.Int(row, 10);
    t.cSum = q.Float(row, 11);
    t.Calced = q.Int(row, 12);
    t.ZdPrz = q.Int(row, 13);
    t.BegDate = q.Date(row, 14);
    t.EndDate = q.Date(row, 15);
    t.pSum = q.Float(row, 16);
    t.pPrc = q.Float(row, 17);
    t.pDays = q.Float(row, 18);
    t.PrcPost = q.Float(row, 19);
    t.FixSum = q.Float(row, 20);
    t.Bud = q.Int(row, 21);
    t.ClcID = q.Int(row, 22);
    t.NotTransfer = !nuType || nuType(t.NuCode) != 3;
    return t;
}

} // namespace

QString KeyList(const std::vector<int>& keys)
{
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(keys.size()));
    for (int k : keys)
        parts << QString::number(k);
    return parts.join(u',');
}

std::vector<int> TCalcRunParams::VirtualTaskCalcs() const
{
    const bool hasChild = ChildClcID != 0;
    const bool hasParent = ParentClcID != 0;
    if (hasParent && !hasChild)
        return {};
    if (hasChild && !hasParent)
        return {ClcID, ChildClcID};
    return {ClcID};
}

QString TCalcInputReader::OldVirtualTaskCond() const
{
    const std::vector<int> calcs = Params.VirtualTaskCalcs();
    if (calcs.empty())
        return QString();
    return QStringLiteral("NOT ((COALESCE(Zdn.ZdPrz,0) & 8)<>0 AND Zdn.ClcID IN (") + KeyList(calcs)
           + QStringLiteral("))");
}

std::vector<int> TCalcInputReader::SelectEmployees(TLwQuery& query, const std::vector<int>& keys)
{
    std::vector<int> kept;
    if (keys.empty())
        return kept;
    query.Close();
    query.SetSqlText(SelectSql(keys));
    RunQuery(&query, true);
    EarliestTaskMonth = Params.CalcMonth;
    for (query.First(); !query.Eof(); query.Next()) {
        kept.push_back(query.Field(0).AsInteger());
        const TDateTime earliest = query.Field(1).AsDateTime();
        if (!earliest.IsZero() && earliest < EarliestTaskMonth)
            EarliestTaskMonth = earliest;
    }
    query.Close();
    if (Reach)
        Params.HistoryFrom = Reach->HistoryFrom(EarliestTaskMonth);
    return kept;
}

QString TCalcInputReader::SelectSql(const std::vector<int>& keys) const
{
    const QString month = SqlDate(Params.CalcMonth);
    const QString clc = SqlInt(Params.ClcID);
    const QString list = KeyList(keys);
    return QStringList{QStringLiteral("SELECT DISTINCT z.EmpCode,"),
                       QStringLiteral("  (SELECT MIN(COALESCE(t.RepMY,") + month
                           + QStringLiteral(")) FROM ZpZdn t WHERE t.EmpCode IN (") + list
                           + QStringLiteral(") AND t.CalcMY=") + month + QStringLiteral(" AND t.ClcID IN (0,") + clc
                           + QStringLiteral(")) AS Earliest"),
                       QStringLiteral("FROM ZpZdn z"),
                       QStringLiteral("WHERE z.EmpCode IN (") + list + u')',
                       QStringLiteral("  AND z.CalcMY=") + month + QStringLiteral(" AND z.ClcID=") + clc,
                       QStringLiteral("  AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=z.EmpCode"),
                       QStringLiteral("    AND c.CalcMY=") + month + QStringLiteral(" AND c.ClcID=") + clc
                           + QStringLiteral(" AND COALESCE(c.VedCode,0)<>0)"),
                       QStringLiteral("ORDER BY z.EmpCode")}
        .join(u'\n');
}

QString TCalcInputReader::BlockSql(const std::vector<int>& keys) const
{
    return InputsSql(keys) + QStringLiteral(";\n") + (HistoryRowByRow ? HistoryCopySql(keys) : HistorySql(keys));
}

QString TCalcInputReader::HistorySql(const std::vector<int>& keys) const
{
    return BlockParts(keys, true).join(QStringLiteral(";\n"));
}

QString TCalcInputReader::HistoryCopySql(const std::vector<int>& keys) const
{
    QStringList copies;
    for (const QString& select : BlockParts(keys, true))
        copies << QStringLiteral("COPY (") + select + QStringLiteral(") TO STDOUT (FORMAT binary)");
    return copies.join(QStringLiteral(";\n"));
}

QString TCalcInputReader::InputsSql(const std::vector<int>& keys) const
{
    return BlockParts(keys, false).join(QStringLiteral(";\n"));
}

QStringList TCalcInputReader::BlockParts(const std::vector<int>& keys, bool history) const
{
    const QString list = KeyList(keys);
    const QString month = SqlDate(Params.CalcMonth);
    const QString clc = SqlInt(Params.ClcID);
    QString virtualCond = OldVirtualTaskCond();
    if (!virtualCond.isEmpty())
        virtualCond = QStringLiteral(" AND ") + virtualCond;
    const QString otherCards =
        QStringLiteral("FROM ZpEmp e\n"
                       "JOIN ZpEmp o ON o.MainCode=e.MainCode AND o.MainSpr=e.MainSpr AND o.KeyEmp<>e.KeyEmp\n");
    // The closed results of the cards in owner (r.EmpCode is one of them),
    // in no order: ReadBlock puts each employee's in order, which costs far
    // less than sorting a block's history on the server.
    // the marks are read by their key, and the history bound stays on the
    // month the index holds. A result calculated before the bound for a
    // month after it (an advance) is found through the small index of
    // results ahead of their month.
    // from gives the FROM part over a source of results (aliased r).
    using FromResults = std::function<QString(const QString& results)>;
    auto closed = [&](const QString& head, const FromResults& from, const QString& where, const QString& owner) {
        const QString marks =
            QStringLiteral("JOIN ZpClcEmp c ON c.EmpCode=r.EmpCode AND c.CalcMY=r.CalcMY AND c.ClcID=r.ClcID "
                           "AND COALESCE(c.VedCode,0)<>0 AND c.EmpCode IN (")
            + owner + QStringLiteral(")\n");
        const QString select = head + from(QStringLiteral("ZpRez")) + marks + QStringLiteral("WHERE ") + where;
        if (Params.HistoryFrom.IsZero())
            return select + QStringLiteral(" AND r.CalcMY<=") + month + QStringLiteral(" AND c.CalcMY<=") + month;
        const QString bound = SqlDate(Params.HistoryFrom);
        // The results ahead are few, but the server cannot know how few and
        // would walk every closed month before the bound to find them: read
        // apart (OFFSET 0 keeps them apart), they come from their own index.
        const QString ahead = QStringLiteral("(SELECT * FROM ZpRez WHERE EmpCode IN (") + owner
                              + QStringLiteral(") AND RepMY>CalcMY AND RepMY>=") + bound
                              + QStringLiteral(" AND CalcMY<") + bound + QStringLiteral(" OFFSET 0)");
        return select + QStringLiteral(" AND r.CalcMY<=") + month + QStringLiteral(" AND r.CalcMY>=") + bound
               + QStringLiteral(" AND c.CalcMY<=") + month + QStringLiteral(" AND c.CalcMY>=") + bound
               + QStringLiteral("\nUNION ALL\n") + head + from(ahead) + marks + QStringLiteral("WHERE ") + where
               + QStringLiteral(" AND c.CalcMY<") + bound;
    };
    const QString otherKeys = QStringLiteral("SELECT o2.KeyEmp FROM ZpEmp e2 JOIN ZpEmp o2 ON o2.MainCode=e2.MainCode "
                                             "AND o2.MainSpr=e2.MainSpr AND o2.KeyEmp<>e2.KeyEmp WHERE e2.KeyEmp IN (")
                              + list + u')';

    if (history)
        return {closed(
                    QStringLiteral("SELECT r.EmpCode,") + QLatin1String(kResultColumns) + QStringLiteral(",r.KeyRez\n"),
                    [](const QString& results) { return QStringLiteral("FROM ") + results + QStringLiteral(" r\n"); },
                    QStringLiteral("r.EmpCode IN (") + list + u')', list),
                closed(
                    QStringLiteral("SELECT e.KeyEmp,") + QLatin1String(kResultColumns) + QStringLiteral(",r.KeyRez\n"),
                    [&](const QString& results) {
                        return otherCards + QStringLiteral("JOIN ") + results
                               + QStringLiteral(" r ON r.EmpCode=o.KeyEmp\n");
                    },
                    QStringLiteral("e.KeyEmp IN (") + list + u')', otherKeys)};
    QStringList parts;
    parts << QStringLiteral("SELECT KeyEmp,TabNum,Fio,MainSpr,MainCode,Clndr,Kat,Podr,GrpCode,VidOpl,Bud,Place,"
                            "BegDate,EndDate,BirthDay,Sex,FlgMain,SumPP\nFROM ZpEmp\nWHERE KeyEmp IN (")
                 + list + QStringLiteral(")\nORDER BY KeyEmp");
    parts << QStringLiteral("SELECT Zdn.EmpCode,Zdn.KeyZdn,Zdn.NuCode,Zdn.GrpZdn,Zdn.RepMY,Zdn.Podr,Zdn.Kat,"
                            "Zdn.GrpCode,Zdn.VidOpl,Zdn.MonthCnt,Zdn.OrdCode,Zdn.cSum,Zdn.Calced,Zdn.ZdPrz,"
                            "Zdn.BegDate,Zdn.EndDate,Zdn.pSum,Zdn.pPrc,Zdn.pDays,Zdn.PrcPost,Zdn.FixSum,Zdn.Bud,"
                            "Zdn.ClcID\nFROM ZpZdn Zdn\nWHERE Zdn.EmpCode IN (")
                 + list + QStringLiteral(") AND Zdn.CalcMY=") + month + QStringLiteral(" AND Zdn.ClcID IN (0,") + clc
                 + u')' + virtualCond
                 + QStringLiteral("\nORDER BY Zdn.EmpCode,Zdn.NuCode,Zdn.OrdCode,COALESCE(Zdn.Calced,0) DESC,"
                                  "Zdn.RepMY NULLS FIRST,Zdn.KeyZdn");
    parts << QStringLiteral("SELECT e.KeyEmp,o.KeyEmp\n") + otherCards + QStringLiteral("WHERE e.KeyEmp IN (") + list
                 + QStringLiteral(")\nORDER BY e.KeyEmp,o.KeyEmp");
    parts << TValPrzList::SelectSql(3, list);
    TEmpUnWorkDays codes;
    codes.SetCodeLists(Params.UnworkedCodes, Params.CancelCodes, QString(), QString());
    parts << QStringLiteral("SELECT Zdn.EmpCode,Zdn.KeyZdn,Zdn.NuCode,Zdn.BegDate,Zdn.EndDate,Zdn.Bud\n"
                            "FROM ZpZdn Zdn\n"
                            "LEFT OUTER JOIN ZpClcEmp Clc ON Clc.EmpCode=Zdn.EmpCode AND Clc.CalcMY=Zdn.CalcMY AND "
                            "Clc.ClcID=Zdn.ClcID\nWHERE Zdn.EmpCode IN (")
                 + list + QStringLiteral(") AND ") + codes.TaskCondition(Params.ClcID, 0, QString()) + virtualCond
                 + QStringLiteral("\nORDER BY Zdn.EmpCode, Zdn.BegDate NULLS FIRST, Zdn.EndDate NULLS FIRST, "
                                  "Zdn.KeyZdn");
    parts << QStringLiteral("SELECT KeyEmp,DateMove,Bud\nFROM ZpEmpMove\nWHERE KeyEmp IN (") + list
                 + QStringLiteral(")\nORDER BY KeyEmp,DateMove,ID");
    // Always a result set, so that the sets after it keep their places.
    parts << QStringLiteral("SELECT EmpCode,NuCode,RepMY,Rez\nFROM ZpRez\nWHERE EmpCode IN (") + list
                 + QStringLiteral(") AND CalcMY=") + month + QStringLiteral(" AND ClcID=")
                 + SqlInt(Params.RelativeClcID) + (Params.RelativeClcID ? QString() : QStringLiteral(" AND false"));
    if (!Params.AccumulatorCodes.empty())
        // Per accumulator code, the other cards' tasks in their place's
        // current month, but never later than the calculation month.
        parts << QStringLiteral("SELECT e.KeyEmp,z.NuCode,MAX(z.CalcMY) CalcMY,SUM(z.pSum) Val\n") + otherCards
                     + QStringLiteral("JOIN ZpZdn z ON z.EmpCode=o.KeyEmp\n"
                                      "JOIN ZpPlace p ON p.KeyPlc=z.Place\n"
                                      "WHERE e.KeyEmp IN (")
                     + list + QStringLiteral(") AND z.NuCode IN (") + KeyList(Params.AccumulatorCodes)
                     + QStringLiteral(")\n  AND z.CalcMY=CASE WHEN p.CalcMY>") + month + QStringLiteral(" THEN ")
                     + month
                     + QStringLiteral(" ELSE p.CalcMY END\n"
                                      "  AND EXISTS (SELECT 1 FROM ZpEmp o2 WHERE o2.MainCode=e.MainCode AND "
                                      "o2.MainSpr=e.MainSpr AND o2.KeyEmp<>e.KeyEmp AND o2.Place=z.Place)\n"
                                      "GROUP BY e.KeyEmp,z.NuCode\nORDER BY e.KeyEmp,z.NuCode");
    return parts;
}

void TCalcInputReader::ReadBlock(TLwQuery& query, const std::vector<int>& keys, std::vector<TEmpInputs>& out) const
{
    ResetEntries(keys, out);
    if (keys.empty())
        return;
    query.Close();
    query.SetSqlText(InputsSql(keys));
    RunQuery(&query, true);

    // The entry of a key. The history's rows come a month of every
    // employee at a time, so nearly every row looks its entry up: where the
    // block's keys lie close together (as an organisation's mostly do), a
    // table by the key's distance from the first answers at once.
    std::vector<int> byDistance;
    const qint64 span = qint64(keys.back()) - keys.front() + 1;
    if (span <= qint64(keys.size()) * 8) {
        byDistance.assign(size_t(span), -1);
        for (size_t i = 0; i < keys.size(); ++i)
            byDistance[size_t(keys[i] - keys.front())] = int(i);
    }
    auto entry = [&](int key) -> TEmpInputs* {
        if (!byDistance.empty()) {
            const quint64 at = quint64(qint64(key) - keys.front());
            return at < byDistance.size() && byDistance[at] >= 0 ? &out[size_t(byDistance[at])] : nullptr;
        }
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        return it != keys.end() && *it == key ? &out[it - keys.begin()] : nullptr;
    };
    auto forRows = [&](int set, const std::function<void(TEmpInputs&)>& read) {
        if (set >= query.ResultSetCount())
            return;
        query.SelectResultSet(set);
        for (query.First(); !query.Eof(); query.Next())
            if (TEmpInputs* in = entry(query.Field(0).AsInteger()))
                read(*in);
    };
    // The same by row index, for the sets of many rows; the rows of one
    // employee mostly come together.
    auto forEachRow = [&](int set, auto&& read) {
        if (set >= query.ResultSetCount())
            return;
        query.SelectResultSet(set);
        TBlockRows rows(query.Result());
        int lastKey = 0;
        TEmpInputs* last = nullptr;
        for (int row = 0, n = rows.Count(); row < n; ++row) {
            const int key = rows.Int(row, 0);
            if (!last || key != lastKey) {
                last = entry(key);
                lastKey = key;
            }
            if (last)
                read(*last, rows, row);
        }
    };

    forRows(kEmployees, [&](TEmpInputs& in) {
        TCalcEmp& e = in.Emp;
        e.TabNum = query.Field(1).AsString();
        e.Fio = query.Field(2).AsString();
        e.MainSpr = query.Field(3).AsInteger();
        e.MainCode = query.Field(4).AsInteger();
        e.Clndr = query.Field(5).AsInteger();
        e.Kat = query.Field(6).AsInteger();
        e.Podr = query.Field(7).AsInteger();
        e.GrpCode = query.Field(8).AsInteger();
        e.VidOpl = query.Field(9).AsInteger();
        e.Bud = query.Field(10).AsInteger();
        e.Place = query.Field(11).AsInteger();
        e.BegDate = query.Field(12).AsDateTime();
        e.EndDate = query.Field(13).AsDateTime();
        e.BirthDay = query.Field(14).AsDateTime();
        e.Sex = query.Field(15).AsString();
        e.FlgMain = query.Field(16).AsInteger();
        e.SumPP = query.Field(17).AsFloat();
        in.Found = true;
    });
    forEachRow(kTasks,
               [&](TEmpInputs& in, TBlockRows& q, int row) { in.Tasks.push_back(ReadTask(q, row, Params.NuType)); });
    forEachRow(kOtherCards, [&](TEmpInputs& in, TBlockRows& q, int row) { in.OtherCards.push_back(q.Int(row, 1)); });
    forRows(kValues, [&](TEmpInputs& in) { in.Values.push_back(TValPrzList::ReadRow(query)); });
    forEachRow(kAbsences, [&](TEmpInputs& in, TBlockRows& q, int row) {
        in.Absences.push_back(
            TAbsenceTask{q.Int(row, 1), q.Int(row, 2), q.Date(row, 3), q.Date(row, 4), q.Int(row, 5)});
    });
    forEachRow(kMoves, [&](TEmpInputs& in, TBlockRows& q, int row) {
        in.Moves.push_back(TEmpMove{q.Date(row, 1), q.Int(row, 2)});
    });
    if (Params.RelativeClcID)
        for (TEmpInputs& in : out)
            in.RelativesRead = true;
    forEachRow(kRelatives, [&](TEmpInputs& in, TBlockRows& q, int row) {
        in.Relatives.push_back(TRelativeResult{q.Int(row, 1), q.Date(row, 2), q.Money(row, 3)});
    });
    forEachRow(kOtherSums, [&](TEmpInputs& in, TBlockRows& q, int row) {
        in.OtherSums.push_back(TPSumItem{q.Int(row, 1), q.Date(row, 2), q.Float(row, 3)});
    });
    query.Close();

    // The closed results, the most of a block's rows; then latest month
    // first, in the order written.
    std::vector<std::vector<int>> closedKeys(out.size()), otherKeys(out.size());
    int lastSet = -1, lastKey = 0;
    TEmpInputs* last = nullptr;
    // The longest list of each set so far: the rows come in the order the
    // server keeps them, which for results closed month by month is a month
    // of every employee, then the next. A list is given the room of the
    // longest when its first row comes, and grows by doubling after that;
    // it is never stretched to fit the list before it, which for rows of
    // the employees in turn would move it at every row.
    size_t longest[2] = {0, 0};
    // Places a result of the set read for the owner's card, with its key.
    const auto take = [&](int set, int owner, const TZpResult& result, int key) {
        if (set != lastSet || !last || owner != lastKey) {
            if (last && lastSet >= kClosed)
                longest[lastSet] =
                    std::max(longest[lastSet], (lastSet == kClosed ? last->Closed : last->OtherClosed).size());
            last = entry(owner);
            lastKey = owner;
            lastSet = set;
            if (last) {
                std::vector<TZpResult>& list = set == kClosed ? last->Closed : last->OtherClosed;
                if (list.empty())
                    list.reserve(longest[set]);
            }
        }
        if (!last)
            return;
        const size_t at = size_t(last - out.data());
        (set == kClosed ? last->Closed : last->OtherClosed).push_back(result);
        (set == kClosed ? closedKeys : otherKeys)[at].push_back(key);
    };
    if (HistoryRowByRow) {
        query.SetSqlText(HistoryCopySql(keys));
        const std::vector<PgResult::Kind> kinds = HistoryKinds();
        TBlockRows rows[2] = {TBlockRows(kinds), TBlockRows(kinds)};
        PgCopyLineReader lines;
        PgCopyOutRow split;
        QByteArray text;
        TZpResult result;
        ReadCopyOutLines(query, [&](int set, char* row, int size) {
            if (set > kOtherClosed)
                return;
            // The reader's place stays in registers, its object being the
            // row's own.
            PgCopyBinaryReader fields;
            const PgCopyBinaryReader::TMessage message = fields.Start(row, size);
            if (message == PgCopyBinaryReader::TMessage::NoRow)
                return;
            int owner = 0, key = 0;
            if (message == PgCopyBinaryReader::TMessage::Row && ReadHistoryFields(fields, owner, result, key)
                && fields.AtEnd()) {
                take(set, owner, result, key);
                return;
            }
            // A field the binary reader leaves to the text's: the row is
            // read from the text the server would have sent for it.
            if (!PgCopyBinaryReader::TextLine(row, size, kinds, text))
                throw Exception(
                    QStringLiteral("Строка истории расчёта не прочитана: сервер прислал неизвестные данные"));
            if (!ReadHistoryLine(lines, text.constData(), int(text.size()), owner, result, key)) {
                // A field in a form the line's reader leaves to the row's.
                split.Split(text.data(), int(text.size()));
                rows[set].Bind(split);
                owner = rows[set].Int(0, 0);
                result = ReadResult(rows[set], 0, 1);
                key = rows[set].Int(0, 13);
            }
            take(set, owner, result, key);
        });
    } else {
        query.SetSqlText(HistorySql(keys));
        RunQuery(&query, true);
        for (int set = kClosed; set <= kOtherClosed && set < query.ResultSetCount(); ++set) {
            query.SelectResultSet(set);
            TBlockRows rows(query.Result());
            for (int row = 0, n = rows.Count(); row < n; ++row)
                take(set, rows.Int(row, 0), ReadResult(rows, row, 1), rows.Int(row, 13));
        }
        query.Close();
    }
    std::vector<THistoryPlace> places;
    std::vector<TZpResult> spare;
    for (size_t i = 0; i < out.size(); ++i) {
        SortHistory(out[i].Closed, closedKeys[i], places, spare);
        SortHistory(out[i].OtherClosed, otherKeys[i], places, spare);
    }
}

void TEmpPeriodData::SetCodeLists(const QString& unworked, const QString& cancelling, const QString& vacation,
                                  const QString& sick)
{
    FixedDays.SetCodeLists(unworked, cancelling, vacation, sick);
    FreeDays.SetCodeLists(unworked, cancelling, vacation, sick);
    FixedDays.SetFixed(true);
}

void TEmpPeriodData::Prepare(const TEmpInputs& in, int clcID, const TDayCalendar* calendar)
{
    const int key = in.Emp.KeyEmp;
    Results.Clear();
    Results.SetEmployee(key, clcID);
    Results.AddResults(in.Closed);
    OtherResults.Clear();
    OtherResults.SetEmployee(key, 0);
    OtherResults.AddResults(in.OtherClosed);
    FixedDays.Setup(in.Emp, calendar, in.Moves);
    FixedDays.Build(in.Absences, clcID, 0, TDateTime::FromDate(1900, 1, 1), TDateTime::FromDate(2079, 1, 1));
    FreeDays.Setup(in.Emp, calendar, in.Moves);
    FreeDays.UseTasks(&in.Absences, clcID);
    Values.Assign(in.Values, key);
    OtherSums.Assign(in.OtherSums, in.OtherCards);
}

void TEmpPeriodData::Clear()
{
    Results.Clear();
    OtherResults.Clear();
    FixedDays.Clear();
    FreeDays.Clear();
    Values.Assign({}, 0);
    OtherSums.Clear();
}
