// Two clerks saving a posting configuration row of the same attributes at
// once: the second checks only after the first one's commit.
#include "payroll/work/cfgprovmatch.h"

#include "platform/pg/pgconnection.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"

#include <thread>

namespace {

class CfgProvLock : public PayrollDatabaseTest {};

TEST_F(CfgProvLock, a_second_clerk_checking_the_same_attributes_meanwhile_finds_the_first_ones_row)
{
    TCfgProvKey key;
    key.NuCode = 100;
    key.Kat = 3;
    PgConnection& mine = database_.Connection();
    PgConnection other;
    other.Open(db_.Params());
    mine.Begin();
    LockCfgProv(mine);
    ASSERT_FALSE(CfgProvTaken(mine, key, 0, true));
    mine.Exec(QStringLiteral("INSERT INTO ZpCfgProv (NuCode, Kat, Deb, Cre) VALUES (100, 3, '401', '302')"));
    bool taken = false;
    std::thread clerk([&] {
        other.Begin();
        LockCfgProv(other);
        taken = CfgProvTaken(other, key, 0, true);
        other.Rollback();
    });
    WaitUntilBlocked(db_.Connection(), other.BackendPid());
    mine.Commit();
    clerk.join();
    EXPECT_TRUE(taken);
}

} // namespace
