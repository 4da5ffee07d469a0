/*
 * Keeps one process-wide list of document kinds, each known by a short text id, and turns a kind
 * and a key into SQL or into display text. The list is filled from a constant table the first time
 * it is asked for, and sections, the counterparty update and the kind captions then read that same
 * list. The SQL itself does not come from the list: three separate chains keyed by id supply it,
 * for reading a document, checking that it exists and writing its counterparty's name. A new kind
 * therefore needs a row in the table and, where it takes part in these operations, an entry in the
 * matching chain. The C++ comparisons of ids ignore case.
 */
#include "payroll/accounting/buhtableids.h"

#include "libmain/books/empref.h"
#include "libmain/books/firmref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"
#include "platform/exception.h"

namespace {

// One row of the built-in list, held as UTF-16 literals so that the Cyrillic captions need no
// conversion from a narrow encoding.
struct KindDef {
    // The kind's id and its key in the list; it need not equal the table's name, as with "korder",
    // which is stored in KASSORDER.
    const char16_t* tableId;
    // The database table behind the kind. Several kinds may share one: "Pay" and "PayTax" both use
    // Pay, "Notice" and "DstNotice" both use LwNotice.
    const char16_t* tableName;
    // The id of the kind that stands for the whole document: "ListPay" points to "Pay", a kind
    // that is its own head repeats its id, and the row for no document leaves it empty.
    const char16_t* headId;
    const char16_t* caption;
};

// Ids must differ by more than case, since TTableIdList::Add throws on a repeat and the first call
// of BuhTableIds would fail. The row with the empty id is a real entry: looking up an empty id
// finds it and gives its caption.
const KindDef kKinds[] = {
    {u"Bill", u"Bill", u"Bill", u"СФ"},
    {u"ListBlc", u"ListBlc", u"Bill", u"СФ(блоки)"},
    {u"ListNom", u"ListNom", u"Bill", u"СФ(номенклатура)"},
    {u"ListFee", u"ListFee", u"Bill", u"СФ(начисления)"},
    {u"ListTax", u"ListTax", u"Bill", u"СФ(налоги)"},
    {u"Pay", u"Pay", u"Pay", u"Платеж"},
    {u"ListPay", u"ListPay", u"Pay", u"Платеж(разноска)"},
    {u"PayTax", u"Pay", u"Pay", u"Платеж(налог с продаж)"},
    {u"", u"BUHPROV", u"", u"Без документа"},
    {u"unidoc", u"BUHUNIDOC", u"unidoc", u"Типовой документ(Леджериум)"},
    {u"korder", u"KASSORDER", u"korder", u"Кассовый ордер"},
    {u"border", u"BANKDORDER", u"border", u"Банковская выписка"},
    {u"rspdoc", u"RSPDOC", u"rspdoc", u"Документ подотчета"},
    {u"Notice", u"LwNotice", u"Notice", u"Извещения(по отправителю)"},
    {u"DstNotice", u"LwNotice", u"DstNotice", u"Извещения(по получателю)"},
    {u"UmcDoc", u"UmcDoc", u"UmcDoc", u"УМЦ"},
    {u"UmcLsn", u"UmcLsn", u"UmcDoc", u"УМЦ(номенклатура)"},
    {u"UmcLsf", u"UmcLsf", u"UmcDoc", u"УМЦ(начисления)"},
    {u"UmcLst", u"UmcLst", u"UmcDoc", u"УМЦ(налоги)"},
    {u"UmcDiff", u"UmcDoc", u"UmcDoc", u"УМЦ(разница цен)"},
    {u"MFMove", u"MfMove", u"MFMove", u"ОС(перемещения)"},
    {u"MfShzHdr", u"MfShzHdr", u"MfShzHdr", u"ОС(док-ты ШПЗ)"},
    {u"MFShzLst", u"MfShzLst", u"MfShzHdr", u"ОС(расшифровка ШПЗ)"},
    {u"ZpBuhHdr", u"ZpBuhHdr", u"ZpBuhHdr", u"Вагебук(Документы)"},
    {u"ZpBuhLst", u"ZpBuhLst", u"ZpBuhHdr", u"Вагебук(Суммы)"},
    {u"BuhRbsHdr", u"BuhRbsHdr", u"BuhRbsHdr", u"Лимиты БО"},
    {u"BuhRbsLst", u"BuhRbsLst", u"BuhRbsHdr", u"Лимиты БО"},
    {u"LwContractLst", u"LwContractLst", u"LwContract", u"Бюджетные обязательства"},
    {u"LwContract", u"LwContract", u"LwContract", u"Бюджетные обязательства"},
};

QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Ignoring case matters here because the spellings differ between places: the kind table has
// "MFMove" while the existence lookup and the counterparty chain have "MfMove". The second
// argument must be Latin-1 text.
bool Is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool IsOneOf(const QString& id, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (Is(id, name))
            return true;
    return false;
}

// A line break inside a comment built by the statement.
QString Nl()
{
    return SqlStr(QStringLiteral("\r\n"));
}

// In SQL, joining text with NULL by || gives NULL, so one empty part would wipe out the whole
// comment; an empty string in its place keeps the other parts.
QString Coalesce(const QString& expr)
{
    return QStringLiteral("COALESCE(") + expr + QStringLiteral(",'')");
}

// The statement of one kind: select list, FROM part, key column.
struct DocSelect {
    // Gives the result columns the same names whatever the kind: Id, DateDoc, NumDoc, SumDoc and
    // Comm, so a reader of the result needs no knowledge of the source table.
    QString select;
    // Must declare the aliases used by the select list and the key, normally Doc for the document
    // and Lst for its lines.
    QString from;
    // The column the caller's key is compared with. It may differ from the one returned as Id: for
    // "ListNom" the key is the line's Lst.KeyLsn, while Id is the bill's Doc.KeyBill.
    QString key;
};

// Picks the parts by id and returns false, with the output untouched, for a kind that has no
// statement, such as the empty id or "LwContract".
bool DocSelectOf(const QString& id, DocSelect& out)
{
    const QString billCols =
        QStringLiteral("Doc.KeyBill AS Id,Doc.DateReg AS DateDoc,Doc.NumReg AS NumDoc,Doc.SumPrc AS SumDoc,");
    // Begins with the alias, so the line table's name is put directly before it: "ListBlc" gives
    // "ListBlc Lst JOIN Bill Doc ON Lst.KeyBill=Doc.KeyBill".
    const QString billJoin = QStringLiteral(" Lst JOIN Bill Doc ON Lst.KeyBill=Doc.KeyBill");
    // The bill's comment, a line break and the name of the line's item. Nom is the alias given to
    // Nomenclature, Fee or Tax by the branch in use, which lets three kinds share this text.
    const QString nomComm = Coalesce(QStringLiteral("Doc.Comm")) + QStringLiteral("||") + Nl() + QStringLiteral("||")
                            + Coalesce(QStringLiteral("Nom.Name")) + QStringLiteral(" AS Comm");
    const QString payCols =
        QStringLiteral("Doc.KeyPay AS Id,Doc.DateReg AS DateDoc,Doc.NumReg AS NumDoc,Doc.SumPrc AS SumDoc,");
    // Here the name of the document's definition comes first and the comment after it, so any FROM
    // part used with these columns has to include the join that declares Def.
    const QString umcCols = QStringLiteral("Doc.KeyDoc AS Id,Doc.DateReg AS DateDoc,Doc.NumReg AS NumDoc,"
                                           "Doc.SumFull AS SumDoc,")
                            + Coalesce(QStringLiteral("Def.Name")) + QStringLiteral("||") + Nl() + QStringLiteral("||")
                            + Coalesce(QStringLiteral("Doc.Comm")) + QStringLiteral(" AS Comm");
    // An outer join, so that a document whose DefCode matches no definition is still returned,
    // with an empty name in its comment.
    const QString umcDef = QStringLiteral(" LEFT OUTER JOIN UmcDocDef Def ON Def.KeyDoc=Doc.DefCode");
    if (Is(id, "Bill"))
        out = {billCols + QStringLiteral(" Doc.Comm AS Comm"), QStringLiteral("Bill Doc"),
               QStringLiteral("Doc.KeyBill")};
    else if (Is(id, "ListBlc"))
        out = {billCols + QStringLiteral(" Doc.Comm AS Comm"), QStringLiteral("ListBlc") + billJoin,
               QStringLiteral("Lst.KeyBlc")};
    else if (Is(id, "ListNom"))
        out = {billCols + nomComm,
               QStringLiteral("ListNom") + billJoin
                   + QStringLiteral(" LEFT OUTER JOIN Nomenclature Nom ON Lst.CodeNom=Nom.KeyNom"),
               QStringLiteral("Lst.KeyLsn")};
    else if (Is(id, "ListFee"))
        out = {billCols + nomComm,
               QStringLiteral("ListFee") + billJoin
                   + QStringLiteral(" LEFT OUTER JOIN Fee Nom ON Lst.CodeFee=Nom.KeyFee"),
               QStringLiteral("Lst.KeyLsf")};
    else if (Is(id, "ListTax"))
        out = {billCols + nomComm,
               QStringLiteral("ListTax") + billJoin
                   + QStringLiteral(" LEFT OUTER JOIN Tax Nom ON Lst.CodeTax=Nom.KeyTax"),
               QStringLiteral("Lst.KeyLst")};
    else if (IsOneOf(id, {"Pay", "PayTax"}))
        out = {payCols + QStringLiteral(" Doc.Comm AS Comm"), QStringLiteral("Pay Doc"), QStringLiteral("Doc.KeyPay")};
    else if (Is(id, "ListPay"))
        out = {payCols + Coalesce(QStringLiteral("Doc.Comm")) + QStringLiteral("||") + Nl() + QStringLiteral("||")
                   + Coalesce(QStringLiteral("Lst.Comm")) + QStringLiteral(" AS Comm"),
               QStringLiteral("ListPay Lst JOIN Pay Doc ON Doc.KeyPay=Lst.KeyPay"), QStringLiteral("Lst.KeyPay")};
    else if (Is(id, "unidoc"))
        out = {QStringLiteral("KeyDoc AS Id,DateReg AS DateDoc,NumDoc AS NumDoc,SumDoc AS SumDoc, Comm AS Comm"),
               QStringLiteral("BUHUNIDOC"), QStringLiteral("KeyDoc")};
    else if (Is(id, "korder"))
        // The order's basis is its comment (shown once; no placeholder text
        // for an order without one).
        out = {QStringLiteral("Code AS Id,DateDoc AS DateDoc,NumDoc AS NumDoc,SumDoc AS SumDoc, ")
                   + Coalesce(QStringLiteral("Osnov")) + QStringLiteral(" AS Comm"),
               QStringLiteral("KASSORDER"), QStringLiteral("Code")};
    else if (Is(id, "border"))
        out = {QStringLiteral("Code AS Id,DateReg AS DateDoc,NumDoc AS NumDoc,COALESCE(SumDeb,0)+COALESCE(SumCre,0)"
                              " AS SumDoc, Comm AS Comm"),
               QStringLiteral("BANKDORDER"), QStringLiteral("Code")};
    else if (Is(id, "rspdoc"))
        out = {QStringLiteral("Code AS Id,DateReg AS DateDoc,NumDoc AS NumDoc,SumDoc AS SumDoc, Comm AS Comm"),
               QStringLiteral("RSPDOC"), QStringLiteral("Code")};
    else if (IsOneOf(id, {"UmcDoc", "UmcDiff"}))
        out = {umcCols, QStringLiteral("UmcDoc Doc") + umcDef, QStringLiteral("Doc.KeyDoc")};
    else if (IsOneOf(id, {"UmcLsn", "UmcLsf", "UmcLst"})) {
        // The table name is taken from fixed literals, not from the id, so the caller's spelling
        // never gets into the statement.
        const QString table = Is(id, "UmcLsn")   ? QStringLiteral("UmcLsn")
                              : Is(id, "UmcLsf") ? QStringLiteral("UmcLsf")
                                                 : QStringLiteral("UmcLst");
        // The key column is built from the table's name without its first three characters:
        // "UmcLsn" leaves "Lsn", which gives "Lst.KeyLsn". Renaming a table here would change the
        // key column as well.
        out = {umcCols, table + QStringLiteral(" Lst JOIN UmcDoc Doc ON Lst.DocCode=Doc.KeyDoc") + umcDef,
               QStringLiteral("Lst.Key") + table.mid(3)};
    } else if (Is(id, "MFMove"))
        out = {QStringLiteral("Doc.DocCode AS Id,Doc.DocDate AS DateDoc,Doc.DocNum AS NumDoc,Doc.KrCost AS SumDoc, "
                              "COALESCE(Doc.OfcNum::text,'')||', '||COALESCE(Doc.Name,'')||")
                   + Nl() + QStringLiteral("||COALESCE(Doc.DocComm,'') AS Comm"),
               QStringLiteral("MfMove Doc"), QStringLiteral("Doc.i_key")};
    else if (Is(id, "MfShzHdr"))
        out = {
            QStringLiteral("Doc.i_key AS Id,Doc.DateReg AS DateDoc,Doc.NumDoc AS NumDoc,0 AS SumDoc, Doc.Comm AS Comm"),
            QStringLiteral("MfShzHdr Doc"), QStringLiteral("Doc.i_key")};
    else if (Is(id, "MFShzLst"))
        out = {QStringLiteral("Doc.i_key AS Id,Doc.DateReg AS DateDoc,Doc.NumDoc AS NumDoc,Lst.ResSum AS SumDoc,"
                              " Doc.Comm AS Comm"),
               QStringLiteral("MfShzLst Lst JOIN MfShzHdr Doc ON Lst.HdrCode=Doc.i_Key"), QStringLiteral("Lst.i_key")};
    else if (Is(id, "ZpBuhHdr"))
        out = {QStringLiteral("Doc.ID AS Id,Doc.DateReg AS DateDoc,Doc.NumDoc AS NumDoc,0 AS SumDoc, NULL AS Comm"),
               QStringLiteral("ZpBuhHdr Doc"), QStringLiteral("Doc.ID")};
    else if (Is(id, "ZpBuhLst"))
        out = {QStringLiteral("Doc.ID AS Id,Doc.DateReg AS DateDoc,Doc.NumDoc AS NumDoc,Lst.ResSum AS SumDoc,"
                              " NULL AS Comm"),
               QStringLiteral("ZpBuhLst Lst JOIN ZpBuhHdr Doc ON Lst.HdrCode=Doc.Id"), QStringLiteral("Lst.ID")};
    else if (Is(id, "BuhRbsLst"))
        out = {QStringLiteral("Doc.ID AS Id,Doc.DateReg AS DateDoc,Doc.NumReg AS NumDoc,Doc.SumDoc AS SumDoc,"
                              " Doc.Comm AS Comm"),
               QStringLiteral("BuhRbsLst Lst JOIN BuhRbsHdr Doc ON Lst.HdrCode=Doc.Id"), QStringLiteral("Lst.ID")};
    else if (IsOneOf(id, {"Notice", "DstNotice"}))
        out = {QStringLiteral("Doc.ID AS Id,Doc.DateReg AS DateDoc,Doc.NumReg AS NumDoc,Doc.SumAll AS SumDoc,"
                              " Doc.Comm AS Comm"),
               QStringLiteral("LwNotice Doc"), QStringLiteral("Doc.ID")};
    else
        return false;
    return true;
}

// The employee book's join and name under the alias, on the column.
bool EmpJoin(const QString& alias, const QString& column, QString& join, QString& name)
{
    TCustomRef* book = EmpRef();
    if (!book)
        return false;
    // Both outputs are emptied first, so text left from an earlier call cannot pass the check at
    // the end.
    join.clear();
    name.clear();
    book->GetJoinSql(alias, column, join);
    book->GetNameColumn(alias, name);
    return !join.isEmpty() && !name.isEmpty();
}

// AllRef is matched by two columns, the book's number and the code within the book, because the
// code alone does not say which book it belongs to. For Ref, Src.KorrType and Src.KorrCode the
// condition is Ref.CodeSpr=Src.KorrType AND Ref.Code=Src.KorrCode. The text starts with a space
// and can be appended as it is; being an outer join, it keeps documents without a match.
QString AllRefJoin(const QString& alias, const QString& sprColumn, const QString& codeColumn)
{
    return QStringLiteral(" LEFT OUTER JOIN AllRef ") + alias + QStringLiteral(" ON ") + alias
           + QStringLiteral(".CodeSpr=") + sprColumn + QStringLiteral(" AND ") + alias + QStringLiteral(".Code=")
           + codeColumn;
}

} // namespace

