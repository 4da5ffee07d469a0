// The lines of a guarded header (a record's months, a card's retax rows, a
// task's values …) are seen and written only with their header, as an
// outside reviewer finds them through any SQL client; the walk over the
// catalogue keeps the next line table from forgetting its guard, and no
// guard or trigger trusts a session setting a clerk can set.
#include "tests/payroll/clerkonserver.h"

#include <QStringList>

namespace {

// Columns that name a row's header by its key, where the schema keeps no
// foreign key to say so.
const char* const kHeaderKeyColumns = "'hdrcode', 'hcode', 'cardcode', 'zdcode'";

// Unguarded tables whose key-named column leads to no guarded header, each
// reviewed: "table.column" and what the column names.
const QStringList kReviewedUnguardedLinks{
    "buhdoper.hcode",     // an accounting operation of a workplace (no branch)
    "inctypelst.hdrcode", // an income kind of the kinds' book
    "zprlsets.hcode",     // a code whose results give the hours (pay slip settings)
};

// Every table that a foreign key or a key-named column ties to a header:
// "table.column parent", the parent empty where neither a foreign key nor
// the schema's list of headers names one.
const QString kLinksSql = QStringLiteral(
    "WITH links AS ("
    "  SELECT c.relname::text AS tbl, a.attname::text AS col, p.relname::text AS parent"
    "  FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid JOIN pg_class p ON p.oid = k.confrelid"
    "  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.conkey[1]"
    "  WHERE k.contype = 'f' AND c.relnamespace = 'public'::regnamespace"
    "  UNION"
    "  SELECT c.relname::text, a.attname::text, COALESCE("
    "      (SELECT p.relname::text FROM pg_constraint k JOIN pg_class p ON p.oid = k.confrelid"
    "       WHERE k.conrelid = c.oid AND k.contype = 'f' AND a.attnum = ANY (k.conkey) LIMIT 1),"
    "      (SELECT g.ParentTable::text FROM LwRowGuardParent g WHERE g.TableName = c.relname::text), '')"
    "  FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
    "  WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'p')"
    "    AND a.attname::text IN (%1))"
    " SELECT l.tbl, l.col, l.parent,"
    "        COALESCE((SELECT t.relrowsecurity AND EXISTS (SELECT 1 FROM pg_policy y WHERE y.polrelid = t.oid)"
    "                  FROM pg_class t WHERE t.relname = l.tbl AND t.relnamespace = 'public'::regnamespace), false),"
    "        COALESCE((SELECT t.relrowsecurity FROM pg_class t"
    "                  WHERE t.relname = l.parent AND t.relnamespace = 'public'::regnamespace), false),"
    "        l.tbl IN (SELECT TableName FROM LwRowGuardExempt)"
    " FROM links l ORDER BY 1, 2");

// What the walk finds wrong: a line of a guarded header without a guard,
// and a key-named column of an unguarded table whose header nothing names
// and no one reviewed.
QStringList UnguardedLines(PgConnection& super)
{
    const PgResult links = super.Exec(kLinksSql.arg(QLatin1String(kHeaderKeyColumns)));
    QStringList found;
    for (int i = 0; i < links.RowCount(); ++i) {
        const QString link = links.TextAt(i, 0) + u'.' + links.TextAt(i, 1);
        const QString parent = links.TextAt(i, 2);
        const bool guarded = links.ValueAt(i, 3).toBool();
        const bool parentGuarded = links.ValueAt(i, 4).toBool();
        const bool exempt = links.ValueAt(i, 5).toBool();
        if (guarded || exempt)
            continue;
        if (parentGuarded)
            found << QStringLiteral("a line of %1 without a guard: %2").arg(parent, link);
        else if (parent.isEmpty() && !kReviewedUnguardedLinks.contains(link))
            found << QStringLiteral("a header key nothing names: ") + link;
    }
    return found;
}

TEST_F(ClerkOnServer, every_line_of_a_guarded_header_is_guarded_and_every_header_key_leads_somewhere_reviewed)
{
    EXPECT_EQ(UnguardedLines(super), QStringList());
    for (const QString& link : kReviewedUnguardedLinks)
        EXPECT_EQ(super
                      .Exec(QStringLiteral("SELECT count(*) FROM information_schema.columns"
                                           " WHERE table_schema = 'public' AND table_name = '%1'"
                                           " AND column_name = '%2'")
                                .arg(link.section(u'.', 0, 0), link.section(u'.', 1, 1)))
                      .TextAt(0, 0),
                  QStringLiteral("1"))
            << "a reviewed column that is no longer there: " << link.toStdString();

    // A later file's line tables: the walk finds them, and the schema's own
    // routine guards them through their headers.
    super.Exec(QStringLiteral("CREATE TABLE lwt_lines (ID int PRIMARY KEY, HdrCode int REFERENCES IncNdfl6 (ID));"
                              "CREATE TABLE lwt_values (ID int PRIMARY KEY, ZdCode int);"
                              "GRANT SELECT ON lwt_lines, lwt_values TO lw_users"));
    EXPECT_EQ(UnguardedLines(super),
              (QStringList{QStringLiteral("a line of incndfl6 without a guard: lwt_lines.hdrcode"),
                           QStringLiteral("a header key nothing names: lwt_values.zdcode")}));
    super.Exec(QStringLiteral("INSERT INTO LwRowGuardParent (TableName, ColumnName, ParentTable, ParentColumn)"
                              " VALUES ('lwt_values', 'zdcode', 'zpzdn', 'keyzdn');"
                              "SELECT LwGuardAllRows();"
                              "INSERT INTO IncNdfl6 (ID, Reg) VALUES (1, 5), (2, 101);"
                              "INSERT INTO lwt_lines VALUES (1, 1), (2, 2);"
                              "INSERT INTO lwt_values SELECT KeyZdn, KeyZdn FROM ZpZdn"));
    EXPECT_EQ(UnguardedLines(super), QStringList());
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(ID::text, ',') FROM lwt_lines")), QStringLiteral("1"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(v.ID::text, ',') FROM lwt_values v")),
              Seen(QStringLiteral("SELECT string_agg(KeyZdn::text, ',') FROM ZpZdn")));
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM lwt_values")), QStringLiteral("1"));
}

