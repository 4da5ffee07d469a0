/*
 * Runs TPeriodExport against a small payroll database and checks the exchange file it leaves in a
 * temporary directory. A test first shapes the database with SQL, then attaches callbacks if it
 * wants them, calls Run, and reads the file back by the same path. Most checks go through
 * ReadExchangeFile, which gives the raw bytes, the order of the blocks, and the columns and rows
 * of each. Two tests go round it: one hands the file to a Python reader, the other unpacks the
 * body and compares it with recorded bytes. The rest cover refusal, failure midway, transactions
 * and writes made during a run.
 */
#include "payroll/exchange/periodexport.h"

#include "tests/payroll/exchange/exchangefixture.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Puts the size of a string before it, as the file does. The size counts bytes, not characters, so
// text must be encoded before it comes here.
QByteArray LenString(const QByteArray& s)
{
    const qint32 n = qint32(s.size());
    // The explicit 4 matters: a short length has zero bytes in it, and a constructor without a
    // size would stop at the first of them. The bytes are copied, so nothing points at the local n
    // afterwards.
    return QByteArray(reinterpret_cast<const char*>(&n), 4) + s;
}

} // namespace

// Googletest builds a new fixture object for every test, so each test has a directory of its own
// and can't meet a file left by another.
class PeriodExport : public ExchangePeriod {
protected:
    // Builds the same parameters on every call. That is why tests may call Params() once for the
    // export and again just to learn the file name.
    TExportParams Params(bool fullRefs = false)
    {
        TExportParams p;
        p.FileName = dir_.filePath(QStringLiteral("A_B_01_02_2023.dat"));
        p.Prefix = QStringLiteral("A.B");
        // Has Cyrillic, a quote, a semicolon and an SQL comment mark. The header must carry it
        // unchanged in cp1251, without the doubled quotes that the rows use.
        p.Comm = QStringLiteral("Филиал; '--");
        p.Date = Day(2023, 2, 1);
        // The days are in backward order on purpose, but both lie in March. The export widens the
        // period to whole months, so the header says 01.03.2023 to 31.03.2023 and the period isn't
        // refused.
        p.MinMY = Day(2023, 3, 15);
        p.MaxMY = Day(2023, 3, 2);
        p.FullRefs = fullRefs;
        return p;
    }
    // Removes the directory and the exported file when the fixture is destroyed.
    QTemporaryDir dir_;
};

