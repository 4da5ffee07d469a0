// Income certificates of 5 000 tax cards and their 2-NDFL file. The
// generation makes one certificate per card, each in its own transaction
// under the numbering lock, as the clerk's run does; the file is built from
// the 5 000 certificates and shown in bytes per second beside encoding and
// writing the same text with no XML layer.
//
//   cmake --build build --target run_certs_bench

#include "bench/benchdatabase.h"
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/taxparams.h"
#include "platform/codepage.h"
#include "platform/pg/pgconnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCards = 5000;

struct CertServer {
    CertServer()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (0, '2000', 'Оклад'), (2, '126', 'На ребенка');"
                "UPDATE IncTypes SET SubKind=1 WHERE Shifr='126' AND Kind=2;"
                "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, t.IncKey FROM IncTypes g, IncTypes t"
                " WHERE g.Kind=18 AND ((g.Shifr='SovIncSums' AND t.Shifr='2000' AND t.Kind=0)"
                " OR (g.Shifr='StDeduct__' AND t.Shifr='126' AND t.Kind=2));"
                "INSERT INTO IncCards (iYear, CardNum, TabNum, Place, MainSpr, MainCode, iFamily, iName, iPatronymic, "
                "Inn,"
                " Status, Sex, BirthDay, RefCode, DocNum, CountryCode, CntrCode, Ind, RegCode, City, PostAddress)"
                " SELECT 2026, g, lpad(g::text, 6, '0'), 1, 3, g, 'Фамилия' || g, 'Имя', 'Отчество', '770512345678', "
                "1, 1,"
                " DATE '1980-01-01', (SELECT IncKey FROM IncTypes WHERE Kind=20 LIMIT 1), '45 07 123456', '643', 643,"
                " '125009', '77', 'Москва', '643,125009,77,,Москва,,,,,' FROM generate_series(1, %1) g;"
                "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                " SELECT t.IncKey, c.CardKey, m, CASE t.Kind WHEN 0 THEN 30000 + c.CardKey ELSE 1400 END, 0, 1"
                " FROM IncCards c, generate_series(1, 12) m, IncTypes t"
                " WHERE (t.Kind=0 AND t.Shifr='2000') OR (t.Kind=2 AND t.Shifr='126')")
                .arg(kCards));
        db.Connection().Exec(QStringLiteral("VACUUM ANALYZE IncLst"));
        database = OpenBenchDatabase(db, QStringLiteral("CertBench"));
        durability = BenchServerDurability(db.Connection());
        for (const auto& [name, value] :
             QList<QPair<QString, QString>>{{kParFullName, QStringLiteral("Школа")},
                                            {kParInn, QStringLiteral("7701234567")},
                                            {kParKpp, QStringLiteral("770101001")},
                                            {kParGni, QStringLiteral("7701")},
                                            {kParRegion, QStringLiteral("77")},
                                            {kParSenderFio, QStringLiteral("Сидорова")},
                                            {kParSenderPost, QStringLiteral("Бухгалтер")},
                                            {kParCountry, QStringLiteral("643")},
                                            {kParOktmo, QStringLiteral("45382000")},
                                            {kParKbk, QStringLiteral("18210102010011000110")}})
            pars.SetValue(name, value);
        PgResult keys = db.Connection().Exec(QStringLiteral("SELECT CardKey FROM IncCards ORDER BY CardKey"));
        for (int row = 0; row < keys.RowCount(); ++row)
            cards.append({keys.ValueAt(row, 0).toInt(), 0});
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    QString durability;
    TIncSqlTStrings pars;
    QList<TCardRuz> cards;
};

CertServer& TheCertServer()
{
    static CertServer server;
    return server;
}

QList<int> MadeCertificates(CertServer& s)
{
    QList<int> keys;
    PgResult rows = s.db.Connection().Exec(QStringLiteral("SELECT DocKey FROM IncDocs ORDER BY DocKey"));
    for (int row = 0; row < rows.RowCount(); ++row)
        keys.append(rows.ValueAt(row, 0).toInt());
    return keys;
}

void EnsureCertificates(CertServer& s)
{
    if (MadeCertificates(s).size() == kCards)
        return;
    s.db.Connection().Exec(QStringLiteral("TRUNCATE IncDocs CASCADE"));
    TNewDocsParams params;
    params.DateReg = TDateTime::FromDate(2027, 2, 1);
    params.NumReg = 1;
    params.Year = 2026;
    params.SetInn = true;
    CreateCertificatesForCards(s.cards, params, s.pars);
}

void CertificatesOf5000Cards(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.db.Connection().Exec(QStringLiteral("TRUNCATE IncDocs CASCADE"));
        TNewDocsParams params;
        params.DateReg = TDateTime::FromDate(2027, 2, 1);
        params.NumReg = 1;
        params.Year = 2026;
        params.SetInn = true;
        state.ResumeTiming();
        made = CreateCertificatesForCards(s.cards, params, s.pars).Made;
    }
    state.counters["certificates"] = made;
    // Per second of the clock: the work is the server's, not this process's.
    state.counters["per second"] = benchmark::Counter(made, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(s.durability.toStdString());
}
BENCHMARK(CertificatesOf5000Cards)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The file of the 5 000 certificates: read, built and encoded.
void Ndfl2FileOf5000Certificates(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    EnsureCertificates(s);
    const QList<int> keys = MadeCertificates(s);
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        TGovXmlDocument doc(QStringLiteral("Файл"));
        QStringList protocol;
        BuildNdfl2Xml(keys, 2026, QStringLiteral("NO_NDFL2_BENCH"), QStringLiteral("Davoruz"), s.pars, doc, protocol);
        const QByteArray data = doc.Bytes();
        QFile file(dir.filePath(QStringLiteral("ndfl2.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        bytes = data.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file bytes"] = double(bytes);
}
BENCHMARK(Ndfl2FileOf5000Certificates)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text encoded and written as it stands: the floor of the file.
void SameTextWithoutXmlLayer(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    EnsureCertificates(s);
    TGovXmlDocument doc(QStringLiteral("Файл"));
    QStringList protocol;
    BuildNdfl2Xml(MadeCertificates(s), 2026, QStringLiteral("NO_NDFL2_BENCH"), QStringLiteral("Davoruz"), s.pars, doc,
                  protocol);
    const QString text = doc.Text();
    QTemporaryDir dir;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray data = ToCp1251(text);
        QFile file(dir.filePath(QStringLiteral("plain.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        bytes = data.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(SameTextWithoutXmlLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
