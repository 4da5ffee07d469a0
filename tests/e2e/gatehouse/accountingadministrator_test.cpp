#include "tests/admin/gui/admstart.h"
#include "tests/e2e/gatehouse/adminday.h"
#include "tests/e2e/players.h"

#include "libmain/settings/aliasfile.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

namespace {

// The administrator's part of the accounting month: Gatehouse on the
// organisation's database, whose owner she logs in as. It runs only in the
// process the accountant's play starts for it (hence disabled in any other
// run).
class AccountingAdministrator : public AdmStartTest, protected GatehouseHands {
protected:
    AccountingAdministrator() : AdmStartTest(qEnvironmentVariable(kAdministratorJoinVariable)) {}
    void SetUp() override
    {
        AdmStartTest::SetUp();
        // Her computer names the database by an alias of her own too, in
        // the alias file the program reads, which the query window offers.
        QStringList params;
        const PgParams database = db_.Params();
        for (auto it = database.begin(); it != database.end(); ++it)
            params << it.key() + u'=' + it.value();
        WriteAlias(kAlias, params);
    }
    void TearDown() override
    {
        EXPECT_TRUE(clerk_.Surprises().isEmpty()) << clerk_.Surprises().join(u',').toStdString();
        EXPECT_TRUE(clerk_.AllDone()) << clerk_.Pending().join(u',').toStdString();
        AdmStartTest::TearDown();
    }
    // "Утилиты" > "Выполнение запросов": she chooses the database's alias
    // in the window, types the statement and runs it (Ctrl+E), then leaves
    // by "Файл" > "Выход" (a typed script keeps the window from Esc). What
    // the window's result pane said.
    QString RunInQueryWindow(const QString& statement, const char* shot)
    {
        QString title;
        QString result;
        clerk_.On(QStringLiteral("formSqlExec"), [&](QWidget* w) {
            auto* console = qobject_cast<TformSqlExec*>(w);
            ASSERT_NE(console, nullptr);
            QApplication::setActiveWindow(console);
            Clerk::Pick(console, "eAliases", kAlias);
            title = console->windowTitle();
            console->eSql()->setFocus();
            TypeText(console->eSql(), statement);
            Clerk::Key(console->eSql(), Qt::Key_E, Qt::ControlModifier);
            result = console->eRes()->toPlainText();
            Shot(*console, shot);
            Clerk::ClickMenuItem(console->MainMenu(), "nExit");
        });
        Choose("nSqlExec");
        EXPECT_EQ(title, QStringLiteral("Выполнение запросов"));
        return result + dialogs_.MessageTexts().join(u'|');
    }
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    const QString kAlias = QStringLiteral("Бухгалтерия");
    Clerk clerk_;
};
using DISABLED_AccountingAdministrator = AccountingAdministrator;

} // namespace

// The organisation's first day, before anyone starts Wagebook. The right
// "RUZ" > "Текущий", the RUZ a user works in, is in every database, its
// values the short names of the city's branches: she grants it in each
// accountant's rights ("Доступы" > "Пользователи", "Изменить доступ",
// "Изменить", the check list of the card "Доступ"): the head RUZ "Город"
// to both, and the Excel reports' set-up to the accountant.
TEST_F(DISABLED_AccountingAdministrator, grants_the_accountants_the_head_ruz_and_the_excel_reports)
{
    Open();
    // The group row, and the right of a set of the branches 1 to 20 the
    // database lists, with no default.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(COALESCE(Path, '') || '|' || Name || '|' || Kind || '|'"
                                  " || COALESCE(VarLst, '') || '|' || COALESCE(DefVal, '') || '|' || IsGrp, ','"
                                  " ORDER BY IsGrp DESC) FROM DefRights WHERE Path='RUZ' OR (Name='RUZ' AND IsGrp=1)")),
              QStringLiteral("|RUZ|0|||1,RUZ|Текущий|3|Центр.;Железн.;Заельц.;Калин.;Дзержин.;Октябрь.;Ленин.;Киров.;"
                             "Первомай.;Совет.;Клещиха;Город||0"));

    Choose("NUsers");
    auto* users = Child<TGridUsrList>();
    ASSERT_NE(users, nullptr);
    const QStringList excelReports{QStringLiteral("Просмотр"),  QStringLiteral("Добавление"),
                                   QStringLiteral("Изменение"), QStringLiteral("Удаление"),
                                   QStringLiteral("Импорт"),    QStringLiteral("Экспорт")};
    TGridUsrRight* rights = RightsOf(*users, QStringLiteral("ShrName"), QStringLiteral("kassir"));
    ASSERT_NE(rights, nullptr);
    GiveSetRight(clerk_, *rights, QStringLiteral("RUZ"), QStringLiteral("Текущий"), {QStringLiteral("Город")});
    GiveSetRight(clerk_, *rights, QStringLiteral("Справочники"), QStringLiteral("Excel отчеты"), excelReports);
    // The window shows what it wrote.
    EXPECT_EQ(
        Cell(*rights, RightRow(*rights, QStringLiteral("RUZ"), QStringLiteral("Текущий")), QStringLiteral("Value")),
        QStringLiteral("Город"));
    rights->resize(1000, 400);
    Shot(*rights, "administrator-ruz-grant");
    rights = RightsOf(*users, QStringLiteral("ShrName"), QStringLiteral("kassir2"));
    ASSERT_NE(rights, nullptr);
    GiveSetRight(clerk_, *rights, QStringLiteral("RUZ"), QStringLiteral("Текущий"), {QStringLiteral("Город")});
    rights->close();
    users->close();

    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(u.ShrName || ':' || d.Path || '/' || d.Name || '=' || r.Value, ','"
                                  " ORDER BY u.UsrCode, d.Path) FROM UsrRights r JOIN DefRights d ON d.RKey=r.DefCode"
                                  " JOIN UsrList u ON u.UsrCode=r.Usr WHERE d.Path IN ('RUZ', 'Справочники')")),
              QStringLiteral("kassir:RUZ/Текущий=Город,"
                             "kassir:Справочники/Excel отчеты=Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт,"
                             "kassir2:RUZ/Текущий=Город"));
    // The server finds their RUZ as the programs do: the city's head.
    EXPECT_EQ(
        Text(QStringLiteral(
            "SELECT string_agg(ShrName || '=' || LwCurCou(UsrName::text COLLATE \"default\"), ',' ORDER BY UsrCode)"
            " FROM UsrList WHERE UsrCode IN (1, 2)")),
        QStringLiteral("kassir=20,kassir2=20"));
}

// The accounts of the budget-use analysis, which no window of Wagebook
// edits, written in the query window once the chart is entered.
TEST_F(DISABLED_AccountingAdministrator, writes_the_accounts_of_the_budget_use_analysis_in_the_query_window)
{
    Open();
    const QString said = RunInQueryWindow(QStringLiteral("INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05, Acc40101)"
                                                         " VALUES ('ПЛАН', '304.05', '401.20')"),
                                          "administrator-analysis-accounts");
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(btrim(Plan_Id) || '|' || Acc304_05 || '|' || Acc40101, ',')"
                                  " FROM BuhSetAnIspBud")),
              QStringLiteral("ПЛАН|304.05|401.20"))
        << said.toStdString();
}