TEST_F(PeriodExport, writes_the_header_bytes_then_the_packed_body)
{
    TPeriodExport exporter;
    exporter.Run(Params());
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    // Stops here on a file that can't be read, because the lines below index into its blocks and
    // rows.
    ASSERT_EQ(read.Error, QString());
    // The opening mark stands bare, while the entries after it, EndHeader included, have a length
    // before them.
    QByteArray header = QByteArrayLiteral("BegHeader");
    for (const QByteArray& entry :
         {QByteArrayLiteral("Ver=1"), QByteArrayLiteral("Date=01.02.2023"), QByteArrayLiteral("Prefix=A.B"),
          ToCp1251(QStringLiteral("Comm=Филиал; '--")), QByteArrayLiteral("Type=Date"),
          QByteArrayLiteral("MinMY=01.03.2023"), QByteArrayLiteral("MaxMY=31.03.2023"), QByteArrayLiteral("EndHeader")})
        header += LenString(entry);
    // Compared as hex so that a mismatch prints readable bytes, the binary lengths among them.
    EXPECT_EQ(read.Raw.left(header.size()).toHex(' '), header.toHex(' '));
    // The packed body starts right after the header with these four bytes, with no length of its
    // own before them.
    EXPECT_EQ(read.Raw.mid(header.size(), 4), QByteArrayLiteral("@LHC"));

    // The body holds the period's blocks, the results first, each with its
    // column list (no blanks) and a row per record.
    ASSERT_FALSE(read.Order.isEmpty());
    EXPECT_EQ(read.Order.first(), QStringLiteral("#ZpRez"));
    for (const QString& block : read.Order)
        EXPECT_FALSE(read.Blocks[block].Columns.contains(u' ')) << block.toStdString();
    EXPECT_EQ(Keys(read, "#ZpRez", "EmpCode"), QStringList({"1", "2"}));
    const ExchangeBlock rez = read.Blocks["#ZpRez"];
    const QStringList columns = rez.Columns.split(u',');
    // The search is case-sensitive, so it also fixes the column names in lower case. A missing
    // column gives -1, which the assertion below stops before it is used as an index.
    const int amount = columns.indexOf(QStringLiteral("rez"));
    ASSERT_GE(amount, 0);
    // Splitting on commas finds the right value only while no text before it in the row contains a
    // comma. The amount comes without trailing zeros, and an empty one as a bare NULL.
    EXPECT_EQ(rez.Rows[0].split(u',')[amount], QStringLiteral("1250.5"));
    EXPECT_EQ(rez.Rows[1].split(u',')[amount], QStringLiteral("NULL"));
    // Dates in rows are quoted and run month, day, year, unlike the day-first dates of the header.
    EXPECT_EQ(rez.Rows[0].split(u',')[columns.indexOf(QStringLiteral("calcmy"))], QStringLiteral("'03/01/2023'"));
    // A quote inside a text value is doubled, so the literal doesn't end early at the name's
    // apostrophe.
    EXPECT_TRUE(read.Blocks["#ZpEmp"].Rows.join(u'\n').contains(QStringLiteral("'O''Brien; --'")));
    EXPECT_TRUE(read.Blocks["#ZpEmp"].Rows.join(u'\n').contains(QStringLiteral("'Иванов И.И.'")));
    EXPECT_EQ(read.Blocks["#ZpNu"].Rows.size(), 1);

    // Written() gives table names without the leading #, so it is added here before comparing with
    // the order found in the file.
    QStringList written;
    for (const TPeriodExport::TBlock& block : exporter.Written())
        written << u'#' + block.Table;
    EXPECT_EQ(written, read.Order);
}

TEST_F(PeriodExport, carries_only_the_reference_rows_that_the_period_names)
{
    TPeriodExport().Run(Params());
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    ASSERT_EQ(read.Error, QString());
    EXPECT_EQ(Keys(read, "#ZpEmp", "KeyEmp"), QStringList({"1", "2"}));
    EXPECT_EQ(Keys(read, "#ZpZdn", "EmpCode"), QStringList({"1"}));
    // Employee 8 is in the table too, as the test with full books shows, but no row of the period
    // leads to him.
    EXPECT_EQ(Keys(read, "#Employee", "KeyEmp"), QStringList({"7"}));
    EXPECT_EQ(Keys(read, "#Flat", "KeyCnt"), QStringList({"20"}));
    EXPECT_EQ(Keys(read, "#Firm", "Code"), QStringList({"40"}));
    EXPECT_EQ(Keys(read, "#subdivision", "KeySbd"), QStringList({"10"}));
    EXPECT_EQ(Keys(read, "#ZpPlace", "KeyPlc"), QStringList({"1"}));
    EXPECT_EQ(Keys(read, "#ZpBank", "ID"), QStringList({"50"}));
    EXPECT_EQ(Keys(read, "#ZpCorr", "KeyCorr"), QStringList({"30"}));
    // Tables without rows in the period have no block at all.
    for (const char* empty : {"#LSHPVed", "#ZpDenAttHdr", "#ZpBankExportHdr", "#IncCards", "#ZpVedomHdr"})
        EXPECT_FALSE(read.Order.contains(QString::fromLatin1(empty))) << empty;
}

