#include "payroll/exchange/periodexport.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryrec.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/exchange/bytepipe.h"
#include "payroll/exchange/exchangefile.h"
#include "payroll/exchange/lzhuf.h"
#include "platform/codepage.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <exception>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// The framed rows go into the body by this much at a time.
constexpr qsizetype kBatchBytes = 64 * 1024;
const QString kCursor = QStringLiteral("lw_exchange_rows");
const QString kCountCursor = QStringLiteral("lw_exchange_count");
// A block's rows come by FETCHes of this many (or more, for a block of
// more than kMaxFetches of them).
constexpr qint64 kFetchRows = 2000;
constexpr qint64 kMaxFetches = 1000;
// What the rows may be ahead of the coder: some batches of rows.
constexpr qint64 kPipeBytes = 4 * 1024 * 1024;

// The key tables of the export: the keys of the records that the period's
// rows name, collected while the blocks are written.
enum TKey { kCard, kEmp, kFlat, kFirm, kSbd, kPlc, kBank, kCorr, kKeyCount };
const char* const kKeyTables[kKeyCount] = {"lw_exp_card", "lw_exp_emp", "lw_exp_flat", "lw_exp_firm",
                                           "lw_exp_sbd",  "lw_exp_plc", "lw_exp_bank", "lw_exp_corr"};
const QString kIncCard = QStringLiteral("lw_exp_inccard");

QString KeyTable(TKey key)
{
    return QString::fromLatin1(kKeyTables[key]);
}

// Keys of a reference book that a block's own rows name: the column's
// integer values, of the rows whose When column (if any) holds WhenValue.
// Tail: the same rows for Collect (the block's joins and condition, and the
// key's own), where the rows cannot give them.
struct TRowKeys {
    TKey Key;
    QString Column;
    QString Tail;
    QString When = {};
    qint64 WhenValue = 0;
};

// What a block's rows gave for one TRowKeys: the distinct values, or none
// read when the block's rows do not hold the columns as integers.
struct TRowKeysRead {
    int Column = -1;
    int When = -1;
    bool Read = false;
    std::unordered_set<qint64> Values;
};

bool IntegerOf(const PgResult& r, int row, int column, qint64& value)
{
    QByteArrayView raw;
    if (!r.RawUnlessNullAt(row, column, raw))
        return false;
    // The server writes an integer as digits after an optional minus: read
    // here, such a key costs a few instructions a digit, where the general
    // conversion costs some fifty nanoseconds, and a long block has hundreds
    // of thousands of keys. Any other text takes the general way.
    const bool negative = raw.startsWith('-');
    const QByteArrayView digits = raw.sliced(negative ? 1 : 0);
    if (!digits.isEmpty() && digits.size() <= 18) {
        qint64 number = 0;
        qsizetype i = 0;
        for (unsigned digit = 0; i < digits.size() && (digit = unsigned(digits[i]) - '0') < 10u; ++i)
            number = number * 10 + qint64(digit);
        if (i == digits.size()) {
            value = negative ? -number : number;
            return true;
        }
    }
    bool ok = false;
    value = raw.toLongLong(&ok);
    return ok;
}

} // namespace

bool ExportPeriodBounds(TDateTime from, TDateTime to, TDateTime& first, TDateTime& last)
{
    first = from.IsZero() ? TDateTime() : FirstDayOfMonth(from);
    last = LastDayOfMonth(to);
    return !first.IsZero() && !last.IsZero() && !(last < first);
}

class TPeriodExport::TRun {
public:
    TRun(TPeriodExport& owner, const TExportParams& params, TDateTime first, TDateTime last)
        : owner_(owner),
          params_(params),
          query_(owner.databaseName_),
          rows_(owner.databaseName_),
          keys_(owner.databaseName_),
          first_(first),
          last_(last)
    {
        inPeriod_ = QStringLiteral(" BETWEEN ") + SqlDateTime(first) + QStringLiteral(" AND ") + SqlDateTime(last);
        inYears_ = QStringLiteral(" BETWEEN ") + QString::number(first.ToQDate().year()) + QStringLiteral(" AND ")
                   + QString::number(last.ToQDate().year());
    }

    void Body(QIODevice& body, bool ownTransaction)
    {
        body_ = &body;
        ReadCatalogue(ownTransaction);
        // The key tables in one text: each would cost a round trip of its own.
        QStringList keyTables;
        for (int k = kCard; k < (params_.FullRefs ? kEmp : kKeyCount); ++k)
            keyTables << QStringLiteral("CREATE TEMP TABLE ") + KeyTable(TKey(k))
                             + QStringLiteral(" (NN smallint NULL, Id int NULL) ON COMMIT DROP;");
        Statement(keyTables.join(u'\n'));
        PeriodBlocks();
        TaxCardBlocks();
        IncomeReportBlocks();
        WholeTables();
        ReferenceBooks();
        if (rowsOpen_)
            Statement({});
    }

private:
    // A statement, after the CLOSE of the last block's cursor where that is
    // still open: a table that an open cursor reads cannot be dropped.
    void Statement(const QString& sql)
    {
        QueryRec().Kind = QStringLiteral("Экспорт");
        QueryRec().Action = step_;
        QStringList lines = ClosingRows();
        if (!sql.isEmpty())
            lines << sql;
        RunQueryLines(&query_, false, lines);
    }

