/*
 * Checks that the income record classes have a field for each column listed here when they are
 * built over the test database. A case pairs a factory with a space-separated list of columns; the
 * loop builds the record and looks up each name. The second test shows that the fields follow the
 * real table, so code using an optional column has to be ready for a null from FindField.
 */
#include "davoruz/core/increcords.h"
#include "libmain/records/fldrec.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using IncRecordsTest = IncDatabaseTest;

// The lists are a lower bound: a column that a table has beyond its list does not fail the test.
TEST_F(IncRecordsTest, every_income_table_opens_with_the_columns_the_program_uses)
{
    const QString db = database_.DatabaseName();
    const struct {
        // A factory delays construction until the loop, so one record at a time exists. Those that
        // need the database name capture a copy of it.
        std::function<std::unique_ptr<TTableRec>()> make;
        const char* columns;
    } cases[] = {
        {[] { return std::make_unique<TIncCardsRec>(); },
         "CardKey CardNum iYear Place Reg MainSpr MainCode TabNum iFamily Inn StNom RefCode DocNum GniCode DdcRights "
         "ChildCnt InfNum CNO OtvCode PostOtvCode"},
        {[] { return std::make_unique<TIncDocRec>(); },
         "DocKey CardCode NumReg Packet FlgDir EmpDocCode SenderKPPU BasicTaxBase TaxCalc DutyOrg AllSumDedProp "
         "ESVonBuild"},
        {[] { return std::make_unique<TIncInvSpravRec>(); }, "ID CardCode Num Dat Srok GrInv"},
        {[db] { return std::make_unique<TIncNdfl6Rec>(db); }, "ID CalcMY Number Korr Cnt SumDox SumDed SumTax Comm"},
        {[db] { return std::make_unique<TIncNdfl6LstRec>(db); }, "ID HdrCode DateDox DateUd DatePer VedCode"},
        {[db] { return std::make_unique<TSocPayRec>(db); }, "ID RepMY RegDate PaySum PayType Comm"},
        {[db] { return std::make_unique<TIndSvedRec>(db); }, "ID CardCode Kvart BolDays NakSum DopSum Reg"},
        {[db] { return std::make_unique<TIndSvedRec3>(db); }, "ID AllSum StrSum Reg"},
        {[db] { return std::make_unique<TIndSvedLstRec3>(db); }, "ID HdrCode iMonth AllSum StrSum"},
        {[db] { return std::make_unique<TIndSvedRecM>(db); }, "ID iMonth INN LstSum Reg"},
        {[db] { return std::make_unique<TIndSvedRec4>(db); }, "ID Kvart BezMonths StrSum Reg"},
        {[db] { return std::make_unique<TIndSvedLstRec4>(db); }, "ID HdrCode BaseSum PrevSum"},
        {[db] { return std::make_unique<TISStagRec>(db); }, "ID HdrCode BegDate EndDate CodUsl"},
        {[db] { return std::make_unique<TISStag4Rec>(db); }, "ID HdrCode CodUsl"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TTableRec> rec = c.make();
        // Names are split at single spaces, so a doubled space would produce an empty name. EXPECT
        // lets the loop go on, and one run reports every missing column.
        for (const QString& column : QString::fromLatin1(c.columns).split(u' '))
            EXPECT_NE(rec->FindField(column), nullptr) << rec->TableName().toStdString() << "." << column.toStdString();
    }
}

TEST_F(IncRecordsTest, a_certificate_without_the_optional_column_has_no_such_field)
{
    // The schema has the error mark; an older database may lack it.
    Exec(QStringLiteral("ALTER TABLE IncDocs DROP COLUMN Bad"));
    // Built after the DROP, so the record meets a table that already lacks the column.
    TIncDocRec withoutBad;
    EXPECT_EQ(withoutBad.FindField(QStringLiteral("Bad")), nullptr);
}

} // namespace