// Rows of the period's blocks that name reference records beside those of
// the fixture, and rows that do not (another month, another kind of record,
// no kind): the books carry exactly the records the period's rows name.
class PeriodExportNamedReferences : public PeriodExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(PeriodExportNamedReferences, the_books_carry_what_the_period_rows_name_and_nothing_else)
{
    // The parameter is SQL that runs first: either a query that changes nothing, or a change of
    // some naming columns to numeric. The expected keys below are the same for both.
    Exec(QString::fromLatin1(GetParam()));
    // Subdivisions 12, 13 and 15 are named by a ZpValPrz row with Spr 2, a payment under the March
    // header and a March task. 14 hangs on a February header, 16 on a row with no Spr and on a
    // February result, and 17 on Spr 3, so these three must stay out. The March result with a NULL
    // Podr adds no key.
    Exec(QStringLiteral(
        "INSERT INTO subdivision (KeySbd, Shifr, Name) VALUES (12, '12', 'A'), (13, '13', 'B'), (14, '14', 'C'),"
        " (15, '15', 'D'), (16, '16', 'E'), (17, '17', 'F');"
        // Records of the other kind under the keys of the employees' persons.
        "INSERT INTO Flat (KeyCnt, Family) VALUES (7, 'Тёзка');"
        "INSERT INTO Employee (KeyEmp, TabNum, Family) VALUES (20, '20', 'Тёзка');"
        "INSERT INTO ZpValPrz (Id, DefCode, RecCode, Spr) VALUES (1, 1, 12, 2), (2, 1, 16, NULL), (3, 1, 17, 3);"
        "INSERT INTO ZpVedomHdr (Id, Created, VedPrefix) VALUES (1, '2023-03-10', 'ZpAlimToBank'),"
        " (2, '2023-02-10', 'ZpAlimToBank');"
        "INSERT INTO ZpAlimToBank (HdrCode, EmpCode, Podr, PayRec) VALUES (1, 2, 13, 31), (2, 2, 14, NULL);"
        "INSERT INTO ZpZdn (EmpCode, Place, Podr, NuCode, CalcMY, PayRec) VALUES (2, 2, 15, 100, '2023-03-01', NULL);"
        "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez) VALUES"
        " (1, 1, NULL, 101, '2023-03-01', '2023-03-01', 1), (3, 2, 16, 101, '2023-02-01', '2023-02-01', 1)"));
    TPeriodExport().Run(Params());
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    ASSERT_EQ(read.Error, QString());
    EXPECT_EQ(Keys(read, "#subdivision", "KeySbd"), QStringList({"10", "12", "13", "15"}));
    // Place 2 comes in through the March task of employee 2; the February result that also names
    // it doesn't count.
    EXPECT_EQ(Keys(read, "#ZpPlace", "KeyPlc"), QStringList({"1", "2"}));
    EXPECT_EQ(Keys(read, "#ZpCorr", "KeyCorr"), QStringList({"30", "31"}));
    // The recipient 31 is a person: the book of persons carries him too.
    EXPECT_EQ(Keys(read, "#Flat", "KeyCnt"), QStringList({"20", "21"}));
    EXPECT_EQ(Keys(read, "#Firm", "Code"), QStringList({"40"}));
    // Flat 7 and Employee 20 were added under numbers that the period uses for the other table.
    // Neither may appear, so a key has to be looked up in the book of its own kind.
    EXPECT_EQ(Keys(read, "#Employee", "KeyEmp"), QStringList({"7"}));
}

// The keys are the same whether the naming columns are integers or not.
INSTANTIATE_TEST_SUITE_P(Columns, PeriodExportNamedReferences,
                         ::testing::Values("SELECT 1", "ALTER TABLE ZpZdn ALTER COLUMN Podr TYPE numeric(9,0);"
                                                       "ALTER TABLE ZpAlimToBank ALTER COLUMN PayRec TYPE numeric(9,0);"
                                                       "ALTER TABLE ZpEmp ALTER COLUMN Podr TYPE numeric(9,0)"));

// A key of the period's rows at the edges of its column's numbers (the key
// tables hold integers): the book carries the record it names, read from the
// row's text as the server wrote it, its sign and every digit.
class PeriodExportEdgeKeys : public PeriodExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(PeriodExportEdgeKeys, the_book_carries_the_record_of_an_edge_key)
{
    const QString key = QString::fromLatin1(GetParam());
    // arg() replaces both %1 marks, so the new subdivision and the result that names it get the
    // same key.
    Exec(QStringLiteral("INSERT INTO subdivision (KeySbd, Shifr, Name) VALUES (%1, 'E', 'Край');"
                        "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez)"
                        " VALUES (1, 1, %1, 102, '2023-03-01', '2023-03-01', 1)")
             .arg(key));
    TPeriodExport().Run(Params());
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    ASSERT_EQ(read.Error, QString());
    // The book comes in the order of its keys.
    const QStringList keys = key.toLongLong() < 10 ? QStringList({key, "10"}) : QStringList({"10", key});
    // The book is sorted by number: -12 comes before the fixture's 10, and 2147483647 after it.
    EXPECT_EQ(Keys(read, "#subdivision", "KeySbd"), keys);
}