    // The CLOSE of the rows' cursor left open by the last block, if it is.
    QStringList ClosingRows()
    {
        if (!rowsOpen_)
            return {};
        rowsOpen_ = false;
        return {QStringLiteral("CLOSE ") + kCursor + u';'};
    }

    // The tables and their columns, read first: in a transaction of the
    // export's own, after the level that gives every block one snapshot.
    void ReadCatalogue(bool ownTransaction)
    {
        QStringList lines;
        if (ownTransaction)
            lines << QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ;");
        lines << QStringLiteral("SELECT lower(c.relname), lower(a.attname) FROM pg_class c")
              << QStringLiteral("JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped")
              << QStringLiteral("WHERE c.relkind IN ('r','p','v') AND pg_table_is_visible(c.oid)");
        query_.SetSql(lines);
        RunQuery(&query_, true);
        const PgResult& r = query_.Result();
        for (int row = 0; row < r.RowCount(); ++row)
            columns_[r.TextAt(row, 0)].insert(r.TextAt(row, 1));
        query_.Close();
    }

    bool Has(const QString& table) const { return columns_.contains(table.toLower()); }
    bool Has(const QString& table, const QString& column) const
    {
        const auto it = columns_.constFind(table.toLower());
        return it != columns_.cend() && it->contains(column.toLower());
    }

    void Step(const QString& text)
    {
        step_ = text;
        if (owner_.OnStep)
            owner_.OnStep(text);
    }

    void Status(const QString& text)
    {
        if (owner_.OnStatus)
            owner_.OnStatus(text);
    }

    // One block: the server's count of its rows, then the rows themselves
    // from a cursor, so that they come by the cursor's plan and in its order,
    // as they always did. The count reads them without formatting or sending
    // them, so that the progress knows the block's length before its first
    // row. The rows come by FETCHes of some thousands, all sent in one text:
    // the server reads and formats the next ones while these are framed and
    // packed, and a row costs no result of its own (with its columns'
    // description), which a row read alone did. The last FETCH takes all
    // that is left, in case the count was taken at another moment than the
    // rows (in a caller's transaction that reads what others committed).
    // The block's name and columns go into the body with its first row: a
    // block without rows is not written. A block that the first FETCH reads
    // whole (most blocks: a book, a setting, an empty table) leaves its
    // cursor to be closed by the next block's first text, or at the end:
    // a CLOSE of its own would cost such a block a second round trip.
    void ExportQuery(const QString& table, const QString& select, const QList<TRowKeys>& keys = {})
    {
        Status(QStringLiteral("Зачитываем ") + table);
        qint64 rows = 0;
        qint64 written = 0;
        // Told at each thousandth of the block and at its end: a progress
        // bar shows no finer step, and a call a row costs a long block more
        // than its framing.
        qint64 told = 0;
        qint64 progressStep = 1;
        std::vector<TExchangeKind> kinds;
        batch_.Clear();
        rowKeys_ = keys;
        rowKeysRead_.assign(size_t(keys.size()), TRowKeysRead());
        qint64 fetched = 0; // rows of the last FETCH
        const auto frame = [&](const PgResult& r) {
            const int columnCount = r.ColumnCount();
            fetched = r.RowCount();
            for (int row = 0; row < r.RowCount(); ++row) {
                if (written == 0) {
                    QStringList names;
                    for (int c = 0; c < columnCount; ++c) {
                        names << r.ColumnName(c);
                        kinds.push_back(ExchangeKindOf(r.ColumnTypeOid(c)));
                    }
                    WriteLenString(ToCp1251(u'#' + table), *body_);
                    WriteLenString(ToCp1251(names.join(u',')), *body_);
                    FindRowKeys(names, kinds);
                }
                ReadRowKeys(r, row);
                // The row as a length-prefixed string, framed in a buffer that
                // keeps its room and goes into the body by some rows at a time.
                const qsizetype start = batch_.Size();
                batch_.Grow(4);
                for (int c = 0; c < columnCount; ++c) {
                    if (c > 0)
                        *batch_.Grow(1) = ',';
                    AppendExchangeLiteral(batch_, r, row, c, kinds[size_t(c)]);
                }
                const quint32 size = quint32(batch_.Size() - start - 4);
                char* count = batch_.Data() + start;
                for (int i = 0; i < 4; ++i)
                    count[i] = char((size >> (8 * i)) & 0xff);
                if (batch_.Size() >= kBatchBytes)
                    WriteBatch();
                ++written;
                if (owner_.OnProgress && written - told >= progressStep) {
                    told = written;
                    owner_.OnProgress(written, qMax(rows, written));
                }
            }
        };
        // The count comes through a cursor too: the server never runs a
        // cursor's query in parallel, and the parallel workers it would
        // start for a plain count of a long block cost more to start, on a
        // busy machine, than the count itself. The first rows come in the
        // same text: a short block takes one round trip.
        const QString fetch = QStringLiteral("FETCH %1 FROM ") + kCursor + u';';
        QStringList first = ClosingRows();
        first << QStringLiteral("DECLARE ") + kCursor + QStringLiteral(" NO SCROLL CURSOR FOR ") + select + u';'
              << QStringLiteral("DECLARE ") + kCountCursor
                     + QStringLiteral(" NO SCROLL CURSOR FOR SELECT count(*) FROM (") + select
                     + QStringLiteral(") lw_rows;")
              << QStringLiteral("FETCH ALL FROM ") + kCountCursor + u';'
              << QStringLiteral("CLOSE ") + kCountCursor + u';' << fetch.arg(kFetchRows);
        rows_.SetSql(first);
        QueryRec().Kind = QStringLiteral("Экспорт");
        QueryRec().Action = step_;
        rows_.ReadResultByResult([&](int set, const PgResult& r) {
            if (set > 0) {
                frame(r);
                return;
            }
            rows = r.RawAt(0, 0).toLongLong();
            progressStep = qMax<qint64>(1, rows / 1000);
            if (owner_.OnProgress)
                owner_.OnProgress(0, rows);
            if (rows > 0)
                Status(QStringLiteral("Сохраняем ") + QString::number(rows) + QStringLiteral(" записей таблицы ")
                       + table);
        });
        rowsOpen_ = true;
        if (fetched == kFetchRows) {
            // Some thousand FETCHes at most, however long the block.
            QStringList rest;
            const qint64 left = qMax<qint64>(0, rows - written);
            const qint64 each = qMax<qint64>(kFetchRows, left / kMaxFetches + 1);
            for (qint64 n = each; n < left; n += each)
                rest << fetch.arg(each);
            rest << QStringLiteral("FETCH ALL FROM ") + kCursor + u';' << QStringLiteral("CLOSE ") + kCursor;
            rows_.SetSql(rest);
            rows_.ReadResultByResult([&](int, const PgResult& r) { frame(r); });
            rowsOpen_ = false;
        }
        WriteBatch();
        if (owner_.OnProgress && told != written)
            owner_.OnProgress(written, qMax(rows, written));
        if (written > 0)
            owner_.written_.append({table, written});
        rowKeysWritten_ = written;
    }

