/*
 * Checks the helpers that build SQL conditions on account numbers and those that run queries with
 * them, first as plain text and arithmetic, then against tables of the fixture's database. The
 * text tests compare exact strings, so a change of spacing or quoting in a helper fails here even
 * if the SQL keeps its meaning. The database tests insert a few near misses, run the helper over
 * them and mostly compare one aggregated string. Rows under 'ПЛАН' belong to the current chart;
 * rows under 'ДРУГОЙ' must be ignored by helpers that ask the current chart.
 */
#include "payroll/accounting/buhsql.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/buhtables.h"
#include "platform/currency.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

class BuhSqlTest : public BuhDatabaseTest {
protected:
    // The accounts of the chart whose debit side the condition selects.
    QString Matching(const QString& cond)
    {
        // The order inside string_agg keeps the result independent of the order in which rows are
        // read. The condition is pasted in as it stands, so it must be a complete boolean
        // expression.
        return Scalar(QStringLiteral("SELECT string_agg(Deb, ',' ORDER BY Deb) FROM BUHPROV WHERE ") + cond);
    }
};

// One comparison of the table below. The got side is computed while the array is built, so all
// helpers have run before the first check.
struct TextCase {
    QString got;
    QString expected;
};

} // namespace

// The number helpers work by position. In 401.20.211 the third part moves to the front and gives
// 211.401.20, while a two-part number stays as it is. The twenty digits 07401061234567890111 split
// into 3, 4, 10 and 3: 074, 0106, 1234567890 and 111.
TEST(BuhSqlText, account_numbers_and_conditions_read_as_agreed)
{
    // A subtree is the account itself or text that begins with the account and a dot, so 401.201
    // is not below 401.20. In the LIKE form the number's own pattern characters are escaped: 4_1%!
    // becomes 4!_1!%!! there but stays raw in the equality. The left() forms compare plain text of
    // a known length, four characters for '302.', and need no escaping. DocCond takes the header
    // pair when its id is not zero (5) and otherwise the document's own pair (7), with quotes
    // doubled.
    const TextCase cases[] = {
        {AccTreeCond(QStringLiteral("Deb"), QStringLiteral("401.20")),
         QStringLiteral("(Deb='401.20' OR Deb::text COLLATE \"C\" LIKE '401.20.%' ESCAPE '!')")},
        {AccTreeCond(QStringLiteral("Deb"), QStringLiteral("4_1%!")),
         QStringLiteral("(Deb='4_1%!' OR Deb::text COLLATE \"C\" LIKE '4!_1!%!!.%' ESCAPE '!')")},
        {AccTreeCondPat(QStringLiteral("AND"), QStringLiteral("Cre"), QStringLiteral("302")),
         QStringLiteral("AND (Cre='302' OR left(Cre,4)='302.')")},
        {AccTreeColCond(QStringLiteral("Sub.Path"), QStringLiteral("Acc.Path")),
         QStringLiteral("(Sub.Path=Acc.Path OR left(Sub.Path,length(Acc.Path)+1)=Acc.Path||'.')")},
        {AccLevel2Of(QStringLiteral("401")), QString()},
        {AccLevel2Of(QStringLiteral("401.20.211")), QStringLiteral("401.20")},
        {AccHead2(QStringLiteral("401")), QStringLiteral("401.")},
        {AccHead2(QStringLiteral("401.20.211")), QStringLiteral("401.20")},
        {QString::number(AccLevel(QStringLiteral("401"))), QStringLiteral("1")},
        {QString::number(AccLevel(QStringLiteral("401.20.211"))), QStringLiteral("3")},
        {AccFullNumber(QString(), QStringLiteral("401.20.211"), QString()), QStringLiteral("211.401.20")},
        {AccFullNumber(QString(), QStringLiteral("401.20"), QString()), QStringLiteral("401.20")},
        {AccFullNumber(QStringLiteral("07401061234567890111"), QStringLiteral("302.11"), QString()),
         QStringLiteral("07401061234567890111-302.11")},
        {AccFullNumber(QStringLiteral("КБК"), QStringLiteral("302.11.1"), QStringLiteral("211")),
         QStringLiteral("КБК-1.302.11-211")},
        {AccFullNumber(QString(), QString(), QStringLiteral("211")), QStringLiteral("211")},
        {CbcAdmin(QStringLiteral("07401061234567890111")), QStringLiteral("074")},
        {CbcSection(QStringLiteral("07401061234567890111")), QStringLiteral("0106")},
        {CbcArticle(QStringLiteral("07401061234567890111")), QStringLiteral("1234567890")},
        {CbcKind(QStringLiteral("07401061234567890111")), QStringLiteral("111")},
        {NullFlagCond(0, QStringLiteral("Del")), QStringLiteral("COALESCE(Del,0) = 0")},
        {NullFlagCond(1, QStringLiteral("Del")), QStringLiteral("COALESCE(Del,0) <> 0")},
        {NullFlagCond(2, QStringLiteral("Del")), QString()},
        {DocCond(QStringLiteral("LSHPVed"), 5, QStringLiteral("X"), 7),
         QStringLiteral("HTable_ID='LSHPVed' AND HDoc_ID=5")},
        {DocCond(QStringLiteral("LSHPVed"), 0, QStringLiteral("Ведомость 'О'"), 7),
         QStringLiteral("Table_Id='Ведомость ''О''' AND Doc_ID=7")},
        {CosguByPlanCond(QStringLiteral("ПЛАН"), QString(), QStringLiteral("C.Shifr")), QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(BuhSqlText, split_saldo_nets_a_pair_to_the_side_of_the_account_type)
{
    struct Case {
        // Type 0 nets onto the debit (10 and 30 give -20), type 1 onto the credit, and type 2 onto
        // whichever side is larger, so its result is not negative.
        int type;
        int deb, cre, netDeb, netCre;
    };
    // An active account with a larger credit keeps a negative debit; a
    // passive one with a larger debit a negative credit.
    const Case cases[] = {{0, 10, 30, -20, 0}, {0, 30, 10, 20, 0}, {1, 30, 10, 0, -20}, {1, 10, 30, 0, 20},
                          {2, 10, 30, 0, 20},  {2, 30, 10, 20, 0}, {3, 10, 10, 0, 0},   {3, 5, 0, 5, 0}};
    for (const Case& c : cases) {
        // SplitSaldo overwrites both amounts in place, so each round starts from new ones and the
        // case keeps its inputs for the failure message.
        Currency deb = Currency::FromInt(c.deb);
        Currency cre = Currency::FromInt(c.cre);
        SplitSaldo(deb, cre, c.type);
        EXPECT_EQ(deb, Currency::FromInt(c.netDeb)) << c.type << ' ' << c.deb << ' ' << c.cre;
        EXPECT_EQ(cre, Currency::FromInt(c.netCre)) << c.type << ' ' << c.deb << ' ' << c.cre;
    }
}

TEST_F(BuhSqlTest, an_account_matches_itself_and_what_lies_below_it_and_nothing_that_only_looks_alike)
{
    // Each row is a trap for one mistake: 401.201 for a prefix without its dot, 401.20.1 and
    // 401.2x.1 for an underscore or percent sign read as a wildcard.
    Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, Deb) VALUES ('ПЛАН','401.20'), ('ПЛАН','401.20.1'),"
                        " ('ПЛАН','401.201'), ('ПЛАН','401.2_'), ('ПЛАН','401.2_.1'), ('ПЛАН','401.2%'),"
                        " ('ПЛАН','401.2x.1'), ('ПЛАН','Счет''; --.1')"));
    EXPECT_EQ(Matching(AccTreeCond(QStringLiteral("Deb"), QStringLiteral("401.20"))),
              QStringLiteral("401.20,401.20.1"));
    EXPECT_EQ(Matching(AccTreeCond(QStringLiteral("Deb"), QStringLiteral("401.2_"))),
              QStringLiteral("401.2_,401.2_.1"));
    // Nothing lies below 401.2% itself. Unescaped, its percent sign would also take in 401.20.1,
    // 401.2_.1 and 401.2x.1.
    EXPECT_EQ(Matching(AccTreeCond(QStringLiteral("Deb"), QStringLiteral("401.2%"))), QStringLiteral("401.2%"));
    // An empty joining word leaves the bare condition, which can then stand directly after WHERE.
    EXPECT_EQ(Matching(AccTreeCondPat(QString(), QStringLiteral("Deb"), QStringLiteral("401.2_"))),
              QStringLiteral("401.2_,401.2_.1"));
    EXPECT_EQ(Matching(AccTreeCond(QStringLiteral("Deb"), QStringLiteral("счет'; --"))), QStringLiteral("Счет'; --.1"));

    TLwQuery query(database_.DatabaseName());
    EXPECT_TRUE(PostingsExist(query, QStringLiteral("401.2_")));
    EXPECT_FALSE(PostingsExist(query, QStringLiteral("401.3")));
    // Only the account one level lower is stored, so a posting on a sub-account counts as a
    // posting of its parent.
    EXPECT_TRUE(PostingsExist(query, QStringLiteral("Счет'; --")));
}

