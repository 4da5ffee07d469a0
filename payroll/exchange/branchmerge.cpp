/*
 * Moves one branch's staged payroll and tax rows (the cou* tables, filtered by cou) into the
 * central tables for a span of whole months. TBranchMerge::Run opens a transaction and TRun::Go
 * drives the steps: check that the books are mapped, count the plan, ask for confirmation, delete
 * the branch's old central rows, then copy. kRemovals and Copies() supply the work, and their
 * order matters. The steps are linked by newcouid, the central key kept in a staging row:
 * resetting removals zero it, keyed copies fill it, and later copies read it to translate
 * references.
 */
#include "payroll/exchange/branchmerge.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/exchange/exchangefile.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// The columns of the tables the merge touches, lower case, by table.
class TMergeCatalogue {
public:
    // Reads the schema once. Has then decides which steps can run, so a database that lacks some
    // of the optional tables is still merged for the rest. Temporary tables are filtered out, so
    // the merge's own lw_ tables do not appear here. Ordering by attnum keeps each column list in
    // table order.
    explicit TMergeCatalogue(PgConnection& c)
    {
        const PgResult r = c.Exec(
            QStringLiteral("SELECT lower(c.relname), lower(a.attname), a.attidentity<>'' FROM pg_class c"
                           " JOIN pg_attribute a ON a.attrelid=c.oid AND a.attnum>0 AND NOT a.attisdropped"
                           " WHERE c.relkind IN ('r','p') AND c.relpersistence<>'t' AND pg_table_is_visible(c.oid)"
                           " ORDER BY c.relname, a.attnum"));
        for (int row = 0; row < r.RowCount(); ++row) {
            columns_[r.TextAt(row, 0)] << r.TextAt(row, 1);
            // Remembered so that Copy can leave the column out and let the database number the
            // row. A serial column has an empty attidentity and is not recorded here.
            if (r.TextAt(row, 2) == QLatin1String("t"))
                identity_[r.TextAt(row, 0)] = r.TextAt(row, 1);
        }
    }
    bool Has(const QString& table) const { return columns_.contains(table.toLower()); }
    // An unknown table gives an empty list and so false; callers need not test the table first.
    bool Has(const QString& table, const QString& column) const
    {
        return columns_.value(table.toLower()).contains(column.toLower());
    }
    QStringList Columns(const QString& table) const { return columns_.value(table.toLower()); }
    QString Identity(const QString& table) const { return identity_.value(table.toLower()); }

private:
    QHash<QString, QStringList> columns_;
    QHash<QString, QString> identity_;
};

// Where a reference column's branch code finds its central key: the staging
// table of the book and the book's code column there.
struct TRefTarget {
    const char* Staging;
    const char* Key;
};

// Keyed by column name alone, so a name listed here means the same book in each table that
// translates it: empcode, reccode and otvcode are all looked up by couzpemp.keyemp. A name whose
// target varies by table, such as hdrcode, goes into TCopy::Own, which wins over this map.
const QHash<QString, TRefTarget>& RefTargets()
{
    static const QHash<QString, TRefTarget> targets = {
        {"empcode", {"couzpemp", "keyemp"}},       {"reccode", {"couzpemp", "keyemp"}},
        {"keyemp", {"couzpemp", "keyemp"}},        {"podr", {"cousubdivision", "keysbd"}},
        {"sbdcode", {"cousubdivision", "keysbd"}}, {"kat", {"courefwithc", "code"}},
        {"grpcode", {"courefwithc", "code"}},      {"vidopl", {"courefwithc", "code"}},
        {"postcode", {"courefwithc", "code"}},     {"rankcode", {"courefwithc", "code"}},
        {"postotvcode", {"courefwithc", "code"}},  {"intval", {"courefwithc", "code"}},
        {"bud", {"coubuhsrcfin", "id"}},           {"place", {"couzpplace", "keyplc"}},
        {"nucode", {"couzpnu", "code"}},           {"clcid", {"couzpcalcs", "id"}},
        {"payrec", {"couzpcorr", "keycorr"}},      {"zdcode", {"couzpzdn", "keyzdn"}},
        {"kascode", {"couemployee", "keyemp"}},    {"buhcode", {"couemployee", "keyemp"}},
        {"otvcode", {"couzpemp", "keyemp"}},       {"bankid", {"couzpbank", "id"}},
        {"vedcode", {"coulshpved", "vedkey"}},     {"defcode", {"couzpdefprz", "id"}},
        {"clndr", {"couzphclnd", "id"}},           {"cardcode", {"couinccards", "cardkey"}},
        {"refcode", {"couinctypes", "inckey"}},    {"inccode", {"couinctypes", "inckey"}},
        {"dedcode", {"couinctypes", "inckey"}},    {"empdoccode", {"couinctypes", "inckey"}},
        {"packtype", {"coureference", "code"}},    {"doccode", {"couincdocs", "dockey"}},
    };
    return targets;
}

// One copy of the merge: the central table, its key (empty: nothing is
// remembered), which rows of the staging table, and the reference columns
// translated. Translated by row (the employee tables) an unknown reference
// becomes 0, by join NULL.
struct TCopy {
    const char* Table;
    const char* Key;
    const char* Where;
    QStringList Columns;
    bool ByRow = false;
    QHash<QString, TRefTarget> Own = {}; // columns whose target differs from RefTargets()
};