// --- kinds ---

TTableIdItem::TTableIdItem(QString tableId, QString tableName, QString headId, QString caption)
    : TableId(std::move(tableId)),
      Caption(std::move(caption)),
      TableName(std::move(tableName)),
      HeadId(std::move(headId))
{}

// Replaces the caller's lines with three: SELECT, FROM and WHERE. For "Bill" the last compares
// Doc.KeyBill with the key. A kind without a statement leaves the lines as they were, so a caller
// that reuses a list should empty it beforehand.
void TTableIdItem::BuildDocSql(QStringList& lines, int key) const
{
    DocSelect doc;
    if (!DocSelectOf(TableId, doc))
        return;
    lines = QStringList{QStringLiteral("SELECT ") + doc.select, QStringLiteral("FROM ") + doc.from,
                        QStringLiteral("WHERE ") + doc.key + u'=' + SqlInt(key)};
}

// Takes ownership of the item, which must not be null, and returns a pointer that the list still
// owns. When the id is already taken it throws, the list stays unchanged and the rejected item is
// destroyed.
TTableIdItem* TTableIdList::Add(std::unique_ptr<TTableIdItem> item)
{
    // The check has to come before the move below, after which the item pointer is empty and its
    // id can no longer be read through it.
    if (Find(item->TableId))
        throw Exception(QStringLiteral("TableId \"") + item->TableId + QStringLiteral("\" - уже есть"));
    items_.push_back(std::move(item));
    return items_.back().get();
}