// A trigger or a row guard that asks the session's own settings can be
// turned by any clerk with one SET: none does. (The server's settings, such
// as the session's lock time-out, decide only the session's own waits.)
TEST_F(ClerkOnServer, no_trigger_or_row_guard_trusts_a_session_setting)
{
    EXPECT_EQ(Column(super, QStringLiteral("SELECT p.oid::regprocedure::text FROM pg_proc p"
                                           " WHERE p.pronamespace = 'public'::regnamespace"
                                           "   AND p.prosrc ~* '(current_setting\\s*\\(\\s*''[^'']*\\.|pg_settings)'"
                                           " ORDER BY 1")),
              QStringList());
    EXPECT_EQ(Column(super, QStringLiteral("SELECT c.relname::text || '.' || y.polname FROM pg_policy y"
                                           " JOIN pg_class c ON c.oid = y.polrelid"
                                           " WHERE concat(pg_get_expr(y.polqual, y.polrelid), ' ',"
                                           "              pg_get_expr(y.polwithcheck, y.polrelid))"
                                           "       ~* '(current_setting|pg_settings)' ORDER BY 1")),
              QStringList());
    EXPECT_EQ(Column(super, QStringLiteral("SELECT t.tgname::text FROM pg_trigger t"
                                           " WHERE NOT t.tgisinternal AND pg_get_triggerdef(t.oid) ~* "
                                           "'(current_setting|pg_settings)' ORDER BY 1")),
              QStringList());
}

// Headers of branch 5 (key 1, the clerk's) and of branch 101 (key 2; the
// tasks 1001 and 1002), and a line of each under every kind of header.
class LinesOfHeaders : public ClerkOnServer {
protected:
    void SetUp() override
    {
        ClerkOnServer::SetUp();
        super.Exec(QStringLiteral(
            "INSERT INTO IncIndSved (ID, Reg) VALUES (1, 5), (2, 101);"
            "INSERT INTO IncIndSved3 (ID, Reg) VALUES (1, 5), (2, 101);"
            "INSERT INTO IncIndSved4 (ID, Reg) VALUES (1, 5), (2, 101);"
            "INSERT INTO IncCards (CardKey, IYear, EmpCode, Place) VALUES (1, 2024, 5, 5), (2, 2024, 101, 101);"
            "INSERT INTO IncNdfl6 (ID, Reg) VALUES (1, 5), (2, 101);"
            "INSERT INTO ZpZdn (KeyZdn, EmpCode, Place, NuCode, CalcMY) VALUES"
            " (1001, 5, 5, 100, '2024-03-01'), (1002, 101, 101, 100, '2024-03-01');"
            "INSERT INTO ZpBuhHdr (ID, Place) VALUES (1, 5), (2, 101);"
            "INSERT INTO ZpDenAttHdr (ID, EmpCode) VALUES (1, 5), (2, 101);"
            "INSERT INTO ZpVedomHdr (ID, Reg) VALUES (1, 5), (2, 101)"));
    }
};