// Copies() reads this list when it is first called, so that call has to come after this source
// file's globals are initialised; a call from another global's constructor could find the list
// still unbuilt.
const QStringList kWork = {"empcode", "podr", "kat", "bud", "grpcode", "vidopl", "place", "nucode", "clcid"};

// The order is a dependency: a reference is translated through the newcouid of its target's
// staging row, so a table comes after the ones it refers to. LSHPVed precedes LSLPVed and
// ZpClcEmp, for instance, because both look up vedcode in coulshpved. Go also relies on IncCards
// standing at index 15. ZpValPrz appears twice with complementary filters: rows with sysno 257 get
// intval translated as well, and a NULL sysno counts as 0 and falls under the first filter.
const QList<TCopy>& Copies()
{
    static const QList<TCopy> copies = {
        {"ZpEmp",
         "keyemp",
         "",
         {"maincode", "podr", "kat", "grpcode", "bud", "postcode", "vidopl", "place", "bankid", "clndr"},
         true},
        {"ZpEmpMove",
         "id",
         "",
         {"maincode", "keyemp", "podr", "kat", "grpcode", "bud", "postcode", "vidopl", "place", "clndr"},
         true},
        {"ZpEmpAdd", "id", "", {"empcode"}, true},
        {"ZpZdn", "keyzdn", "", kWork + QStringList{"payrec"}},
        {"ZpRez", "", "", kWork + QStringList{"zdcode"}},
        {"LSHPVed", "vedkey", "", {"place", "bud", "clcid", "kascode", "buhcode", "bankid", "sbdcode"}},
        {"LSLPVed", "ikey", "", {"empcode", "vedcode"}},
        {"ZpClcEmp", "", "", {"empcode", "clcid", "vedcode"}},
        {"ZpClcVals", "", "", {"zdcode"}},
        {"ZpValPrz", "", "Src.spr=3 AND COALESCE(Src.sysno,0)<>257", {"reccode", "defcode"}},
        {"ZpValPrz", "", "Src.spr=3 AND COALESCE(Src.sysno,0)=257", {"reccode", "defcode", "intval"}},
        {"ZpDenAttHdr", "id", "", {"empcode", "rankcode", "postcode", "bud", "podr"}},
        {"ZpDenAttLst", "id", "", {"hdrcode", "nucode"}, false, {{"hdrcode", {"couzpdenatthdr", "id"}}}},
        {"ZpBankExportHdr", "id", "", {"bud", "bankid"}},
        {"ZpBankExportLst",
         "id",
         "",
         {"hdrcode", "empcode", "vedcode"},
         false,
         {{"hdrcode", {"couzpbankexporthdr", "id"}}}},
        {"IncCards", "cardkey", "", {"maincode", "empcode", "place", "refcode", "otvcode", "postotvcode", "postcode"}},
        {"IncInvSprav", "id", "", {"cardcode"}},
        {"IncIndSved", "id", "", {"cardcode", "packtype"}},
        {"IncISStag", "id", "", {"hdrcode"}, false, {{"hdrcode", {"couincindsved", "id"}}}},
        {"IncLst", "", "", {"cardcode", "inccode"}},
        {"IncReTax", "i_key", "", {"cardcode"}},
        {"IncDocs", "dockey", "", {"cardcode", "empcode", "empdoccode", "place"}},
        {"IncDocLst", "id", "", {"doccode", "inccode", "dedcode"}},
        {"IncDocLst1", "id", "", {"doccode"}},
    };
    return copies;
}

// The removals, in order: lines before their headers. {B} is the branch,
// {D1} {D2} the period's first and last day, {Y1} {Y2} its years, {PERIOD}
// the months of the period on Dst.iMonth and Card.iYear.
struct TRemoval {
    const char* Table;
    const char* From; // joins after "FROM <table> Dst"
    const char* Where;
    bool Reset; // the staging rows of the table forget their central keys
};

// An inner join, so it also filters: a row without a place, or with a place of another branch, is
// not selected and survives the removal.
#define LW_PLACE(x) " JOIN zpplace Plc ON Plc.keyplc=" x ".place AND Plc.reg={B}"
// For rows that carry an employee but are not judged by a place of their own: the employee's place
// in zpemp decides the branch. Removals run before ZpEmp is copied, so this is the central place
// as it stood before the merge.
#define LW_CARD(x) " JOIN zpemp Card ON " x "=Card.keyemp JOIN zpplace Plc ON Plc.keyplc=Card.place AND Plc.reg={B}"
#define LW_TAXCARD(x)                                                                                                  \
    " JOIN inccards Card ON Card.cardkey=" x " JOIN zpplace Plc ON Plc.keyplc=Card.place AND Plc.reg={B}"
// Left joins, because either the certificate's own place or its card's place may be missing;
// LW_CERT_RULE then decides which of the two counts. The two macros have to be used together,
// since the rule refers to the aliases Plc and Plc0 made here.
#define LW_CERT(x)                                                                                                     \
    " JOIN inccards Crd ON Crd.cardkey=" x ".cardcode LEFT JOIN zpplace Plc ON Plc.keyplc=Crd.place"                   \
    " LEFT JOIN zpplace Plc0 ON Plc0.keyplc=" x ".place"
// The certificate's own place decides the branch, and the card's place stands in when it is 0 or
// NULL. With branch 12, a certificate placed in branch 5 on a card of branch 12 is kept, while one
// without a place on that same card is selected.
#define LW_CERT_RULE(x) " AND CASE WHEN COALESCE(" x ".place,0)=0 THEN Plc.reg ELSE Plc0.reg END={B}"

