/*
 * Counts where firm codes are used, removes firms that nothing refers to, and turns a firm into an
 * individual. The dependency lists name the table columns to look in, each optionally narrowed by
 * a condition. CountFirmUsage takes a snapshot over many codes and locks no firm, so
 * PurgeUnusedFirms and TransferFirmToIndividual do not rely on it: each opens a transaction, locks
 * the firm through LockFirm, counts again with CountReferences, and only then writes and commits.
 * A transfer also needs the plan that PlanFirmTransfer makes beforehand, which sorts the firm
 * columns into blockers and targets.
 */
#include "libmain/books/firmusage.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/util/personname.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QRegularExpression>

namespace {

const QString kCheckTable = QStringLiteral("#TmpCheck");
// Codes per INSERT while the usage table is filled.
constexpr int kCodesPerBatch = 101;

const QString kDashes(42, u'-');

// Builds the name from the dependency's position, Cnt0 for the first and Cnt1 for the second;
// CREATE, UPDATE and the sum must all number the same list in the same order.
QString CountColumn(qsizetype n)
{
    return QStringLiteral("Cnt") + QString::number(n);
}

// The number of rows of the dependency that hold the code.
int CountReferences(TLwQuery& query, const TDependItem& dep, const QString& code)
{
    QStringList sql{QStringLiteral("SELECT COUNT(*)"), QStringLiteral("FROM ") + dep.DstTbl,
                    QStringLiteral("WHERE ") + dep.DstCol + u'=' + code};
    // The brackets keep an OR inside the condition from undoing the code test: Code = 5 AND (a = 1
    // OR b = 2).
    if (!dep.DstWhere.isEmpty())
        sql.append(QStringLiteral("   AND (") + dep.DstWhere + u')');
    RunQueryLines(&query, true, sql);
    const int count = query.ValueAt(0).toInt();
    query.Close();
    return count;
}

QString UsageLine(const TDependItem& dep, int count)
{
    return QStringLiteral("Таблица: ") + dep.DstTbl + QStringLiteral(" Поле: ") + dep.DstCol
           + QStringLiteral(" Встречается: ") + QString::number(count) + QStringLiteral(" раз(а)");
}

// The firm's row locked for the caller's transaction; false when it is gone
// or already removed for good.
struct LockedFirm {
    bool found = false;
    QString shifr;
    QString name;
    QString address;
    QVariant guid;
};
// Must run inside an open transaction, because FOR UPDATE holds the row only until that
// transaction ends. A default LockedFirm, with found false, comes back when there is no row or its
// mark is 2.
LockedFirm LockFirm(TCustomRef& firms, TLwQuery& query, const QString& code)
{
    TTableRec& rec = *firms.Rec;
    const QString del = firms.ColumnName(QStringLiteral("del"));
    // A column the table lacks is selected as NULL, which keeps the positions fixed: shifr 0, name
    // 1, Address 2, GuidID 3, mark 4.
    const auto column = [&rec](const char* name) {
        return rec.FindField(QLatin1String(name)) ? QLatin1String(name) : QLatin1String("NULL");
    };
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT ") + firms.ColumnName(QStringLiteral("shifr")) + u','
             + firms.ColumnName(QStringLiteral("name")) + u',' + column("Address") + u',' + column("GuidID") + u','
             + (del.isEmpty() ? QStringLiteral("0") : QStringLiteral("COALESCE(") + del + QStringLiteral(",0)")),
         QStringLiteral("FROM ") + rec.TableName(), QStringLiteral("WHERE ") + rec.PrimaryFields() + u'=' + code,
         QStringLiteral("FOR UPDATE")});
    LockedFirm firm;
    // Without a mark column position 4 reads the constant 0, and a null mark becomes 0 too, so
    // just an explicit 2 counts as removed; a firm with mark 1 is still found.
    if (!query.IsEmpty() && query.ValueAt(4).toInt() != 2)
        firm = {true, query.ValueAt(0).toString().trimmed(), query.ValueAt(1).toString().trimmed(),
                query.ValueAt(2).toString().trimmed(), query.ValueAt(3)};
    query.Close();
    return firm;
}

bool SameColumn(const TDependItem& a, const TDependItem& b)
{
    return a.DstTbl.compare(b.DstTbl, Qt::CaseInsensitive) == 0 && a.DstCol.compare(b.DstCol, Qt::CaseInsensitive) == 0;
}

// A contract's correspondent must stay a firm whatever LwDepend says.
bool FirmOnlyColumn(const TDependItem& dep)
{
    return dep.DstTbl.compare(QStringLiteral("AgrHdr"), Qt::CaseInsensitive) == 0
           && dep.DstCol.compare(QStringLiteral("CorCode"), Qt::CaseInsensitive) == 0;
}

