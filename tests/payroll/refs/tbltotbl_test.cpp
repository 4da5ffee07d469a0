/*
 * Checks that links between table rows, written to TblToTbl through two connections and counted
 * through admin, stay unique and directed, and that a calculation's child and parent are found
 * from them.
 */
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/refs/tbltotbl.h"
#include "tests/libmain/db/twoconnections.h"

namespace {

class TblLinks : public TwoConnections {
protected:
    int Links() { return admin.Exec(QStringLiteral("SELECT COUNT(*) FROM TblToTbl")).ValueAt(0, 0).toInt(); }
    void Link(TLwQuery& query, const QString& src, int srcId, const QString& dst, int dstId)
    {
        RunQueryLines(&query, false, {TblLinkStatement(src, srcId, dst, dstId)});
    }
};

} // namespace

TEST_F(TblLinks, a_pair_is_linked_once_whoever_links_it)
{
    Link(*qa, QStringLiteral("RefWithC"), 1, QStringLiteral("RefWithC"), 7);
    // Table names match whatever their case, so the second connection's link adds no row; the
    // reversed pair after it is a link of its own.
    Link(*qb, QStringLiteral("REFWITHC"), 1, QStringLiteral("refwithc"), 7);
    EXPECT_EQ(Links(), 1);
    Link(*qb, QStringLiteral("RefWithC"), 7, QStringLiteral("RefWithC"), 1);
    EXPECT_EQ(Links(), 2);
    RunQueryLines(qa.get(), false, TblUnlinkStatement(QStringLiteral("RefWithC"), 1, QStringLiteral("RefWithC"), 7));
    EXPECT_EQ(Links(), 1);
}

TEST_F(TblLinks, a_calculation_knows_its_child_and_parent)
{
    Link(*qa, QStringLiteral("ZpCalcs"), 1, QStringLiteral("ZpCalcs"), 2);
    Link(*qa, QStringLiteral("ZpCalcs"), 2, QStringLiteral("ZpCalcs"), 3);
    // The same number 2 in another table: calculation 2 must still have parent 1, not 9.
    Link(*qa, QStringLiteral("ZpCalcs"), 9, QStringLiteral("RefWithC"), 2);
    struct Case {
        int calc;
        int child;
        int parent;
    };
    for (const Case c : {Case{1, 2, 0}, Case{2, 3, 1}, Case{3, 0, 2}, Case{4, 0, 0}}) {
        // The -1 shows that the function itself writes 0 where there is no relation, as for
        // calculation 4.
        int child = -1;
        int parent = -1;
        EXPECT_TRUE(GetCalcRelations(*qa, c.calc, child, parent));
        EXPECT_EQ(child, c.child) << c.calc;
        EXPECT_EQ(parent, c.parent) << c.calc;
        EXPECT_FALSE(qa->Active());
    }
    // Of two children, the one linked last wins.
    Link(*qa, QStringLiteral("ZpCalcs"), 1, QStringLiteral("ZpCalcs"), 5);
    int child = 0;
    int parent = 0;
    GetCalcRelations(*qa, 1, child, parent);
    EXPECT_EQ(child, 5);
}