// The last two are the ends of a 32-bit integer; -12 is an ordinary key with a sign.
INSTANTIATE_TEST_SUITE_P(Keys, PeriodExportEdgeKeys, ::testing::Values("-12", "2147483647", "-2147483648"));

// An export inside a caller's transaction leaves no cursor of its own open
// there, whatever length its last block had.
TEST_F(PeriodExport, in_a_callers_transaction_leaves_no_cursor_behind)
{
    PgConnection& c = database_.Connection();
    // Opened before the export, so that Run works inside it. The count below must be taken while
    // it is still open, since the end of a transaction closes ordinary cursors by itself and would
    // hide one left behind.
    PgTransaction transaction(c);
    TPeriodExport().Run(Params());
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM pg_cursors")).TextAt(0, 0), QStringLiteral("0"));
}

TEST_F(PeriodExport, with_full_reference_books_carries_every_reference_row)
{
    TPeriodExport().Run(Params(true));
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    ASSERT_EQ(read.Error, QString());
    EXPECT_EQ(Keys(read, "#Employee", "KeyEmp"), QStringList({"7", "8"}));
    EXPECT_EQ(Keys(read, "#Flat", "KeyCnt").size(), 2);
    EXPECT_EQ(Keys(read, "#subdivision", "KeySbd").size(), 2);
    EXPECT_EQ(Keys(read, "#ZpPlace", "KeyPlc").size(), 2);
    EXPECT_EQ(Keys(read, "#ZpCorr", "KeyCorr").size(), 2);
    // Full books don't widen this block: it holds the same two employees as the export without
    // them.
    EXPECT_EQ(Keys(read, "#ZpEmp", "KeyEmp"), QStringList({"1", "2"}));
}

TEST_F(PeriodExport, tells_its_steps_and_the_rows_it_saves)
{
    TPeriodExport exporter;
    QStringList steps;
    QStringList statuses;
    // Starts at -1, which no expected value equals, so a progress call that never comes fails the
    // checks at the end.
    qint64 lastPosition = -1;
    qint64 lastMaximum = -1;
    // The callbacks write into locals by reference, so they must be set before Run and the locals
    // must outlive it.
    exporter.OnStep = [&](const QString& s) { steps << s; };
    exporter.OnStatus = [&](const QString& s) { statuses << s; };
    exporter.OnProgress = [&](qint64 position, qint64 maximum) {
        // Progress comes without a table name, so the last status tells which block it belongs to.
        // The maximum is tested first, and last() needs a status to have been told by then.
        if (maximum == 2 && statuses.last().endsWith(QStringLiteral("ZpRez"))) {
            lastPosition = position;
            lastMaximum = maximum;
        }
    };
    exporter.Run(Params());
    EXPECT_EQ(steps.first(), QStringLiteral("Результаты"));
    EXPECT_EQ(steps.last(), QStringLiteral("Пакуем"));
    EXPECT_TRUE(steps.contains(QStringLiteral("Карточки работников (ссылки)")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Зачитываем ZpRez")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Сохраняем 2 записей таблицы ZpRez")));
    EXPECT_EQ(lastPosition, 2);
    EXPECT_EQ(lastMaximum, 2);
}