TTableIdItem* TTableIdList::Add(const QString& tableId, const QString& tableName, const QString& headId,
                                const QString& caption)
{
    return Add(std::make_unique<TTableIdItem>(tableId, tableName, headId, caption));
}

// A linear search that returns null for an unknown id. The pointer belongs to the list and must
// not be deleted.
TTableIdItem* TTableIdList::Find(const QString& tableId) const
{
    for (const auto& item : items_)
        if (item->TableId.compare(tableId, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// Meant for a list that does not hold these ids yet: a second call on the same list throws at the
// first row, "Bill".
void RegisterTableIds(TTableIdList& list)
{
    for (const KindDef& k : kKinds)
        list.Add(S(k.tableId), S(k.tableName), S(k.headId), S(k.caption));
}

// The list is built once, inside the initialisation of the static, so no caller sees it half
// filled. It is never deleted and so remains usable while other static objects are being destroyed
// at exit. The language guards the construction against concurrent first calls, but not later
// additions to the list.
TTableIdList& BuhTableIds()
{
    static TTableIdList* list = [] {
        auto* made = new TTableIdList;
        RegisterTableIds(*made);
        return made;
    }();
    return *list;
}

// The section holds no kinds of its own here; this and the next three methods go to the shared
// list, so a kind added through one section is visible through any other.
TTableIdItem* TBuhSection::FindTableId(const QString& tableId) const
{
    return BuhTableIds().Find(tableId);
}

int TBuhSection::TableIdCount() const
{
    return BuhTableIds().Count();
}

TTableIdItem* TBuhSection::TableIdItem(int index) const
{
    return BuhTableIds().Item(index);
}

// Throws, through the list's Add, when the id is already registered, including one that differs
// only in case from a built-in kind.
void TBuhSection::AddTableId(const QString& tableId, const QString& tableName, const QString& headId,
                             const QString& caption)
{
    BuhTableIds().Add(tableId, tableName, headId, caption);
}

// --- documents ---

bool DocExists(TLwQuery* query, const QString& tableId, int key)
{
    // An empty id means there is no document to look for, so the answer is no, without a query.
    if (tableId.isEmpty())
        return false;
    // Where to look for a kind's document: the id, its table and the table's key column.
    struct Lookup {
        const char* kind;
        const char* table;
        const char* key;
    };
    // Holds the kinds whose presence is really looked up. An id that is not listed reaches the end
    // of the function and counts as existing.
    static const Lookup kLookups[] = {
        {"korder", "KASSORDER", "Code"}, {"border", "BANKDORDER", "Code"},  {"rspdoc", "RSPDOC", "Code"},
        {"UmcDoc", "UmcDoc", "KeyDoc"},  {"Bill", "Bill", "KeyBill"},       {"Pay", "Pay", "KeyPay"},
        {"MfMove", "MfMove", "i_key"},   {"MfShzHdr", "MfShzHdr", "i_Key"},
    };
    for (const Lookup& l : kLookups) {
        if (!Is(tableId, l.kind))
            continue;
        const QString table = QString::fromLatin1(l.table);
        // Without the table nothing can be checked, and the answer is yes. A true result thus
        // means "not found to be absent", while false for a non-empty id means the table was read
        // and had no such row.
        if (!TableExists(table, query->DatabaseName()))
            return true;
        // The caller's query is reused for the lookup, so it must not be holding a result that the
        // caller still needs.
        RunQueryLines(query, true,
                      {QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + QString::fromLatin1(l.key)
                       + u'=' + SqlInt(key)});
        // The answer is taken before the query is closed, because it depends on the open result.
        const bool found = !query->IsEmpty();
        query->Close();
        return found;
    }
    return true;
}

// Builds an UPDATE that writes the counterparty's name into the rows of one kind, or returns an
// empty string when the kind has no rule or a needed book is unavailable. For "korder" the inner
// query selects Src.Code as DocKey and Src.KorrName as Nm from KASSORDER. Rows whose document is
// not found keep their old name; a document found with a NULL name sets NULL. Table and column
// names go in as given, so they must be valid identifiers.
QString DocCounterpartySql(const QString& tableId, const QString& table, const QString& kindColumn,
                           const QString& keyColumn, const QString& nameColumn)
{
    // Each branch fills source, key and name, and joins where needed. Columns of the document must
    // be written with Src, the alias the final statement gives to the source.
    QString source, key, name, joins;
    QString join, empName;
    if (Is(tableId, "korder")) {
        source = QStringLiteral("KASSORDER");
        key = QStringLiteral("Src.Code");
        name = QStringLiteral("Src.KorrName");
    } else if (Is(tableId, "border")) {
        source = QStringLiteral("BANKDORDER");
        key = QStringLiteral("Src.Code");
        name = QStringLiteral("Ref.Name");
        joins = AllRefJoin(QStringLiteral("Ref"), QStringLiteral("Src.KorrType"), QStringLiteral("Src.KorrCode"));
    } else if (Is(tableId, "rspdoc")) {
        if (!EmpJoin(QStringLiteral("Ref"), QStringLiteral("Src.CodeEmp"), join, empName))
            return QString();
        source = QStringLiteral("RSPDOC");
        key = QStringLiteral("Src.Code");
        name = empName;
        joins = u' ' + join;
    } else if (Is(tableId, "UmcDoc")) {
        // Two separate joins of the employee book, one for each responsible person, need their own
        // aliases; if either cannot be built, the CASE below would name a missing column, so
        // nothing is returned.
        QString dstJoin, dstName, srcJoin, srcName;
        if (!EmpJoin(QStringLiteral("RspDst"), QStringLiteral("Src.RspDst"), dstJoin, dstName)
            || !EmpJoin(QStringLiteral("RspSrc"), QStringLiteral("Src.RspSrc"), srcJoin, srcName))
            return QString();
        // The current firm's code, used below to leave out our own side of the document and show
        // the other one.
        const QString firm = SqlInt(CurFirmCode());
        source = QStringLiteral("UmcDoc");
        key = QStringLiteral("Src.KeyDoc");
        // The first true branch wins, so their order is the rule: the responsible persons set by
        // the document and its definition come before the organisations. With SprPay=1 and CodePay
        // equal to the current firm the payer is passed over, and SprRec=1 with another firm's
        // code then gives Rec.Name. NOT applies to the whole IN test, not to COALESCE. Without a
        // definition the ddd columns are NULL and their branches do not match.
        name = QStringLiteral("CASE WHEN Src.RspDoc=1 AND COALESCE(Src.RspDst,0)<>0 THEN ") + dstName
               + QStringLiteral(" WHEN ddd.cdefsrc>0 AND ddd.Name LIKE 'СЧЕТ-ФАКТУРА%' THEN Pay.Name"
                                " WHEN ddd.cdefdst>0 AND ddd.Name LIKE 'СЧЕТ-ФАКТУРА%' THEN ")
               + dstName + QStringLiteral(" WHEN COALESCE(ddd.rspdst,0)=0 AND ddd.rspSrc>0 THEN ") + srcName
               + QStringLiteral(" WHEN COALESCE(ddd.rspdst,0)>0 THEN ") + dstName
               + QStringLiteral(" WHEN COALESCE(Src.SprPay,0)=1 AND NOT COALESCE(Src.CodePay,0) IN (0,") + firm
               + QStringLiteral(") THEN Pay.Name WHEN COALESCE(Src.SprRec,0)=1 AND NOT COALESCE(Src.CodeRec,0) IN (0,")
               + firm + QStringLiteral(") THEN Rec.Name WHEN COALESCE(Src.RspDst,0)<>0 THEN ") + dstName
               + QStringLiteral(" ELSE ") + srcName + QStringLiteral(" END");
        // The joins supply every alias the CASE uses: ddd, RspDst, RspSrc, Pay and Rec. The
        // employee joins are separated by explicit spaces, while the text from AllRefJoin brings
        // its own.
        joins = QStringLiteral(" LEFT OUTER JOIN UmcDocDef ddd ON ddd.KeyDoc=Src.DefCode ") + dstJoin + u' ' + srcJoin
                + AllRefJoin(QStringLiteral("Pay"), QStringLiteral("Src.SprPay"), QStringLiteral("Src.CodePay"))
                + AllRefJoin(QStringLiteral("Rec"), QStringLiteral("Src.SprRec"), QStringLiteral("Src.CodeRec"));
    } else if (IsOneOf(tableId, {"Bill", "Pay"})) {
        source = Is(tableId, "Bill") ? QStringLiteral("Bill") : QStringLiteral("Pay");
        key = Is(tableId, "Bill") ? QStringLiteral("Src.KeyBill") : QStringLiteral("Src.KeyPay");
        // FlgDir 0 shows the payer and any other value the receiver; NULL also falls to ELSE.
        name = QStringLiteral("CASE Src.FlgDir WHEN 0 THEN Pay.Name ELSE Rec.Name END");
        // Pay is here an alias of AllRef. It does not clash with the table Pay when that is the
        // source, because the source is visible only as Src.
        joins = AllRefJoin(QStringLiteral("Pay"), QStringLiteral("Src.SprPay"), QStringLiteral("Src.CodePay"))
                + AllRefJoin(QStringLiteral("Rec"), QStringLiteral("Src.SprRec"), QStringLiteral("Src.CodeRec"));
    } else if (Is(tableId, "MfMove")) {
        if (!EmpJoin(QStringLiteral("Mol"), QStringLiteral("Src.KrEmpCode"), join, empName))
            return QString();
        source = QStringLiteral("MfMove");
        key = QStringLiteral("Src.i_key");
        // The direction comes from the head document MfMoveDoc: 1 gives the employee from
        // Src.KrEmpCode, 3 the organisation joined as db. Other values, or no head document at
        // all, give an empty string.
        name = QStringLiteral("CASE mf.FlgDir WHEN 1 THEN ") + empName
               + QStringLiteral(" WHEN 3 THEN db.Name ELSE '' END");
        joins = QStringLiteral(" LEFT OUTER JOIN MfMoveDoc mf ON mf.i_Key=Src.DocCode ") + join
                + AllRefJoin(QStringLiteral("db"), QStringLiteral("mf.DbOrgSpr"), QStringLiteral("mf.DbOrgCode"))
                + AllRefJoin(QStringLiteral("cr"), QStringLiteral("mf.KrOrgSpr"), QStringLiteral("mf.KrOrgCode"));
    } else if (Is(tableId, "MfShzHdr")) {
        source = QStringLiteral("MfShzHdr");
        key = QStringLiteral("Src.i_key");
        name = QStringLiteral("Src.Comm");
    } else if (IsOneOf(tableId, {"Notice", "DstNotice"})) {
        // The name comes from the book found by number; without that book, or without its join
        // text, the alias Cou would be undeclared, so no statement is made.
        TCustomRef* cou = RefByNumber(kCouRefNumber);
        if (!cou)
            return QString();
        cou->GetJoinSql(QStringLiteral("Cou"), QStringLiteral("Src.DstReg"), join);
        if (join.isEmpty())
            return QString();
        source = QStringLiteral("LwNotice");
        key = QStringLiteral("Src.Id");
        name = QStringLiteral("Cou.Name");
        joins = u' ' + join;
    } else {
        // Kinds without a rule end here; FillDocCounterparty takes the empty text as nothing to
        // run.
        return QString();
    }
    // PostgreSQL's UPDATE … FROM names the updated table once: the document
    // and its joins come in a subquery keyed by the document.
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET ") + nameColumn
           + QStringLiteral("=Doc.Nm FROM (SELECT ") + key + QStringLiteral(" AS DocKey, ") + name
           + QStringLiteral(" AS Nm FROM ") + source + QStringLiteral(" Src") + joins
           + QStringLiteral(") Doc WHERE Dst.") + kindColumn + u'=' + SqlStr(tableId) + QStringLiteral(" AND Dst.")
           + keyColumn + QStringLiteral("=Doc.DocKey");
}

// Runs the update for one kind and quietly does nothing when the kind is not registered, its table
// is absent or it has no rule. This lets a caller go through a list of kinds without testing them
// first.
void FillDocCounterparty(TLwQuery* query, const QString& tableId, const QString& table, const QString& kindColumn,
                         const QString& keyColumn, const QString& nameColumn)
{
    const TTableIdItem* item = BuhTableIds().Find(tableId);
    // The table to test comes from the registered kind, since the id may differ from it: for
    // "Notice" the test is on LwNotice.
    if (!item || !TableExists(item->TableName, query->DatabaseName()))
        return;
    const QString sql = DocCounterpartySql(tableId, table, kindColumn, keyColumn, nameColumn);
    if (!sql.isEmpty())
        RunQueryLines(query, false, {sql});
}

// --- display ---

QString TTableIdGetText::TextOf(const QString& tableId) const
{
    const TTableIdItem* item = BuhTableIds().Find(tableId);
    // An unknown id is shown as it is, so the row still tells what is stored in it.
    if (!item)
        return tableId;
    if (!ShowHead)
        return item->Caption;
    // The kind for no document has an empty head, and in this mode its cell stays blank; with
    // ShowHead off it shows its caption.
    if (item->HeadId.isEmpty())
        return QString();
    // A kind with another head shows that head's caption: "ListPay" leads to "Pay" and gives
    // "Платеж", not "Платеж(разноска)". A head that is not registered is shown by its id. Only one
    // step is made, so HeadId has to name the final head.
    if (item->HeadId.compare(item->TableId, Qt::CaseInsensitive) != 0) {
        const TTableIdItem* head = BuhTableIds().Find(item->HeadId);
        return head ? head->Caption : item->HeadId;
    }
    return item->Caption;
}

void TTableIdGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    text = TextOf(field.AsString());
}

// Turns the balance type into its short mark, for example 2 into "А/П". NULL, a value that does
// not convert to an integer and a number outside 0 to 3 all give an empty text.
QString TBalanceGetText::TextOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const int kind = value.toInt(&ok);
    if (!ok)
        return QString();
    switch (kind) {
    case 0:
        return QStringLiteral("АКТ");
    case 1:
        return QStringLiteral("ПАС");
    case 2:
        return QStringLiteral("А/П");
    case 3:
        return QStringLiteral("ЗАБ");
    default:
        return QString();
    }
}

void TBalanceGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    // With no rows there is no value to read, so the text is left as it was passed in.
    if (field.DataSet().IsEmpty())
        return;
    text = TextOf(field.Value());
}

