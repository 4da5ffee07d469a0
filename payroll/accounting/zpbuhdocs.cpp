/*
 * Numbers, saves and fills the payroll document that feeds accounting, and turns its positions
 * into operations and postings. Data goes from ZpBuhLst, through a match with ZpCfgProv, into
 * BuhOperDoc, and from there through the template lines of buhdoper into BUHPROV. Saving, filling
 * and making operations each open their own transaction and lock the document before changing
 * anything. The two functions that write the postings of operations open none, so their caller
 * decides what is committed together.
 */
#include "payroll/accounting/zpbuhdocs.h"

#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/cfgprovmatch.h"
#include "payroll/work/resstore.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <exception>

namespace {

// Both columns are needed: HDoc_ID is a number that documents of other tables can have too. The
// condition takes in the document's postings however they were made.
QString BuhDocPostingsCond(int id)
{
    return QStringLiteral(" WHERE HDoc_ID=") + SqlInt(id) + QStringLiteral(" AND HTable_ID=") + SqlStr(kBuhDocTable);
}

// Takes the document for the rest of the caller's transaction: a second
// clerk's change of the same document waits and then sees this one's.
bool LockBuhDoc(PgConnection& connection, int id)
{
    // No row means the document does not exist. Callers open their transaction first, since
    // outside one the lock would end with this statement.
    return connection
               .Exec(QStringLiteral("SELECT Id FROM ZpBuhHdr WHERE Id=") + SqlInt(id) + QStringLiteral(" FOR UPDATE"))
               .RowCount()
           > 0;
}

QString DateOrNullSql(TDateTime date)
{
    // A date value of 0 is the empty date and is stored as NULL; any time of day is dropped.
    return date.Value() == 0 ? QStringLiteral("NULL") : SqlDate(date.DatePart()) + QStringLiteral("::date");
}

} // namespace

// Takes the highest number among the other documents of the same calendar year, plus one: 5 and 7
// give 8, so gaps are not filled. The document itself is left out, so that asking again for the
// one numbered 7 does not push it to 8.
int ProposeBuhDocNumber(PgConnection& connection, int id, TDateTime dateReg)
{
    int year = 0, month = 0, day = 0;
    dateReg.Decode(year, month, day);
    try {
        const PgResult r =
            connection.Exec(QStringLiteral("SELECT COALESCE(MAX(NumDoc),0)+1 FROM ZpBuhHdr WHERE DateReg>=")
                            + SqlDate(TDateTime::FromDate(year, 1, 1)) + QStringLiteral(" AND DateReg<=")
                            + SqlDate(TDateTime::FromDate(year, 12, 31)) + QStringLiteral(" AND Id<>") + SqlInt(id));
        const int next = r.TextAt(0, 0).toInt();
        return next > 0 ? next : 1;
    } catch (const std::exception&) {
        // A proposal is a help, never a failure of the card.
        return 1;
    }
}

// Returns false, with nothing written, when the document no longer exists. The old number and date
// are the caller's; they decide whether the postings are touched, so they must be the values the
// postings were last given.
bool SaveBuhDocHeader(PgConnection& connection, const TBuhDocHeader& header, int oldNumDoc, TDateTime oldDateReg,
                      int userCode)
{
    PgTransaction transaction(connection);
    if (!LockBuhDoc(connection, header.Id))
        return false;
    connection.Exec(QStringLiteral("UPDATE ZpBuhHdr SET NumDoc=") + SqlInt(header.NumDoc) + QStringLiteral(", DateReg=")
                    + DateOrNullSql(header.DateReg) + QStringLiteral(", CalcMY=") + DateOrNullSql(header.CalcMY)
                    + QStringLiteral(", Place=") + SqlInt(header.Place) + QStringLiteral(", UsrCode=")
                    + SqlInt(userCode) + QStringLiteral(", ChgDate=localtimestamp WHERE Id=") + SqlInt(header.Id));
    // The postings made from the document follow its number and date; a
    // number taken away leaves theirs.
    if (header.NumDoc != oldNumDoc && header.NumDoc != 0)
        connection.Exec(QStringLiteral("UPDATE BUHPROV SET NumDoc=") + SqlStr(QString::number(header.NumDoc))
                        + BuhDocPostingsCond(header.Id));
    // Only the day is compared, so a different time alone changes nothing. Unlike a number taken
    // away, a date taken away is passed on and sets DateDoc to NULL.
    if (header.DateReg.DatePart() != oldDateReg.DatePart())
        connection.Exec(QStringLiteral("UPDATE BUHPROV SET DateDoc=") + DateOrNullSql(header.DateReg)
                        + BuhDocPostingsCond(header.Id));
    transaction.Commit();
    return true;
}