// Many entries find their rows by joining the header, so deleting a header first would leave its
// lines unreachable: ZpClcVals is selected through zpzdn and has to go before ZpZdn. Reset is set
// for the tables whose copy remembers keys; their staging rows must lose the keys of the rows
// deleted here.
const TRemoval kRemovals[] = {
    {"ZpValPrz", LW_CARD("Dst.reccode"), "Dst.spr=3 AND Dst.reccode IN (SELECT newcouid FROM couzpemp WHERE cou={B})",
     false},
    {"ZpClcVals", " JOIN zpzdn Zdn ON Zdn.keyzdn=Dst.zdcode" LW_PLACE("Zdn"), "Zdn.calcmy BETWEEN {D1} AND {D2}",
     false},
    {"ZpZdn", LW_PLACE("Dst"), "Dst.calcmy BETWEEN {D1} AND {D2}", true},
    {"LSLPVed", " JOIN lshpved Hdr ON Hdr.vedkey=Dst.vedcode" LW_PLACE("Hdr"), "Hdr.vedper BETWEEN {D1} AND {D2}",
     true},
    {"LSHPVed", LW_PLACE("Dst"), "Dst.vedper BETWEEN {D1} AND {D2}", true},
    {"ZpBankExportLst", " JOIN zpbankexporthdr Hdr ON Hdr.id=Dst.hdrcode" LW_CARD("Dst.empcode"),
     "Hdr.regdate BETWEEN {D1} AND {D2}", true},
    // The registries that held the branch's lines, found before the lines
    // went: a registry left without lines goes too.
    {"ZpBankExportHdr", "",
     "Dst.id IN (SELECT id FROM lw_merge_bankhdr) AND NOT EXISTS (SELECT 1 FROM zpbankexportlst L WHERE "
     "L.hdrcode=Dst.id)",
     true},
    {"ZpDenAttLst", " JOIN zpdenatthdr Hdr ON Hdr.id=Dst.hdrcode" LW_CARD("Hdr.empcode"),
     "Hdr.calcmy BETWEEN {D1} AND {D2}", true},
    {"ZpDenAttHdr", LW_CARD("Dst.empcode"), "Dst.calcmy BETWEEN {D1} AND {D2}", true},
    {"ZpRez", LW_PLACE("Dst"), "Dst.calcmy BETWEEN {D1} AND {D2}", false},
    {"ZpClcEmp", LW_CARD("Dst.empcode"), "Dst.calcmy BETWEEN {D1} AND {D2}", false},
    {"IncLst", LW_TAXCARD("Dst.cardcode"), "Card.iyear BETWEEN {Y1} AND {Y2} AND {PERIOD}", false},
    {"IncISStag", " JOIN incindsved Hdr ON Hdr.id=Dst.hdrcode" LW_TAXCARD("Hdr.cardcode"),
     "Card.iyear BETWEEN {Y1} AND {Y2}", true},
    {"IncIndSved", LW_TAXCARD("Dst.cardcode"), "Card.iyear BETWEEN {Y1} AND {Y2}", true},
    {"IncInvSprav", LW_TAXCARD("Dst.cardcode"), "Card.iyear BETWEEN {Y1} AND {Y2}", true},
    {"IncReTax", LW_TAXCARD("Dst.cardcode"), "Dst.iyear BETWEEN {Y1} AND {Y2}", true},
    // Certificates go before the cards they hang on.
    {"IncDocLst", " JOIN incdocs Hdr ON Hdr.dockey=Dst.doccode" LW_CERT("Hdr"),
     "Hdr.iyear BETWEEN {Y1} AND {Y2} AND {DOCPERIOD}" LW_CERT_RULE("Hdr"), true},
    {"IncDocLst1", " JOIN incdocs Hdr ON Hdr.dockey=Dst.doccode" LW_CERT("Hdr"),
     "Hdr.iyear BETWEEN {Y1} AND {Y2}" LW_CERT_RULE("Hdr"), true},
    {"IncDocs", LW_CERT("Dst"), "Dst.iyear BETWEEN {Y1} AND {Y2}" LW_CERT_RULE("Dst"), true},
    {"IncCards", LW_PLACE("Dst"), "Dst.iyear BETWEEN {Y1} AND {Y2}", true},
};

#undef LW_PLACE
#undef LW_CARD
#undef LW_TAXCARD
#undef LW_CERT
#undef LW_CERT_RULE

} // namespace

// The books whose entries have to be matched by hand before a merge. They are checked in this
// order, and the first one with a gap stops the run.
const QList<TCouBook>& CouMergeBooks()
{
    static const QList<TCouBook> books = {
        {"subdivision", "keysbd", "shifr", "name", "Подразделения"},
        {"Employee", "keyemp", "tabnum", "family", "Сотрудники"},
        {"BuhSrcFin", "id", "shifr", "name", "Бюджеты"},
        {"ZpNu", "code", "code", "name", "Виды начислений и удержаний"},
        {"ZpCalcs", "id", "shifr", "name", "Расчеты"},
        {"ZpHClnd", "id", "shifr", "name", "Календари"},
        {"ZpDefPrz", "id", "shifr", "name", "Дополнительные характеристики"},
    };
    return books;
}

