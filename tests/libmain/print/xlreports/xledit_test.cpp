/*
 * Checks the logic behind the report editor at two levels: pure conversions and script text in
 * tables of cases, then the saving of point bindings against a real database. Parameter defaults
 * go from typed text to a stored form and back to shown text. Bindings go from a list of points
 * through generated SQL into XLReportPoint and are read back by point name. Text with quotes,
 * backslashes and comment signs runs through both, since it ends up inside SQL.
 */
#include "libmain/print/xlreports/xledit.h"

#include "libmain/db/lwquery.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

const QString kNastyText = QStringLiteral("О'Брайен \\ ; -- \"кавычки\"");

// One trip of a default value: typed goes in, stored is expected from it, and shown is expected
// from that stored text rather than from the typed one.
struct DefaultCase {
    int type;
    const char* typed;
    const char* stored;
    const char* shown;
};

// Bad input never fails but falls back by type: an impossible date such as 31.02.2020 becomes
// empty, "12a" becomes 0, and an unknown word for type 4 becomes "Нет". Decimals are typed and
// shown with a comma, stored with a dot and rounded to three places, so "1234,56789" is kept as
// 1234.568. A stored decimal 0 is shown as empty, whereas an integer 0 stays visible.
TEST(XLParamDefaults, typed_text_is_stored_in_the_storage_form_of_its_type_and_shown_back)
{
    const DefaultCase cases[] = {
        {0, "текст ' \\", "текст ' \\", "текст ' \\"},
        {0, "", "", ""},
        {1, "05.12.2020", "05.12.2020", "05.12.2020"},
        {1, "31.02.2020", "", ""},
        {1, "  .  .    ", "", ""},
        {1, "..", "", ""},
        {2, "-17", "-17", "-17"},
        {2, "12a", "0", "0"},
        {3, "1,5", "1.5", "1,5"},
        {3, "1234,56789", "1234.568", "1234,568"},
        {3, "abc", "0", ""},
        {4, "Да", "1", "Да"},
        {4, "Нет", "0", "Нет"},
        {4, "да?", "0", "Нет"},
    };
    for (const DefaultCase& c : cases) {
        const QString stored = XLParamStoredDefault(c.type, QString::fromUtf8(c.typed));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.type << ' ' << c.typed;
        EXPECT_EQ(XLParamShownDefault(c.type, stored), QString::fromUtf8(c.shown)) << c.type << ' ' << c.typed;
    }
    // The shown date typed back unchanged stores the same date.
    EXPECT_EQ(XLParamStoredDefault(1, XLParamShownDefault(1, QStringLiteral("01.03.2024"))),
              QStringLiteral("01.03.2024"));
    EXPECT_EQ(XLParamTypeOf(QStringLiteral("Логический")), 4);
    // An unknown type name counts as text, type 0.
    EXPECT_EQ(XLParamTypeOf(QStringLiteral("другое")), 0);
}

struct ScriptCase {
    int copies;
    bool separated;
    const char* options;
};

// One copy is the default and is left out, as is 0; several options are joined by a semicolon, so
// three copies with the own program give 'Copies=3;Separated=1'.
TEST(XLSavePointsScript, writes_the_copies_only_from_two_and_the_own_program_only_when_set)
{
    const ScriptCase cases[] = {
        {0, false, "''"},
        {1, false, "''"},
        {2, false, "'Copies=2'"},
        {1, true, "'Separated=1'"},
        {3, true, "'Copies=3;Separated=1'"},
    };
    for (const ScriptCase& c : cases) {
        const QStringList script =
            XLSavePointsScript(QStringLiteral("ZP"), 7, {{QStringLiteral("EmpList"), c.copies, c.separated}});
        // A single binding gives nine lines: the DELETE batch closed by GO, then the INSERT batch
        // closed by its own GO.
        ASSERT_EQ(script.size(), 9);
        EXPECT_EQ(script[0], QStringLiteral("DELETE FROM XLReportPoint"));
        EXPECT_EQ(script[1], QStringLiteral("WHERE Arm='ZP' AND RepCode=7"));
        EXPECT_EQ(script[2], QStringLiteral("GO"));
        EXPECT_EQ(script[5], QStringLiteral("  'ZP',7,"));
        EXPECT_EQ(script[6], QStringLiteral("  'EmpList',") + QString::fromLatin1(c.options)) << c.copies;
        EXPECT_EQ(script[8], QStringLiteral("GO"));
    }
}

// The reports are created under a workstation name full of quotes and comment signs, so every
// statement on Arm has to quote it properly.
class XLSavePointsDb : public TwoConnections {
protected:
    int Report(const QString& name)
    {
        return admin
            .ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ($1, $2) RETURNING ID"),
                        {name, kNastyText})
            .ValueAt(0, 0)
            .toInt();
    }
};

TEST_F(XLSavePointsDb, replaces_the_reports_bindings_of_the_workstation_only)
{
    const int mine = Report(QStringLiteral("Мой"));
    const int other = Report(QStringLiteral("Чужой"));
    // Three rows, of which only the first matches both the workstation and the report being saved.
    // The other two differ in one of these each and must survive.
    admin.ExecParams(QStringLiteral("INSERT INTO XLReportPoint (Arm, RepCode, PointID, Options) VALUES "
                                    "($1, $2, 'Old', ''), ('BK', $2, 'Old', ''), ($1, $3, 'EmpList', 'Copies=4')"),
                     {kNastyText, mine, other});
    TLwQuery q(QStringLiteral("A"));
    XLSavePoints(q, kNastyText, mine,
                 {{QStringLiteral("EmpList"), 2, false}, {QStringLiteral("Точка ' ; --"), 1, true}});
    const PgResult rows = admin.Exec(QStringLiteral(
        "SELECT Arm || '|' || RepCode || '|' || PointID || '|' || Options FROM XLReportPoint ORDER BY 1"));
    QStringList got;
    for (int i = 0; i < rows.RowCount(); ++i)
        got << rows.TextAt(i, 0);
    EXPECT_EQ(got, (QStringList{QStringLiteral("BK|%1|Old|").arg(mine),
                                kNastyText + QStringLiteral("|%1|EmpList|Copies=2").arg(mine),
                                kNastyText + QStringLiteral("|%1|Точка ' ; --|Separated=1").arg(mine),
                                kNastyText + QStringLiteral("|%1|EmpList|Copies=4").arg(other)}));

    // The point was saved as "EmpList" and is asked for in lower case, so the lookup ignores case.
    // The copies come back as numbers parsed from the options text.
    const QList<TXLPointReport> reports = XLPointReports(q, kNastyText, QStringLiteral("emplist"));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].Name, QStringLiteral("Мой"));
    EXPECT_EQ(reports[0].Copies, 2);
    EXPECT_EQ(reports[1].ID, other);
    EXPECT_EQ(reports[1].Copies, 4);
}

} // namespace