// A block is read in batches of 2 000 rows: a block of one batch exactly,
// of one row more and of several batches each comes whole, once, and is
// told with its number of rows before it is written.
TEST_F(PeriodExport, writes_and_tells_a_block_of_many_batches_whole)
{
    // With the fixture's two results these make 2000, 2001 and 4503 rows: one full batch, one row
    // into a second, and two full batches with 503 rows more.
    for (const int results : {1998, 1999, 4501}) {
        // Employee 9 marks the rows made here, so each pass clears those of the pass before and
        // leaves the fixture's results alone. The amount is n itself, which lets the check below
        // find every row.
        Exec(QStringLiteral("DELETE FROM ZpRez WHERE EmpCode=9;"
                            "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez)"
                            " SELECT 9, 1, 10, 1000 + n, '2023-03-01', '2023-03-01', n FROM generate_series(1, ")
             + QString::number(results) + QStringLiteral(") n"));
        const int rows = results + 2; // and the two results of the fixture's period
        TPeriodExport exporter;
        QStringList statuses;
        qint64 lastPosition = -1;
        qint64 maximum = -1;
        exporter.OnStatus = [&](const QString& s) { statuses << s; };
        exporter.OnProgress = [&](qint64 position, qint64 max) {
            // This ending fits the status for saving but not the one for reading, so progress told
            // while the block is read is passed over. A status must come before any progress, as
            // last() fails on an empty list.
            if (statuses.last().endsWith(QStringLiteral("таблицы ZpRez"))) {
                lastPosition = position;
                maximum = max;
            }
        };
        exporter.Run(Params());
        EXPECT_TRUE(statuses.contains(QStringLiteral("Сохраняем ") + QString::number(rows)
                                      + QStringLiteral(" записей таблицы ZpRez")))
            << rows;
        EXPECT_EQ(lastPosition, rows);
        EXPECT_EQ(maximum, rows);
        const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
        ASSERT_EQ(read.Error, QString());
        // The block's name may stand in the file once, however many batches its rows came in.
        EXPECT_EQ(read.Order.count(QStringLiteral("#ZpRez")), 1);
        const QStringList amounts = Keys(read, "#ZpRez", "Rez");
        ASSERT_EQ(amounts.size(), rows);
        // The fixture's amounts, 1250.5 and NULL, both turn into 0 and so can't pass for one of
        // the numbers from 1 up. With the row count fixed above, finding each n also rules out a
        // row written twice.
        QSet<int> seen;
        for (const QString& amount : amounts)
            seen.insert(amount.toInt());
        for (int n = 1; n <= results; ++n)
            ASSERT_TRUE(seen.contains(n)) << n << " of " << results;
        // The results are the first block written, so first() is ZpRez.
        EXPECT_EQ(exporter.Written().first().Rows, rows);
    }
}

// A long block is told in steps of a thousandth of its rows, each further
// than the last, the last at its end; a short one row by row.
TEST_F(PeriodExport, tells_a_long_block_in_growing_steps_and_a_short_one_by_row)
{
    // With 0 the series is empty and the fixture's two rows remain; with 20000 the block has
    // 20002.
    for (const int results : {0, 20000}) {
        Exec(QStringLiteral("DELETE FROM ZpRez WHERE EmpCode=9;"
                            "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez)"
                            " SELECT 9, 1, 10, 1000 + n, '2023-03-01', '2023-03-01', n FROM generate_series(1, ")
             + QString::number(results) + QStringLiteral(") n"));
        const qint64 rows = results + 2;
        TPeriodExport exporter;
        QStringList statuses;
        QList<qint64> positions;
        exporter.OnStatus = [&](const QString& s) { statuses << s; };
        exporter.OnProgress = [&](qint64 position, qint64 maximum) {
            if (statuses.last().endsWith(QStringLiteral("таблицы ZpRez"))) {
                EXPECT_EQ(maximum, rows);
                positions << position;
            }
        };
        exporter.Run(Params());
        ASSERT_FALSE(positions.isEmpty()) << rows;
        EXPECT_EQ(positions.last(), rows);
        // Growth must be strict, so the end position may not be told twice either.
        for (qsizetype i = 1; i < positions.size(); ++i)
            ASSERT_GT(positions[i], positions[i - 1]) << rows;
        if (rows < 2000)
            EXPECT_EQ(positions, QList<qint64>({1, 2}));
        else {
            // 20002 / 1000 is 20 in whole numbers. Steps of 20 reach 20000 after 1000 calls, and
            // the closing call at 20002 makes 1001.
            EXPECT_EQ(positions.first(), rows / 1000);
            EXPECT_EQ(positions.size(), 1001);
        }
    }
}