namespace {

// Returns an empty string when the book is fully mapped or has no staging table, otherwise a
// message naming one unmapped entry. NULL and 0 in newcouid both count as unmapped. The query
// stops at the first entry in sort order, so further gaps show up after that one is filled in.
QString CheckCouMappedOn(PgConnection& c, const TMergeCatalogue& catalogue, const TCouBook& book, int cou)
{
    const QString staging = QStringLiteral("cou") + book.Table.toLower();
    if (!catalogue.Has(staging))
        return QString();
    QStringList columns = {PgQuoteIdent(book.Shifr)};
    // Guards against selecting the same column twice, which would repeat the value in the message.
    if (book.Name != book.Shifr)
        columns << PgQuoteIdent(book.Name);
    const PgResult r =
        c.ExecParams(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") + PgQuoteIdent(staging)
                         + QStringLiteral(" WHERE COALESCE(newcouid,0)=0 AND cou=$1 ORDER BY ") + columns.join(u',')
                         + QStringLiteral(" LIMIT 1"),
                     {cou});
    if (r.RowCount() == 0)
        return QString();
    QStringList values;
    for (int col = 0; col < r.ColumnCount(); ++col)
        values << r.TextAt(0, col);
    return QStringLiteral("Не проставлено соответствие ") + values.join(QStringLiteral(", "))
           + QStringLiteral("\r\nВ справочнике ") + book.Caption;
}

} // namespace