void TAccGetText::DoGetText(const TLwField& field, QString& text, bool displayText)
{
    Q_UNUSED(displayText);
    const TLwQuery& data = field.DataSet();
    // Reads a companion column of the current row. A name that is not set, or a column the query
    // does not have, gives an empty string, so the same handler serves queries without КБК or
    // КОСГУ.
    auto other = [&data](const QString& name) {
        return !name.isEmpty() && data.FindField(name) >= 0 ? data.FieldByName(name).AsString() : QString();
    };
    // The order of the arguments matters: the КБК is the prefix, the field's own value is the
    // account, and the КОСГУ is the suffix.
    text = AccFullNumber(other(CbcField), field.AsString(), other(CosguField));
}

// The caller owns the returned handler, and destroying the pointer destroys it. The field argument
// is the account column whose text is replaced; the other two names may be empty.
std::unique_ptr<TAccGetText> NewAccGetText(TLwQuery* query, const QString& field, const QString& cbcField,
                                           const QString& cosguField)
{
    auto text = std::make_unique<TAccGetText>();
    text->CbcField = cbcField;
    text->CosguField = cosguField;
    text->SetFieldNames(field);
    text->SetDataSet(query);
    return text;
}

// Shows names in place of codes in the posting columns that the query has at the moment of the
// call, so its fields must already be known; missing ones are skipped.
void ShowPostingCouNames(TLwQuery* query)
{
    for (const char* name : {"DebReg", "CreReg", "Reg"})
        if (query->FindField(QString::fromLatin1(name)) >= 0)
            query->SetOnGetText(QString::fromLatin1(name), [](const TLwField& f, QString& text, bool) {
                // NULL is tested first, because reading it as an integer would lose the difference
                // between no code and a number. The handler captures nothing, so it does not
                // depend on the lifetime of this call.
                text = f.IsNull() ? QString() : FormatCouName(f.AsInteger());
            });
}
