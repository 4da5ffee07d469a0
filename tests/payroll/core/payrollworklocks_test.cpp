// The payroll's work that takes turns locks through the server only: a
// clerk's advisory lock on a key the programs once used stops nobody, a
// clerk without the right of the work cannot take its lock, and whoever
// may do the work still takes turns with the others, told who holds it.
#include "tests/payroll/clerkonserver.h"

#include <vector>

namespace {

struct WorkLockCase {
    const char* kind;
    // The lock's key, an SQL expression.
    const char* key;
    // The arguments of the advisory lock the programs took before.
    const char* oldKey;
    // The right of the work and its values without and with it; none for
    // work every user does.
    const char* right;
    const char* without;
    const char* with;
};

const std::vector<WorkLockCase> kRightsWork{
    {"ZpCalcEmp", "8", "23107, 8", "Запуск расчета", "Нет", "Да"},
    {"ZpCalcEmp", "8", "23107, 8", "Изменение задания", "Нет", "Да"},
    {"ZpIniFile.NU", "0", "hashtext('ZpIniFile'), hashtext('NU')", "Общая настройка", "Нет", "Да"},
    {"ZpIniFile.NU", "0", "hashtext('ZpIniFile'), hashtext('NU')", "Настройка расчетов", "Нет", "Да"},
    {"ZpIniFile.CalcOtherCfg", "0", "hashtext('ZpIniFile'), hashtext('CalcOtherCfg')", "Настройка расчетов", "Нет",
     "Да"},
    {"ZpBankExportHdr.RegNum", "0", "hashtext('ZpBankExportHdr.RegNum')", "Перевод на пласт. карточки", "Просмотр",
     "Просмотр;Добавление"},
    // A year's sheets of no branch (the last three digits), which both users
    // see: a branch's key is locked only by one who sees the branch.
    {"LSHPVed.VedNum", "2024000", "hashtext('LSHPVed.VedNum'), 2024000", "Платежные ведомости", "Просмотр",
     "Просмотр;Добавление"},
    {"LSHPVed.Generate", "9", "hashtext('LSHPVed.Generate'), 9", "Платежные ведомости", "Просмотр",
     "Просмотр;Добавление"},
    {"ZpDataImport", "0", "19543, 1420", "Восстановление системных настр", "Нет", "Да"},
    {"ZpDataImport", "0", "19543, 1420", "Импорт RUZ", "Нет", "Да"},
};

const std::vector<WorkLockCase> kEveryUsersWork{
    {"ZpIniFile.Prz", "0", "hashtext('ZpIniFile'), hashtext('Prz')", nullptr, nullptr, nullptr},
    {"ZpIniFile.РазрТабл", "0", "hashtext('ZpIniFile'), hashtext('РазрТабл')", nullptr, nullptr, nullptr},
    {"ZpIniFile.Печать перечислений", "0", "hashtext('ZpIniFile'), hashtext('Печать перечислений')", nullptr, nullptr,
     nullptr},
    {"ZpIniFile.BEOptions", "0", "hashtext('ZpIniFile.BEOptions')", nullptr, nullptr, nullptr},
    {"ZpIniFile.ZpNomSprav", "0", "hashtext('ZpIniFile'), hashtext('ZpNomSprav')", nullptr, nullptr, nullptr},
    {"ZpVedomHdr.NumVed", "hashtext('ПОЧ')", "hashtext('ZpVedomHdr'), hashtext('ПОЧ')", nullptr, nullptr, nullptr},
    {"plp.NumDoc", "0", "hashtext('plp'), 0", nullptr, nullptr, nullptr},
    {"ZpCfgProv", "0", "hashtext('ZpCfgProv')", nullptr, nullptr, nullptr},
    {"ZpReeFss.ReeXml_No", "hashtext('e_1')", "hashtext('e_1')", nullptr, nullptr, nullptr},
    {"BuhAnIspBud", "20241 * 4294967296 + 0", "hashtext('BuhAnIspBud20241'), 0", nullptr, nullptr, nullptr},
};

class PayrollWorkLocks : public ClerkOnServer {
protected:
    QString Lock(const WorkLockCase& c, bool nowait) const
    {
        return QStringLiteral("SELECT LwWorkLock('%1', %2, %3)")
            .arg(QString::fromUtf8(c.kind), QString::fromUtf8(c.key),
                 nowait ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The clerk takes the old key in a session lock of his own, as the
    // review did; the other user, doing the work, is not stopped by it.
    void OldKeyStopsNobody(const WorkLockCase& c, PgConnection& worker)
    {
        clerk->Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(QString::fromUtf8(c.oldKey)));
        worker.Exec(QStringLiteral("BEGIN"));
        EXPECT_TRUE(worker.Exec(Lock(c, true)).IsNullAt(0, 0));
    }
    // The clerk, who may do the work, finds it held by the other user:
    // without waiting he is told who, and a wait past his time-out ends in
    // the refusal that names him; after the other's commit he takes it.
    void TakesTurnsWith(const WorkLockCase& c, PgConnection& worker)
    {
        clerk->Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(clerk->Exec(Lock(c, true)).TextAt(0, 0), otherLogin.Name());
        clerk->Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
        QString refusal;
        try {
            clerk->Exec(Lock(c, false));
        } catch (const EPgError& e) {
            refusal = e.SqlState() + QStringLiteral(": ") + e.Primary();
        }
        EXPECT_EQ(refusal, QStringLiteral("55P03: Блокировку %1 держит пользователь %2")
                               .arg(QString::fromUtf8(c.kind), otherLogin.Name()));
        clerk->Exec(QStringLiteral("ROLLBACK"));
        worker.Exec(QStringLiteral("COMMIT"));
        clerk->Exec(QStringLiteral("BEGIN"));
        EXPECT_TRUE(clerk->Exec(Lock(c, true)).IsNullAt(0, 0));
        clerk->Exec(QStringLiteral("ROLLBACK"));
    }
};

TEST_F(PayrollWorkLocks, a_clerk_without_the_right_of_the_work_can_neither_take_its_lock_nor_stop_it)
{
    // An employee and a place of no branch, which both users see: a key
    // that stands for a row is locked only by one who sees it.
    super.Exec(
        QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, CalcMY) VALUES (9, '09', 'Общее', '2024-03-01');"
                       "INSERT INTO ZpEmp (KeyEmp, TabNum, Place) VALUES (8, '8001', 9)"));
    std::unique_ptr<PgConnection> worker = Connect(otherLogin.Name());
    for (const WorkLockCase& c : kRightsWork) {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.right);
        const QString right = QString::fromUtf8(c.right);
        SetRightValue(right, QString::fromUtf8(c.with), kOther);
        SetRightValue(right, QString::fromUtf8(c.without));
        OldKeyStopsNobody(c, *worker);
        EXPECT_TRUE(Try(*clerk, Lock(c, true)).value_or(QString()).startsWith(QStringLiteral("42501: ")));
        EXPECT_TRUE(Try(*clerk, QStringLiteral("SELECT LwWorkLocks('%1', ARRAY[%2]::bigint[])")
                                    .arg(QString::fromUtf8(c.kind), QString::fromUtf8(c.key)))
                        .value_or(QString())
                        .startsWith(QStringLiteral("42501: ")));
        // With the right he takes turns with the other user.
        SetRightValue(right, QString::fromUtf8(c.with));
        TakesTurnsWith(c, *worker);
        SetRightValue(right, QString::fromUtf8(c.without));
        SetRightValue(right, QString::fromUtf8(c.without), kOther);
        clerk->Exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
}

TEST_F(PayrollWorkLocks, the_lock_of_every_users_work_falls_to_no_advisory_key_and_names_its_holder)
{
    std::unique_ptr<PgConnection> worker = Connect(otherLogin.Name());
    for (const WorkLockCase& c : kEveryUsersWork) {
        SCOPED_TRACE(c.kind);
        OldKeyStopsNobody(c, *worker);
        TakesTurnsWith(c, *worker);
        clerk->Exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
}

} // namespace