struct LineTable {
    const char* table;
    const char* key;     // what tells the lines apart
    const char* columns; // the key and the header's key
    const char* own;     // the line of header 1
    const char* other;   // of header 2
    const char* planted; // a new line under header 2
};

const LineTable kLineTables[] = {
    {"IncIndSvedLst3", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"IncIndSvedLst4", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"IncISStag", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"IncISStag4", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"IncReTax", "i_Key", "i_Key, CardCode", "1, 1", "2, 2", "3, 2"},
    {"IncInvSprav", "ID", "ID, CardCode", "1, 1", "2, 2", "3, 2"},
    {"IncNdfl6Lst", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"IncNdfl6Emp", "MainCode", "MainCode, HdrCode, MainSpr", "1, 1, 3", "2, 2, 3", "3, 2, 3"},
    {"ZpClcVals", "ID", "ID, ZdCode", "1, 1001", "2, 1002", "3, 1002"},
    {"ZpBuhLst", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"ZpDenAttLst", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"ZpDenAttDolg", "ID", "ID, HdrCode", "1, 1", "2, 2", "3, 2"},
    {"ZpVedomLink", "DocCode", "DocCode, HdrCode, DocTable", "1, 1, 'Bill'", "2, 2, 'Bill'", "3, 2, 'Bill'"},
};

// The review's statements as a clerk of branch 5 with no right played
// them: he reads, changes and removes only his branch's lines, and puts
// none under another branch's header; a login the users' list does not
// name sees none at all.
TEST_F(LinesOfHeaders, a_clerk_reaches_only_the_lines_of_the_headers_he_sees_and_a_stranger_none)
{
    TestRole strangerLogin{super, QStringLiteral("lwt_stranger")};
    std::unique_ptr<PgConnection> stranger = Connect(strangerLogin.Name());
    for (const LineTable& t : kLineTables) {
        const QString table = QString::fromLatin1(t.table);
        const QString key = QString::fromLatin1(t.key);
        const QString columns = QString::fromLatin1(t.columns);
        SCOPED_TRACE(t.table);
        super.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3), (%4)")
                       .arg(table, columns, QString::fromLatin1(t.own), QString::fromLatin1(t.other)));
        const QString keys = QStringLiteral("SELECT string_agg(%1::text, ',' ORDER BY %1) FROM %2").arg(key, table);
        EXPECT_EQ(Seen(keys), QStringLiteral("1"));
        EXPECT_EQ(stranger->Exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)).TextAt(0, 0),
                  QStringLiteral("0"));
        EXPECT_EQ(clerk->Exec(QStringLiteral("UPDATE %1 SET %2 = %2").arg(table, key)).RowsAffected(), 1);
        EXPECT_TRUE(RefusedOn(
            Try(*clerk,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, QString::fromLatin1(t.planted))),
            u'"' + table.toLower() + u'"'));
        // Moving his own line under the other branch's header is no way round.
        EXPECT_TRUE(RefusedOn(Try(*clerk, QStringLiteral("UPDATE %1 SET %2 = %3")
                                              .arg(table, columns.section(u',', 1, 1).trimmed(),
                                                   QString::fromLatin1(t.other).section(u',', 1, 1).trimmed())),
                              u'"' + table.toLower() + u'"'));
        EXPECT_EQ(clerk->Exec(QStringLiteral("DELETE FROM %1").arg(table)).RowsAffected(), 1);
        EXPECT_EQ(super.Exec(keys).TextAt(0, 0), QStringLiteral("2"));
    }
}

// A clerk who sees the other branch (its rights list it) reaches its lines
// too: the guard follows the header's, not a branch of its own.
TEST_F(LinesOfHeaders, the_lines_follow_the_headers_sight_when_the_clerk_may_change_the_other_branch)
{
    super.ExecParams(QStringLiteral("INSERT INTO CouHdrRights (Id, UsrCode, Kind) VALUES (1, $1, 1)"), {kClerk});
    super.Exec(QStringLiteral("INSERT INTO CouLstRights (HdrCode, CouCode) VALUES (1, 101)"));
    super.Exec(QStringLiteral("INSERT INTO IncNdfl6Lst (ID, HdrCode) VALUES (1, 1), (2, 2);"
                              "INSERT INTO ZpClcVals (ID, ZdCode) VALUES (1, 1001), (2, 1002)"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM IncNdfl6Lst")),
              QStringLiteral("1,2"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT string_agg(ID::text, ',' ORDER BY ID) FROM ZpClcVals")),
              QStringLiteral("1,2"));
}

} // namespace
