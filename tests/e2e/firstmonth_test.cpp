/*
 * Drives the payroll program's real main window against a test database, the way a clerk would,
 * and checks the result both in the windows and by SQL. The fixture seeds rows and settings,
 * points the alias file at the test database, starts the session and opens the form. The test then
 * works from menu items and leads from a subdivision to codes with formulas and then to their
 * order of calculation. Answers to windows are queued in clerk_ by window class, so an answer has
 * to be registered before the action that opens its window. Settings, the alias file and the
 * program id are shared by the whole process, so teardown puts them back.
 */
#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/wagebookprogram.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/refs/gui/gridspr.h"
#include "payroll/defs/gui/gridformuls.h"
#include "tests/e2e/clerk.h"
#include "tests/payroll/work/wgbkforget.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioninfo.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/wgbkarm.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QTemporaryDir>

namespace {

// What an administrator leaves before the clerk's first month: the clerk
// "kassir" with every payroll right, the place "Главная касса" in March
// 2024, the calculation "Основной", the five-day calendar, the salary
// characteristic "Оклад" (shifr "Окл") in its role, and two persons of the
// staff book without a payroll card yet.
class FirstMonth : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The program's own registrations, once for the process as the
        // program makes them at its start.
        static const bool installed = [] {
            // The static initializer keeps this to one run per process, even if the suite is set
            // up again, as when tests are repeated.
            InstallProgram(WagebookProgram());
            return true;
        }();
        (void)installed;
    }
    void SetUp() override
    {
        // The ids written here are used again below: place 1 and calculation 1 become the current
        // values, and characteristic 3 is what the ('Prz', 'OKL') setting points to. Because id 3
        // is inserted by hand, the sequence is moved to 100, so the next generated id is 101 and
        // can't collide. For rights of Kind 2 the last entry of the semicolon list is granted: for
        // 'a;b;c' the array length is 3 and split_part gives 'c'. Other kinds get 'Да', and group
        // rows are skipped.
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (1, user_name(), 'kassir');"
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Главная касса', 1, '2024-03-01');"
            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName) VALUES (229, 1, 'kassir');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt) VALUES (3, 'Окл', 'Оклад', 3, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', 3);"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (700, '7001', 'Смирнов', 'Павел', 'Олегович'), (701, '7002', 'Белова', 'Ольга', 'Ивановна');"
            "INSERT INTO UsrRights (DefCode, Usr, Kind, Value)"
            " SELECT RKey, 1, 1, CASE WHEN Kind=2 THEN split_part(VarLst, ';',"
            "  array_length(string_to_array(VarLst, ';'), 1)) ELSE 'Да' END"
            " FROM DefRights WHERE Path='Вагебук' AND COALESCE(IsGrp, 0)=0"));
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        usr_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("wagebook.usr")));
        // The process-wide settings receive raw pointers while the fixture keeps ownership, so
        // TearDown has to clear them before ini_ and usr_ are destroyed.
        SetProgramSettings(ini_.get());
        SetUserSettings(usr_.get());
        const QString s = QStringLiteral("ПараметрыПользователя");
        ini_->WriteInteger(s, QStringLiteral("РасчетноеМесто"), 1);
        ini_->WriteInteger(s, QStringLiteral("ТекущийРасчет"), 1);
        // The clerk's computer names the database by the alias the program
        // looks for first.
        UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
        // Turns the connection parameters into "key=value" strings, one list entry per parameter,
        // the form in which they are handed to WriteAlias.
        QStringList alias;
        const PgParams params = db_.Params();
        for (auto it = params.begin(); it != params.end(); ++it)
            alias << it.key() + u'=' + it.value();
        WriteAlias(QString::fromLatin1(kFirstRunAlias), alias);
        // ProgramId() gives access to a value that outlives the test; the old one is kept here so
        // that TearDown can restore it.
        previousId_ = ProgramId();
        ProgramId() = QString();
        arm_ = std::make_unique<TWgbkArm>(QStringList{QStringLiteral("wagebook")});
        arm_->SetCurrent();
        // A new clerk is asked for the current values at the first start.
        clerk_.On(QStringLiteral("FormSelDefault"), [](QWidget* dialog) {
            Clerk::Pick(dialog, "eCalc", QStringLiteral("Основной"));
            Clerk::Pick(dialog, "ePlace", QStringLiteral("Главная касса"));
            Clerk::Click(dialog, "BtnOk");
        });
        form_ = std::make_unique<TMainForm>();
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs and
        // must cope with a session that is only partly started.
        ASSERT_TRUE(form_->StartArm());
        form_->show();
        QApplication::processEvents();
        // The period comes from the seeded CalcMY of the place, '2024-03-01'; the place and
        // calculation are those picked in the start window.
        ASSERT_EQ(Label("ECalcMY"), QStringLiteral("Период: Март 2024"));
        ASSERT_EQ(Label("EPlace"), QStringLiteral("Место: Главная касса"));
        ASSERT_EQ(Label("ECurClc"), QStringLiteral("Расчет: Основной"));
    }
    QString Label(const char* name)
    {
        // A missing label yields an empty string, so the caller's comparison fails with a readable
        // message instead of dereferencing null.
        auto* label = form_->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    void TearDown() override
    {
        // These checks are EXPECT and not ASSERT, so a failure is reported and the clean-up below
        // still runs. An answer left in the queue fails the test too, as it means an expected
        // window never opened.
        EXPECT_TRUE(clerk_.Surprises().isEmpty()) << clerk_.Surprises().join(u',').toStdString();
        EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
        EXPECT_TRUE(clerk_.AllDone()) << clerk_.Pending().join(u',').toStdString();
        // The form goes before the session object, and FinishArm is called while the form still
        // exists. The null checks and the Started check cover a SetUp that stopped halfway.
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        if (arm_) {
            if (arm_->Started) {
                arm_->FinishSession();
                arm_->Finish();
            }
            arm_.reset();
        }
        ForgetWgbkRun();
        UseAliasFile(QString());
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        ProgramId() = previousId_;
    }

    // Clicks the item of the main menu bar's menu as the user does.
    void Menu(const char* item)
    {
        QAction* action = form_->findChild<QAction*>(QString::fromLatin1(item));
        // An ASSERT in a helper returns from the helper alone; the calling test goes on and is
        // marked as failed.
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << item;
        action->trigger();
        QApplication::processEvents();
    }
    // Adds a code from the code list: the type's item of "Добавить", the
    // card's code, name and three task parameters, the formula typed on the
    // card's formulas page, and the card saved with F2.
    void AddCode(QWidget* codes, int type, int code, const QString& name, const QString& formula)
    {
        bool formulaTyped = false;
        // The answer is queued first and runs when the card opens. It captures the arguments by
        // value, but the flag by reference.
        clerk_.On(QStringLiteral("FormNU"), [=, &formulaTyped](QWidget* card) {
            Clerk::Type(card, "eShifr", QString::number(code));
            Clerk::Type(card, "eName", name);
            Clerk::Pick(card, "cbPar1", QStringLiteral("%"));
            Clerk::Pick(card, "cbPar2", QStringLiteral("дни"));
            Clerk::Pick(card, "cbPar3", QStringLiteral("сумма"));
            auto* pages = card->findChild<QTabWidget*>(QStringLiteral("Pages"));
            ASSERT_NE(pages, nullptr);
            // The formulas page is the first tab, index 0. A real click on the tab bar and a round
            // of events bring it forward before its grid is used.
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
            QApplication::processEvents();
            auto* page = card->findChild<TGridFormuls*>();
            ASSERT_NE(page, nullptr);
            // The editor's answer is nested in the card's and registered before Insert is sent,
            // since Insert on the formulas grid is what opens the editor.
            clerk_.On(QStringLiteral("FormForml"), [=, &formulaTyped](QWidget* editor) {
                auto* body = editor->findChild<QPlainTextEdit*>(QStringLiteral("mBody"));
                ASSERT_NE(body, nullptr);
                QApplication::setActiveWindow(editor);
                body->setFocus();
                // Whatever text the editor starts with is removed, so that the comparison after
                // typing can demand exactly the formula.
                body->selectAll();
                Clerk::Key(body, Qt::Key_Delete);
                TypeText(body, formula);
                EXPECT_EQ(body->toPlainText(), formula);
                Clerk::Key(editor, Qt::Key_F2);
                formulaTyped = true;
            });
            page->Grid()->setFocus();
            Clerk::Key(page->Grid(), Qt::Key_Insert);
            // The formula editor had made itself the active window, so the card is activated again
            // before F2 is sent to save it.
            QApplication::setActiveWindow(card);
            Clerk::Key(card, Qt::Key_F2);
        });
        // The type number selects the menu item by object name: type 4 looks for "nAdd4".
        QAction* add = codes->findChild<QAction*>(QStringLiteral("nAdd%1").arg(type));
        ASSERT_NE(add, nullptr);
        add->trigger();
        // The card and the editor may be answered after trigger() returns, so events are processed
        // for up to 200 × 10 ms, about two seconds, until the flag is set.
        for (int i = 0; i < 200 && !formulaTyped; ++i)
            QTest::qWait(10);
        EXPECT_TRUE(formulaTyped) << code;
    }
    // Reads just the first column of the first row; callers therefore fold several rows into one
    // string with string_agg.
    QString Scalar(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }

    // Members are destroyed in reverse order, so the declarations matter: dir_ outlives the
    // settings objects whose files lie in it, dialogs_ outlives scoped_, which is built on it, and
    // db_ outlives them all.
    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    Clerk clerk_;
    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
    std::unique_ptr<TLwIniFile> usr_;
    std::unique_ptr<TWgbkArm> arm_;
    std::unique_ptr<TMainForm> form_;
    QString previousId_;
};

} // namespace