// The parts of a condition joined by AND outside quotes and brackets.
QStringList SplitAtAnd(const QString& condition)
{
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        // A doubled quote inside a literal flips the flag twice and so leaves it as it was;
        // brackets inside quotes do not touch depth.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')')
            --depth;
        else if (!quoted && depth == 0 && c.isSpace()
                 && condition.mid(i + 1, 4).compare(QStringLiteral("AND "), Qt::CaseInsensitive) == 0) {
            // In "A = 1 AND B = 2" the space at index 5 starts the match: "A = 1" is stored, i
            // moves to 9, the space after AND, and the next part starts at 10.
            parts.append(condition.mid(start, i - start));
            i += 4;
            start = i + 1;
        }
    }
    parts.append(condition.mid(start));
    return parts;
}

} // namespace

QList<TFirmUsage> CountFirmUsage(TCustomRef& firms, const QList<TDependItem>& dependencies, const QList<int>& codes)
{
    QList<TFirmUsage> usage;
    if (codes.isEmpty())
        return usage;
    TLwQuery& query = firms.Rec->Query();
    const QString table = TempTableName(kCheckTable);
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS ") + table});
    struct Dropper {
        TLwQuery& query;
        ~Dropper()
        {
            // A destructor is noexcept by default, so an error escaping it would end the program,
            // even while another error is unwinding.
            try {
                DropTable(&query, kCheckTable);
            } catch (...) {
                // The session table goes with the session anyway.
            }
        }
    } dropper{query};
    QStringList create{QStringLiteral("CREATE TEMP TABLE ") + table + u'(', QStringLiteral("  ID     serial,"),
                       QStringLiteral("  Code   INT NULL,")};
    for (qsizetype n = 0; n < dependencies.size(); ++n)
        create.append(u' ' + CountColumn(n) + QStringLiteral(" INT NULL,"));
    create.append(QStringLiteral("  CntAll INT NULL"));
    create.append(QStringLiteral(")"));
    RunQueryLines(&query, false, create);
    // 250 codes go in as 101, 101 and 48. A code given twice gets two rows and is reported twice.
    for (qsizetype from = 0; from < codes.size(); from += kCodesPerBatch) {
        QStringList values;
        for (qsizetype i = from; i < qMin(from + kCodesPerBatch, codes.size()); ++i)
            values.append(u'(' + SqlInt(codes[i]) + u')');
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO ") + table + QStringLiteral("(Code)"),
                       QStringLiteral("VALUES ") + values.join(u',')});
    }
    // Starting from 0 keeps the statement valid with no dependencies; with two it becomes 0 +
    // COALESCE(Cnt0,0) + COALESCE(Cnt1,0).
    QString sum = QStringLiteral("0");
    for (qsizetype n = 0; n < dependencies.size(); ++n) {
        const TDependItem& dep = dependencies[n];
        QStringList sql{QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET"),
                        QStringLiteral("   ") + CountColumn(n) + QStringLiteral(" = (SELECT COUNT(*)"),
                        QStringLiteral("     FROM ") + dep.DstTbl,
                        QStringLiteral("     WHERE ") + dep.DstCol + QStringLiteral(" = Dst.Code")};
        if (!dep.DstWhere.isEmpty())
            sql.append(QStringLiteral("     AND (") + dep.DstWhere + u')');
        sql.append(QStringLiteral("   )"));
        RunQueryLines(&query, false, sql);
        sum += QStringLiteral(" + COALESCE(") + CountColumn(n) + QStringLiteral(",0)");
    }
    RunQueryLines(&query, false, {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET CntAll = ") + sum});
    // The inner join drops codes whose firm row no longer exists, and Tmp.ID settles the order of
    // firms with equal names.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT Frm.") + firms.ColumnName(QStringLiteral("name")) + QStringLiteral(", Tmp.*"),
         QStringLiteral("FROM ") + table + QStringLiteral(" Tmp"),
         QStringLiteral("JOIN ") + firms.Rec->TableName() + QStringLiteral(" Frm ON Frm.") + firms.Rec->PrimaryFields()
             + QStringLiteral("=Tmp.Code"),
         QStringLiteral("ORDER BY Frm.") + firms.ColumnName(QStringLiteral("name")) + QStringLiteral(", Tmp.ID")});
    // Declared after the dropper and so destroyed before it: the result is closed before the table
    // is dropped.
    TQueryCloser closer(query);
    for (query.First(); !query.Eof(); query.Next()) {
        TFirmUsage firm;
        firm.Name = query.ValueAt(0).toString().trimmed();
        // Position 0 is the name and 1 the serial ID, so Code is 2, the counts start at 3 and the
        // total follows the last of them: with two dependencies the counts are at 3 and 4, the
        // total at 5.
        firm.Code = query.ValueAt(2).toInt();
        for (qsizetype n = 0; n < dependencies.size(); ++n)
            firm.Counts.append(query.ValueAt(3 + int(n)).toInt());
        firm.Total = query.ValueAt(3 + int(dependencies.size())).toInt();
        usage.append(firm);
    }
    return usage;
}