// Replaces all positions of the document with fresh sums. The delete and the insert share a
// transaction, so a failed insert does not cost the old positions. The result 0 means either no
// such document or no matching results; in the second case the document is left without positions.
int FillBuhDocPositions(PgConnection& connection, int id, const QString& resWhere, int userCode, TDateTime today)
{
    PgTransaction transaction(connection);
    if (!LockBuhDoc(connection, id))
        return 0;
    const QString key = SqlInt(id);
    connection.Exec(QStringLiteral("DELETE FROM ZpBuhLst WHERE HdrCode=") + key);
    QStringList sql{
        QStringLiteral("INSERT INTO ZpBuhLst (NuCode, Kat, Bud, Podr, GrpCode, ClcID, ResSum, HdrCode,"
                       " UsrCode, ChgDate)"),
        QStringLiteral("SELECT res.NuCode, res.Kat, res.Bud, res.Podr, res.GrpCode, res.ClcID, SUM(res.Rez), ") + key
            + QStringLiteral(", ") + SqlInt(userCode) + QStringLiteral(", ") + SqlDate(today.DatePart())};
    // The source has to supply the alias res, which the select, the grouping and the caller's
    // resWhere all use; resWhere goes in as SQL text.
    sql << ResListSource();
    if (!resWhere.trimmed().isEmpty())
        sql << QStringLiteral("WHERE ") + resWhere;
    // One position per combination of these codes: results of 100 and 50 that agree in all of them
    // become one position of 150.
    sql << QStringLiteral("GROUP BY res.NuCode, res.Kat, res.Bud, res.Podr, res.GrpCode, res.ClcID");
    const PgResult written = connection.Exec(sql.join(u'\n'));
    transaction.Commit();
    return static_cast<int>(written.RowsAffected());
}

// COALESCE makes the sum of a document without positions zero instead of null. The conversion to
// double serves the display only.
QString BuhDocPositionsStatus(PgConnection& connection, int id)
{
    const PgResult r = connection.Exec(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(ResSum),0) FROM ZpBuhLst"
                                                      " WHERE HdrCode=")
                                       + SqlInt(id));
    Currency sum;
    r.CurrencyAt(0, 1, sum);
    return QStringLiteral(" Кол-во записей: ") + r.TextAt(0, 0) + QStringLiteral(" Сумма: ")
           + FormatDisplayNumber(QStringLiteral("#,##0.00"), sum.ToDouble());
}

// Makes the postings of the chosen operations anew. cond is SQL text over the alias Doc, valid
// both in this subselect and in the insert that follows. Call it inside a transaction, otherwise a
// failure of the second step leaves the operations without postings.
int DeriveOperDocPostings(PgConnection& connection, const QString& cond, int reg)
{
    const QString docs = QStringLiteral("(SELECT Doc.Code FROM BuhOperDoc Doc WHERE ") + cond + QStringLiteral(")");
    connection.Exec(QStringLiteral("DELETE FROM BUHPROV WHERE OperDocCode IN ") + docs);
    return WriteOperDocPostings(connection, cond, reg);
}