TEST_F(PeriodExport, refuses_a_backward_period_before_touching_the_file)
{
    TExportParams p = Params();
    // May against March stays backward even after widening to whole months, unlike the days in
    // Params().
    p.MinMY = Day(2023, 5, 1);
    p.MaxMY = Day(2023, 3, 1);
    QFile old(p.FileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    // Closing flushes the text to disk before the export runs and lets the same object be opened
    // again for reading.
    old.close();
    try {
        TPeriodExport().Run(p);
        // Reached only if Run returns without throwing; the old file is then not looked at.
        FAIL() << "exported";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неверно установлен период."));
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArrayLiteral("old file"));
}

TEST_F(PeriodExport, failing_midway_leaves_the_old_file_and_nothing_else)
{
    // A value without a literal stops the export while it writes the body.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez='NaN' WHERE EmpCode=2"));
    TExportParams p = Params();
    QFile old(p.FileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old file");
    old.close();
    EXPECT_THROW(TPeriodExport().Run(p), Exception);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArrayLiteral("old file"));
    // The old file must be alone in the directory, so a partly written file under another name
    // would fail here too.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"A_B_01_02_2023.dat"}));
    // The key tables went with the export's transaction; the connection
    // works on.
    EXPECT_EQ(database_.Connection().Exec(QStringLiteral("SELECT to_regclass('lw_exp_card') IS NULL")).TextAt(0, 0),
              QStringLiteral("t"));
    // The exception must have unwound the export's transaction completely, or later statements
    // would run inside it.
    EXPECT_EQ(database_.Connection().TransactionDepth(), 0);

    // With the value mended, the same export must succeed on the same connection and replace the
    // old file.
    Exec(QStringLiteral("UPDATE ZpRez SET Rez=7 WHERE EmpCode=2"));
    TPeriodExport().Run(p);
    EXPECT_EQ(ReadExchangeFile(p.FileName).Error, QString());
}

TEST_F(PeriodExport, changes_nothing_in_the_database)
{
    // Joins three row counts with slashes into one string, so a single comparison covers the three
    // tables.
    const QString before = Scalar(QStringLiteral("SELECT (SELECT count(*) FROM ZpRez)||'/'||(SELECT count(*) FROM "
                                                 "ZpEmp)||'/'||(SELECT count(*) FROM Employee)"));
    TPeriodExport().Run(Params());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (SELECT count(*) FROM ZpRez)||'/'||(SELECT count(*) FROM ZpEmp)||'/'||"
                                    "(SELECT count(*) FROM Employee)")),
              before);
}

TEST_F(PeriodExport, is_read_back_by_a_reader_of_its_own_in_python)
{
    // The first letter of the name isn't in cp1251, and the doubled quote here is SQL's, giving
    // one apostrophe in the stored name.
    Exec(QStringLiteral("UPDATE ZpEmp SET Fio='Ӑлия O''Brien' WHERE KeyEmp=2"));
    TPeriodExport().Run(Params());
    const ExchangeFileRead read = ReadExchangeFile(Params().FileName);
    ASSERT_EQ(read.Error, QString());
    QStringList expected = {QStringLiteral("header Ver=1"),           QStringLiteral("header Date=01.02.2023"),
                            QStringLiteral("header Prefix=A.B"),      QStringLiteral("header Comm=Филиал; '--"),
                            QStringLiteral("header Type=Date"),       QStringLiteral("header MinMY=01.03.2023"),
                            QStringLiteral("header MaxMY=31.03.2023")};
    // The expected lines are built from what the C++ reader found, so the two readers must agree
    // on every block, column list and row.
    for (const QString& block : read.Order) {
        expected << QStringLiteral("block ") + block << QStringLiteral("columns ") + read.Blocks[block].Columns;
        for (const QString& row : read.Blocks[block].Rows)
            expected << QStringLiteral("row ") + row;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {TestSourceDir() + QStringLiteral("/tests/payroll/exchange/readexchange.py"), Params().FileName});
    // Gives false both when the time runs out and when the interpreter can't be started.
    ASSERT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
    // The script may not end its output with a newline: split would then give an extra empty entry
    // and the lists would differ.
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(lines.contains(QStringLiteral("columns ") + read.Blocks["#ZpEmp"].Columns));
    // A letter outside cp1251 is written as NCHAR with its code, 1232, joined to the quoted text
    // around it. As it opens the name, an empty literal stands before it.
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("''+NCHAR(1232)+'лия O''Brien'")));
}