QStringList FirmUsageReport(const QList<TDependItem>& dependencies, const QList<TFirmUsage>& used)
{
    QStringList lines;
    for (const TFirmUsage& firm : used) {
        lines << firm.Name << kDashes;
        for (qsizetype n = 0; n < dependencies.size() && n < firm.Counts.size(); ++n)
            if (firm.Counts[n] != 0)
                lines << UsageLine(dependencies[n], firm.Counts[n]);
        lines << kDashes << QString();
    }
    return lines;
}

QStringList PurgeUnusedFirms(TCustomRef& firms, const QList<int>& codes)
{
    const QList<TDependItem> dependencies = ExistingDependencies(firms);
    TLwQuery query(firms.GetDatabaseName());
    QStringList kept;
    for (int code : codes) {
        const QString literal = SqlInt(code);
        // A transaction per code means that an error at the third firm leaves the first two
        // removed. The continue branches skip Commit because they have written nothing.
        PgTransaction transaction(firms.GetDatabase()->Connection());
        const LockedFirm firm = LockFirm(firms, query, literal);
        if (!firm.found)
            continue; // another user removed it first
        bool used = false;
        // After the first hit the short circuit sends no further counts, as one reference is
        // enough to keep the firm.
        for (const TDependItem& dep : dependencies)
            used = used || CountReferences(query, dep, literal) > 0;
        // A group with members is kept as a used firm is: removing it would
        // leave its members under no group.
        if (used || LockedGroupMembers(firms, literal) > 0) {
            kept.append(firm.name);
            continue;
        }
        InsertTablesLink(firms, query, code, firm.guid, QStringLiteral("Удален"), QVariant(), QVariant());
        RemoveRowForGood(firms, query, literal);
        transaction.Commit();
    }
    return kept;
}

QList<QPair<QString, QString>> ConditionAssignments(const QString& databaseName, const QString& table,
                                                    const QString& condition)
{
    QList<QPair<QString, QString>> assignments;
    // An empty condition asks for no values. Without this test the splitter would return one blank
    // part, which fails the pattern, and the call would throw.
    if (condition.trimmed().isEmpty())
        return assignments;
    // Accepts a name, = and one number or quoted literal: Kind = 2, Rate = -1.5, Sub = 'x''y'. The
    // value is captured with its quotes because it goes into the UPDATE as it stands.
    static const QRegularExpression equality(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(-?\d+(?:\.\d+)?|'(?:[^']|'')*')\s*$)"));
    for (const QString& part : SplitAtAnd(condition)) {
        const QRegularExpressionMatch match = equality.match(part);
        if (!match.hasMatch() || !ColumnExists(databaseName, table, match.captured(1)))
            throw Exception(QStringLiteral("Условие \"") + condition + QStringLiteral("\" таблицы ") + table
                            + QStringLiteral(" нельзя записать как значения полей"));
        assignments.append({match.captured(1), match.captured(2)});
    }
    return assignments;
}

TFirmTransferPlan PlanFirmTransfer(TCustomRef& firms, TCustomRef& individuals)
{
    TFirmTransferPlan plan;
    const QList<TDependItem> ofIndividuals = ExistingDependencies(individuals);
    for (const TDependItem& dep : ExistingDependencies(firms)) {
        // Points into ofIndividuals, which must stay unchanged while the pointer is in use. If
        // several entries match, the last one wins.
        const TDependItem* counterpart = nullptr;
        for (const TDependItem& other : ofIndividuals)
            if (SameColumn(dep, other))
                counterpart = &other;
        if (!counterpart || FirmOnlyColumn(dep)) {
            plan.Blockers.append(dep);
            continue;
        }
        // Item carries the individuals' condition and ExtWhere the firms'. If firms are Kind = 1
        // and individuals Kind = 2, ExtWhere is "Kind = 1" and Assignments holds {Kind, 2}. A
        // condition that cannot be written as values throws here, so no plan is made and no
        // transfer can start from it.
        plan.Targets.append({*counterpart, dep.DstWhere,
                             ConditionAssignments(firms.GetDatabaseName(), dep.DstTbl, counterpart->DstWhere)});
    }
    return plan;
}