    // The columns of the wanted row keys among the block's: a key is read
    // from the rows only where both its columns are integers.
    void FindRowKeys(const QStringList& names, const std::vector<TExchangeKind>& kinds)
    {
        const auto integer = [&](const QString& name) {
            const qsizetype at = names.indexOf(name.toLower());
            return at >= 0 && kinds[size_t(at)] == TExchangeKind::Integer ? int(at) : -1;
        };
        for (qsizetype i = 0; i < rowKeys_.size(); ++i) {
            TRowKeysRead& read = rowKeysRead_[size_t(i)];
            read.Column = integer(rowKeys_[i].Column);
            read.When = rowKeys_[i].When.isEmpty() ? -1 : integer(rowKeys_[i].When);
            read.Read = read.Column >= 0 && (read.When >= 0 || rowKeys_[i].When.isEmpty());
        }
    }

    void ReadRowKeys(const PgResult& r, int row)
    {
        for (qsizetype i = 0; i < rowKeys_.size(); ++i) {
            TRowKeysRead& read = rowKeysRead_[size_t(i)];
            if (!read.Read)
                continue;
            qint64 value = 0;
            if (read.When >= 0 && (!IntegerOf(r, row, read.When, value) || value != rowKeys_[i].WhenValue))
                continue;
            if (IntegerOf(r, row, read.Column, value))
                read.Values.insert(value);
            else if (!r.IsNullAt(row, read.Column))
                read.Read = false; // a value that is no plain integer: the server collects
        }
    }

    // The keys of reference books that the last block's rows name, as
    // Collect would gather them over the same rows (tail: the block's joins
    // and condition, with the key's own condition): a block's rows are
    // already read, so the keys are taken from them rather than read from
    // the server again. A NULL names no record and is not kept.
    void CollectRowKeys(const QString& table)
    {
        if (params_.FullRefs || rowKeysWritten_ == 0)
            return;
        for (qsizetype i = 0; i < rowKeys_.size(); ++i) {
            const TRowKeys& key = rowKeys_[i];
            if (!Has(table, key.Column))
                continue;
            const TRowKeysRead& read = rowKeysRead_[size_t(i)];
            if (read.Read)
                InsertKeys(key.Key, read.Values);
            else
                Collect(key.Key, table, key.Column, key.Tail);
        }
    }

    void InsertKeys(TKey key, const std::unordered_set<qint64>& values)
    {
        if (values.empty())
            return;
        std::vector<qint64> sorted(values.begin(), values.end());
        std::sort(sorted.begin(), sorted.end());
        QString list = QStringLiteral("{");
        for (const qint64 v : sorted) {
            if (list.size() > 1)
                list += u',';
            list += QString::number(v);
        }
        list += u'}';
        const QString k = KeyTable(key);
        keys_.SetSql({QStringLiteral("INSERT INTO ") + k + QStringLiteral("(NN,Id) SELECT ")
                      + QString::number(counters_[key])
                      + QStringLiteral(", New.Id FROM unnest(CAST(:Keys AS bigint[]))")
                      + QStringLiteral(" AS New(Id) WHERE NOT EXISTS (SELECT 1 FROM ") + k
                      + QStringLiteral(" Old WHERE Old.Id=New.Id)")});
        keys_.SetParam(QStringLiteral("Keys"), list);
        QueryRec().Kind = QStringLiteral("Экспорт");
        QueryRec().Action = step_;
        RunQuery(&keys_, false);
        ++counters_[key];
    }