TEST_F(BuhSqlTest, checks_of_stored_balances_and_accounts_ask_the_current_chart)
{
    TLwQuery query(database_.DatabaseName());
    // This has to run before the rows below are inserted: with no stored balance the last date is
    // the zero date.
    EXPECT_TRUE(LastOstDate(query).IsZero());
    // A zero date is answered without a query: a query bound to no
    // database would fail any statement.
    TLwQuery nowhere(QStringLiteral("НетТакойБазы"));
    EXPECT_FALSE(OstDateExists(nowhere, TDateTime()));
    EXPECT_ANY_THROW(OstDateExists(nowhere, TDateTime::FromDate(2024, 1, 1)));
    Exec(QStringLiteral(
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode) VALUES ('ПЛАН','101','2024-01-01',1),"
        " ('ПЛАН','101','2024-04-01',1), ('ДРУГОЙ','101','2025-01-01',1);"
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, ByCosgu) VALUES ('ПЛАН','101','101',0),"
        " ('ПЛАН','101.1','1',1), ('ПЛАН','101.1.5','5',0), ('ПЛАН','10_','10_',0);"
        "INSERT INTO BuhCOSGUByPlan (Plan_Id, Path, COSGU, Deb, Cre) VALUES"
        " ('ПЛАН','101.1','310','*',''), ('ПЛАН','101.1','320','','*'), ('ДРУГОЙ','101.1','999','*','*')"));
    // The later date, 1 January 2025, belongs to the other chart and must not win.
    EXPECT_EQ(LastOstDate(query), TDateTime::FromDate(2024, 4, 1));
    EXPECT_TRUE(OstDateExists(query, TDateTime::FromDate(2024, 1, 1)));
    EXPECT_FALSE(OstDateExists(query, TDateTime::FromDate(2025, 1, 1)));
    EXPECT_TRUE(HasSubAccounts(query, QStringLiteral("101")));
    // 101.1 would fit the pattern 10_.% if the underscore were a wildcard.
    EXPECT_FALSE(HasSubAccounts(query, QStringLiteral("10_")));
    EXPECT_FALSE(HasSubAccounts(query, QStringLiteral("101.1.5")));
    // The account's own flag is 0 and the answer comes from 101.1 above it. The flag is inherited
    // downwards only, so 101 stays false.
    EXPECT_TRUE(AccByCosgu(query, QStringLiteral("101.1.5")));
    EXPECT_FALSE(AccByCosgu(query, QStringLiteral("101")));

    QString deb, cre;
    // 101.1.5 has no codes of its own, so those of 101.1 apply. The asterisk marks the default of
    // each side: 310 for the debit, 320 for the credit.
    DefaultCosgu(query, QStringLiteral("ПЛАН"), QStringLiteral("101.1.5"), deb, cre);
    EXPECT_EQ(deb + u'/' + cre, QStringLiteral("310/320"));

    TPlanRec rec;
    const int code = Scalar(QStringLiteral("SELECT Code FROM buhplan WHERE Path='101.1'")).toInt();
    // The last argument is the code of a record to leave out of the search. With 0 the stored
    // account counts as taken; with its own code it does not stand in its own way.
    EXPECT_TRUE(AccPathTaken(query, QStringLiteral("101.1"), 0));
    EXPECT_FALSE(AccPathTaken(query, QStringLiteral("101.1"), code));
    EXPECT_TRUE(ReadAccByPath(rec, QStringLiteral("101.1")));
    EXPECT_EQ(rec.FieldByName(QStringLiteral("Code"))->GetAsInteger(), code);
    // A failed read still prepares the record for a new account: the last part of the path becomes
    // Shifr, and the current chart is filled in.
    EXPECT_FALSE(ReadAccByPath(rec, QStringLiteral("101.1.7")));
    EXPECT_EQ(rec.FieldByName(QStringLiteral("Shifr"))->GetAsString(), QStringLiteral("7"));
    EXPECT_EQ(rec.FieldByName(QStringLiteral("Plan_Id"))->GetAsString(), QStringLiteral("ПЛАН"));
}

