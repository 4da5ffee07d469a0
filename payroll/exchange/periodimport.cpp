/*
 * Merges an exchange file of payroll tables into the database, either straight into the central
 * tables or, in branch mode, into per-branch staging tables whose names start with "cou". The body
 * is copied block by block into temporary tables, the changes are counted and offered for
 * confirmation, and then set-based SQL removes, updates and adds rows. The tables and their order
 * come from kMergeTables, and the same TLoaded records carry each block from loading through
 * planning to merging. Branch mode ends by linking staged reference entries to central ones
 * through newcouid. The whole run needs one open transaction, since the temporary tables live
 * until its commit and a declined plan ends without one.
 */
#include "payroll/exchange/periodimport.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/exchange/exchangereader.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <list>

#include <vector>

namespace {

// Which rows of a table the merge may remove: never, in direct import only,
// or always. Removal is further limited to the tables bound to the period.
enum TDeleteFlag { kNever, kDirect, kAlways };

// Join, Filter and Card are SQL fragments that DeleteSelect splices into its query: Dst is the
// target row and Hdr the joined row that carries the period or the card. With an empty Filter,
// direct import without Clear removes nothing from the table, whatever Delete says. TblToTbl, for
// example, is kAlways without a Filter, so it loses rows in branch import or with Clear, but not
// in a plain direct import.
struct TMergeTable {
    const char* Name;
    const char* Key;    // merge key columns, comma-separated; empty: the identity or primary key
    TDeleteFlag Delete; // see TDeleteFlag
    const char* Join;   // joins from Dst to the rows that bind it to the period
    const char* Filter; // the period condition; {MIN} {MAX} {Y1} {Y2} {PERIOD}
    // The tax card of a row of the income tables: such rows are removed only
    // for the cards the file carries, since a card's year is wider than the
    // period and the file holds only the cards of the period's people.
    const char* Card = "";
};

// The order matters twice: removals run in it (lines before their headers),
// additions against it (headers before their lines).
const TMergeTable kMergeTables[] = {
    {"Employee", "", kNever, "", ""},
    {"Flat", "", kNever, "", ""},
    {"Firm", "", kNever, "", ""},
    {"reference", "", kDirect, "", ""},
    {"RefWithC", "Code", kDirect, "", ""},
    {"subdivision", "KeySbd", kDirect, "", ""},
    {"ZpBank", "Id", kDirect, "", ""},
    {"BuhSrcFin", "", kDirect, "", ""},
    {"ZpNu", "Code", kDirect, "", ""},
    {"ZpFrms", "", kDirect, "", ""},
    {"ZpNuPars", "ParNum,ParIndex", kDirect, "", ""},
    {"ZpDefPrz", "", kDirect, "", ""},
    {"ZpRange", "", kDirect, "", ""},
    {"ZpHoliday", "cYear", kDirect, "", ""},
    {"ZpCalcs", "", kDirect, "", ""},
    {"ZpRpt", "", kDirect, "", ""},
    {"ZpBolSet", "NuCode", kDirect, "", ""},
    {"ZpOtpSet", "NuCode", kDirect, "", ""},
    {"ZpPlace", "", kDirect, "", ""},
    {"ZpIniFile", "Section,Name", kDirect, "", ""},
    {"ZpStatRep1", "", kDirect, "", ""},
    {"ZpCorr", "", kDirect, "", ""},
    {"TblToTbl", "SrcTbl,SrcId,DstTbl,DstId", kAlways, "", ""},
    {"ZpEmp", "", kDirect, "", ""},
    {"ZpEmpMove", "", kDirect, "", ""},
    {"ZpEmpAdd", "", kDirect, "", ""},
    {"ZpValPrz", "", kDirect, "", ""},
    {"ZpClcVals", "ZdCode,RowID,ColID", kAlways, "JOIN ZpZdn Hdr ON Hdr.KeyZdn=Dst.ZdCode",
     "Hdr.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"ZpZdn", "", kAlways, "", "Dst.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"LSLPVed", "", kAlways, "JOIN LSHPVed Hdr ON Hdr.VedKey=Dst.VedCode", "Hdr.VedPer BETWEEN {MIN} AND {MAX}"},
    {"LSHPVed", "", kAlways, "", "Dst.VedPer BETWEEN {MIN} AND {MAX}"},
    {"ZpBankExportLst", "", kAlways, "JOIN ZpBankExportHdr Hdr ON Hdr.Id=Dst.HdrCode",
     "Hdr.RegDate BETWEEN {MIN} AND {MAX}"},
    {"ZpBankExportHdr", "", kAlways, "", "Dst.RegDate BETWEEN {MIN} AND {MAX}"},
    {"ZpDenAttLst", "", kAlways, "JOIN ZpDenAttHdr Hdr ON Hdr.Id=Dst.HdrCode", "Hdr.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"ZpDenAttHdr", "", kAlways, "", "Dst.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"ZpAlimToBank", "ID", kAlways, "JOIN ZpVedomHdr Hdr ON Hdr.Id=Dst.HdrCode",
     "Hdr.Created BETWEEN {MIN} AND {MAX} AND Hdr.VedPrefix IN ('ZpAlimToBank','ZpAlimToKas')"},
    {"ZpAlimToPost", "ID", kAlways, "JOIN ZpVedomHdr Hdr ON Hdr.Id=Dst.HdrCode",
     "Hdr.Created BETWEEN {MIN} AND {MAX} AND Hdr.VedPrefix='ZpAlimToPost'"},
    {"ZpVedomHdr", "ID", kAlways, "", "Dst.Created BETWEEN {MIN} AND {MAX}"},
    {"ZpSLst", "", kDirect, "", ""},
    {"IncLst", "IncCode,CardCode,iMonth,SrcId", kAlways, "JOIN IncCards Hdr ON Hdr.CardKey=Dst.CardCode",
     "Hdr.iYear BETWEEN {Y1} AND {Y2} AND {PERIOD}", "Hdr.CardKey"},
    {"IncISStag", "", kAlways,
     "JOIN IncIndSved Lst ON Dst.HdrCode=Lst.ID JOIN IncCards Hdr ON Hdr.CardKey=Lst.CardCode",
     "Hdr.iYear BETWEEN {Y1} AND {Y2}", "Hdr.CardKey"},
    {"IncIndSved", "", kAlways, "JOIN IncCards Hdr ON Hdr.CardKey=Dst.CardCode", "Hdr.iYear BETWEEN {Y1} AND {Y2}",
     "Dst.CardCode"},
    {"IncInvSprav", "", kAlways, "JOIN IncCards Hdr ON Hdr.CardKey=Dst.CardCode", "Hdr.iYear BETWEEN {Y1} AND {Y2}",
     "Dst.CardCode"},
    {"IncCards", "", kAlways, "", "Dst.iYear BETWEEN {Y1} AND {Y2}", "Dst.CardKey"},
    {"IncReTax", "", kAlways, "", "Dst.iYear BETWEEN {Y1} AND {Y2}", "Dst.CardCode"},
    {"IncPay", "", kAlways, "", "Dst.RepMY BETWEEN {MIN} AND {MAX}"},
    {"IncDocLst", "", kAlways, "JOIN IncDocs Hdr ON Hdr.DocKey=Dst.DocCode",
     "Hdr.iYear BETWEEN {Y1} AND {Y2} AND {PERIOD}", "Hdr.CardCode"},
    {"IncDocLst1", "", kAlways, "JOIN IncDocs Hdr ON Hdr.DocKey=Dst.DocCode", "Hdr.iYear BETWEEN {Y1} AND {Y2}",
     "Hdr.CardCode"},
    {"IncDocs", "", kAlways, "", "Dst.iYear BETWEEN {Y1} AND {Y2}", "Dst.CardCode"},
    {"IncEsnRptLst", "IncCode,LstMY", kAlways, "", "Dst.LstMY BETWEEN {MIN} AND {MAX}"},
    {"IncStrahRptLst", "IncCode,LstMY", kAlways, "", "Dst.LstMY BETWEEN {MIN} AND {MAX}"},
    {"IncPfrRptLst", "IncCode,LstMY", kAlways, "", "Dst.LstMY BETWEEN {MIN} AND {MAX}"},
    {"IncRsvRptLst", "IncCode,LstMY", kAlways, "", "Dst.LstMY BETWEEN {MIN} AND {MAX}"},
    {"ZPLTab", "", kDirect, "", ""},
    {"ZPHTab", "", kDirect, "", ""},
    {"ZpLClnd", "HdrCode,cYear,cMonth", kDirect, "", ""},
    {"ZpHClnd", "", kDirect, "", ""},
    {"ZpITLst", "", kDirect, "", ""},
    {"ZpInpTempl", "", kDirect, "", ""},
    {"ZpLSvod", "", kDirect, "", ""},
    {"ZpHSvod", "", kDirect, "", ""},
    {"ZpDocsTemplateLst", "", kDirect, "", ""},
    {"ZpDocsTemplateHdr", "", kDirect, "", ""},
    {"ZpDocs", "", kAlways, "", "Dst.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"IncDocSet", "NuCode,IncCode,Kind", kDirect, "", ""},
    {"IncTypeLst", "HdrCode,Code", kDirect, "", ""},
    {"IncTypes", "", kDirect, "", ""},
    {"ZpRez", "", kAlways, "", "Dst.CalcMY BETWEEN {MIN} AND {MAX}"},
    {"ZpClcEmp", "EmpCode,CalcMY,ClcID,VedCode", kAlways, "", "Dst.CalcMY BETWEEN {MIN} AND {MAX}"},
};

// Rows buffered in memory before one COPY sends them. The end of a block sends the remainder, so a
// block of 4500 rows goes as 2000, 2000 and 500.
constexpr int kCopyChunk = 2000;
// The server's work lock that lets one import run at a time.
const QString kImportLock = QStringLiteral("ZpDataImport");

// What the catalogue says about one column. Load takes the conversion kind from Oid and the length
// limit from Width, while KeyJoin picks its comparison by NotNull.
struct TImpColumn {
    QString Name;
    unsigned Oid = 0;
    // The declared length of a char or varchar column, or -1 when there is no limit. PostgreSQL
    // stores that length plus 4 in atttypmod, so varchar(50) reads as 54 and gives 50 here.
    int Width = -1;
    bool NotNull = false;
    bool Identity = false;
    bool InKey = false;
};

// A table as the catalogue describes it.
struct TImpTable {
    QString Name; // the catalogue's name; empty when the database lacks the table
    std::vector<TImpColumn> Columns;
    QStringList PrimaryKey;
    // The first identity column in column order, empty when the table has none.
    QString Identity;

    bool Exists() const { return !Name.isEmpty(); }
    QString Sql() const { return PgQuoteIdent(Name); }
    // Ignores case, because file headers and the key lists in kMergeTables need not match the
    // catalogue's spelling. Returns -1 for an unknown column, so callers must test the result
    // before indexing Columns.
    int IndexOf(const QString& column) const
    {
        for (size_t i = 0; i < Columns.size(); ++i)
            if (Columns[i].Name.compare(column, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
};

// Finds an ordinary or partitioned table on the search path by its name in any case, leaving
// temporary tables out. A missing table is no error: the query returns no rows and the result's
// Exists() is false. PrimaryKey follows the order of the table's columns, not the order inside the
// index.
TImpTable DescribeImportTable(PgConnection& connection, const QString& name)
{
    const PgResult r = connection.ExecParams(
        QStringLiteral("SELECT c.relname, a.attname, a.atttypid,"
                       " CASE WHEN a.atttypid IN (1042,1043) AND a.atttypmod>=4 THEN a.atttypmod-4 ELSE -1 END,"
                       " a.attnotnull, a.attidentity<>'', COALESCE(a.attnum=ANY(i.indkey),false)"
                       " FROM pg_class c JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped"
                       " LEFT JOIN pg_index i ON i.indrelid=c.oid AND i.indisprimary"
                       " WHERE c.relkind IN ('r','p') AND c.relpersistence<>'t' AND pg_table_is_visible(c.oid)"
                       " AND lower(c.relname)=lower($1) ORDER BY a.attnum"),
        {name});
    TImpTable table;
    for (int row = 0; row < r.RowCount(); ++row) {
        table.Name = r.TextAt(row, 0);
        TImpColumn column;
        column.Name = r.TextAt(row, 1);
        column.Oid = r.TextAt(row, 2).toUInt();
        column.Width = r.TextAt(row, 3).toInt();
        column.NotNull = r.TextAt(row, 4) == QLatin1String("t");
        column.Identity = r.TextAt(row, 5) == QLatin1String("t");
        if (r.TextAt(row, 6) == QLatin1String("t"))
            table.PrimaryKey << column.Name;
        if (column.Identity && table.Identity.isEmpty())
            table.Identity = column.Name;
        table.Columns.push_back(column);
    }
    return table;
}

// Quoting keeps the catalogue's exact spelling, which PostgreSQL would otherwise fold to lower
// case.
QString Quoted(const QStringList& names, const QString& alias = QString())
{
    QStringList out;
    for (const QString& n : names)
        out << (alias.isEmpty() ? QString() : alias + u'.') + PgQuoteIdent(n);
    return out.join(u',');
}

// The branch staging table of a central table: its columns, the branch
// code Cou and the central key NewCouId, and an index on the merge key.
TImpTable CreateCouTable(PgConnection& c, const TImpTable& central, const QStringList& key)
{
    // ZpNu, for instance, is staged in couzpnu. LIKE with INCLUDING DEFAULTS copies columns, NOT
    // NULL and defaults but neither the primary key nor the identity, so several branches can hold
    // the same key side by side and keep the keys of their own databases.
    const QString staging = QStringLiteral("cou") + central.Name.toLower();
    const QString q = PgQuoteIdent(staging);
    c.Exec(QStringLiteral("CREATE TABLE ") + q + QStringLiteral(" (LIKE ") + central.Sql()
           + QStringLiteral(" INCLUDING DEFAULTS)"));
    c.Exec(QStringLiteral("ALTER TABLE ") + q
           + QStringLiteral(" ADD COLUMN cou smallint NULL, ADD COLUMN newcouid integer NULL"));
    // The index is not unique. It serves the lookups by key and branch that KeyJoin builds for
    // branch import.
    c.Exec(QStringLiteral("CREATE INDEX ") + PgQuoteIdent(staging + QStringLiteral("_byid")) + QStringLiteral(" ON ")
           + q + u'(' + Quoted(key) + QStringLiteral(",cou)"));
    // Read back from the catalogue so that the caller gets the table as created, with the two
    // added columns.
    return DescribeImportTable(c, staging);
}

// The identity hands out keys above every key that came in.
void MoveImportSequence(PgConnection& c, const TImpTable& table, const QString& column)
{
    // pg_get_serial_sequence parses its first argument as an identifier, hence the quoted name,
    // but takes the column name literally. A column without a sequence yields null, and there is
    // nothing to move.
    const QString seq =
        c.ExecParams(QStringLiteral("SELECT pg_get_serial_sequence($1,$2)"), {table.Sql(), column}).TextAt(0, 0);
    if (seq.isEmpty())
        return;
    // The sequence goes to the larger of the highest key and its own last value, so it does not
    // step back: with last value 150, a highest key of 120 leaves it at 150, and one of 200 makes
    // the next key 201. An empty table gives a null maximum and the WHERE then skips setval.
    // PostgreSQL does not undo setval on rollback, so an abandoned import can leave a gap in the
    // numbers.
    c.ExecParams(
        QStringLiteral("SELECT setval($1::regclass, GREATEST(m, COALESCE(pg_sequence_last_value($1::regclass),0)))"
                       " FROM (SELECT max(")
            + PgQuoteIdent(column) + QStringLiteral(")::bigint AS m FROM ") + table.Sql()
            + QStringLiteral(") s WHERE m IS NOT NULL AND m>0"),
        {seq});
}

} // namespace

// TryTakeWorkLock answers with the name of the current holder, and an empty name means that this
// connection now has the lock. Otherwise the import stops with a message naming that user.
void TakeExchangeLock(PgConnection& connection)
{
    const QString holder = TryTakeWorkLock(connection, kImportLock);
    if (holder.isEmpty())
        return;
    throw Exception(QStringLiteral("Импорт данных уже выполняет пользователь ") + holder
                    + QStringLiteral(". Повторите, когда он закончит."));
}

// The names come in removal order, lines before their headers. Code that adds rows by this list
// has to walk it backwards, as Apply does.
QStringList ImportTableOrder()
{
    QStringList names;
    for (const TMergeTable& t : kMergeTables)
        names << QString::fromLatin1(t.Name);
    return names;
}

// The state of a single import: the loaded blocks, their merge order and the connection. It keeps
// references to the owner, the parameters and the connection, so all three must outlive it, and
// the owner's header_ must be read beforehand because Filter takes the period from it.
class TPeriodImport::TRun {
public:
    TRun(TPeriodImport& owner, const TImportParams& params, PgConnection& connection)
        : owner_(owner), params_(params), c_(connection)
    {}

    // The lock comes before any work on tables, and Plan must precede Apply, which relies on its
    // targets, keys, order and counts. False means that the user declined the plan; the caller
    // then leaves without Commit. Failures arrive as exceptions.
    bool Go(QIODevice& body)
    {
        TakeExchangeLock(c_);
        Load(body);
        Plan();
        // Without an OnConfirm handler the import goes ahead unasked.
        if (owner_.OnConfirm && !owner_.OnConfirm(owner_.plan_))
            return false;
        Apply();
        // Runs last because it works on the staged rows that Apply has just written.
        if (params_.BranchMode)
            MatchReferences();
        Status(QStringLiteral("Полный успех"));
        return true;
    }

private:
    // One table block of the file. OpenBlock fills the receiving side and the temporary table,
    // Load the columns and the row count, and PrepareTarget the key and the target; Plan then
    // stores the counts in Change.
    struct TLoaded {
        TImpTable Central;   // the receiving table X
        TImpTable Target;    // X, or CouX in branch import
        QString Temp;        // the temporary table of the file's rows
        QStringList Columns; // the file's columns that X has, X's spelling
        QStringList Key;     // the merge key
        QString Identity;    // X's identity column
        // Points into kMergeTables, and Plan compares this address to sort the blocks. Null for a
        // table outside the list.
        const TMergeTable* Merge = nullptr;
        qint64 Rows = 0;
        TImportChange Change;
    };

    void Status(const QString& text)
    {
        if (owner_.OnStatus)
            owner_.OnStatus(text);
    }

    QString FileName() const { return params_.FileName; }

    // Reads the body block by block into temporary tables.
    void Load(QIODevice& body)
    {
        // Each block is a line "#table", a line of comma-separated column names, and data rows up
        // to the next "#" line. The variables below describe the current block and are reset at
        // each such line.
        Status(QStringLiteral("Зачитываем данные"));
        TExchangeBodyReader reader(body, FileName());
        QString text;
        TLoaded* block = nullptr;
        std::vector<int> positions; // the file column of each loaded column, -1 dropped
        std::vector<TExchangeKind> kinds;
        std::vector<int> widths;
        int fileColumns = 0;
        PgCopyRows rows;
        std::vector<TExchangeValue> values;
        QString out;
        QString problem;
        // Sends the buffered rows to the current block's temporary table. It has to run before
        // block and reader.Block move on, or the rows would go to the wrong table and an error
        // would name the wrong block. Server errors are rethrown as EExchangeError with the
        // reader's place added.
        auto flush = [&] {
            if (!block || rows.IsEmpty())
                return;
            try {
                c_.CopyIn(QStringLiteral("COPY ") + PgQuoteIdent(block->Temp) + u'(' + Quoted(block->Columns)
                              + QStringLiteral(") FROM STDIN"),
                          rows.Data());
            } catch (const EPgError& e) {
                throw EExchangeError(reader.Place(e.Message()));
            }
            rows.Clear();
        };
        // The progress moves in steps of half a percent: a body holds far
        // more rows than a progress bar has pixels.
        const qint64 progressStep = std::max<qint64>(reader.Size() / 200, 1);
        // Zero makes the first line report at once. A body of 10000 units moves in steps of 50,
        // and one below 200 would give a step of 0, which the max above turns into 1.
        qint64 nextProgress = 0;
        while (reader.Next(text)) {
            if (owner_.OnProgress && reader.Position() >= nextProgress) {
                owner_.OnProgress(reader.Position(), reader.Size());
                nextProgress = reader.Position() + progressStep;
            }
            // Table names and lines ahead of the first block are checked here. For a data row the
            // check waits until its row number has been counted, so that the message can point to
            // that row.
            if (reader.NotCp1251 && (text.startsWith(u'#') || !block))
                throw EExchangeError(reader.Place(QString::fromUtf16(TExchangeBodyReader::kNotCp1251)));
            if (text.startsWith(u'#')) {
                flush();
                const QString name = text.mid(1).trimmed();
                reader.Block = name;
                reader.Row = 0;
                Status(QStringLiteral("Зачитываем ") + name);
                QString header;
                // The column list is the line right after the table name, so it is read here and
                // does not pass through the loop as a data row.
                if (!reader.Next(header))
                    throw EExchangeError(reader.Place(QStringLiteral("нет списка полей")));
                block = OpenBlock(name, reader);
                const QStringList names = header.split(u',');
                // Counts all names of the header, including columns that are dropped below,
                // because the data rows still carry values for them.
                fileColumns = int(names.size());
                positions.clear();
                kinds.clear();
                widths.clear();
                block->Columns.clear();
                QSet<QString> seen;
                // Keeps the columns that the table knows, together with their places in the row.
                // If a header "A,X,B" has an unknown X, positions becomes {0,2} and value 1 of
                // each row is ignored.
                for (int i = 0; i < names.size(); ++i) {
                    const QString n = names.at(i).trimmed();
                    const int at = block->Central.IndexOf(n);
                    // A repeated name is dropped as well, since COPY refuses a column named twice.
                    // The first occurrence counts, whatever the case of the letters.
                    if (at < 0 || seen.contains(n.toLower()))
                        continue; // a column that the receiver lacks
                    seen.insert(n.toLower());
                    const TImpColumn& column = block->Central.Columns[size_t(at)];
                    // positions, kinds, widths and block->Columns grow together and share one
                    // index. A change that adds to one of them must add to all four.
                    positions.push_back(i);
                    kinds.push_back(ExchangeKindOf(column.Oid));
                    widths.push_back(column.Width);
                    block->Columns << column.Name;
                }
                if (block->Columns.isEmpty())
                    throw EExchangeError(reader.Place(QStringLiteral("ни одно поле файла не найдено в таблице")));
                continue;
            }
            // Blank lines are skipped and do not count as rows, so the row numbers in messages
            // leave them out.
            if (text.isEmpty())
                continue;
            if (!block)
                throw EExchangeError(reader.Place(QStringLiteral("строка данных до названия таблицы")));
            ++reader.Row;
            if (reader.NotCp1251)
                throw EExchangeError(reader.Place(QString::fromUtf16(TExchangeBodyReader::kNotCp1251)));
            if (!SplitExchangeRow(text, values, problem))
                throw EExchangeError(reader.Place(problem));
            // The count must match the header exactly, because values are found by position alone.
            // One value too few would otherwise shift data into the wrong columns or read past the
            // end of values.
            if (int(values.size()) != fileColumns)
                throw EExchangeError(reader.Place(QStringLiteral("значений ") + QString::number(values.size())
                                                  + QStringLiteral(", а полей ") + QString::number(fileColumns)));
            for (size_t i = 0; i < positions.size(); ++i) {
                const TExchangeValue& value = values[size_t(positions[i])];
                if (!ExchangeValueToCopy(value, kinds[i], widths[i], out, problem))
                    throw EExchangeError(reader.Place(QStringLiteral("поле ") + block->Columns.at(qsizetype(i))
                                                      + QStringLiteral(": ") + problem));
                // A null is written as COPY's own null, so it stays distinct from an empty string.
                if (value.Null)
                    rows.AddNull();
                else
                    rows.Add(out);
            }
            rows.EndRow();
            ++block->Rows;
            if (rows.RowCount() >= kCopyChunk)
                flush();
        }
        flush();
        // Autovacuum cannot process temporary tables, so without ANALYZE the planner would have to
        // guess their sizes for the joins in Plan, Apply and Merge.
        for (TLoaded& loaded : loaded_)
            c_.Exec(QStringLiteral("ANALYZE ") + PgQuoteIdent(loaded.Temp));
        // Puts the progress back to the start once reading is over.
        if (owner_.OnProgress)
            owner_.OnProgress(0, reader.Size());
        Status(QStringLiteral("Зачитали данные"));
    }

    // Creates the temporary table for a block and returns its record, or throws if the database
    // lacks the table or an earlier block had it. The pointer stays valid while later blocks are
    // added, because loaded_ is a list.
    TLoaded* OpenBlock(const QString& name, const TExchangeBodyReader& reader)
    {
        const TImpTable central = DescribeImportTable(c_, name);
        if (!central.Exists())
            throw EExchangeError(reader.Place(QStringLiteral("таблицы нет в базе данных, импорт прерван")));
        // Both names come from the catalogue, so "ZPNU" and "ZpNu" in one file count as the same
        // table.
        for (const TLoaded& loaded : loaded_)
            if (loaded.Central.Name == central.Name)
                throw EExchangeError(reader.Place(QStringLiteral("таблица встречается в файле дважды")));
        TLoaded loaded;
        loaded.Central = central;
        loaded.Temp = QStringLiteral("lw_imp_") + central.Name;
        loaded.Identity = central.Identity;
        for (const TMergeTable& merge : kMergeTables)
            if (central.Name.compare(QLatin1String(merge.Name), Qt::CaseInsensitive) == 0)
                loaded.Merge = &merge;
        Status(QStringLiteral("Создаем #") + name);
        // The copied defaults fill columns that the file leaves out. ON COMMIT DROP makes sense
        // only inside an open transaction; outside one the table would vanish as soon as it was
        // created.
        c_.Exec(QStringLiteral("CREATE TEMP TABLE ") + PgQuoteIdent(loaded.Temp) + QStringLiteral(" (LIKE ")
                + central.Sql() + QStringLiteral(" INCLUDING DEFAULTS) ON COMMIT DROP"));
        loaded_.push_back(loaded);
        return &loaded_.back();
    }

    // Turns the placeholders of an entry's Filter into SQL for the period in the file's header.
    // For November 2023 to February 2024, {Y1} and {Y2} become 2023 and 2024, which alone would
    // cover both years in full; {PERIOD} ties month and year together in one condition.
    QString Filter(const TMergeTable& merge) const
    {
        QString w = QString::fromLatin1(merge.Filter);
        const TDateTime first = owner_.header_.MinMY;
        const TDateTime last = owner_.header_.MaxMY;
        w.replace(QLatin1String("{MIN}"), SqlDateTime(first));
        w.replace(QLatin1String("{MAX}"), SqlDateTime(last));
        w.replace(QLatin1String("{Y1}"), QString::number(first.ToQDate().year()));
        w.replace(QLatin1String("{Y2}"), QString::number(last.ToQDate().year()));
        // The column names are fixed here, so {PERIOD} fits only an entry whose table has iMonth
        // and whose Join supplies Hdr with iYear.
        w.replace(QLatin1String("{PERIOD}"),
                  u'(' + PeriodCondition(QStringLiteral("Dst.iMonth"), QStringLiteral("Hdr.iYear"), first, last)
                      + u')');
        return w;
    }

    // The condition that a file row (Tmp) and a target row (Dst) are the same record. Every query
    // that uses it must define both aliases.
    QString KeyJoin(const TLoaded& t) const
    {
        QStringList parts;
        for (const QString& k : t.Key) {
            const int at = t.Central.IndexOf(k);
            const bool notNull = at >= 0 && t.Central.Columns[size_t(at)].NotNull;
            const QString q = PgQuoteIdent(k);
            // Under a plain "=" two nulls do not match, so a row with a null in its key would look
            // new at each import and be added again. IS NOT DISTINCT FROM treats nulls as equal,
            // but PostgreSQL cannot use an ordinary index or a hash join for it, so NOT NULL
            // columns keep "=".
            parts << (notNull ? QStringLiteral("Tmp.") + q + QStringLiteral("=Dst.") + q
                              : QStringLiteral("Tmp.") + q + QStringLiteral(" IS NOT DISTINCT FROM Dst.") + q);
        }
        // Staging tables hold several branches whose keys may coincide. Without this term one
        // branch's import would overwrite another's rows.
        if (params_.BranchMode)
            parts << QStringLiteral("Dst.cou=") + QString::number(params_.Cou);
        return parts.join(QStringLiteral(" AND "));
    }

    const TLoaded* Find(const QString& table) const
    {
        for (const TLoaded& t : loaded_)
            if (t.Central.Name.compare(table, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

    bool PeriodBound(const TLoaded& t) const { return t.Merge && t.Merge->Filter[0] != '\0'; }

    // Rows of the target that the file no longer holds and that the merge
    // removes: the period's rows of a period table (direct import), the
    // branch's staged rows of such a table (branch import), everything
    // with "clear".
    QString DeleteSelect(const TLoaded& t) const
    {
        // Returns a query for the ctid of the rows to remove, or an empty string when nothing is
        // to go. Plan counts its result and Apply deletes by it, so the confirmed number and the
        // deletion follow the same rule.
        const QString dst = t.Target.Sql();
        if (params_.BranchMode) {
            // Branch import drops all staged rows of this branch in kAlways tables, whatever their
            // period, and the file's rows replace them. Tables with the other flags keep their
            // staged rows and have them updated by key.
            if (!t.Merge || t.Merge->Delete != kAlways)
                return QString();
            return QStringLiteral("SELECT Dst.ctid FROM ") + dst + QStringLiteral(" Dst WHERE Dst.cou=")
                   + QString::number(params_.Cou);
        }
        // This comes before the Delete flag is looked at, so Clear empties a kNever table such as
        // Employee too when the file has a block for it.
        if (params_.Clear)
            return QStringLiteral("SELECT Dst.ctid FROM ") + dst + QStringLiteral(" Dst");
        if (!PeriodBound(t) || t.Merge->Delete == kNever)
            return QString();
        QString cards;
        if (t.Merge->Card[0] != '\0') {
            // The cards are those in the file's own IncCards block. Without that block nobody can
            // tell whose rows the file covers, so nothing is removed.
            const TLoaded* fileCards = Find(QStringLiteral("inccards"));
            if (!fileCards)
                return QString();
            cards = QStringLiteral(" AND ") + QString::fromLatin1(t.Merge->Card)
                    + QStringLiteral(" IN (SELECT cardkey FROM ") + PgQuoteIdent(fileCards->Temp) + u')';
        }
        // Rows whose key is in the file are spared here and updated later by Merge. What remains
        // is the rows of the period that the file does not have.
        return QStringLiteral("SELECT Dst.ctid FROM ") + dst + QStringLiteral(" Dst ")
               + QString::fromLatin1(t.Merge->Join) + QStringLiteral(" WHERE ") + Filter(*t.Merge) + cards
               + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + PgQuoteIdent(t.Temp)
               + QStringLiteral(" Tmp WHERE ") + KeyJoin(t) + u')';
    }

    // Chooses the merge key and the table to write to. The key is the list entry's Key if it has
    // one, else the identity column, else the primary key, and the names take the catalogue's
    // spelling so that they compare equal to t.Columns.
    void PrepareTarget(TLoaded& t)
    {
        QStringList key;
        if (t.Merge && t.Merge->Key[0] != '\0') {
            for (const QString& k : QString::fromLatin1(t.Merge->Key).split(u',')) {
                const int at = t.Central.IndexOf(k);
                // A listed key column that the table lacks is left out, and the key consists of
                // the remaining ones.
                if (at >= 0)
                    key << t.Central.Columns[size_t(at)].Name;
            }
        } else if (!t.Identity.isEmpty()) {
            key << t.Identity;
        } else {
            key = t.Central.PrimaryKey;
        }
        for (const QString& k : std::as_const(key))
            if (!t.Columns.contains(k))
                key.clear();
        // Without a key the file's rows could not be told from those already present, so the
        // import stops before anything is changed in the target.
        if (key.isEmpty())
            throw Exception(QStringLiteral("Нет уникального поля в таблице ")
                            + (params_.BranchMode ? QStringLiteral("Cou") : QString()) + t.Central.Name);
        t.Key = key;
        if (!params_.BranchMode) {
            t.Target = t.Central;
            return;
        }
        // The staging table is made at the branch's first import of this table and reused
        // afterwards. This happens during planning, because the counts already need it.
        const QString staging = QStringLiteral("cou") + t.Central.Name.toLower();
        t.Target = DescribeImportTable(c_, staging);
        if (!t.Target.Exists()) {
            Status(QStringLiteral("Создаем Cou") + t.Central.Name);
            t.Target = CreateCouTable(c_, t.Central, key);
        }
    }

    qint64 Count(const QString& select)
    {
        return c_.Exec(QStringLiteral("SELECT count(*) FROM (") + select + QStringLiteral(") s"))
            .TextAt(0, 0)
            .toLongLong();
    }

    // Prepares the targets and works out the numbers shown for confirmation. The counts must be
    // taken before Apply changes anything, and Merge later reads Change.Replace.
    void Plan()
    {
        owner_.plan_.clear();
        // The outer loop follows the merge list, so order_ gets its order no matter how the blocks
        // are arranged in the file.
        for (const TMergeTable& merge : kMergeTables)
            for (TLoaded& t : loaded_)
                if (t.Merge == &merge) {
                    Status(QStringLiteral("Импорт ") + t.Central.Name);
                    PrepareTarget(t);
                    order_.push_back(&t);
                }
        // A block of a table outside the list is loaded and then left: the
        // merge only knows the tables of its list.
        for (TLoaded* t : order_) {
            TImportChange& change = t->Change;
            change.Table =
                (params_.BranchMode ? QStringLiteral("Cou") : QString()) + QString::fromLatin1(t->Merge->Name);
            const QString del = DeleteSelect(*t);
            change.Delete = del.isEmpty() ? 0 : Count(del);
            // In these cases the old rows are all gone before the merge, so no file row can meet
            // an existing one and each counts as added.
            const bool wholesale = params_.BranchMode ? (t->Merge->Delete == kAlways) : params_.Clear;
            if (wholesale)
                change.Replace = 0;
            else
                change.Replace = Count(QStringLiteral("SELECT 1 FROM ") + PgQuoteIdent(t->Temp)
                                       + QStringLiteral(" Tmp WHERE EXISTS (SELECT 1 FROM ") + t->Target.Sql()
                                       + QStringLiteral(" Dst WHERE ") + KeyJoin(*t) + u')');
            // With 100 rows in the file, 80 of them known to the target, and 5 rows of the period
            // missing from the file, the plan reads: delete 5, replace 80, add 20.
            change.Add = t->Rows - change.Replace;
            owner_.plan_ << change;
        }
    }

    void Apply()
    {
        // All removals finish before the first merge. A line table finds its period through its
        // header, as ZpClcVals does through ZpZdn, so deleting the headers first would leave its
        // lines unreachable by the join.
        for (TLoaded* t : order_) {
            const QString del = DeleteSelect(*t);
            if (del.isEmpty())
                continue;
            Status(QStringLiteral("Удаление удаленных записей ") + t->Target.Name);
            c_.Exec(QStringLiteral("DELETE FROM ") + t->Target.Sql() + QStringLiteral(" WHERE ctid IN (") + del + u')');
        }
        // Walking backwards writes headers before the lines that refer to them.
        for (auto it = order_.rbegin(); it != order_.rend(); ++it)
            Merge(**it);
    }

    // Brings one block into its target in three steps: update the rows present, drop them from the
    // temporary table, insert the rest. The temporary table is used up by this, so nothing after
    // it may count on the file's full rows.
    void Merge(TLoaded& t)
    {
        const QString dst = t.Target.Sql();
        const QString tmp = PgQuoteIdent(t.Temp);
        // Only columns that the file carries are assigned, so the others keep their present
        // values. Key columns are equal already, and an existing row keeps its identity.
        QStringList assign;
        for (const QString& c : std::as_const(t.Columns))
            if (!t.Key.contains(c) && c != t.Identity)
                assign << PgQuoteIdent(c) + QStringLiteral("=Tmp.") + PgQuoteIdent(c);
        // A block with nothing but key columns has nothing to set, and an UPDATE with an empty SET
        // list would be a syntax error.
        if (!assign.isEmpty() && t.Change.Replace > 0) {
            Status(QStringLiteral("Обновление ") + t.Target.Name);
            c_.Exec(QStringLiteral("UPDATE ") + dst + QStringLiteral(" Dst SET ") + assign.join(u',')
                    + QStringLiteral(" FROM ") + tmp + QStringLiteral(" Tmp WHERE ") + KeyJoin(t));
        }
        Status(QStringLiteral("Добавление новых записей ") + t.Target.Name);
        QStringList target = t.Columns;
        QStringList source;
        for (const QString& c : std::as_const(t.Columns))
            source << QStringLiteral("Tmp.") + PgQuoteIdent(c);
        // A table whose identity is not its merge key gets the key's value
        // as its identity, so that the next import finds the row again.
        if (!params_.BranchMode && !t.Identity.isEmpty() && t.Key.size() == 1 && t.Key.first() != t.Identity) {
            // The file's own identity value is taken out first, or the column would be named twice
            // in the INSERT. With key value 17 the new row also gets identity 17.
            const int at = int(target.indexOf(t.Identity));
            if (at >= 0) {
                target.removeAt(at);
                source.removeAt(at);
            }
            target.prepend(t.Identity);
            source.prepend(QStringLiteral("Tmp.") + PgQuoteIdent(t.Key.first()));
        }
        QString targetList = Quoted(target);
        QString sourceList = source.join(u',');
        if (params_.BranchMode) {
            // Both lists grow together: the branch code is a constant that is not in the file.
            // newcouid is left null, which marks the row as not yet matched.
            targetList += QStringLiteral(",cou");
            sourceList += u',' + QString::number(params_.Cou);
        }
        // The rows the target holds already (updated above) leave the
        // staging table first, and the rest go in without a look at the
        // target. Asked in one statement, the check reads the target while
        // the statement writes into it: where the planner takes the target
        // for empty (a table emptied and vacuumed), it reads the target anew
        // for every row, past every page the statement has written so far,
        // and the time grows with the square of the rows.
        c_.Exec(QStringLiteral("DELETE FROM ") + tmp + QStringLiteral(" Tmp WHERE EXISTS (SELECT 1 FROM ") + dst
                + QStringLiteral(" Dst WHERE ") + KeyJoin(t) + u')');
        c_.Exec(QStringLiteral("INSERT INTO ") + dst + u'(' + targetList + QStringLiteral(") SELECT ") + sourceList
                + QStringLiteral(" FROM ") + tmp + QStringLiteral(" Tmp"));
        // The inserted rows brought explicit keys that the sequence knows nothing of. Staging
        // tables are skipped because they were created without an identity.
        if (!params_.BranchMode)
            for (const TImpColumn& column : t.Central.Columns)
                if (column.Identity)
                    MoveSequence(t.Central, column.Name);
    }

    void MoveSequence(const TImpTable& table, const QString& column) { MoveImportSequence(c_, table, column); }

    void MatchReferences();

    TPeriodImport& owner_;
    const TImportParams& params_;
    PgConnection& c_;
    // A list, not a vector: order_ and the pointer from OpenBlock refer to its elements, and a
    // growing vector would move them.
    std::list<TLoaded> loaded_;
    std::vector<TLoaded*> order_;
};

namespace {

// One reference book of the branch matching: the central table, its key
// (what NewCouId holds), the matches tried in order, and whether entries
// still unmatched become new central entries.
struct TRefMatch {
    const char* Table;
    const char* Key;
    // Tried from first to last. A row linked by one condition is not touched by the next, so the
    // more specific ones belong in front.
    std::vector<const char*> Matches; // conditions on the staged row Dst and the central row Src
    bool AddNew;
};

// Names alone would merge namesakes: people are matched by their whole name
// with the personnel number or the insurance number, subdivisions by code
// and name, legal entities and recipients by name with the tax number.
const TRefMatch kRefMatches[] = {
    {"reference", "code", {"Dst.name=Src.name AND Dst.type=Src.type"}, true},
    {"RefWithC",
     "code",
     {"Dst.shifr=Src.shifr AND Dst.type='zpgroups' AND Dst.type=Src.type",
      "Dst.usrcode=Src.usrcode AND Src.usrcode<>0 AND Dst.type=Src.type AND NOT Dst.type IN ('zpgroups','IncPost')",
      "Dst.name=Src.name AND Dst.type=Src.type"},
     true},
    {"BuhSrcFin", "id", {"Dst.name=Src.name"}, false},
    {"subdivision", "keysbd", {"Dst.shifr=Src.shifr AND Dst.name=Src.name"}, false},
    {"Employee",
     "keyemp",
     {"Dst.family=Src.family AND Dst.name IS NOT DISTINCT FROM Src.name"
      " AND Dst.patronymic IS NOT DISTINCT FROM Src.patronymic AND Dst.tabnum=Src.tabnum"},
     false},
    {"ZpNu", "code", {"Dst.code=Src.code"}, false},
    {"ZpCalcs", "id", {"Dst.shifr=Src.shifr AND Dst.name=Src.name"}, false},
    {"ZpPlace", "keyplc", {"Dst.name=Src.name AND Dst.cou=Src.reg"}, true},
    {"ZpBank",
     "id",
     {"Dst.bik=Src.bik AND COALESCE(Src.bik,'')<>''", "Dst.name=Src.name AND COALESCE(Dst.bik,'')=''"},
     true},
    {"Firm", "code", {"Dst.name=Src.name AND COALESCE(Dst.inn,'')=COALESCE(Src.inn,'')"}, true},
    {"Flat",
     "keycnt",
     {"Dst.family=Src.family AND Dst.name IS NOT DISTINCT FROM Src.name"
      " AND Dst.patronymic IS NOT DISTINCT FROM Src.patronymic"
      " AND (Dst.numcnt=Src.numcnt OR Dst.inn=Src.inn)"},
     true},
    {"ZpCorr",
     "keycorr",
     {"Dst.name=Src.name AND COALESCE(Dst.inn,'')=COALESCE(Src.inn,'') AND Dst.mainspr IS NOT DISTINCT FROM "
      "Src.mainspr"},
     true},
    {"ZpHClnd", "id", {"Dst.shifr=Src.shifr"}, false},
    {"ZpDefPrz", "id", {"Dst.shifr=Src.shifr"}, false},
    {"IncTypes", "inckey", {"Dst.shifr=Src.shifr"}, true},
};

// The branch's staged entries still without a counterpart (and meeting
// extra, a condition on the staging row) become new central entries whose
// keys their staging rows then remember.
void AddNewRefEntries(PgConnection& c_, int branch, const TImpTable& central, const TImpTable& staging,
                      const QString& key, const QString& extra = QString());

} // namespace

// Sets newcouid in the branch's staged reference entries to the key of the matching central entry.
// No book listed here is kAlways, so its staged rows survive a repeated branch import; newcouid is
// not among the file's columns, and the links made earlier stay.
void TPeriodImport::TRun::MatchReferences()
{
    const QVariant cou = params_.Cou;
    // The order of the books counts: Firm and Flat stand before ZpCorr, because a new ZpCorr entry
    // looks up its person's central key in their staging tables.
    for (const TRefMatch& book : kRefMatches) {
        const QString name = QString::fromLatin1(book.Table);
        const TImpTable central = DescribeImportTable(c_, name);
        const TImpTable staging = DescribeImportTable(c_, QStringLiteral("cou") + name);
        // A staging table exists only after some import has brought the table, so a book without
        // one is passed over.
        if (!central.Exists() || !staging.Exists())
            continue;
        Status(QStringLiteral("Сопоставление ") + name);
        const QString key = QString::fromLatin1(book.Key);
        // The COALESCE term limits each pass to rows still without a link, be it null or 0. That
        // is what makes an earlier condition win over a later one.
        for (const char* match : book.Matches)
            c_.ExecParams(QStringLiteral("UPDATE ") + staging.Sql() + QStringLiteral(" Dst SET newcouid=Src.") + key
                              + QStringLiteral(" FROM ") + central.Sql() + QStringLiteral(" Src WHERE ")
                              + QString::fromLatin1(match)
                              + QStringLiteral(" AND COALESCE(Dst.newcouid,0)=0 AND Dst.cou=$1"),
                          {cou});
        if (name == QLatin1String("ZpPlace"))
            // A matched place's month moves forward to the branch's, never back.
            c_.ExecParams(QStringLiteral("UPDATE zpplace Src SET calcmy=Dst.calcmy FROM couzpplace Dst"
                                         " WHERE Dst.cou=Src.reg AND Dst.newcouid=Src.keyplc AND Dst.cou=$1"
                                         " AND Src.calcmy<Dst.calcmy"),
                          {cou});
        // For the other books an unmatched entry stays without a link, and no central entry is
        // made for it.
        if (book.AddNew)
            AddNewRefEntries(c_, params_.Cou, central, staging, key);
    }
}

namespace {

void AddNewRefEntries(PgConnection& c_, int branch, const TImpTable& central, const TImpTable& staging,
                      const QString& key, const QString& extra)
{
    // Builds one INSERT for the book and runs it once per unmatched row. The column list comes
    // from the central table, with special values for a few columns and the staged values for the
    // rest.
    const QVariant cou = branch;
    const PgResult rows = c_.ExecParams(QStringLiteral("SELECT ") + PgQuoteIdent(key) + QStringLiteral(" FROM ")
                                            + staging.Sql() + QStringLiteral(" WHERE cou=$1 AND COALESCE(newcouid,0)=0")
                                            + (extra.isEmpty() ? QString() : QStringLiteral(" AND (") + extra + u')')
                                            + QStringLiteral(" ORDER BY 1"),
                                        {cou});
    if (rows.RowCount() == 0)
        return;
    // Decides where new keys come from: the identity's sequence, or the highest code plus one.
    const bool identity = central.Identity.compare(key, Qt::CaseInsensitive) == 0;
    QStringList target;
    QStringList source;
    for (const TImpColumn& column : central.Columns) {
        const QString lower = column.Name.toLower();
        if (lower == key.toLower()) {
            if (identity)
                continue;
            // A book without a key generator takes the next free code.
            target << column.Name;
            // The subquery is evaluated anew for each single-row INSERT and sees the rows added
            // before it. With codes up to 40, staged entries 3 and 7 become 41 and 42; one INSERT
            // for all rows would give them the same code.
            source << QStringLiteral("(SELECT COALESCE(max(") + PgQuoteIdent(key) + QStringLiteral("),0)+1 FROM ")
                          + central.Sql() + u')';
            continue;
        }
        // A column that the staging table does not have is left out, and the new entry gets that
        // column's default.
        if (staging.IndexOf(column.Name) < 0)
            continue;
        // target and source must stay in step, so each name added here is followed by exactly one
        // expression below. The comparisons with table names use the catalogue's spelling, which
        // is lower case for tables created without quotes. A new place gets the branch code as
        // reg, the column by which MatchReferences looks it up.
        target << column.Name;
        if (lower == QLatin1String("path"))
            source << QStringLiteral("'\\'");
        else if (lower == QLatin1String("usrcode"))
            source << QStringLiteral("-1");
        else if (lower == QLatin1String("chgdate"))
            source << QStringLiteral("CURRENT_DATE");
        else if (lower == QLatin1String("reg") && central.Name == QLatin1String("zpplace"))
            source << QStringLiteral("Stg.cou");
        else if (lower == QLatin1String("maincode") && central.Name == QLatin1String("zpcorr")) {
            // A recipient's person is the new central entry made just before.
            auto person = [&](const char* table, const char* code) {
                // Without that staging table no person can be looked up, and a query naming it
                // would fail, so the code becomes 0.
                if (!DescribeImportTable(c_, QString::fromLatin1(table)).Exists())
                    return QStringLiteral("0");
                return QStringLiteral("COALESCE((SELECT F.newcouid FROM ") + QString::fromLatin1(table)
                       + QStringLiteral(" F WHERE F.") + QString::fromLatin1(code)
                       + QStringLiteral("=Stg.maincode AND F.cou=Stg.cou),0)");
            };
            // mainspr says where maincode points: 1 to coufirm, 2 to couflat, and other values
            // leave the code as it is. With mainspr 1 and maincode 15, a coufirm row with code 15
            // and newcouid 230 gives the new entry maincode 230. A person without a link gives 0.
            source << QStringLiteral("CASE WHEN COALESCE(Stg.maincode,0)=0 THEN Stg.maincode WHEN Stg.mainspr=1 THEN ")
                          + person("coufirm", "code") + QStringLiteral(" WHEN Stg.mainspr=2 THEN ")
                          + person("couflat", "keycnt") + QStringLiteral(" ELSE Stg.maincode END");
        } else
            source << QStringLiteral("Stg.") + PgQuoteIdent(column.Name);
    }
    const QString k = PgQuoteIdent(key);
    // Insert and link are one statement: the inserted row returns its new key, and the outer
    // UPDATE stores it in newcouid. The entry can thus not exist without its link, which would
    // make the next import add it again.
    const QString insert = QStringLiteral("WITH ins AS (INSERT INTO ") + central.Sql() + u'(' + Quoted(target)
                           + QStringLiteral(") SELECT ") + source.join(u',') + QStringLiteral(" FROM ") + staging.Sql()
                           + QStringLiteral(" Stg WHERE Stg.cou=$1 AND Stg.") + k + QStringLiteral("=$2 RETURNING ") + k
                           + QStringLiteral(") UPDATE ") + staging.Sql() + QStringLiteral(" SET newcouid=(SELECT ") + k
                           + QStringLiteral(" FROM ins) WHERE cou=$1 AND ") + k + QStringLiteral("=$2");
    // Must come before the inserts, since the sequence may lag behind keys written explicitly and
    // would then hand out one already taken.
    if (identity)
        MoveImportSequence(c_, central, central.Identity);
    QVariantList added;
    for (int row = 0; row < rows.RowCount(); ++row) {
        c_.ExecParams(insert, {cou, rows.TextAt(row, 0).toInt()});
        added << rows.TextAt(row, 0).toInt();
    }
    // Runs after the loop because both ends of a setting are translated through newcouid. If
    // staged type 5 became 61 and its setting names type 3, linked to 12, the row written is
    // (61,12). Only types added just now are covered, so central types found by matching keep
    // their own settings.
    if (central.Name == QLatin1String("inctypes")
        && DescribeImportTable(c_, QStringLiteral("couinctypelst")).Exists()) {
        // The position settings of the new income types come with them.
        QStringList keys;
        for (const QVariant& v : std::as_const(added))
            keys << QString::number(v.toInt());
        c_.ExecParams(
            QStringLiteral("INSERT INTO inctypelst(hdrcode,code) SELECT Hdr.newcouid,New.newcouid"
                           " FROM couinctypes Hdr JOIN couinctypelst Lst ON Lst.hdrcode=Hdr.inckey AND Lst.cou=$1"
                           " JOIN couinctypes New ON New.inckey=Lst.code AND New.cou=$1"
                           " WHERE Hdr.cou=$1 AND Hdr.inckey=ANY($2::int[])"),
            {cou, u'{' + keys.join(u',') + u'}'});
    }
}

} // namespace

// Makes the staging table if it is missing, with key as the leading columns of its index. An
// existing one is left as it is, even if its columns or index differ.
void EnsureCouTable(PgConnection& connection, const QString& table, const QStringList& key)
{
    const TImpTable central = DescribeImportTable(connection, table);
    if (!central.Exists())
        throw Exception(QStringLiteral("Таблица ") + table + QStringLiteral(" не существует"));
    if (!DescribeImportTable(connection, QStringLiteral("cou") + table).Exists())
        CreateCouTable(connection, central, key);
}

// The table name is taken as given, with no "cou" put in front. The names come back in lower case,
// and a missing table gives an empty list.
QStringList CouTableColumns(PgConnection& connection, const QString& table)
{
    QStringList columns;
    for (const TImpColumn& column : DescribeImportTable(connection, table).Columns)
        columns << column.Name.toLower();
    return columns;
}

// Lets other code add central entries for a branch outside an import. extra goes into the WHERE
// clause as plain SQL text and must be a complete condition on the staging table's columns.
// Nothing happens if either table is missing, and neither a lock nor a transaction is taken here.
void AddNewCouEntries(PgConnection& connection, int cou, const QString& table, const QString& key, const QString& extra)
{
    const TImpTable central = DescribeImportTable(connection, table);
    const TImpTable staging = DescribeImportTable(connection, QStringLiteral("cou") + table);
    if (central.Exists() && staging.Exists())
        AddNewRefEntries(connection, cou, central, staging, key, extra);
}

// Reads the header, unpacks the body into a temporary file and runs the import in one transaction.
// Returns true after the commit and false when the user declined; failures leave as exceptions
// before Commit is reached.
bool TPeriodImport::Run(const TImportParams& params)
{
    plan_.clear();
    header_ = ReadExchangeFileHeader(params.FileName);
    QTemporaryFile body;
    if (!body.open())
        throw Exception(QStringLiteral("Не удалось создать временный файл: ") + body.errorString());
    if (OnStatus)
        OnStatus(QStringLiteral("Распаковываем"));
    UnpackExchangeFile(params.FileName, body);
    // Staged rows are kept apart by this code alone, so a branch import without a positive one is
    // refused before the database is touched.
    if (params.BranchMode && params.Cou <= 0)
        throw Exception(QStringLiteral("Не выбран RUZ"));
    TLwQuery probe;
    if (!probe.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgConnection& connection = probe.Database()->Connection();
    // Opened after the unpacking, so that it does not stay open while the file is being
    // decompressed. It must exist before the run starts, because the temporary tables are dropped
    // at the end of their transaction.
    PgTransaction transaction(connection);
    TRun run(*this, params, connection);
    if (!run.Go(body))
        return false;
    transaction.Commit();
    return true;
}