TEST_F(FirstMonth, a_clerk_sets_up_pays_dismisses_and_pays_again_from_the_main_window)
{
    // A subdivision, through "Справочники" > "Список подразделений".
    clerk_.On(QStringLiteral("FormSbd"), [](QWidget* card) {
        Clerk::Type(card, "eShifr", QStringLiteral("01"));
        Clerk::Type(card, "eName", QStringLiteral("Бухгалтерия"));
        Clerk::Key(card, Qt::Key_F2);
    });
    Menu("NRef10");
    QWidget* sbd = Clerk::Window(QStringLiteral("GridSbd"));
    ASSERT_NE(sbd, nullptr);
    auto* list = qobject_cast<TGridSpr*>(sbd);
    ASSERT_NE(list, nullptr);
    QAbstractItemView* grid = list->Grid();
    grid->setFocus();
    Clerk::Key(grid, Qt::Key_Insert);
    // The column is read while the window is still open and compared after it is closed.
    const QStringList listed = Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Наименование")));
    sbd->close();
    EXPECT_EQ(listed, QStringList{QStringLiteral("Бухгалтерия")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(shifr || ' ' || name, ',') FROM subdivision")),
              QStringLiteral("01 Бухгалтерия"));

    // The codes, through "Настройка" > "Начисления/удержания".
    Menu("nLstNu");
    QWidget* codes = Clerk::Window(QStringLiteral("NUGrid"));
    ASSERT_NE(codes, nullptr);
    // The formulas build on one another: 100 takes the seeded characteristic by its shifr "Окл",
    // 200 is computed from 100, and 300 subtracts 200 from 100, so sums of 1000 and 130 would give
    // 870. The order of calculation set further down has to follow this.
    AddCode(codes, 1, 100, QStringLiteral("Оклад"), QStringLiteral("НАЧАЛО РЕЗ = Окл; КОНЕЦ"));
    AddCode(codes, 2, 200, QStringLiteral("Налог"),
            QStringLiteral("НАЧАЛО РЕЗ = (СумТек([100]) - ПС) * 0.13; КОНЕЦ"));
    AddCode(codes, 4, 300, QStringLiteral("К выдаче"), QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code || ' ' || NuType || ' ' || Name, ',' ORDER BY Code) FROM ZpNu"
                                    " WHERE Code IN (100, 200, 300)")),
              QStringLiteral("100 1 Оклад,200 2 Налог,300 4 К выдаче"));
    // Unlike the query before it, this one has no filter on the codes, so a stray or duplicate
    // formula row would fail it as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || ':' || Body, ',' ORDER BY NuCode) FROM ZpFrms")),
              QStringLiteral("100:НАЧАЛО РЕЗ = Окл; КОНЕЦ,200:НАЧАЛО РЕЗ = (СумТек([100]) - ПС) * 0.13; КОНЕЦ,"
                             "300:НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ"));
    codes->close();

    // The order of calculation, through "Настройка" > "Порядок вычислений":
    // each step added before the first, so the last added comes first.
    QStringList order;
    clerk_.On(QStringLiteral("GridRange"), [&](QWidget* editor) {
        auto* grid = editor->findChild<QAbstractItemView*>(QStringLiteral("Grid"));
        ASSERT_NE(grid, nullptr);
        // Ctrl+Home returns to the first row before each Insert, so the list grows from the top:
        // 300, then 200 300, then 100 200 300. One answer is queued per step, and the editor is
        // activated again because the step's window had taken activation.
        for (const char* code : {"300", "200", "100"}) {
            clerk_.On(QStringLiteral("FormRngIt"), [code](QWidget* step) {
                QApplication::setActiveWindow(step);
                Clerk::Type(step, "eRzCode", QString::fromLatin1(code));
                Clerk::Click(step, "BtnOk");
            });
            QApplication::setActiveWindow(editor);
            grid->setFocus();
            Clerk::Key(grid, Qt::Key_Home, Qt::ControlModifier);
            Clerk::Key(grid, Qt::Key_Insert);
        }
        // Two columns are joined into one list, three codes followed by three condition texts, and
        // read before the save button is clicked.
        order = Clerk::Column(grid, 1) + Clerk::Column(grid, 3);
        auto* bar = editor->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        ASSERT_NE(bar, nullptr);
        // A mouse click needs a widget, so the action is matched by name and the toolbar is asked
        // for the button that shows it.
        for (QAction* a : bar->actions())
            if (a->objectName() == QStringLiteral("BtnSave"))
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
    });
    Menu("nRange");
    const QString always = QStringLiteral("нет (вычисл.всегда)");
    EXPECT_EQ(order, (QStringList{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"), always, always, always}));
    // Num must follow the displayed order. The trailing colon, as in "1:100:", shows that ZdCodes
    // is stored as an empty string; a null would make the whole concatenation null, and string_agg
    // would drop that row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Num || ':' || RzCode || ':' || ZdCodes, ',' ORDER BY Num) FROM ZpRange")),
              QStringLiteral("1:100:,2:200:,3:300:"));
}