    void WriteBatch()
    {
        if (batch_.Size() == 0)
            return;
        if (body_->write(batch_.Data(), batch_.Size()) != batch_.Size())
            throw EExchangeError(QStringLiteral("Ошибка записи в файл: ") + body_->errorString());
        batch_.Clear();
    }

    // Keys of the records that a table's rows name: column of the table
    // aliased Src, with the joins and condition of tail. Each key is kept once.
    void Collect(TKey key, const QString& table, const QString& column, const QString& tail, bool referenceOnly = true)
    {
        if (referenceOnly && params_.FullRefs)
            return;
        if (!Has(table, column))
            return;
        const QString k = KeyTable(key);
        const int n = counters_[key];
        Statement(QStringLiteral("INSERT INTO ") + k + QStringLiteral("(NN,Id) SELECT DISTINCT ") + QString::number(n)
                  + QStringLiteral(",Src.") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" Src")
                  + (tail.isEmpty() ? QString() : u' ' + tail));
        if (n > 0)
            Statement(QStringLiteral("DELETE FROM ") + k + QStringLiteral(" Dst USING ") + k
                      + QStringLiteral(" Src WHERE Src.Id=Dst.Id AND Dst.NN=") + QString::number(n)
                      + QStringLiteral(" AND Src.NN<>") + QString::number(n));
        counters_[key] = n + 1;
    }

    QString Card(const QString& column) const
    {
        return QStringLiteral("JOIN ") + KeyTable(kCard) + QStringLiteral(" Card ON Card.Id=") + column;
    }

    void PeriodBlocks()
    {
        const QString p = inPeriod_;
        Step(QStringLiteral("Результаты"));
        if (Has(QStringLiteral("ZpRez"))) {
            const QString w = QStringLiteral("WHERE Src.CalcMY") + p;
            ExportQuery(QStringLiteral("ZpRez"), QStringLiteral("SELECT Src.* FROM ZpRez Src ") + w,
                        {{kSbd, QStringLiteral("Podr"), w}, {kPlc, QStringLiteral("Place"), w}});
            Collect(kCard, QStringLiteral("ZpRez"), QStringLiteral("EmpCode"), w, false);
            CollectRowKeys(QStringLiteral("ZpRez"));
        }
        Step(QStringLiteral("Признаки рассчитанности работников"));
        if (Has(QStringLiteral("ZpClcEmp"))) {
            ExportQuery(QStringLiteral("ZpClcEmp"),
                        QStringLiteral("SELECT Src.* FROM ZpClcEmp Src WHERE Src.CalcMY") + p);
            Collect(kCard, QStringLiteral("ZpClcEmp"), QStringLiteral("EmpCode"),
                    QStringLiteral("WHERE Src.CalcMY") + p, false);
        }
        Step(QStringLiteral("Платежные ведомости"));
        if (Has(QStringLiteral("LSHPVed"))) {
            ExportQuery(QStringLiteral("LSHPVed"),
                        QStringLiteral("SELECT Hdr.* FROM LSHPVed Hdr WHERE Hdr.VedPer") + p);
            const QString w = QStringLiteral("WHERE Src.VedPer") + p;
            Collect(kEmp, QStringLiteral("LSHPVed"), QStringLiteral("KasCode"), w);
            Collect(kEmp, QStringLiteral("LSHPVed"), QStringLiteral("BuhCode"), w);
            if (Has(QStringLiteral("LSHPVed"), QStringLiteral("SbdSrc")))
                Collect(kSbd, QStringLiteral("LSHPVed"), QStringLiteral("SbdCode"),
                        QStringLiteral("WHERE COALESCE(Src.SbdSrc,0)=0 AND Src.VedPer") + p);
            Collect(kPlc, QStringLiteral("LSHPVed"), QStringLiteral("Place"), w);
            Collect(kBank, QStringLiteral("LSHPVed"), QStringLiteral("BankId"), w);
        }
        Step(QStringLiteral("Платежные ведомости (позиции)"));
        if (Has(QStringLiteral("LSLPVed")) && Has(QStringLiteral("LSHPVed"))) {
            ExportQuery(QStringLiteral("LSLPVed"),
                        QStringLiteral("SELECT Lst.* FROM LSLPVed Lst JOIN LSHPVed Hdr ON Hdr.VedKey=Lst.VedCode"
                                       " WHERE Hdr.VedPer")
                            + p);
            Collect(kCard, QStringLiteral("LSLPVed"), QStringLiteral("EmpCode"),
                    QStringLiteral("JOIN LSHPVed Hdr ON Hdr.VedKey=Src.VedCode WHERE Hdr.VedPer") + p, false);
        }
        Step(QStringLiteral("Реестры перечислений в банк"));
        if (Has(QStringLiteral("ZpBankExportHdr"))) {
            ExportQuery(QStringLiteral("ZpBankExportHdr"),
                        QStringLiteral("SELECT Hdr.* FROM ZpBankExportHdr Hdr WHERE Hdr.RegDate") + p);
            Collect(kBank, QStringLiteral("ZpBankExportHdr"), QStringLiteral("BankId"),
                    QStringLiteral("WHERE Src.RegDate") + p);
        }
        Step(QStringLiteral("Реестры перечислений в банк (позиции)"));
        if (Has(QStringLiteral("ZpBankExportLst")) && Has(QStringLiteral("ZpBankExportHdr"))) {
            const bool bySheet = Has(QStringLiteral("SvBExpLstVed"));
            const QString sheetJoin =
                bySheet ? QStringLiteral(" JOIN SvBExpLstVed Sv ON Sv.LstCode=Lst.ID") : QString();
            ExportQuery(QStringLiteral("ZpBankExportLst"),
                        (bySheet ? QStringLiteral("SELECT Lst.ID,Lst.HdrCode,Lst.EmpCode,Sv.VedCode,Sv.BankSum")
                                 : QStringLiteral("SELECT Lst.*"))
                            + QStringLiteral(" FROM ZpBankExportLst Lst JOIN ZpBankExportHdr Hdr ON Hdr.Id=Lst.HdrCode")
                            + sheetJoin + QStringLiteral(" WHERE Hdr.RegDate") + p);
            QString tail = QStringLiteral("JOIN ZpBankExportHdr Hdr ON Hdr.Id=Src.HdrCode");
            if (bySheet)
                tail += QStringLiteral(" JOIN SvBExpLstVed Sv ON Sv.LstCode=Src.ID");
            Collect(kCard, QStringLiteral("ZpBankExportLst"), QStringLiteral("EmpCode"),
                    tail + QStringLiteral(" WHERE Hdr.RegDate") + p, false);
        }
        Step(QStringLiteral("Денежный аттестат"));
        if (Has(QStringLiteral("ZpDenAttHdr")))
            ExportQuery(QStringLiteral("ZpDenAttHdr"),
                        QStringLiteral("SELECT Hdr.* FROM ZpDenAttHdr Hdr WHERE Hdr.CalcMY") + p);
        Step(QStringLiteral("Денежный аттестат (позиции)"));
        if (Has(QStringLiteral("ZpDenAttLst")) && Has(QStringLiteral("ZpDenAttHdr"))) {
            ExportQuery(QStringLiteral("ZpDenAttLst"),
                        QStringLiteral("SELECT Lst.* FROM ZpDenAttLst Lst JOIN ZpDenAttHdr Hdr ON Hdr.Id=Lst.HdrCode"
                                       " WHERE Hdr.CalcMY")
                            + p);
            const QString w = QStringLiteral("WHERE Src.CalcMY") + p;
            Collect(kCard, QStringLiteral("ZpDenAttHdr"), QStringLiteral("EmpCode"), w, false);
            Collect(kSbd, QStringLiteral("ZpDenAttHdr"), QStringLiteral("Podr"), w);
        }
        Step(QStringLiteral("Заголовок списка ведомостей"));
        if (Has(QStringLiteral("ZpVedomHdr")))
            ExportQuery(QStringLiteral("ZpVedomHdr"),
                        QStringLiteral("SELECT Hdr.* FROM ZpVedomHdr Hdr WHERE Hdr.Created") + p);
        TransferList(QStringLiteral("ZpAlimToBank"), QStringLiteral("Алименты в банк"),
                     QStringLiteral("Hdr.VedPrefix IN ('ZpAlimToBank','ZpAlimToKas')"));
        TransferList(QStringLiteral("ZpAlimToPost"), QStringLiteral("Алименты на почту"),
                     QStringLiteral("Hdr.VedPrefix='ZpAlimToPost'"));
        Step(QStringLiteral("Задания"));
        if (Has(QStringLiteral("ZpZdn"))) {
            const QString tail = Card(QStringLiteral("Src.EmpCode")) + QStringLiteral(" WHERE Src.CalcMY") + p;
            ExportQuery(QStringLiteral("ZpZdn"), QStringLiteral("SELECT Src.* FROM ZpZdn Src ") + tail,
                        {{kCorr, QStringLiteral("PayRec"), tail},
                         {kSbd, QStringLiteral("Podr"), tail},
                         {kPlc, QStringLiteral("Place"), tail}});
            CollectRowKeys(QStringLiteral("ZpZdn"));
        }
        Step(QStringLiteral("Результаты промежуточных вычислений"));
        if (Has(QStringLiteral("ZpClcVals")) && Has(QStringLiteral("ZpZdn")))
            ExportQuery(QStringLiteral("ZpClcVals"),
                        QStringLiteral("SELECT Lst.* FROM ZpClcVals Lst JOIN ZpZdn Hdr ON Hdr.KeyZdn=Lst.ZdCode ")
                            + Card(QStringLiteral("Hdr.EmpCode")) + QStringLiteral(" WHERE Hdr.CalcMY") + p);
        EmployeeCards(QStringLiteral("ZpEmp"), QStringLiteral("Карточки работников"));
        EmployeeCards(QStringLiteral("ZpEmpMove"), QStringLiteral("Перевод работников"));
        Step(QStringLiteral("Заметки по работникам"));
        if (Has(QStringLiteral("ZpEmpAdd")))
            ExportQuery(QStringLiteral("ZpEmpAdd"),
                        QStringLiteral("SELECT Src.* FROM ZpEmpAdd Src ") + Card(QStringLiteral("Src.EmpCode")));
        Step(QStringLiteral("Значения дополнительных характеристик"));
        if (Has(QStringLiteral("ZpValPrz"))) {
            ExportQuery(
                QStringLiteral("ZpValPrz"),
                QStringLiteral("SELECT Src.* FROM ZpValPrz Src LEFT OUTER JOIN ") + KeyTable(kCard)
                    + QStringLiteral(" Card ON Card.Id=Src.RecCode AND Src.Spr=3"
                                     " WHERE (COALESCE(Src.Spr,0)<>3 OR Card.Id IS NOT NULL)"),
                {{kSbd, QStringLiteral("RecCode"), QStringLiteral("WHERE Src.Spr=2"), QStringLiteral("Spr"), 2}});
            CollectRowKeys(QStringLiteral("ZpValPrz"));
        }
    }

    void TransferList(const QString& table, const QString& step, const QString& prefixCond)
    {
        Step(step);
        if (!Has(table) || !Has(QStringLiteral("ZpVedomHdr")))
            return;
        const QString where = QStringLiteral(" WHERE Hdr.Created") + inPeriod_ + QStringLiteral(" AND ") + prefixCond;
        const QString tail = QStringLiteral("JOIN ZpVedomHdr Hdr ON Hdr.Id=Src.HdrCode") + where;
        ExportQuery(table,
                    QStringLiteral("SELECT Lst.* FROM ") + table
                        + QStringLiteral(" Lst JOIN ZpVedomHdr Hdr ON Hdr.Id=Lst.HdrCode") + where,
                    {{kCorr, QStringLiteral("PayRec"), tail}, {kSbd, QStringLiteral("Podr"), tail}});
        Collect(kCard, table, QStringLiteral("EmpCode"), tail, false);
        CollectRowKeys(table);
    }

    void EmployeeCards(const QString& table, const QString& step)
    {
        Step(step);
        if (!Has(table))
            return;
        const QString tail = Card(QStringLiteral("Src.KeyEmp"));
        QList<TRowKeys> keys;
        if (Has(table, QStringLiteral("MainSpr"))) {
            const QString spr = QStringLiteral("MainSpr");
            keys.append({kEmp, QStringLiteral("MainCode"), tail + QStringLiteral(" WHERE Src.MainSpr=3"), spr, 3});
            keys.append({kFlat, QStringLiteral("MainCode"), tail + QStringLiteral(" WHERE Src.MainSpr=2"), spr, 2});
        }
        keys.append({kSbd, QStringLiteral("Podr"), tail});
        keys.append({kPlc, QStringLiteral("Place"), tail});
        if (table == QLatin1String("ZpEmp"))
            keys.append({kBank, QStringLiteral("BankId"), tail});
        ExportQuery(table, QStringLiteral("SELECT Src.* FROM ") + table + QStringLiteral(" Src ") + tail, keys);
        Step(step + QStringLiteral(" (ссылки)"));
        CollectRowKeys(table);
    }

    void TaxCardBlocks()
    {
        const bool cards = Has(QStringLiteral("IncCards")) && Has(QStringLiteral("ZpEmp"));
        Step(QStringLiteral("Налоговые карточки"));
        if (!cards)
            return;
        Statement(QStringLiteral("CREATE TEMP TABLE ") + kIncCard
                  + QStringLiteral(" (CardKey int NULL) ON COMMIT DROP"));
        Statement(QStringLiteral("INSERT INTO ") + kIncCard
                  + QStringLiteral("(CardKey) SELECT DISTINCT Src.CardKey FROM IncCards Src"
                                   " JOIN ZpEmp Emp ON Emp.MainCode=Src.MainCode AND Emp.MainSpr=Src.MainSpr ")
                  + Card(QStringLiteral("Emp.KeyEmp")) + QStringLiteral(" WHERE Src.iYear") + inYears_);
        const QString byCard = QStringLiteral(" JOIN ") + kIncCard + QStringLiteral(" Card ON Card.CardKey=");
        ExportQuery(QStringLiteral("IncCards"),
                    QStringLiteral("SELECT Src.* FROM IncCards Src") + byCard + QStringLiteral("Src.CardKey"),
                    {{kPlc, QStringLiteral("Place"), byCard.mid(1) + QStringLiteral("Src.CardKey")}});
        CollectRowKeys(QStringLiteral("IncCards"));
        const QString period =
            PeriodCondition(QStringLiteral("Lst.iMonth"), QStringLiteral("Hdr.iYear"), first_, last_);
        auto block = [&](const QString& table, const QString& step, const QString& select, bool needs = true) {
            Step(step);
            if (Has(table) && needs)
                ExportQuery(table, select);
        };
        block(QStringLiteral("IncLst"), QStringLiteral("Суммы для налоговых карточек"),
              QStringLiteral("SELECT Lst.* FROM IncLst Lst") + byCard
                  + QStringLiteral("Lst.CardCode JOIN IncCards Hdr ON Card.CardKey=Hdr.CardKey WHERE ") + period);
        block(QStringLiteral("IncIndSved"), QStringLiteral("Записи об индивидуальных сведениях застрахованного лица"),
              QStringLiteral("SELECT Lst.* FROM IncIndSved Lst") + byCard + QStringLiteral("Lst.CardCode"));
        block(QStringLiteral("IncInvSprav"), QStringLiteral("Справки инвалидов"),
              QStringLiteral("SELECT Lst.* FROM IncInvSprav Lst") + byCard + QStringLiteral("Lst.CardCode"));
        block(QStringLiteral("IncISStag"), QStringLiteral("Записи о трудовом стаже"),
              QStringLiteral("SELECT Lst1.* FROM IncISStag Lst1 JOIN IncIndSved Lst ON Lst1.HdrCode=Lst.ID") + byCard
                  + QStringLiteral("Lst.CardCode"),
              Has(QStringLiteral("IncIndSved")));
        block(QStringLiteral("IncReTax"), QStringLiteral("Перерасчеты за предшествующие годы"),
              QStringLiteral("SELECT Lst.* FROM IncReTax Lst") + byCard + QStringLiteral("Lst.CardCode WHERE Lst.iYear")
                  + inYears_);
        block(QStringLiteral("IncDocs"), QStringLiteral("Справки о доходах физических лиц"),
              QStringLiteral("SELECT Hdr.* FROM IncDocs Hdr") + byCard + QStringLiteral("Hdr.CardCode WHERE Hdr.iYear")
                  + inYears_);
        if (Has(QStringLiteral("IncDocs")))
            Collect(kPlc, QStringLiteral("IncDocs"), QStringLiteral("Place"),
                    byCard.mid(1) + QStringLiteral("Src.CardCode WHERE Src.iYear") + inYears_);
        const QString docs = QStringLiteral(" JOIN IncDocs Hdr ON Hdr.DocKey=Lst.DocCode") + byCard
                             + QStringLiteral("Hdr.CardCode WHERE Hdr.iYear") + inYears_;
        block(QStringLiteral("IncDocLst"), QStringLiteral("Суммы по справкам"),
              QStringLiteral("SELECT Lst.* FROM IncDocLst Lst") + docs + QStringLiteral(" AND ") + period,
              Has(QStringLiteral("IncDocs")));
        block(QStringLiteral("IncDocLst1"), QStringLiteral("Сведения о перечислении налога в бюджет"),
              QStringLiteral("SELECT Lst.* FROM IncDocLst1 Lst") + docs, Has(QStringLiteral("IncDocs")));
        Statement(QStringLiteral("DROP TABLE ") + kIncCard);
    }

    void IncomeReportBlocks()
    {
        Step(QStringLiteral("Социальные платежи"));
        if (Has(QStringLiteral("IncPay")))
            ExportQuery(QStringLiteral("IncPay"), QStringLiteral("SELECT * FROM IncPay WHERE RepMY") + inPeriod_);
        const QPair<const char*, const char16_t*> reports[] = {
            {"IncEsnRptLst", u"Суммы для Расчета по авансовым платежам по ЕСН"},
            {"IncStrahRptLst", u"Суммы для Расчета по авансовым платежам по страховым взносам"},
            {"IncPfrRptLst", u"Суммы для Расчета по ПФР"},
            {"IncRsvRptLst", nullptr}};
        for (const auto& [name, step] : reports) {
            const QString table = QString::fromLatin1(name);
            if (step)
                Step(QString::fromUtf16(step));
            if (Has(table))
                ExportQuery(table,
                            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE LstMY") + inPeriod_);
        }
    }

    void WholeTables()
    {
        const QPair<const char*, const char16_t*> tables[] = {
            {"TblToTbl", u"Ссылки"},
            {"reference", u"Общие справочники"},
            {"RefWithC", u"Зарплатные общие справочники"},
            {"BuhSrcFin", u"Бюджеты"},
            {"ZpNu", u"Н/У"},
            {"ZpFrms", u"Формулы"},
            {"ZpNuPars", u"Псевдонимы параметров"},
            {"ZpSLst", u"списки суммирования"},
            {"ZPHTab", u"Заголовки разрядных таблиц"},
            {"ZPLTab", u"Содержимое разрядных таблиц"},
            {"ZpDefPrz", u"Справочник дополнительных характеристик"},
            {"ZpRange", u"Порядок расчета"},
            {"ZpHClnd", u"Календари"},
            {"ZpLClnd", u"Содержимое календарей"},
            {"ZpHoliday", u"Праздничные дни и минимальная зарплата"},
            {"ZpCalcs", u"Расчеты"},
            {"ZpRpt", u"Настройка отчетов"},
            {"ZpBolSet", u"Настройка больничных"},
            {"ZpOtpSet", u"Настройка отпускных"},
            {"ZpInpTempl", u"Шаблоны ввода"},
            {"ZpITLst", u"Листочки шаблонов ввода"},
            {"ZpIniFile", u"Файл настройки"},
            {"ZpStatRep1", u"Статистический отчет №1"},
            {"ZpHSvod", u"Сводные ведомости"},
            {"ZpLSvod", u"Сводные ведомости (позиции)"},
            {"IncTypes", u"Справочник Доходов, Скидок, Вычетов, Настройки"},
            {"IncTypeLst", u"Настройка позиций"},
            {"IncDocSet", u"Настройка копирования доходов из справки о доходах в задание"}};
        for (const auto& [name, step] : tables) {
            const QString table = QString::fromLatin1(name);
            Step(QString::fromUtf16(step));
            if (!Has(table))
                continue;
            ExportQuery(table, QStringLiteral("SELECT Src.* FROM ") + table + QStringLiteral(" Src"));
            if (table == QLatin1String("ZpFrms"))
                Collect(kSbd, table, QStringLiteral("Podr"), QString());
        }
    }

    // A reference book: whole, or only the rows whose keys were collected.
    void Book(const QString& table, const QString& step, const QString& keyColumn, TKey key)
    {
        Step(step);
        if (!Has(table))
            return;
        if (params_.FullRefs)
            ExportQuery(table, QStringLiteral("SELECT Src.* FROM ") + table + QStringLiteral(" Src"));
        else
            ExportQuery(table, QStringLiteral("SELECT Dst.* FROM ") + table + QStringLiteral(" Dst WHERE Dst.")
                                   + keyColumn + QStringLiteral(" IN (SELECT Id FROM ") + KeyTable(key)
                                   + QStringLiteral(") ORDER BY Dst.") + keyColumn);
    }

    void ReferenceBooks()
    {
        Book(QStringLiteral("ZpCorr"), QStringLiteral("Получатели платежей"), QStringLiteral("KeyCorr"), kCorr);
        Step(QStringLiteral("Получатели платежей (ссылки)"));
        if (Has(QStringLiteral("ZpCorr"), QStringLiteral("MainSpr"))) {
            const QString tail =
                QStringLiteral("JOIN ") + KeyTable(kCorr) + QStringLiteral(" Hdr ON Hdr.Id=Src.KeyCorr");
            Collect(kFirm, QStringLiteral("ZpCorr"), QStringLiteral("MainCode"),
                    tail + QStringLiteral(" WHERE Src.MainSpr=1"));
            Collect(kFlat, QStringLiteral("ZpCorr"), QStringLiteral("MainCode"),
                    tail + QStringLiteral(" WHERE Src.MainSpr=2"));
        }
        Book(QStringLiteral("Employee"), QStringLiteral("Сотрудники"), QStringLiteral("KeyEmp"), kEmp);
        Collect(kSbd, QStringLiteral("Employee"), QStringLiteral("SbdCode"),
                QStringLiteral("JOIN ") + KeyTable(kEmp) + QStringLiteral(" Card ON Card.Id=Src.KeyEmp"));
        Book(QStringLiteral("Flat"), QStringLiteral("Физ.лица"), QStringLiteral("KeyCnt"), kFlat);
        Book(QStringLiteral("Firm"), QStringLiteral("Юр.лица"), QStringLiteral("Code"), kFirm);
        Book(QStringLiteral("subdivision"), QStringLiteral("Подразделения"), QStringLiteral("KeySbd"), kSbd);
        Book(QStringLiteral("ZpPlace"), QStringLiteral("Расчетные места"), QStringLiteral("KeyPlc"), kPlc);
        Book(QStringLiteral("ZpBank"), QStringLiteral("Банки"), QStringLiteral("ID"), kBank);
    }

    TPeriodExport& owner_;
    const TExportParams& params_;
    TLwQuery query_;
    TLwQuery rows_; // the blocks' rows
    TLwQuery keys_; // the keys read from them
    QList<TRowKeys> rowKeys_;
    std::vector<TRowKeysRead> rowKeysRead_;
    qint64 rowKeysWritten_ = 0;
    // The rows' cursor of the last block is still open.
    bool rowsOpen_ = false;
    TExchangeBuffer batch_;
    TDateTime first_;
    TDateTime last_;
    QString inPeriod_;
    QString inYears_;
    QString step_;
    QIODevice* body_ = nullptr;
    QHash<QString, QSet<QString>> columns_;
    int counters_[kKeyCount] = {};
};