TEST_F(PeriodExport, sees_one_moment_of_the_database_while_another_clerk_writes)
{
    TPeriodExport exporter;
    bool written = false;
    // Runs inside Run, between two blocks. The flag keeps the insert to one time even if the step
    // is told again.
    exporter.OnStep = [&](const QString& step) {
        // Another clerk adds a task and a result while the results are
        // already in the file and the tasks are not yet.
        if (step == QStringLiteral("Задания") && !written) {
            Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, Place, Podr, NuCode, CalcMY) VALUES"
                                " (2, 1, 10, 200, '2023-03-01');"
                                "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, Rez) VALUES"
                                " (2, 1, 10, 200, '2023-03-01', 5)"));
            written = true;
        }
    };
    exporter.Run(Params());
    // Without this the test would also pass if the step never came and nothing was inserted.
    ASSERT_TRUE(written);
    const ExchangeFileRead before = ReadExchangeFile(Params().FileName);
    // The tasks are read after the insert and still lack the new one, so the whole export sees the
    // database as it stood earlier.
    EXPECT_EQ(Keys(before, "#ZpZdn", "EmpCode"), QStringList({"1"}));
    EXPECT_EQ(before.Blocks["#ZpRez"].Rows.size(), 2);

    // A second export finds both new rows, which shows that they do belong to the period and were
    // left out before only because of their moment.
    TPeriodExport().Run(Params());
    const ExchangeFileRead after = ReadExchangeFile(Params().FileName);
    EXPECT_EQ(Keys(after, "#ZpZdn", "EmpCode"), QStringList({"1", "2"}));
    EXPECT_EQ(after.Blocks["#ZpRez"].Rows.size(), 3);
}

