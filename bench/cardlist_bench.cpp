// The tax card list of 20 000 cards: the working table with the cards'
// figures (and their address verdicts) built and the list read, to its first
// hundred rows and to all of them, beside one hand-written query that gives
// the same figures straight from the month lines.
//
//   cmake --build build --target run_cardlist_bench

#include "bench/benchdatabase.h"
#include "davoruz/cards/cardlist.h"
#include "davoruz/core/incmoney.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/pg/pgconnection.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kListCards = 20000;

// Owns the test server and the program's session on it. Members are destroyed in reverse order, so
// database, declared last, closes before the server it is connected to goes away.
struct CardListServer {
    CardListServer()
    {
        // Every card gets monthly lines of income (30000 plus its key), deduction (1400) and tax
        // (3900). The group rows of Kind 18 and the tax type are selected, not inserted, so the
        // database must hold them already. Some addresses are made to find no match among the rows
        // added here: every fiftieth card has region 99, and streets are added up to 2000 while
        // cards name numbers up to 2499.
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (0, '2000', 'Оклад'), (2, '126', 'На ребенка');"
                "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, t.IncKey FROM IncTypes g, IncTypes t"
                " WHERE g.Kind=18 AND ((g.Shifr='SovIncSums' AND t.Shifr='2000' AND t.Kind=0)"
                " OR (g.Shifr='StDeduct__' AND t.Shifr='126' AND t.Kind=2));"
                "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name) VALUES ('40000000-0000-0000-0000-000000000001', 1, '77',"
                " 'Москва');"
                "INSERT INTO LwKlAdr (Id, Type, Name, Region) VALUES ('40000000-0000-0000-0000-000000000002', 3,"
                " 'Москва', '40000000-0000-0000-0000-000000000001');"
                "INSERT INTO LwKlAdr (Type, Name, Region, City) SELECT 5, 'Улица ' || g,"
                " '40000000-0000-0000-0000-000000000001', '40000000-0000-0000-0000-000000000002'"
                " FROM generate_series(1, 2000) g;"
                "INSERT INTO IncCards (iYear, CardNum, TabNum, Place, MainSpr, MainCode, iFamily, iName, iPatronymic,"
                " RegCode, City, Street) SELECT 2026, g, lpad(g::text, 6, '0'), 1, 3, g, 'Фамилия' || g, 'Имя',"
                " 'Отчество', CASE WHEN g % 50 = 0 THEN '99' ELSE '77' END, 'Москва', 'Улица ' || (g % 2500)"
                " FROM generate_series(1, %1) g;"
                "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                " SELECT t.IncKey, c.CardKey, m, CASE t.Kind WHEN 0 THEN 30000 + c.CardKey WHEN 2 THEN 1400"
                " ELSE 3900 END, 0, 1 FROM IncCards c, generate_series(1, 12) m, IncTypes t"
                " WHERE (t.Kind=0 AND t.Shifr='2000') OR (t.Kind=2 AND t.Shifr='126')"
                " OR (t.Kind=4 AND t.Shifr='0BasTax___')")
                .arg(kListCards));
        // Sent on its own because PostgreSQL refuses VACUUM inside a transaction, and several
        // statements sent together count as one. It gives the planner statistics on the freshly
        // loaded tables.
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE"));
        database = OpenBenchDatabase(db, QStringLiteral("CardListBench"));
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
};

// The server is built on the first call and shared by all the benchmarks here, so they must leave
// its cards as they found them.
CardListServer& TheCardListServer()
{
    static CardListServer server;
    return server;
}

// The list as the window opens it; the rows read, up to limit (0: all).
int OpenCardList(bool verdicts, int limit)
{
    CardListServer& s = TheCardListServer();
    PgTransaction transaction(s.database->Connection());
    TLwQuery query;
    // The figures are built for every card the condition selects, whatever the limit: the first
    // hundred rows save on reading the list, not on this step.
    BuildCardFigures(query, QStringLiteral("Card.iYear=2026 AND Card.Place=1"), verdicts);
    QStringList sql = CardListSelect(QString(), QStringLiteral("Card.CardNum,Card.CardKey"));
    if (limit > 0)
        sql << QStringLiteral("LIMIT ") + QString::number(limit);
    query.SetSql(sql);
    RunQuery(&query, true);
    // Taken before Close, while the query still holds its result.
    const int rows = query.RowCount();
    query.Close();
    transaction.Commit();
    return rows;
}

void CardListFirstRows(benchmark::State& state)
{
    // Builds the server before the loop, so that loading the cards does not count in the first
    // iteration.
    TheCardListServer();
    int rows = 0;
    for (auto _ : state)
        rows = OpenCardList(state.range(0) != 0, 100);
    state.counters["rows"] = rows;
}
// The argument turns the address verdicts off (0) and on (1), so the difference between the two
// runs is their cost. Real time is measured because the work is done in the server's process,
// which this one's CPU time would leave out.
BENCHMARK(CardListFirstRows)->Arg(0)->Arg(1)->ArgName("verdicts")->Unit(benchmark::kMillisecond)->UseRealTime();

void CardListAllRows(benchmark::State& state)
{
    int rows = 0;
    for (auto _ : state)
        rows = OpenCardList(state.range(0) != 0, 0);
    state.counters["rows"] = rows;
}
BENCHMARK(CardListAllRows)->Arg(0)->Arg(1)->ArgName("verdicts")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same figures of the same cards in one statement written by hand.
void HandWrittenFigures(benchmark::State& state)
{
    TheCardListServer();
    // Lines are summed per card in two separate subqueries before the joins; joining both sets of
    // lines directly would multiply them, 12 tax lines by 24 others. The base is income less
    // deductions: for a card with key 1, 12 * 30001 - 12 * 1400 = 343212, and the tax withheld is
    // 12 * 3900 = 46800. The left joins keep cards that have no lines. Address verdicts are not
    // computed, so the run to compare with is the full list without them.
    const QString sql =
        QStringLiteral("SELECT c.CardKey, c.CardNum, %1 TaxCalc, w.Tax FROM IncCards c"
                       " LEFT JOIN (SELECT l.CardCode, SUM(CASE WHEN g.Shifr='SovIncSums' THEN l.LstSum"
                       " ELSE -l.LstSum END) Base FROM IncLst l JOIN IncTypeLst m ON m.Code=l.IncCode"
                       " JOIN IncTypes g ON g.IncKey=m.HdrCode AND g.Kind=18"
                       " AND g.Shifr IN ('SovIncSums','SovIncDdc_','StDeduct__') GROUP BY l.CardCode) b"
                       " ON b.CardCode=c.CardKey"
                       " LEFT JOIN (SELECT l.CardCode, SUM(l.LstSum) Tax FROM IncLst l JOIN IncTypes t"
                       " ON t.IncKey=l.IncCode AND t.Kind=4 AND t.Shifr='0BasTax___' GROUP BY l.CardCode) w"
                       " ON w.CardCode=c.CardKey"
                       " WHERE c.iYear=2026 AND c.Place=1 ORDER BY c.CardNum, c.CardKey")
            .arg(PercentInRoublesSql(QStringLiteral("b.Base"), 13));
    int rows = 0;
    for (auto _ : state) {
        TLwQuery query;
        query.SetSql({sql});
        RunQuery(&query, true);
        rows = query.RowCount();
        query.Close();
    }
    // The count of the last iteration; it should equal that of CardListAllRows, or the two did not
    // read the same cards.
    state.counters["rows"] = rows;
}
BENCHMARK(HandWrittenFigures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
