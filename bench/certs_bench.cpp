// Income certificates of 5 000 tax cards and their 2-NDFL file. The
// generation makes one certificate per card, as the clerk's run over places
// does, beside a set-based floor that writes the same rows (the
// certificates, their lines and their tax lines, each figure computed) in
// one statement; the file is built from the 5 000 certificates and shown in
// bytes per second beside encoding and writing the same text with no XML
// layer.
//
//   cmake --build build --target run_certs_bench
//   (LW_BENCH_DURABLE=1: on the program's own server settings)

#include "bench/benchdatabase.h"
#include "bench/floorcheck.h"
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/newdocsparams.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/govxmlwriter.h"
#include "davoruz/xml/ndfl2xml.h"
#include "davoruz/xml/taxparams.h"
#include "platform/codepage.h"
#include "platform/pg/pgconnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kCards = 5000;

// Every card has a salary in each month with the child deduction and the
// tax withheld; every tenth card a material aid in March, part of which its
// own deduction frees.
struct CertServer {
    CertServer()
    {
        db.Connection().Exec(
            QStringLiteral(
                "INSERT INTO IncTypes (Kind, Shifr, Name) VALUES (0, '2000', 'Оклад'), (2, '126', 'На ребенка'),"
                " (0, '2760', 'Материальная помощь'), (2, '503', 'Вычет из материальной помощи');"
                "UPDATE IncTypes SET SubKind=1 WHERE Shifr='126' AND Kind=2;"
                "INSERT INTO IncTypeLst (HdrCode, Code) SELECT g.IncKey, t.IncKey FROM IncTypes g, IncTypes t"
                " WHERE g.Kind=18 AND ((g.Shifr='SovIncSums' AND t.Shifr IN ('2000', '2760') AND t.Kind=0)"
                " OR (g.Shifr='StDeduct__' AND t.Shifr='126' AND t.Kind=2));"
                "INSERT INTO IncTypeLst (HdrCode, Code) SELECT i.IncKey, d.IncKey FROM IncTypes i, IncTypes d"
                " WHERE i.Kind=0 AND i.Shifr='2760' AND d.Kind=2 AND d.Shifr='503';"
                "INSERT INTO IncCards (iYear, CardNum, TabNum, Place, MainSpr, MainCode, iFamily, iName, iPatronymic, "
                "Inn,"
                " Status, Sex, BirthDay, RefCode, DocNum, CountryCode, CntrCode, Ind, RegCode, City, PostAddress)"
                " SELECT 2026, g, lpad(g::text, 6, '0'), 1, 3, g, 'Фамилия' || g, 'Имя', 'Отчество', '770512345678', "
                "1, 1,"
                " DATE '1980-01-01', (SELECT IncKey FROM IncTypes WHERE Kind=20 LIMIT 1), '45 07 123456', '643', 643,"
                " '125009', '77', 'Москва', '643,125009,77,,Москва,,,,,' FROM generate_series(1, %1) g;"
                "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                " SELECT t.IncKey, c.CardKey, m, CASE t.Kind WHEN 0 THEN 30000 + c.CardKey"
                " WHEN 2 THEN 1400 ELSE round((28600 + c.CardKey) * 0.13) END, 0, 1"
                " FROM IncCards c, generate_series(1, 12) m, IncTypes t"
                " WHERE (t.Kind=0 AND t.Shifr='2000') OR (t.Kind=2 AND t.Shifr='126')"
                " OR (t.Kind=4 AND t.Shifr='0BasTax___');"
                "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                " SELECT t.IncKey, c.CardKey, 3, CASE t.Kind WHEN 0 THEN 5000 ELSE 4000 END, 0, 1"
                " FROM IncCards c, IncTypes t WHERE c.CardKey % 10 = 0"
                " AND ((t.Kind=0 AND t.Shifr='2760') OR (t.Kind=2 AND t.Shifr='503'))")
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
                                            {kParPhone, QStringLiteral("+7 495 123-45-67")},
                                            {kParCountry, QStringLiteral("643")},
                                            {kParOktmo, QStringLiteral("45382000")},
                                            {kParKbk, QStringLiteral("18210102010011000110")}})
            pars.SetValue(name, value);
        IncMainParams().Place = 1;
        IncMainParams().IsZpPlace = false;
        PgResult keys = db.Connection().Exec(QStringLiteral("SELECT CardKey FROM IncCards ORDER BY CardKey"));
        for (int row = 0; row < keys.RowCount(); ++row)
            cards.append({keys.ValueAt(row, 0).toInt(), 0});
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    QString durability;
    TIncSqlTStrings pars;
    QList<TCardRuz> cards;
    // The certificates in the tables are the program's (not the floor's),
    // and what they come to.
    bool programMade = false;
    QString programRows;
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

// Every written value of the certificates, their lines and tax lines, with
// the generated keys left out: what the program and the floor must agree on.
QString WrittenRows(CertServer& s)
{
    return s.db.Connection()
        .Exec(QStringLiteral(
            "SELECT md5(string_agg(r, E'\\n' ORDER BY k)) || ' ' || COUNT(*) FROM ("
            " SELECT (to_jsonb(d) - 'dockey')::text r, 'a' || lpad(d.NumReg::text, 9, '0') k FROM IncDocs d"
            " UNION ALL SELECT (to_jsonb(l) - 'id' - 'doccode')::text, 'b' || lpad(d.NumReg::text, 9, '0')"
            " || (to_jsonb(l) - 'id' - 'doccode')::text FROM IncDocLst l JOIN IncDocs d ON d.DocKey = l.DocCode"
            " UNION ALL SELECT (to_jsonb(l) - 'id' - 'doccode')::text, 'c' || lpad(d.NumReg::text, 9, '0')"
            " FROM IncDocLst1 l JOIN IncDocs d ON d.DocKey = l.DocCode) x"))
        .TextAt(0, 0);
}

TNewDocsParams GenerationParams()
{
    TNewDocsParams params;
    params.DateReg = TDateTime::FromDate(2027, 2, 1);
    params.NumReg = 1;
    params.Year = 2026;
    params.SetInn = true;
    return params;
}

void ClearCertificates(CertServer& s)
{
    s.db.Connection().Exec(QStringLiteral("TRUNCATE IncDocs CASCADE"));
    s.programMade = false;
}

int MakeCertificates(CertServer& s)
{
    TNewDocsParams params = GenerationParams();
    const int made = CreateCertificatesForCards(s.cards, params, s.pars).Made;
    s.programMade = true;
    return made;
}

void EnsureCertificates(CertServer& s)
{
    if (s.programMade)
        return;
    ClearCertificates(s);
    MakeCertificates(s);
    s.programRows = WrittenRows(s);
}

void CertificatesOf5000Cards(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearCertificates(s);
        state.ResumeTiming();
        TimedRun("5 000 certificates", TFloorRole::Program, [&] { made = MakeCertificates(s); });
        state.PauseTiming();
        s.programRows = WrittenRows(s);
        state.ResumeTiming();
    }
    state.counters["certificates"] = made;
    // Per second of the clock: the work is the server's, not this process's.
    state.counters["per second"] = benchmark::Counter(made, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(s.durability.toStdString());
}
BENCHMARK(CertificatesOf5000Cards)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The least any generation must do for the same rows: one transaction of
// one statement that sums the lines of every card (an income once per month
// and code, each deduction allowed for it on a line of its own), the
// standard deductions and the tax withheld, computes the tax as the
// generation does (13 % on the kopeck grid, 0.0001 added, halves to even)
// and inserts the certificates, their lines and their tax lines. The rows it
// writes are compared with the program's.
void SetBasedFloorOfTheSameRows(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    if (s.programRows.isEmpty()) {
        ClearCertificates(s);
        EnsureCertificates(s);
    }
    PgConnection& connection = s.db.Connection();
    const QString statement = QStringLiteral(
        "WITH Inc AS (SELECT l.CardCode, l.iMonth, l.IncCode, SUM(l.LstSum) LstSum FROM IncLst l"
        "  WHERE EXISTS (SELECT 1 FROM IncTypeLst m JOIN IncTypes g ON g.IncKey = m.HdrCode AND g.Kind = 18"
        "   AND g.Shifr = 'SovIncSums' WHERE m.Code = l.IncCode) GROUP BY l.CardCode, l.iMonth, l.IncCode),"
        " Ded AS (SELECT l.CardCode, l.iMonth, l.IncCode, SUM(l.LstSum) DedSum FROM IncLst l"
        "  WHERE EXISTS (SELECT 1 FROM IncTypeLst a JOIN IncTypeLst m ON m.Code = a.HdrCode JOIN IncTypes g"
        "   ON g.IncKey = m.HdrCode AND g.Kind = 18 AND g.Shifr = 'SovIncSums' WHERE a.Code = l.IncCode)"
        "  GROUP BY l.CardCode, l.iMonth, l.IncCode),"
        " Pairs AS (SELECT i.CardCode, i.iMonth, i.IncCode, i.LstSum, d.IncCode DedCode, d.DedSum,"
        "  row_number() OVER (PARTITION BY i.CardCode, i.iMonth, i.IncCode ORDER BY d.IncCode) n"
        "  FROM Inc i LEFT JOIN Ded d ON d.CardCode = i.CardCode AND d.iMonth = i.iMonth"
        "  AND EXISTS (SELECT 1 FROM IncTypeLst a WHERE a.HdrCode = i.IncCode AND a.Code = d.IncCode)),"
        " Lines AS (SELECT CardCode, 0 Kind, iMonth, IncCode, CASE WHEN n = 1 THEN LstSum ELSE 0 END LstSum,"
        "  COALESCE(DedCode, 0) DedCode, COALESCE(DedSum, 0) DedSum FROM Pairs"
        "  UNION ALL SELECT l.CardCode, 2, NULL, 0, 0, l.IncCode, SUM(l.LstSum) FROM IncLst l"
        "  WHERE EXISTS (SELECT 1 FROM IncTypeLst m JOIN IncTypes g ON g.IncKey = m.HdrCode AND g.Kind = 18"
        "   AND g.Shifr = 'StDeduct__' WHERE m.Code = l.IncCode) GROUP BY l.CardCode, l.IncCode),"
        " Sums AS (SELECT x.CardCode, COALESCE(SUM(x.LstSum) FILTER (WHERE x.Kind = 0), 0) Income,"
        "  COALESCE(SUM(x.DedSum) FILTER (WHERE x.Kind = 0 OR x.Kind = 2 AND x.SubKind IN (1, 3)), 0) Deducted,"
        "  COALESCE(SUM(x.DedSum) FILTER (WHERE x.Kind = 2 AND x.SubKind = 1), 0) Std,"
        "  COALESCE(SUM(x.DedSum) FILTER (WHERE x.Kind = 2 AND x.SubKind = 3), 0) Prop,"
        "  COALESCE(SUM(x.LstSum) FILTER (WHERE x.Kind = 4 AND x.Shifr = '0BasTax___'), 0) Tax,"
        "  COALESCE(SUM(x.LstSum) FILTER (WHERE x.Kind = 4 AND x.Shifr = '0BasReturn'), 0) TaxRet,"
        "  COALESCE(SUM(x.LstSum) FILTER (WHERE x.Kind = 4 AND x.Shifr = '0BasExact_'), 0) Exact"
        "  FROM (SELECT l.CardCode, l.Kind, l.LstSum, l.DedSum, t.SubKind, NULL Shifr FROM Lines l"
        "   LEFT JOIN IncTypes t ON t.IncKey = l.DedCode"
        "   UNION ALL SELECT l.CardCode, 4, l.LstSum, 0, NULL, t.Shifr FROM IncLst l"
        "   JOIN IncTypes t ON t.IncKey = l.IncCode"
        "   AND t.Kind = 4 AND t.Shifr IN ('0BasTax___', '0BasReturn', '0BasExact_')) x"
        "  GROUP BY x.CardCode HAVING COUNT(*) FILTER (WHERE x.Kind <> 4) > 0),"
        " Figures AS (SELECT s.*, s.Income - s.Deducted Base,"
        "  round((s.Income - s.Deducted) * 0.13, 4) + 0.0001 Rub FROM Sums s),"
        " Taxed AS (SELECT f.*,"
        "  CASE WHEN f.Rub - floor(f.Rub) = 0.5 THEN 2 * round(f.Rub / 2) ELSE round(f.Rub) END TaxCalc"
        "  FROM Figures f),"
        " Docs AS (INSERT INTO IncDocs (iYear, CardCode, FlgDir, NumReg, DateReg, SenderName, SenderPhone,"
        "  SenderInn, SenderPost, SenderKPPU, SenderFIO, EmpInn, iFamily, iName, iPatronymic, Sex, CntrCode,"
        "  CountryCode, RegCode, Ind, Rajon, City, NasPunkt, Street, BldNum, KorpNum, AprNum, InfNum, InfDate,"
        "  CNO, EmpDocCode, EmpDoc, EmpBirthDay, Address, EmpStatus, Packet, Place, BasicInc, BasicTaxBase,"
        "  AllSumDedStd, AllSumDedProp, TaxCalc, Tax, TaxRet, Exact, DutyMen, DutyOrg, TaxExpend, TaxSend,"
        "  Reg, Bad, TaxDeduct, ESVonBuild, OKATO)"
        "  SELECT 2026, c.CardKey, 0, row_number() OVER (ORDER BY c.CardKey), DATE '2027-02-01', 'Школа',"
        "  '+7 495 123-45-67', '7701234567', 'Бухгалтер', '770101001', 'Сидорова', trim(c.Inn), c.iFamily,"
        "  c.iName, c.iPatronymic, c.Sex,"
        "  c.CntrCode, c.CountryCode, c.RegCode, c.Ind, c.Rajon, c.City, c.NasPunkt, c.Street, c.BldNum,"
        "  c.KorpNum, c.AprNum, c.InfNum, c.InfDate, c.CNO, c.RefCode, c.DocNum, c.BirthDay, c.PostAddress,"
        "  c.Status, 0, 1, f.Income, f.Base, f.Std, f.Prop, f.TaxCalc, f.Tax, f.TaxRet, f.Exact,"
        "  GREATEST(f.TaxCalc - f.Tax, 0), GREATEST(f.Tax - f.TaxCalc, 0), 0, f.Tax, 0, 0, 0, 0, ''"
        "  FROM Taxed f JOIN IncCards c ON c.CardKey = f.CardCode WHERE c.iYear = 2026 ORDER BY c.CardKey"
        "  RETURNING DocKey, CardCode, Tax),"
        " Written AS (INSERT INTO IncDocLst (DocCode, Kind, iMonth, IncCode, LstSum, DedCode, DedSum)"
        "  SELECT d.DocKey, l.Kind, l.iMonth, l.IncCode, l.LstSum, l.DedCode, l.DedSum FROM Lines l"
        "  JOIN Docs d ON d.CardCode = l.CardCode)"
        " INSERT INTO IncDocLst1 (DocCode, OKATO, CBC, LstSum)"
        " SELECT DocKey, '45382000', '18210102010011000110', Tax FROM Docs");
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearCertificates(s);
        state.ResumeTiming();
        TimedRun("5 000 certificates", TFloorRole::Floor, [&] {
            PgTransaction transaction(connection);
            made = connection.Exec(statement).RowsAffected();
            transaction.Commit();
        });
    }
    if (WrittenRows(s) != s.programRows)
        state.SkipWithError("the floor writes other rows than the program");
    state.counters["certificates"] = made;
    state.counters["per second"] = benchmark::Counter(made, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(s.durability.toStdString());
}
BENCHMARK(SetBasedFloorOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

const std::string kFileWithText = "the 2-NDFL file beside its text encoded";
const std::string kFileWithRows = "the 2-NDFL file beside its rows read and its text encoded";

// The file of the 5 000 certificates: read, built, encoded and written as
// the program writes it (each certificate as it is built).
qint64 WriteNdfl2File(CertServer& s, const QList<int>& keys, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    TGovXmlDocument doc(QStringLiteral("Файл"));
    doc.WritePartsTo(file);
    QStringList protocol;
    BuildNdfl2Xml(keys, 2026, QStringLiteral("NO_NDFL2_BENCH"), QStringLiteral("Davoruz"), s.pars, doc, protocol);
    doc.Write(file);
    return file.size();
}

// The text encoded and written as the file is, a piece at a time (no more
// than the program holds), through a buffer used again from piece to piece.
qint64 WriteEncoded(const QString& text, const QString& path)
{
    constexpr qsizetype kPiece = 64 * 1024;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray buffer;
    buffer.reserve(kPiece + 1);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(kPiece, text.size() - at);
        // A surrogate pair stays in one piece.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
            ++n;
        buffer.truncate(0);
        AppendCp1251(buffer, QStringView(text).mid(at, n));
        file.write(buffer);
        at += n;
    }
    return file.size();
}

void Ndfl2FileOf5000Certificates(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    EnsureCertificates(s);
    const QList<int> keys = MadeCertificates(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ndfl2.xml"));
    // One run first, as the floor: a cold first run is not the file's cost.
    qint64 bytes = WriteNdfl2File(s, keys, path);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bytes = WriteNdfl2File(s, keys, path);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        TFloorCheck::Instance().Note(kFileWithText, TFloorRole::Program, ms);
        TFloorCheck::Instance().Note(kFileWithRows, TFloorRole::Program, ms);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file bytes"] = double(bytes);
}
BENCHMARK(Ndfl2FileOf5000Certificates)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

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
    const QString path = dir.filePath(QStringLiteral("plain.xml"));
    // The same warm-up as the file's.
    WriteEncoded(text, path);
    for (auto _ : state)
        TimedRun(kFileWithText, TFloorRole::Floor, [&] { bytes = WriteEncoded(text, path); });
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(SameTextWithoutXmlLayer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The least the file must do: read the values it writes in one
// read-only snapshot, and encode and write the same text. Read by the
// cheapest road there is: one round trip of three copies (the lines'
// codes; the certificates' columns the file writes, in the file's order;
// their income and deduction lines as they lie, to be put in order by the
// reader), each row the line the server sent. The file's own statement
// does more than that (it orders the lines by their codes on the server
// and joins them into one text a certificate); a program that reads more
// cheaply than this beats its floor, and the benchmark fails.
void SameRowsReadAndTextEncoded(benchmark::State& state)
{
    CertServer& s = TheCertServer();
    EnsureCertificates(s);
    const QList<int> keys = MadeCertificates(s);
    TGovXmlDocument doc(QStringLiteral("Файл"));
    QStringList protocol;
    BuildNdfl2Xml(keys, 2026, QStringLiteral("NO_NDFL2_BENCH"), QStringLiteral("Davoruz"), s.pars, doc, protocol);
    const QString text = doc.Text();
    QStringList texts;
    for (int key : keys)
        texts << QString::number(key);
    const QString array = u'{' + texts.join(u',') + u'}';
    const QString copies =
        QStringLiteral(
            "COPY (SELECT IncKey, Shifr FROM IncTypes) TO STDOUT;"
            "COPY (SELECT d.SenderName, d.SenderInn, d.SenderKPPU, d.SenderPhone, d.iYear, d.NumReg, d.DateReg,"
            " d.Packet, d.EmpInn, d.iFamily, d.iName, d.iPatronymic, d.EmpStatus, t.Shifr, d.EmpDoc, d.EmpBirthDay,"
            " d.CountryCode, d.Ind, d.RegCode, d.Rajon, d.City, d.NasPunkt, d.Street, d.BldNum, d.KorpNum, d.AprNum,"
            " d.InfNum, d.InfDate, d.CNO, d.BasicInc, d.BasicTaxBase, d.TaxCalc, d.Tax, d.TaxSend, d.DutyOrg,"
            " d.DutyMen FROM IncDocs d LEFT JOIN IncTypes t ON t.IncKey = d.EmpDocCode AND t.Kind = 20"
            " WHERE d.DocKey = ANY ('%1'::int[]) ORDER BY d.NumReg, d.DocKey) TO STDOUT;"
            "COPY (SELECT DocCode, Id, Kind, iMonth, IncCode, LstSum, DedCode, DedSum FROM IncDocLst"
            " WHERE DocCode = ANY ('%1'::int[]) AND Kind IN (0, 2)) TO STDOUT")
            .arg(array);
    // On the program's own session, as the file reads them. The server
    // process of a session gives back to the system the memory a statement
    // freed and touches it anew at the next one, until it once frees a
    // single block of several megabytes: from then on the C library keeps
    // what it frees. The benchmark's own session did (it made the test
    // data and the digest of every written row), the program's has not.
    // That is the server process's history, not work a program could
    // spare, so the floor runs on the session whose history is the file's.
    PgConnection& connection = s.database->Connection();
    QTemporaryDir dir;
    qint64 received = 0;
    for (auto _ : state)
        TimedRun(kFileWithRows, TFloorRole::Floor, [&] {
            PgTransaction transaction(connection);
            connection.Exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY;"
                                           "SET LOCAL work_mem = '64MB'"));
            received = 0;
            connection.ExecCopyOutLines(copies, [&received](int, char*, int size) { received += size; });
            transaction.Commit();
            WriteEncoded(text, dir.filePath(QStringLiteral("plain.xml")));
        });
    state.counters["bytes received"] = double(received);
}
BENCHMARK(SameRowsReadAndTextEncoded)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithFloorCheck(argc, argv);
}