// Writes one posting per operation and template line; an operation whose OperCode has no lines
// gets none. Nothing is deleted here, so calling it for operations that already have postings
// would double them.
int WriteOperDocPostings(PgConnection& connection, const QString& cond, int reg)
{
    const QString r = SqlInt(reg);
    // ДБ and КР in a template stand for the document's own accounts, and other text is taken as
    // the account itself. Either may stand on either side: with document debit 302.11 and credit
    // 201.11, a line with КР as debit and 304.05 as credit posts 201.11 to 304.05.
    const auto side = [](const char* column) {
        const QString c = QString::fromLatin1(column);
        return QStringLiteral("CASE upper(btrim(L.") + c
               + QStringLiteral(")) WHEN 'ДБ' THEN Doc.Deb WHEN 'КР' THEN"
                                " Doc.Cre ELSE btrim(L.")
               + c + QStringLiteral(") END");
    };
    // For a document sum of 1000, "%" with 13 gives 130, "*" with 0.5 gives 500, "/" with 4 gives
    // 250 and "/" with zero or no value gives 0; any other sign takes the whole 1000.
    const PgResult written = connection.Exec(
        QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, DateDoc, NumDoc, Deb, Cre, DebCBC, CreCBC, DebCOSGU,"
                       " CreCOSGU, SumPrv, Comm, Sign, Value, ZhoCode, BudCode, Table_Id, Doc_Id, HTable_Id, HDoc_Id,"
                       " OperDocCode, Place, Shuser, Reg, DebReg, CreReg, ChgDate)"
                       " SELECT Doc.Plan_Id, Doc.DateReg, Doc.DateDoc, left(Doc.NumDoc, 10), ")
        + side("Deb") + QStringLiteral(", ") + side("Cre")
        + QStringLiteral(", L.DebCBC, L.CreCBC, L.DebCOSGU, L.CreCOSGU,"
                         // The line's share of the document's sum.
                         " round(CASE left(L.Sign, 1) WHEN '*' THEN Doc.SumDoc*L.Value::numeric"
                         " WHEN '/' THEN CASE WHEN COALESCE(L.Value,0)=0 THEN 0 ELSE Doc.SumDoc/L.Value::numeric END"
                         " WHEN '%' THEN Doc.SumDoc*L.Value::numeric/100 ELSE Doc.SumDoc END, 4),"
                         // A hand-made document's comment is the user's text;
                         // one made by another document (a sheet notes the
                         // code type there) leaves the line's.
                         " CASE WHEN Doc.HTable_Id='BuhOperDoc' THEN COALESCE(NULLIF(btrim(Doc.Comm),''), L.Comm)"
                         " ELSE L.Comm END, L.Sign, L.Value, L.ZhoCode, Doc.BudCode,"
                         " Doc.Table_Id, Doc.Doc_Id, Doc.HTable_Id, Doc.HDoc_Id, Doc.Code, Doc.Place, Doc.Shuser, ")
        + r + QStringLiteral(", ") + r + QStringLiteral(", ") + r
        + QStringLiteral(", localtimestamp FROM BuhOperDoc Doc JOIN buhdoper L ON L.HCode=Doc.OperCode WHERE ") + cond
        + QStringLiteral(" ORDER BY Doc.Code, L.Code"));
    return static_cast<int>(written.RowsAffected());
}

