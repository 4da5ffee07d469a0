// The locks of the income program, the framework, the administrator's
// program and the schema's own functions are the server's: a clerk cannot
// stop their work by an advisory lock on the key they used to be, takes a
// work lock only for work he may do, and who waits is told who holds it.
#include "tests/payroll/clerkonserver.h"

namespace {

struct TKindCase {
    const char* Kind;
    // The arguments of the advisory lock the work used to take.
    const char* OldKey;
    // The key the program gives the work lock, as SQL.
    const char* Key;
    // The right of the work (path, name, a value that reaches it, one that
    // does not); no path: every user of the users' list does it.
    const char* Path = nullptr;
    const char* Name = nullptr;
    const char* With = nullptr;
    const char* Without = nullptr;
    bool AdminsOnly = false;
};

const TKindCase kKinds[] = {
    {"IncIndSvedPacks", "hashtext('IncIndSved'), 2026", "2026"},
    {"IncIndSved3Packs", "hashtext('IncIndSved3'), 2026", "2026"},
    {"IncIndSved4Packs", "hashtext('IncIndSved4'), 2026", "2026"},
    {"IncSvedMPacks", "hashtext('IncSvedM'), 2026", "2026"},
    {"PfrSettings", "hashtext('ZpIniFile'), hashtext('Индивидуальные сведения для ПФР')", "0"},
    {"IncLst", "hashtext('IncLst'), 17", "17", "Фискарта", "Налоговая карточка", "Изменение", "Просмотр"},
    {"IncStrahRptLst", "hashtext('IncStrahRptLst'), 202602000", "202602000", "Фискарта",
     "Расчет по аван.платежам по ЕСН", "Изменение", "Просмотр"},
    {"IncRsvRptLst", "hashtext('IncRsvRptLst'), 202602000", "202602000", "Фискарта", "Расчет по аван.платежам по ЕСН",
     "Удаление", "Нет"},
    {"PlReceipt", "hashtext('PlReceipt' || '6f1c2a52-4a55-4c1e-9d0e-3b7c1f0a9e11')",
     "hashtextextended('6f1c2a52-4a55-4c1e-9d0e-3b7c1f0a9e11', 0)"},
    {"IncEsnRptLst", "hashtext('IncEsnRptLst'), 202602000", "202602000", "Фискарта", "Расчет по аван.платежам по ЕСН",
     "Изменение", "Просмотр"},
    {"IncPfrRptLst", "hashtext('IncPfrRptLst'), 202602000", "202602000", "Фискарта", "Расчет по аван.платежам по ЕСН",
     "Удаление", "Нет"},
    {"IncNdfl6", "hashtext('IncNdfl6'), 202602000", "202602000", "Фискарта", "Расчет по аван.платежам по ЕСН",
     "Изменение", "Просмотр"},
    {"Ndfl2Definition", "hashtext('Справка (2-НДФЛ 2015)')", "4", "Фискарта", "Справка о доходах", "Просмотр", "Нет"},
    {"XLReportDefinition", "hashtext('XLReportHdr:' || 'davoruz' || ':' || 'отчет')",
     "hashtextextended('davoruz:отчет', 0)", "Справочники", "Excel отчеты", "Просмотр;Импорт", "Просмотр;Экспорт"},
    {"DbfLoad", "48213, hashtext('zpplace')", "hashtext('zpplace')", nullptr, nullptr, nullptr, nullptr, true},
    {"Restore", "19162, hashtext(current_database())", "0", nullptr, nullptr, nullptr, nullptr, true},
    {"CmpIni", "hashtext('CmpIni'), hashtext('inst\\sect\\val')", "hashtext('inst\\sect\\val')", nullptr, nullptr,
     nullptr, nullptr, true},
};

class WorkLockKinds : public ClerkOnServer {};

TEST_F(WorkLockKinds, a_clerks_advisory_key_stops_no_work_and_a_work_lock_falls_only_to_who_may_do_it)
{
    TestRole stranger{super, QStringLiteral("lwt_stranger")};
    super.Exec(QStringLiteral("GRANT lw_users TO %1").arg(PgQuoteIdent(stranger.Name())));
    std::unique_ptr<PgConnection> outsider = Connect(stranger.Name());
    std::unique_ptr<PgConnection> other = Connect(otherLogin.Name());
    std::unique_ptr<PgConnection> secondAdmin = Connect(adminLogin.Name());
    // The tax card the card kind locks, and the months' report lines, of no
    // branch, so that every user sees them: a key is taken only for a row
    // (a branch) its taker sees.
    super.Exec(QStringLiteral("INSERT INTO IncCards (CardKey, iYear) VALUES (17, 2026)"));
    for (const TKindCase& c : kKinds) {
        SCOPED_TRACE(c.Kind);
        const QString kind = QString::fromUtf8(c.Kind);
        const QString key = QString::fromUtf8(c.Key);
        const auto lockSql = [&](bool nowait) {
            return QStringLiteral("SELECT LwWorkLock('%1', %2%3)").arg(kind, key, nowait ? ", true" : "");
        };
        // Who may not: the clerk without the right, or outside the
        // administrators, or a login the users' list does not name.
        if (c.Path)
            SetRightOf(kClerk, QString::fromUtf8(c.Path), QString::fromUtf8(c.Name), QString::fromUtf8(c.Without));
        PgConnection& refused = c.Path || c.AdminsOnly ? *clerk : *outsider;
        EXPECT_TRUE(RefusalInSession(refused, lockSql(false)).startsWith(QStringLiteral("42501")))
            << lockSql(false).toStdString();

        // The clerk's advisory lock on the old key, in a session of his own,
        // keeps nobody from the work.
        clerk->Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(QString::fromUtf8(c.OldKey)));
        PgConnection& first = c.AdminsOnly ? *admin : *other;
        const QString firstName = c.AdminsOnly ? adminLogin.Name() : otherLogin.Name();
        if (c.Path)
            SetRightOf(kOther, QString::fromUtf8(c.Path), QString::fromUtf8(c.Name), QString::fromUtf8(c.With));
        first.Exec(QStringLiteral("SET lock_timeout = '30s'"));
        first.Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(RefusalInSession(first, lockSql(false)), QString());

        // Another who may do it is told who holds it, at once or after his
        // wait.
        if (c.Path)
            SetRightOf(kClerk, QString::fromUtf8(c.Path), QString::fromUtf8(c.Name), QString::fromUtf8(c.With));
        PgConnection& second = c.AdminsOnly ? *secondAdmin : *clerk;
        second.Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(second.Exec(lockSql(true)).TextAt(0, 0), firstName);
        second.Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
        EXPECT_EQ(RefusalInSession(second, lockSql(false)),
                  QStringLiteral("55P03: Блокировку %1 держит пользователь %2").arg(kind, firstName));
        second.Exec(QStringLiteral("ROLLBACK"));
        first.Exec(QStringLiteral("COMMIT"));
        // Free again once the first's transaction ended.
        second.Exec(QStringLiteral("BEGIN"));
        EXPECT_TRUE(second.Exec(lockSql(true)).IsNullAt(0, 0));
        second.Exec(QStringLiteral("ROLLBACK"));
        clerk->Exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
}

// The schema's own functions that take turns (the rights' roles and every
// change of the rights, the users of a place and of a user book, a
// workstation's settings value): a clerk's advisory lock on their old keys
// stops none of them, and a second administrator is told who holds them.
TEST_F(WorkLockKinds, the_schemas_own_turns_fall_to_no_advisory_key_and_name_their_holder)
{
    super.Exec(QStringLiteral("INSERT INTO DefCmp (Name, IsGrp, Path) VALUES ('inst', '', '\\mod\\');"
                              "INSERT INTO DefIni (Path, Name) VALUES ('\\sect\\', 'val')"));
    struct TCase {
        const char* Lock;
        const char* OldKey;
        const char* Call;
    };
    const TCase cases[] = {
        {"LwSyncRightRoles", "hashtext('LwSyncRightRoles')",
         "SELECT LwSetUserRights(ARRAY[51], ARRAY(SELECT RKey FROM DefRights WHERE Path = 'Фискарта'"
         " AND Name = 'Общая настройка'), 'Просмотр')"},
        {"ZpPlaceUsers", "229, 5", "SELECT ZpSetPlaceUsers(5, ARRAY[51])"},
        {"ZpUserRefUsers", "248, 7", "SELECT ZpSetUserRefUsers(7, '{}')"},
        {"CmpIni", "hashtext('CmpIni'), hashtext(lower('inst\\sect\\val'))",
         "SELECT pIniWrite('mod', 'inst', 'sect', 'val', '1')"},
    };
    std::unique_ptr<PgConnection> secondAdmin = Connect(adminLogin.Name());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lock);
        const QString call = QString::fromUtf8(c.Call);
        clerk->Exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(QString::fromUtf8(c.OldKey)));
        admin->Exec(QStringLiteral("SET lock_timeout = '30s'"));
        admin->Exec(QStringLiteral("BEGIN"));
        EXPECT_EQ(RefusalInSession(*admin, call), QString());
        secondAdmin->Exec(QStringLiteral("BEGIN"));
        secondAdmin->Exec(QStringLiteral("SET LOCAL lock_timeout = '50ms'"));
        EXPECT_EQ(RefusalInSession(*secondAdmin, call), QStringLiteral("55P03: Блокировку %1 держит пользователь %2")
                                                            .arg(QString::fromUtf8(c.Lock), adminLogin.Name()));
        secondAdmin->Exec(QStringLiteral("ROLLBACK"));
        admin->Exec(QStringLiteral("COMMIT"));
        clerk->Exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }
    // What the first wrote stands whole.
    EXPECT_EQ(super.Exec(QStringLiteral("SELECT Value FROM CmpIni WHERE AwpName = 'inst'")).TextAt(0, 0),
              QStringLiteral("1"));
    EXPECT_EQ(super
                  .Exec(QStringLiteral("SELECT r.Value FROM UsrRights r JOIN DefRights d ON d.RKey = r.DefCode"
                                       " WHERE r.Usr = 51 AND d.Path = 'Фискарта' AND d.Name = 'Общая настройка'"))
                  .TextAt(0, 0),
              QStringLiteral("Просмотр"));
    // Nor can a clerk reach these locks by the generic lock: it is no
    // user's.
    clerk->Exec(QStringLiteral("BEGIN"));
    EXPECT_TRUE(RefusalInSession(*clerk, QStringLiteral("SELECT LwSerialLock('ZpPlaceUsers', 5)"))
                    .startsWith(QStringLiteral("42501")));
    admin->Exec(QStringLiteral("BEGIN"));
    EXPECT_EQ(RefusalInSession(*admin, QStringLiteral("SELECT ZpSetPlaceUsers(5, ARRAY[51])")), QString());
    admin->Exec(QStringLiteral("ROLLBACK"));
    clerk->Exec(QStringLiteral("ROLLBACK"));
}

} // namespace