// The blocks of a period with every kind of value, byte for byte as the
// export wrote them before its rows were read as the server streams them
// (tests/payroll/exchange/periodexport_blocks.bin: the length-prefixed
// strings of these blocks, in the file's order, by qCompress). The tables whose rows this
// period does not make (settings whole, stamped by the clock) are left out.
TEST_F(PeriodExport, writes_every_kind_of_value_as_the_recorded_blocks)
{
    // The five ZpNu rows bring edge values: control characters, a backslash, letters outside
    // cp1251, empty text beside NULL, negative zero, the largest bigint and dates before 1900. The
    // 2100 results go past one batch and are computed from n, so they repeat exactly: n = 1 gives
    // employee 2, code 1001, RepMY of 1 February and round(-19963 / 7.0, 4) = -2851.8571.
    Exec(QStringLiteral(
        "ALTER TABLE ZpNu ADD COLUMN g_uuid uuid, ADD COLUMN g_bytes bytea, ADD COLUMN g_time time,"
        " ADD COLUMN g_flag boolean, ADD COLUMN g_real float8, ADD COLUMN g_stamp timestamp, ADD COLUMN g_text text,"
        " ADD COLUMN g_big bigint, ADD COLUMN g_sum numeric(19,4), ADD COLUMN g_char char(4);"
        "INSERT INTO ZpNu (Code, Name, g_uuid, g_bytes, g_time, g_flag, g_real, g_stamp, g_text, g_big, g_sum,"
        " g_char) VALUES"
        " (101, E'Таб\\tперевод\\nвозврат\\rкосая\\\\конец', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\\x00ff10',"
        "  '13:45:00.5', true, -0.0, '2023-03-31 23:59:59.999', E'Ёлка ёж ''кавычка'' \\\\N', 9223372036854775807,"
        "  -0.0000, 'ab'),"
        " (102, 'Ӑлия ☺ €uro — тире', NULL, '\\x', '00:00:00', false, 1.5e300, '2023-03-01 00:00:00', '',"
        "  -1, 123.4500, ''),"
        " (103, NULL, NULL, NULL, NULL, NULL, 1e-5, '1899-12-30', NULL, 0, 0.1000, NULL),"
        " (104, 'Ж', NULL, NULL, '23:59:59.999', NULL, -2.5, '1850-06-01 12:00:00', E'\\\\', NULL, -7.0500, 'ёЁ'),"
        " (105, 'x', NULL, NULL, NULL, NULL, 0.1, '2023-03-02 10:11:12.123456', E'a\\x01b', NULL, 1, 'Zz');"
        "UPDATE ZpRez SET ChgDate = '2023-03-05 08:00:00.25', UserName = 'Бухгалтер' WHERE EmpCode = 1;"
        "INSERT INTO ZpRez (EmpCode, Place, Podr, NuCode, CalcMY, RepMY, Rez, ChgDate, UserName)"
        " SELECT 1 + n % 2, 1, 10, 1000 + n % 300, '2023-03-01', date '2023-03-01' - (n % 3) * interval '1 month',"
        "  round((n * 37 - 20000) / 7.0, 4), timestamp '2023-03-31 12:34:56.789' - n * interval '1 second',"
        "  CASE n % 5 WHEN 0 THEN NULL WHEN 1 THEN 'Оператор ' || n ELSE 'user' || n END"
        " FROM generate_series(1, 2100) n"));
    TPeriodExport().Run(Params());
    QFile file(Params().FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reading the header moves the file to the start of the packed body, where LzhUnpack has to
    // begin.
    ReadExchangeHeader(file);
    QByteArray body;
    QBuffer unpacked(&body);
    unpacked.open(QIODevice::WriteOnly);
    LzhUnpack(file, unpacked);
    // The strings of the kept blocks as the body holds them.
    const QList<QByteArray> kept = {"#ZpRez",    "#ZpClcEmp", "#ZpZdn", "#ZpEmp",       "#ZpNu",    "#ZpCorr",
                                    "#Employee", "#Flat",     "#Firm",  "#subdivision", "#ZpPlace", "#ZpBank"};
    // A second buffer over the same bytes, so that reading starts at the beginning and not where
    // the unpacking stopped.
    QBuffer strings(&body);
    strings.open(QIODevice::ReadOnly);
    QByteArray blocks;
    QByteArray s;
    bool keep = false;
    int found = 0;
    while (ReadLenString(strings, s)) {
        // A string that starts with # opens a block, and its choice holds for the column list and
        // rows up to the next such string.
        if (s.startsWith('#')) {
            keep = kept.contains(s);
            found += keep;
        }
        if (keep)
            blocks += LenString(s);
    }
    // The loop also ends when a string can't be read, so this tells a body read to its end from
    // one that breaks off.
    ASSERT_TRUE(strings.atEnd());
    // The twelve kept names must each have a block; a missing one shows here more plainly than in
    // the byte comparison.
    EXPECT_EQ(found, kept.size());
    QFile recorded(TestSourceDir() + QStringLiteral("/tests/payroll/exchange/periodexport_blocks.bin"));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // Gives an empty array if the recorded data can't be unpacked, and the size check below then
    // fails.
    const QByteArray expected = qUncompress(recorded.readAll());
    EXPECT_EQ(blocks.size(), expected.size());
    // The first string that differs, to tell where.
    qsizetype at = 0;
    // Both bounds are tested before the bytes, so if one array is the beginning of the other, the
    // search stops at the shorter one's end.
    while (at < blocks.size() && at < expected.size() && blocks[at] == expected[at])
        ++at;
    // Compared as a plain condition so that a failure doesn't print both arrays whole. It shows
    // 160 bytes instead, from 80 before the difference, or from the start if that is nearer.
    EXPECT_TRUE(blocks == expected) << "first difference at byte " << at << ": "
                                    << blocks.mid(qMax<qsizetype>(0, at - 80), 160).toStdString();
}