int TransferFirmToIndividual(TCustomRef& firms, TCustomRef& individuals, const TFirmTransferPlan& plan, int code,
                             const TTransferLog& log)
{
    const QString literal = SqlInt(code);
    TLwQuery query(firms.GetDatabaseName());
    // The individual, the re-pointed references, the removal and the audit
    // row together or not at all: a person without the firm's references,
    // or references split between the two, would be lost data.
    PgTransaction transaction(firms.GetDatabase()->Connection());
    const LockedFirm firm = LockFirm(firms, query, literal);
    if (!firm.found)
        return 0;
    bool blocked = false;
    // The count does not stop at the first blocker that holds the firm, so the log names each such
    // place before the transfer is refused.
    for (const TDependItem& dep : plan.Blockers)
        if (const int count = CountReferences(query, dep, literal); count > 0) {
            log(UsageLine(dep, count));
            blocked = true;
        }
    if (blocked) {
        log(QStringLiteral("Замена  невозможна"));
        return 0;
    }
    log(QStringLiteral("Проверка завершена"));
    log(QStringLiteral("Переброска"));
    TTableRec& person = *individuals.Rec;
    const QString personTable = person.TableName();
    const QString personKey = person.PrimaryFields();
    QStringList columns, values;
    // Adds a column and its value together or neither, which keeps the two lists in step for the
    // INSERT; a column the table lacks is skipped.
    const auto set = [&](const char* column, const QString& value) {
        if (person.FindField(QLatin1String(column))) {
            columns.append(QLatin1String(column));
            values.append(SqlQuoteStr(value));
        }
    };
    set("NumCnt", firm.shifr);
    set("Path", QStringLiteral("\\"));
    set("FlgGrp", QString());
    set("Address", firm.address);
    set("FIO", firm.name);
    if (person.FindField(QStringLiteral("Patronymic"))) {
        QString family, name, patronymic;
        SplitFullName(firm.name, family, name, patronymic);
        set("Family", family);
        set("Name", name);
        set("Patronymic", patronymic);
    }
    if (person.FindField(QStringLiteral("del"))) {
        columns.append(QStringLiteral("del"));
        values.append(QStringLiteral("0"));
    }
    if (!person.IdentityField()) {
        // Numbered here: the table is locked so that two transfers at once
        // cannot take one number.
        RunQueryLines(&query, false,
                      {QStringLiteral("LOCK TABLE ") + personTable + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE")});
        columns.prepend(personKey);
        // The largest key plus one, or 1 for an empty table; the key goes first in both lists so
        // that the pairs still match.
        values.prepend(QStringLiteral("(SELECT COALESCE(MAX(") + personKey + QStringLiteral("),0)+1 FROM ")
                       + personTable + u')');
    }
    RunQueryLines(&query, true,
                  {QStringLiteral("INSERT INTO ") + personTable + u'(' + columns.join(u',') + u')',
                   QStringLiteral("VALUES (") + values.join(u',') + u')', QStringLiteral("RETURNING ") + personKey});
    const int newKey = query.ValueAt(0).toInt();
    query.Close();
    for (const TFirmTransferPlan::Target& target : plan.Targets) {
        QString assign = target.Item.DstCol + QStringLiteral(" = ") + SqlInt(newKey);
        for (const auto& [column, value] : target.Assignments)
            assign += QStringLiteral(", ") + column + QStringLiteral(" = ") + value;
        // For firm 12 and new key 57 this could read SET Payer = 57, Kind = 2 WHERE Payer = 12 AND
        // (Kind = 1). WHERE tests the old values, so changing Kind in the same statement does not
        // hide the row.
        QStringList sql{QStringLiteral("UPDATE ") + target.Item.DstTbl + QStringLiteral(" SET"),
                        QStringLiteral("  ") + assign,
                        QStringLiteral("WHERE ") + target.Item.DstCol + QStringLiteral(" = ") + literal};
        if (!target.ExtWhere.trimmed().isEmpty())
            sql.append(QStringLiteral("  AND (") + target.ExtWhere + u')');
        RunQueryLines(&query, false, sql);
    }
    RemoveRowForGood(firms, query, literal, QStringLiteral("Перебросить в физ.лица"));
    // The audit row ties the old code and guid to the individuals' table and the new key; a purge
    // writes a text mark and nulls there instead.
    InsertTablesLink(firms, query, code, firm.guid, personTable, newKey, QVariant());
    transaction.Commit();
    log(QStringLiteral("Переброска завершена"));
    return newKey;
}