TEST_F(BuhSqlTest, netting_and_zero_rows_run_as_one_statement_each)
{
    TLwQuery query(database_.DatabaseName());
    Exec(QStringLiteral("CREATE TABLE Nets (Id int, TB int, TS int, DbBeg numeric(19,4), CrBeg numeric(19,4),"
                        " DbEnd numeric(19,4), CrEnd numeric(19,4));"
                        "INSERT INTO Nets VALUES (1,0,0,10,30,NULL,5), (2,1,0,30,10,1,1), (3,2,0,10,30,40,15),"
                        " (4,2,1,10,30,NULL,NULL), (5,0,0,0,0,0,0)"));
    // TB gives the account type per row and NULL counts as zero, so row 1 nets NULL and 5 to -5 on
    // the debit. Row 3 changes sides between the pairs: 10 and 30 give a credit of 20, 40 and 15 a
    // debit of 25. Row 4 has TS set to 1 and is left alone, its NULLs included. The condition
    // keeps row 5 out.
    NetSaldo(query, QStringLiteral("Nets"), QStringLiteral("TB"), QStringLiteral("TS"), QStringLiteral("DbBeg"),
             QStringLiteral("CrBeg"), QStringLiteral("DbEnd"), QStringLiteral("CrEnd"), QStringLiteral("Id<5"));
    // The dash stands for NULL, which would otherwise turn the whole concatenated row into NULL.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Id || ':' || COALESCE(trim_scale(DbBeg)::text,'-') || '/' ||"
                              " COALESCE(trim_scale(CrBeg)::text,'-') || '/' || COALESCE(trim_scale(DbEnd)::text,'-')"
                              " || '/' || COALESCE(trim_scale(CrEnd)::text,'-'), ' ' ORDER BY Id) FROM Nets")),
        QStringLiteral("1:-20/0/-5/0 2:0/-20/0/0 3:0/20/25/0 4:10/30/-/- 5:0/0/0/0"));
    QStringList lines;
    // This only appends statement text; nothing runs until Exec. The table has two pairs of
    // amounts, so the closing pair is passed twice. Row 2 closes at zero but opens at -20 and
    // therefore stays; only row 5 is zero throughout.
    AddDeleteZeroRows(lines, true, QStringLiteral("Nets"), QStringLiteral("DbBeg"), QStringLiteral("CrBeg"),
                      QStringLiteral("DbEnd"), QStringLiteral("CrEnd"), QStringLiteral("DbEnd"),
                      QStringLiteral("CrEnd"));
    Exec(lines.join(u'\n'));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Id::text, ',' ORDER BY Id) FROM Nets")),
              QStringLiteral("1,2,3,4"));
}

TEST_F(BuhSqlTest, paths_are_cut_to_their_first_two_parts)
{
    TLwQuery query(database_.DatabaseName());
    Exec(QStringLiteral("CREATE TABLE Cut (Path varchar(30), Pos int);"
                        "INSERT INTO Cut VALUES ('401'), ('401.20'), ('401.20.211'), ('401.20.211.1')"));
    // Paths of one or two parts are left unchanged. Longer ones of different depth collapse to the
    // same 401.20, so the column must allow duplicates.
    CutPathToLevel2(query, QStringLiteral("Cut"), QString(), QStringLiteral("Path"), QStringLiteral("Pos"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path, ',' ORDER BY Path) FROM Cut")),
              QStringLiteral("401,401.20,401.20,401.20"));
}