TPeriodExport::TPeriodExport(const QString& databaseName) : databaseName_(databaseName)
{}

TPeriodExport::~TPeriodExport() = default;

void TPeriodExport::Run(const TExportParams& params)
{
    TDateTime first;
    TDateTime last;
    if (!ExportPeriodBounds(params.MinMY, params.MaxMY, first, last))
        throw Exception(QString::fromUtf16(kBadPeriod));
    written_.clear();
    QSaveFile out(params.FileName);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Не удалось создать файл \"") + params.FileName + QStringLiteral("\": ")
                        + out.errorString());
    TExchangeHeader header;
    header.Date = params.Date;
    header.Prefix = params.Prefix;
    header.Comm = params.Comm;
    header.MinMY = first;
    header.MaxMY = last;
    WriteExchangeHeader(header, out);
    // The coder packs the body on a thread of its own while the rows are
    // read and written: each takes about as long as the other.
    TBytePipe body(kPipeBytes);
    std::exception_ptr packFailure;
    std::thread packer([&] {
        try {
            LzhPackStream(body.Output(), out);
        } catch (...) {
            packFailure = std::current_exception();
        }
        body.EndReading();
    });
    auto finishPacking = [&] {
        body.EndWriting();
        packer.join();
    };
    try {
        TRun run(*this, params, first, last);
        TLwQuery probe(databaseName_);
        if (!probe.Database())
            throw Exception(QStringLiteral("Нет соединения с базой данных"));
        // One snapshot for every block; the key tables go with it.
        PgConnection& connection = probe.Database()->Connection();
        const bool own = connection.TransactionDepth() == 0;
        PgTransaction transaction(connection);
        run.Body(body.Input(), own);
    } catch (...) {
        finishPacking();
        // A failed write into the pipe is the coder's failure: its own
        // message says what went wrong.
        if (packFailure)
            std::rethrow_exception(packFailure);
        throw;
    }
    if (OnStep)
        OnStep(QStringLiteral("Пакуем"));
    finishPacking();
    if (packFailure)
        std::rethrow_exception(packFailure);
    if (!out.commit())
        throw Exception(QStringLiteral("Не удалось записать файл \"") + params.FileName + QStringLiteral("\": ")
                        + out.errorString());
}