int MakeBuhDocOperations(PgConnection& connection, const TBuhDocPosting& args, bool* found)
{
    PgTransaction transaction(connection);
    // The server begins the posting of the document: a renumbering of the
    // chart waits for these postings, or they for it, and the document's
    // row is locked.
    const bool exists = connection.Exec(QStringLiteral("SELECT BuhPostingBegin('ZpBuhHdr', ") + SqlInt(args.Id) + u')')
                            .ValueAt(0, 0)
                            .toBool();
    // Set before the early return, so the caller can tell a missing document from one without
    // positions, as both return 0.
    if (found)
        *found = exists;
    if (!exists)
        return 0;
    const QString key = SqlInt(args.Id);
    // ON COMMIT DROP lets the next call on this connection create the table again. Missing codes
    // become 0 because null equals nothing in a comparison. CfgCode is not filled by the insert,
    // and the join below depends on it, so the matching statements must run first.
    connection.Exec(
        QStringLiteral("CREATE TEMP TABLE tZpBuhLst (CfgCode int, LstCode int, NuCode int, Podr int, Kat int,"
                       " KatRoot int, Bud int, GrpCode int, ClcID int, ResSum numeric(19,4)) ON COMMIT DROP;"
                       "INSERT INTO tZpBuhLst (LstCode, NuCode, Kat, Podr, Bud, GrpCode, ClcID, ResSum)"
                       " SELECT Lst.Id, COALESCE(Lst.NuCode,0), COALESCE(Lst.Kat,0), COALESCE(Lst.Podr,0),"
                       " COALESCE(Lst.Bud,0), COALESCE(Lst.GrpCode,0), COALESCE(Lst.ClcID,0), Lst.ResSum"
                       " FROM ZpBuhLst Lst WHERE Lst.HdrCode=")
        + key + QStringLiteral(";") + CfgProvKatRootSql(QStringLiteral("tZpBuhLst")) + QStringLiteral(";")
        + CfgProvMatchSql(QStringLiteral("tZpBuhLst"), args.CalcPlace));
    const QString docCond =
        QStringLiteral("Doc.HTable_Id=") + SqlStr(kBuhDocTable) + QStringLiteral(" AND Doc.HDoc_Id=") + key;
    // The postings of the earlier operations go with them, also those a
    // clerk added by hand under the document.
    connection.Exec(QStringLiteral("DELETE FROM BUHPROV") + BuhDocPostingsCond(args.Id));
    connection.Exec(QStringLiteral("DELETE FROM BuhOperDoc Doc WHERE ") + docCond);
    // Read after the document's row was locked, so the number and dates cannot change before the
    // commit.
    const PgResult header =
        connection.Exec(QStringLiteral("SELECT NumDoc, DateReg, CalcMY FROM ZpBuhHdr WHERE Id=") + key);
    // The header's DateReg becomes the operation's DateDoc, and its CalcMY the operation's
    // DateReg. The outer join keeps a position that matched no configuration: its operation has no
    // accounts and no OperCode, and so gets no postings.
    const PgResult written = connection.Exec(
        QStringLiteral("INSERT INTO BuhOperDoc (Plan_Id, BudCode, Place, Shuser, NumDoc, DateDoc, DateReg, SumDoc,"
                       " Comm, Deb, Cre, OperCode, Doc_Id, Table_Id, HDoc_Id, HTable_Id) SELECT ")
        + SqlStr(args.PlanId) + QStringLiteral(", Tmp.Bud, ") + SqlStr(args.WrkPlace) + QStringLiteral(", ")
        + SqlStr(args.Login) + QStringLiteral(", ") + SqlStr(header.TextAt(0, 0)) + QStringLiteral(", ")
        + (header.IsNullAt(0, 1) ? QStringLiteral("NULL") : SqlStr(header.TextAt(0, 1)) + QStringLiteral("::date"))
        + QStringLiteral(", ")
        + (header.IsNullAt(0, 2) ? QStringLiteral("NULL") : SqlStr(header.TextAt(0, 2)) + QStringLiteral("::date"))
        + QStringLiteral(", Tmp.ResSum, '', Cfg.Deb, Cfg.Cre, Cfg.Oper, Tmp.LstCode, ") + SqlStr(kBuhDocLineTable)
        + QStringLiteral(", ") + key + QStringLiteral(", ") + SqlStr(kBuhDocTable)
        + QStringLiteral(
            " FROM tZpBuhLst Tmp LEFT OUTER JOIN ZpCfgProv Cfg ON Cfg.Id=Tmp.CfgCode ORDER BY Tmp.LstCode"));
    // The operations are new: no posting names them yet.
    WriteOperDocPostings(connection, docCond, args.Reg);
    transaction.Commit();
    // Counts operations, not postings: three positions with one unmatched return 3.
    return static_cast<int>(written.RowsAffected());
}