// The same check for a single book outside a merge. It reads the schema afresh on each call and
// takes no exchange lock, so Go repeats the check under the lock instead of relying on an earlier
// answer.
QString CheckCouMapped(const TCouBook& book, int cou)
{
    TLwQuery probe;
    if (!probe.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgConnection& c = probe.Database()->Connection();
    return CheckCouMappedOn(c, TMergeCatalogue(c), book, cou);
}

class TBranchMerge::TRun {
public:
    TRun(TBranchMerge& owner, PgConnection& c, int cou, TDateTime d1, TDateTime d2)
        : owner_(owner), c_(c), catalogue_(c), cou_(cou), d1_(d1), d2_(d2)
    {}

    bool Go()
    {
        // Taken before anything is read, so that the mapping check, the counts and the writes all
        // happen under the same lock.
        TakeExchangeLock(c_);
        for (const TCouBook& book : CouMergeBooks()) {
            owner_.unmapped_ = CheckCouMappedOn(c_, catalogue_, book, cou_);
            if (!owner_.unmapped_.isEmpty())
                return false;
        }
        // The registries have to be noted now: once the lines are deleted, nothing ties a registry
        // to the branch. The table must also exist before MakePlan, because the ZpBankExportHdr
        // removal selects from it when it is counted.
        if (catalogue_.Has(QStringLiteral("zpbankexporthdr")) && catalogue_.Has(QStringLiteral("zpbankexportlst")))
            c_.Exec(Fill(QStringLiteral(
                "CREATE TEMP TABLE lw_merge_bankhdr ON COMMIT DROP AS SELECT DISTINCT Hdr.id FROM zpbankexporthdr Hdr"
                " JOIN zpbankexportlst Dst ON Dst.hdrcode=Hdr.id JOIN zpemp Card ON Dst.empcode=Card.keyemp"
                " JOIN zpplace Plc ON Plc.keyplc=Card.place AND Plc.reg={B} WHERE Hdr.regdate BETWEEN {D1} AND {D2}")));
        MakePlan();
        // Without a callback the merge goes ahead unasked. The transaction stays open while the
        // callback decides, and a refusal returns false before any permanent table has been
        // changed.
        if (owner_.OnConfirm && !owner_.OnConfirm(owner_.plan_))
            return false;
        // All removals finish before the first copy. Run later, they would match the rows just
        // copied for the same branch and period, and would zero the keys those copies had
        // remembered.
        for (const TRemoval& r : kRemovals)
            Remove(r);
        for (int i = 0; i < Copies().size(); ++i) {
            // Index 15 is IncCards. The clash between branch and central cards has to be settled
            // after the old cards are removed and before the new ones go in; inserting or
            // reordering entries in Copies() means changing this number.
            if (i == 15)
                ReconcileTaxCards();
            Copy(Copies().at(i));
        }
        Status(QString());
        return true;
    }

private:
    void Status(const QString& text)
    {
        if (owner_.OnStatus)
            owner_.OnStatus(text);
    }

    // Fills the placeholders by plain text replacement; text without them passes through
    // unchanged. The values come from numbers and dates held by the run, not from user text.
    // {PERIOD} takes the year from Card and {DOCPERIOD} from Hdr, so the statement has to define
    // the matching alias.
    QString Fill(QString sql) const
    {
        sql.replace(QLatin1String("{B}"), QString::number(cou_));
        sql.replace(QLatin1String("{D1}"), SqlDateTime(d1_));
        sql.replace(QLatin1String("{D2}"), SqlDateTime(d2_));
        sql.replace(QLatin1String("{Y1}"), QString::number(d1_.ToQDate().year()));
        sql.replace(QLatin1String("{Y2}"), QString::number(d2_.ToQDate().year()));
        sql.replace(QLatin1String("{PERIOD}"),
                    u'(' + PeriodCondition(QStringLiteral("Dst.imonth"), QStringLiteral("Card.iyear"), d1_, d2_)
                        + u')');
        sql.replace(QLatin1String("{DOCPERIOD}"),
                    u'(' + PeriodCondition(QStringLiteral("Dst.imonth"), QStringLiteral("Hdr.iyear"), d1_, d2_) + u')');
        return sql;
    }

    // Tells whether the tables a removal names are present. MakePlan, Resets and Remove all ask
    // here, so a skipped removal is also left out of the counts and does not make the plan expect
    // a key reset.
    bool Usable(const TRemoval& r) const
    {
        const QString sql = QString::fromLatin1(r.From) + QString::fromLatin1(r.Where);
        if (!catalogue_.Has(QString::fromLatin1(r.Table)))
            return false;
        // The search is case-sensitive and works because the joins spell table names in lower
        // case; a new removal that joins another optional table needs its name added here in the
        // same spelling.
        for (const char* t :
             {"zpzdn", "lshpved", "zpbankexporthdr", "zpdenatthdr", "incindsved", "inccards", "incdocs"})
            if (sql.contains(QLatin1String(t)) && !catalogue_.Has(QString::fromLatin1(t)))
                return false;
        // The temporary table is not in the catalogue, so its existence is inferred: Go creates it
        // when both registry tables exist, and the header table was already tested above as
        // r.Table.
        if (sql.contains(QLatin1String("lw_merge_bankhdr")) && !catalogue_.Has(QStringLiteral("zpbankexportlst")))
            return false;
        if (sql.contains(QLatin1String("couzpemp")) && !catalogue_.Has(QStringLiteral("couzpemp")))
            return false;
        return true;
    }

    // Selects physical row addresses (ctid), which lets tables without a key be deleted through
    // any join. Counting and deleting share this text, so both apply the same conditions.
    QString RemovalSelect(const TRemoval& r) const
    {
        return Fill(QStringLiteral("SELECT Dst.ctid FROM ") + QString::fromLatin1(r.Table) + QStringLiteral(" Dst")
                    + QString::fromLatin1(r.From) + QStringLiteral(" WHERE ") + QString::fromLatin1(r.Where));
    }

    qint64 Count(const QString& select)
    {
        return c_.Exec(QStringLiteral("SELECT count(*) FROM (") + select + QStringLiteral(") s"))
            .TextAt(0, 0)
            .toLongLong();
    }

    // Finds or adds the plan line of a table, so deletions and additions of one table share a
    // line. The comparison is case-sensitive and depends on kRemovals and Copies() spelling names
    // alike. The reference is valid until the next call that may append to the plan.
    TImportChange& Change(const QString& table)
    {
        for (TImportChange& c : owner_.plan_)
            if (c.Table == table)
                return c;
        owner_.plan_.append(TImportChange{table});
        return owner_.plan_.last();
    }

    // True when Remove will zero the table's staging keys, after which each staged row is inserted
    // as new and none replaces an existing row.
    bool Resets(const QString& table) const
    {
        for (const TRemoval& r : kRemovals)
            if (r.Reset && table.compare(QLatin1String(r.Table), Qt::CaseInsensitive) == 0)
                return Usable(r);
        return false;
    }

    void MakePlan()
    {
        owner_.plan_.clear();
        for (const TRemoval& r : kRemovals)
            if (Usable(r))
                Change(QString::fromLatin1(r.Table)).Delete += Count(RemovalSelect(r));
        for (const TCopy& copy : Copies()) {
            const QString table = QString::fromLatin1(copy.Table);
            const QString staging = QStringLiteral("cou") + table.toLower();
            if (!catalogue_.Has(table) || !catalogue_.Has(staging))
                continue;
            const QString where =
                Fill(QStringLiteral(" WHERE Src.cou={B}"))
                + (copy.Where[0] ? QStringLiteral(" AND ") + QString::fromLatin1(copy.Where) : QString());
            const qint64 all = Count(QStringLiteral("SELECT 1 FROM ") + staging + QStringLiteral(" Src") + where);
            qint64 replace = 0;
            // Mirrors what Copy will do. Of 50 staged ZpEmp rows with 40 whose newcouid exists
            // centrally, 40 count as Replace and 10 as Add. Copies without a key just insert, and
            // reset tables start from zeroed keys, so for both everything is Add.
            if (copy.Key[0] && !Resets(table))
                replace =
                    Count(QStringLiteral("SELECT 1 FROM ") + staging + QStringLiteral(" Src") + where
                          + QStringLiteral(" AND EXISTS (SELECT 1 FROM ") + table + QStringLiteral(" Dst WHERE Dst.")
                          + QString::fromLatin1(copy.Key) + QStringLiteral("=Src.newcouid)"));
            TImportChange& change = Change(table);
            change.Replace += replace;
            change.Add += all - replace;
        }
    }

    void Remove(const TRemoval& r)
    {
        if (!Usable(r))
            return;
        const QString table = QString::fromLatin1(r.Table);
        Status(table + QStringLiteral(" - удаляем старые значения"));
        c_.Exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ctid IN (") + RemovalSelect(r) + u')');
        const QString staging = QStringLiteral("cou") + table.toLower();
        // The central rows behind these keys have just been deleted. With the keys cleared,
        // references to this table do not resolve to deleted rows, and Copy gives the staged rows
        // new keys.
        if (r.Reset && catalogue_.Has(staging))
            c_.ExecParams(QStringLiteral("UPDATE ") + staging
                              + QStringLiteral(" SET newcouid=0 WHERE cou=$1 AND newcouid<>0"),
                          {cou_});
    }

    // The expression that gives column c of the central row, and the join it
    // needs (empty when none).
    QString Translate(const TCopy& copy, const QString& c, QStringList& joins) const
    {
        // Links to HR orders stay with the branch.
        static const QStringList withOrders = {QStringLiteral("ZpEmpMove"), QStringLiteral("ZpValPrz"),
                                               QStringLiteral("ZpZdn")};
        if (c == QLatin1String("ordcode") && withOrders.contains(QString::fromLatin1(copy.Table)))
            return QStringLiteral("0");
        // A column not listed for translation is copied as the branch sent it.
        const QString src = QStringLiteral("Src.") + PgQuoteIdent(c);
        if (!copy.Columns.contains(c))
            return src;
        // What a reference becomes when its staging table does not exist, typed so that NULL fits
        // an integer column.
        const QString miss = copy.ByRow ? QStringLiteral("0") : QStringLiteral("NULL::integer");
        // Adds a LEFT JOIN under the next free alias and returns the expression that reads the
        // central key from it. It has to stay a left join: an inner one would drop the whole row
        // over one unknown reference. The cou condition matters because staging holds keys of
        // several branches side by side.
        auto join = [&](const TRefTarget& target) {
            const QString staging = QString::fromLatin1(target.Staging);
            if (!catalogue_.Has(staging))
                return miss;
            const QString alias = QStringLiteral("j") + QString::number(joins.size());
            joins << QStringLiteral(" LEFT JOIN ") + staging + u' ' + alias + QStringLiteral(" ON ") + alias + u'.'
                         + QString::fromLatin1(target.Key) + u'=' + src + QStringLiteral(" AND ") + alias
                         + QStringLiteral(".cou=") + QString::number(cou_);
            return copy.ByRow ? QStringLiteral("COALESCE(") + alias + QStringLiteral(".newcouid,0)")
                              : alias + QStringLiteral(".newcouid");
        };
        // The target of maincode depends on the row: mainspr 2 looks in couflat, 3 in couemployee,
        // and any other value leaves the code as it is. Both joins are added, which uses up two
        // aliases.
        if (c == QLatin1String("maincode")) {
            const QString flat = join({"couflat", "keycnt"});
            const QString staff = join({"couemployee", "keyemp"});
            return QStringLiteral(
                       "CASE WHEN COALESCE(Src.maincode,0)=0 THEN Src.maincode WHEN Src.mainspr=2 THEN COALESCE(")
                   + flat + QStringLiteral(",0) WHEN Src.mainspr=3 THEN COALESCE(") + staff
                   + QStringLiteral(",0) ELSE Src.maincode END");
        }
        const TRefTarget target = copy.Own.value(c, RefTargets().value(c, {nullptr, nullptr}));
        if (!target.Staging)
            return src;
        const QString translated = join(target);
        // For example, podr 7 of branch 12 joins the cousubdivision row with keysbd 7 and cou 12;
        // if its newcouid is 340, the central row gets 340. If no row matches, a by-row copy
        // writes 0 and the others write NULL.
        QString e = copy.ByRow ? QStringLiteral("CASE WHEN COALESCE(") + src + QStringLiteral(",0)=0 THEN 0 ELSE ")
                                     + translated + QStringLiteral(" END")
                               : translated;
        // The code is a subdivision reference just when sbdsrc is 0 or NULL. For other values the
        // CASE has no ELSE, so the column becomes NULL instead of keeping a branch code.
        if (c == QLatin1String("sbdcode") && QString::fromLatin1(copy.Table) == QLatin1String("LSHPVed"))
            e = QStringLiteral("CASE WHEN COALESCE(Src.sbdsrc,0)=0 THEN ") + e + QStringLiteral(" END");
        return e;
    }

    void Copy(const TCopy& copy)
    {
        const QString table = QString::fromLatin1(copy.Table);
        const QString staging = QStringLiteral("cou") + table.toLower();
        Status(table);
        if (!catalogue_.Has(table) || !catalogue_.Has(staging))
            return;
        const QString key = QString::fromLatin1(copy.Key);
        const QString identity = catalogue_.Identity(table);
        QStringList joins;
        QStringList target;
        QStringList source;
        for (const QString& c : catalogue_.Columns(table)) {
            // The key is assigned separately below and an identity column is left to the database.
            // A column the staging table lacks is skipped: it keeps its value in updated rows and
            // takes the default in new ones.
            if (c == key || c == identity || !catalogue_.Has(staging, c))
                continue;
            target << PgQuoteIdent(c);
            source << Translate(copy, c, joins);
        }
        const QString from = QStringLiteral(" FROM ") + staging + QStringLiteral(" Src") + joins.join(QString());
        const QString where = QStringLiteral(" WHERE Src.cou=") + QString::number(cou_)
                              + (copy.Where[0] ? QStringLiteral(" AND ") + QString::fromLatin1(copy.Where) : QString());
        // No key means nothing to match against: each staged row is inserted. Repeated merges rely
        // on the removals having cleared the earlier rows.
        if (key.isEmpty()) {
            c_.Exec(QStringLiteral("INSERT INTO ") + table + u'(' + target.join(u',') + QStringLiteral(") SELECT ")
                    + source.join(u',') + from + where);
            return;
        }
        // In the update that follows, Stg picks the pairs of rows and Src, inside the subselect,
        // supplies the values, because Translate writes its expressions against Src. The copy's
        // filter is therefore repeated with Src. turned into Stg. The subselect has to yield one
        // row for each pair; a branch key staged twice would make PostgreSQL raise an error.
        const QString k = PgQuoteIdent(key);
        // The rows copied before are updated in place.
        if (!target.isEmpty())
            c_.Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET (") + target.join(u',')
                    + QStringLiteral(")=(SELECT ") + source.join(u',') + from + where + QStringLiteral(" AND Src.") + k
                    + QStringLiteral("=Stg.") + k + QStringLiteral(") FROM ") + staging
                    + QStringLiteral(" Stg WHERE Stg.cou=") + QString::number(cou_)
                    + QStringLiteral(" AND COALESCE(Stg.newcouid,0)<>0 AND Dst.") + k + QStringLiteral("=Stg.newcouid")
                    + (copy.Where[0]
                           ? QStringLiteral(" AND ")
                                 + QString::fromLatin1(copy.Where).replace(QLatin1String("Src."), QLatin1String("Stg."))
                           : QString()));
        // The others become new rows; their keys come from the table's own
        // sequence and are remembered in the same transaction.
        Status(QStringLiteral("Запоминаем новые коды"));
        // One map table serves all keyed copies of the transaction, hence IF NOT EXISTS and the
        // TRUNCATE after it. Leftovers from the previous table would pair this table's keys with
        // foreign ones. The sequence step then moves the counter: with a highest key of 120 and a
        // sequence at 100, the next key is 121; an empty table leaves the sequence alone.
        c_.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS lw_merge_map (old int, new int) ON COMMIT DROP"));
        c_.Exec(QStringLiteral("TRUNCATE lw_merge_map"));
        // Keys written by hand or by a direct import may stand above the
        // sequence: it moves past them first.
        c_.ExecParams(QStringLiteral("SELECT setval(s, GREATEST(m, COALESCE(pg_sequence_last_value(s::regclass),0)))"
                                     " FROM (SELECT pg_get_serial_sequence($1,$2) AS s) q, (SELECT max(")
                          + k + QStringLiteral(")::bigint AS m FROM ") + table
                          + QStringLiteral(") n WHERE s IS NOT NULL AND m>0"),
                      {table.toLower(), key});
        // Rows are chosen by whether the central row exists, not by newcouid being 0. If newcouid
        // is 501 but row 501 is gone, the staged row counts as new and gets a fresh key. Numbering
        // runs over the sorted subquery, so new keys follow the order of the branch's keys.
        c_.ExecParams(QStringLiteral("INSERT INTO lw_merge_map SELECT Src.") + k
                          + QStringLiteral(", nextval(pg_get_serial_sequence($1,$2)) FROM (SELECT Src.") + k
                          + QStringLiteral(" FROM ") + staging + QStringLiteral(" Src") + where
                          + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + table
                          + QStringLiteral(" Dst WHERE Dst.") + k + QStringLiteral("=Src.newcouid) ORDER BY Src.") + k
                          + QStringLiteral(") Src"),
                      {table.toLower(), key});
        // The inner join to the map limits the insert to the rows just numbered; those updated
        // above are not in it and are not inserted twice.
        c_.Exec(QStringLiteral("INSERT INTO ") + table + u'(' + k + u',' + target.join(u',')
                + QStringLiteral(") SELECT M.new,") + source.join(u',') + from
                + QStringLiteral(" JOIN lw_merge_map M ON M.old=Src.") + k + where + QStringLiteral(" ORDER BY M.new"));
        // Later copies translate their references through these values, and the next merge
        // recognises the rows by them. This has to follow the insert, whose source is the same
        // staging table.
        c_.ExecParams(QStringLiteral("UPDATE ") + staging
                          + QStringLiteral(" S SET newcouid=M.new FROM lw_merge_map M WHERE S.cou=$1 AND S.") + k
                          + QStringLiteral("=M.old"),
                      {cou_});
        if (table == QLatin1String("ZpZdn") && catalogue_.Has(table, QStringLiteral("grpzdn"))) {
            // A grouped task points to the central key of its group's task.
            Status(QStringLiteral("Проставляем код группы заданий"));
            // Done after the whole table is copied, because a task and its group's task may both
            // be new and get their keys in the same pass. If tasks 14 and 15 became 901 and 902
            // and task 15 has grpzdn 14, row 902 now gets grpzdn 901.
            c_.ExecParams(QStringLiteral("UPDATE zpzdn Dst SET grpzdn=G.newcouid FROM couzpzdn Src JOIN couzpzdn G"
                                         " ON G.keyzdn=Src.grpzdn AND G.cou=$1 WHERE Src.cou=$1"
                                         " AND COALESCE(Src.grpzdn,0)<>0 AND Dst.keyzdn=Src.newcouid"),
                          {cou_});
        }
    }

    // A person's tax card of a year may come from the branch while the head
    // office has one too (the person moved). The branch's card of a person
    // who now belongs to another branch gives way to the central one; for a
    // person of this branch the branch's card replaces the central one.
    void ReconcileTaxCards()
    {
        for (const char* t : {"couinccards", "couemployee", "inccards", "employee"})
            if (!catalogue_.Has(QString::fromLatin1(t)))
                return;
        if (!catalogue_.Has(QStringLiteral("employee"), QStringLiteral("reg")))
            return;
        Status(QStringLiteral("Налоговые карточки"));
        const QString b = QString::number(cou_);
        // Pairs a staged card with the central card of the same person and year. The person is
        // found by translating maincode through couemployee, and mainspr 3 on both sides restricts
        // this to employees. Both selections below share these joins.
        const QString joins = QStringLiteral(" FROM couinccards Src LEFT JOIN couemployee MainCode ON "
                                             "MainCode.keyemp=Src.maincode AND MainCode.cou=")
                              + b
                              + QStringLiteral(" JOIN employee Emp ON Emp.keyemp=MainCode.newcouid"
                                               " JOIN inccards Old ON Old.maincode=Emp.keyemp AND Old.mainspr=3"
                                               " AND Src.iyear=Old.iyear WHERE Src.cou=")
                              + b + QStringLiteral(" AND Src.mainspr=3");
        c_.Exec(QStringLiteral("CREATE TEMP TABLE lw_inccards (cardkey int) ON COMMIT DROP"));
        // First the staged cards that give way. When merging branch 12, a person with reg 5 or
        // with no reg at all is listed here, and one with reg 12 is not.
        c_.Exec(QStringLiteral("INSERT INTO lw_inccards SELECT Src.cardkey") + joins
                + QStringLiteral(" AND COALESCE(Emp.reg,0)<>Src.cou"));
        struct TDep {
            const char* Table;
            const char* Join;
            const char* Card;
        };
        // Lines come before the headers they are joined through, and the cards come last. Hdr.cou
        // is needed because header keys are matched within one branch.
        const TDep staged[] = {
            {"couincinvsprav", "", "Dst.cardcode"},
            {"couincisstag", " JOIN couincindsved Hdr ON Hdr.id=Dst.hdrcode AND Hdr.cou={B}", "Hdr.cardcode"},
            {"couincindsved", "", "Dst.cardcode"},
            {"couinclst", "", "Dst.cardcode"},
            {"couincretax", "", "Dst.cardcode"},
            {"couincdoclst", " JOIN couincdocs Hdr ON Hdr.dockey=Dst.doccode AND Hdr.cou={B}", "Hdr.cardcode"},
            {"couincdoclst1", " JOIN couincdocs Hdr ON Hdr.dockey=Dst.doccode AND Hdr.cou={B}", "Hdr.cardcode"},
            {"couincdocs", "", "Dst.cardcode"},
            {"couinccards", "", "Dst.cardkey"},
        };
        for (const TDep& d : staged)
            if (catalogue_.Has(QString::fromLatin1(d.Table)))
                c_.Exec(Fill(QStringLiteral("DELETE FROM ") + QString::fromLatin1(d.Table)
                             + QStringLiteral(" WHERE ctid IN (SELECT Dst.ctid FROM ") + QString::fromLatin1(d.Table)
                             + QStringLiteral(" Dst") + QString::fromLatin1(d.Join)
                             + QStringLiteral(" WHERE Dst.cou={B} AND ") + QString::fromLatin1(d.Card)
                             + QStringLiteral(" IN (SELECT cardkey FROM lw_inccards))")));
        // The second list has to be built after the staged deletions. The joins start from
        // couinccards, so the central cards of people from other branches no longer match and are
        // kept; what remains are the central cards that the branch's own cards replace.
        c_.Exec(QStringLiteral("TRUNCATE lw_inccards"));
        c_.Exec(QStringLiteral("INSERT INTO lw_inccards SELECT Old.cardkey") + joins);
        // The same tables and order on the central side. There is no branch condition, since
        // central keys identify the rows by themselves.
        const TDep central[] = {
            {"incinvsprav", "", "Dst.cardcode"},
            {"incisstag", " JOIN incindsved Hdr ON Hdr.id=Dst.hdrcode", "Hdr.cardcode"},
            {"incindsved", "", "Dst.cardcode"},
            {"inclst", "", "Dst.cardcode"},
            {"incretax", "", "Dst.cardcode"},
            {"incdoclst", " JOIN incdocs Hdr ON Hdr.dockey=Dst.doccode", "Hdr.cardcode"},
            {"incdoclst1", " JOIN incdocs Hdr ON Hdr.dockey=Dst.doccode", "Hdr.cardcode"},
            {"incdocs", "", "Dst.cardcode"},
            {"inccards", "", "Dst.cardkey"},
        };
        for (const TDep& d : central)
            if (catalogue_.Has(QString::fromLatin1(d.Table)))
                c_.Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(d.Table)
                        + QStringLiteral(" WHERE ctid IN (SELECT Dst.ctid FROM ") + QString::fromLatin1(d.Table)
                        + QStringLiteral(" Dst") + QString::fromLatin1(d.Join) + QStringLiteral(" WHERE ")
                        + QString::fromLatin1(d.Card) + QStringLiteral(" IN (SELECT cardkey FROM lw_inccards))"));
        c_.Exec(QStringLiteral("DROP TABLE lw_inccards"));
    }

    TBranchMerge& owner_;
    PgConnection& c_;
    TMergeCatalogue catalogue_;
    int cou_;
    TDateTime d1_;
    TDateTime d2_;
};

// Returns true once the merge is committed. False means an unmapped book, with the message left in
// unmapped_, or a refused confirmation, with the counts left in plan_. Both are cleared first, so
// results of an earlier run do not linger. A missing branch, date or connection throws.
bool TBranchMerge::Run(int cou, TDateTime from, TDateTime to)
{
    unmapped_.clear();
    plan_.clear();
    if (cou <= 0 || from.IsZero() || to.IsZero())
        throw Exception(QStringLiteral("Не выбран RUZ или период"));
    TLwQuery probe;
    if (!probe.Database())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgConnection& connection = probe.Database()->Connection();
    PgTransaction transaction(connection);
    // The period is widened to whole months: 15 March to 2 April becomes 1 March to 30 April.
    TRun run(*this, connection, cou, FirstDayOfMonth(from), LastDayOfMonth(to));
    // Leaves without Commit, so a run that stopped early does not make its work permanent; the ON
    // COMMIT DROP tables likewise belong to this transaction.
    if (!run.Go())
        return false;
    transaction.Commit();
    return true;
}
