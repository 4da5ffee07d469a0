#pragma once

#include "tests/e2e/wagebook/firstmonth.h"
#include "tests/e2e/wagebook/placecard.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridtools.h"
#include "libmain/print/gui/officefiles.h"
#include "payroll/accounting/gui/menubuh.h"
#include "payroll/accounting/gui/optemplatewindows.h"
#include "payroll/accounting/reports/gui/accreportwindow.h"
#include "tests/support/listclicks.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>

// The accountant of the place, who keeps the books of the clerk's month:
// she enters the chart of accounts "ПЛАН" with the accounts of the
// payroll, the budget classification code, the journal of the settlements
// with the staff and an operation template for each kind of result (their
// lines carry the budget classification and the economic code), then the
// posting configuration, all through the windows of "Бухгалтерия". Her
// RUZ, the place's and the accounts the budget-use analysis reads are the
// administrator's, who sets them in Gatehouse and on the place's card in
// Wagebook. The accountant works in the same program as the clerk, on a
// central server that the chief accountant reaches from a program of her
// own.
class AccountantDesk : public FirstMonthOnCentralServer {
protected:
    // The budget classification code of the salary's postings.
    static constexpr const char* kCbc = "07020000000000000111";

    void Seed() override
    {
        FirstMonthOnCentralServer::Seed();
        if (!Joined().isEmpty())
            return;
        // The organisation's first day: the chief accountant, who closes the
        // months later, has her login and her place too; the database's first
        // start registered its administrator and made the place a payroll's.
        // Before either accountant starts Wagebook, the administrator grants
        // both, in Gatehouse, the head RUZ "Город", where the chart of
        // accounts is kept, and the accountant the Excel reports' set-up;
        // then, in Wagebook, she puts the place into the head RUZ on its card.
        // A program takes its rights when it connects, and the place's RUZ
        // when the place becomes current.
        MakeSecondClerk();
        db_.Connection().Exec(PlaceUserSql(3, db_.Params().value(QStringLiteral("user")), QStringLiteral("admin"))
                              + QStringLiteral(";UPDATE ZpPlace SET Type='ВАГЕБУК' WHERE KeyPlc=1"));
        QProcess administrator;
        StartPlayer(administrator, TPlayProgram::Gatehouse,
                    {{QString::fromLatin1(kAdministratorJoinVariable), db_.Name()}},
                    QStringLiteral("DISABLED_AccountingAdministrator.grants_*"));
        AwaitPlayer(administrator, 180000);
        QProcess placeCard;
        StartPlaceCard(placeCard, db_.Name(), QStringLiteral("20 - Город"), {});
        AwaitPlayer(placeCard, 180000);
        // The card wrote the place's RUZ and kept its users.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Reg || ':' || (SELECT string_agg(s.UsrName, ',' ORDER BY s.UsrName)"
                                        " FROM UsrSet s WHERE s.SprCode=229 AND s.AtrCode=1) FROM ZpPlace"
                                        " WHERE KeyPlc=1")),
                  QStringLiteral("20:admin,kassir,kassir2"));
    }
    static constexpr const char* kSalaryJournal = "6 - Журнал операций расчетов по оплате труда";

    // "Бухгалтерия" > "Проводки", "Справочники": what the chart "ПЛАН"
    // holds for the payroll, entered as the accountant enters it.
    void SetUpTheBooks()
    {
        TmenuBuh* desk = OpenAccounting();
        ASSERT_NE(desk, nullptr);
        AddBudgetClassification(desk);
        AddAccounts(desk);
        AddSalaryJournal(desk);
        AddOperationTemplates(desk);
        desk->close();
    }
    // The book of the accounting window's item ("Справочники"): in its
    // list, Ins once for each fill, which fills the card that comes before
    // F2 saves it; the list is pictured and left with Escape.
    void AddInBook(TmenuBuh* desk, const char* item, const char* list, const char* card,
                   const QList<Clerk::Action>& fills, const char* shot)
    {
        clerk_.On(QString::fromLatin1(list), [this, card, fills, shot](QWidget* w) {
            auto* book = qobject_cast<TGridSpr*>(w);
            ASSERT_NE(book, nullptr);
            for (const Clerk::Action& fill : fills) {
                clerk_.On(QString::fromLatin1(card), [fill](QWidget* opened) {
                    QApplication::setActiveWindow(opened);
                    fill(opened);
                    QApplication::setActiveWindow(opened);
                    Clerk::Key(opened, Qt::Key_F2);
                });
                book->Grid()->setFocus();
                Clerk::Key(book->Grid(), Qt::Key_Insert);
            }
            Shot(*book, shot);
            Clerk::Key(book, Qt::Key_Escape);
        });
        ChooseItem(desk, "nBuhRefs", item);
    }
    // "Коды бюджетной классификации": the code of the salary's postings.
    void AddBudgetClassification(TmenuBuh* desk)
    {
        AddInBook(desk, "nBuhCbc", "GridCbcRef", "FormCbcRef", {[](QWidget* card) {
                      Clerk::Type(card, "eShifr", QString::fromLatin1(kCbc));
                      Clerk::Type(card, "eName", QStringLiteral("Фонд оплаты труда учреждений"));
                  }},
                  "accountant-kbk");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Shifr || ' ' || Name, ',') FROM CBCRef")),
                  QString::fromLatin1(kCbc) + QStringLiteral(" Фонд оплаты труда учреждений"));
    }
    // "План счетов": each synthetic account with Ins on the chart's first
    // level, its sub-account with Ins inside it (Ctrl+PgDn in, Ctrl+PgUp
    // out), where the sub-account takes its kind from the account.
    void AddAccounts(TmenuBuh* desk)
    {
        struct Account {
            const char* shifr;
            const char* name;
            const char* kind;
            const char* sub;
            const char* subName;
        };
        clerk_.On(QStringLiteral("GridPlan"), [this](QWidget* w) {
            auto* chart = qobject_cast<TGridSpr*>(w);
            ASSERT_NE(chart, nullptr);
            QAbstractItemView* grid = chart->Grid();
            for (const Account& a : {Account{"302", "Расчеты по принятым обязательствам", "Пассивный", "11",
                                             "Расчеты по заработной плате"},
                                     Account{"303", "Расчеты по платежам в бюджеты", "Пассивный", "01",
                                             "Расчеты по налогу на доходы физических лиц"},
                                     Account{"304", "Прочие расчеты с кредиторами", "Активно-пассивный", "05",
                                             "Расчеты по платежам из бюджета"},
                                     Account{"401", "Финансовый результат", "Активно-пассивный", "20",
                                             "Расходы текущего финансового года"}}) {
                clerk_.On(QStringLiteral("FormPlan"), [a](QWidget* card) {
                    QApplication::setActiveWindow(card);
                    Clerk::Type(card, "eShifr", QString::fromLatin1(a.shifr));
                    Clerk::Type(card, "eName", QString::fromUtf8(a.name));
                    auto* hasSub = Clerk::Find<QCheckBox>(card, "ETypeSub");
                    ASSERT_NE(hasSub, nullptr);
                    hasSub->setFocus();
                    QTest::keyClick(hasSub, Qt::Key_Space);
                    Clerk::Pick(card, "ETypeBalance", QString::fromUtf8(a.kind));
                    Clerk::Pick(card, "ESrcFin", QStringLiteral("Бюджет"));
                    Clerk::Key(card, Qt::Key_F2);
                });
                grid->setFocus();
                Clerk::Key(grid, Qt::Key_Insert);
                clerk_.On(QStringLiteral("FormPlan"), [a](QWidget* card) {
                    QApplication::setActiveWindow(card);
                    Clerk::Type(card, "eShifr", QString::fromLatin1(a.sub));
                    Clerk::Type(card, "eName", QString::fromUtf8(a.subName));
                    Clerk::Key(card, Qt::Key_F2);
                });
                ClickListRow(*chart, ListRowOf(*chart, QStringLiteral("Path"), QString::fromLatin1(a.shifr)));
                Clerk::Key(grid, Qt::Key_PageDown, Qt::ControlModifier);
                Clerk::Key(grid, Qt::Key_Insert);
                Clerk::Key(grid, Qt::Key_PageUp, Qt::ControlModifier);
            }
            Shot(*chart, "accountant-chart");
            Clerk::Key(chart, Qt::Key_Escape);
        });
        ChooseItem(desk, "nBuhRefs", "nBuhPlan");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Path || ':' || TypeSub || ':' || TypeBalance || ':'"
                                        " || COALESCE(TypeSaldo, 0) || ':' || COALESCE(SrcFin, 0) || ':' || Name, ','"
                                        " ORDER BY Path COLLATE \"C\") FROM buhplan WHERE Plan_Id='ПЛАН'")),
                  QStringLiteral("302:1:1:0:1:Расчеты по принятым обязательствам,"
                                 "302.11:0:1:0:1:Расчеты по заработной плате,"
                                 "303:1:1:0:1:Расчеты по платежам в бюджеты,"
                                 "303.01:0:1:0:1:Расчеты по налогу на доходы физических лиц,"
                                 "304:1:2:0:1:Прочие расчеты с кредиторами,"
                                 "304.05:0:2:0:1:Расчеты по платежам из бюджета,"
                                 "401:1:2:0:1:Финансовый результат,"
                                 "401.20:0:2:0:1:Расходы текущего финансового года"));
    }
    // "Журналы операций": the journal of the settlements with the staff,
    // on account 302.
    void AddSalaryJournal(TmenuBuh* desk)
    {
        AddInBook(desk, "nBuhZho", "GridZho", "FormZho", {[](QWidget* card) {
                      Clerk::Type(card, "eShifr", QStringLiteral("6"));
                      Clerk::Type(card, "eName", QStringLiteral("Журнал операций расчетов по оплате труда"));
                      Clerk::Type(card, "EAcc", QStringLiteral("302"));
                  }},
                  "accountant-journals");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(btrim(Plan_Id) || '|' || Shifr || '|' || Name || '|' || Acc,"
                                        " ',') FROM BUHZHO")),
                  QStringLiteral("ПЛАН|6|Журнал операций расчетов по оплате труда|302"));
    }
    // "Шаблоны операций", for each kind of result: the template and, on its
    // page "Шаблоны проводок" (Ins), its one line: the posting's debit and
    // credit as the posting configuration gives them ("ДБ", "КР"), the
    // salary's budget classification and economic code on both sides, the
    // text of the posting and the journal of the settlements with the staff.
    void AddOperationTemplates(TmenuBuh* desk)
    {
        struct Template {
            const char* shifr;
            const char* name;
            const char* text;
        };
        QList<Clerk::Action> fills;
        for (const Template& t : {Template{"ЗП", "Начислена заработная плата", "Начислена зарплата"},
                                  Template{"НДФЛ", "Удержан налог", "Удержан НДФЛ"},
                                  Template{"ВЫП", "Выплачена заработная плата", "Выплачена зарплата"}})
            fills << [this, t](QWidget* w) {
                auto* card = qobject_cast<TFormHbo*>(w);
                ASSERT_NE(card, nullptr);
                Clerk::Type(card, "eShifr", QString::fromUtf8(t.shifr));
                Clerk::Type(card, "eName", QString::fromUtf8(t.name));
                clerk_.On(QStringLiteral("FormDbo"), [t](QWidget* line) {
                    QApplication::setActiveWindow(line);
                    const QString cbc = QString::fromLatin1(kCbc);
                    Clerk::Type(line, "EDeb", QStringLiteral("ДБ"));
                    Clerk::Type(line, "ECre", QStringLiteral("КР"));
                    Clerk::Type(line, "EDebCBC", cbc);
                    Clerk::Type(line, "EDebCOSGU", QStringLiteral("211"));
                    Clerk::Type(line, "ECreCBC", cbc);
                    Clerk::Type(line, "ECreCOSGU", QStringLiteral("211"));
                    Clerk::Type(line, "EComm", QString::fromUtf8(t.text));
                    Clerk::Pick(line, "EZho", QString::fromUtf8(kSalaryJournal));
                    Clerk::Key(line, Qt::Key_F2);
                });
                TGridDbo_* lines = card->Lines();
                ASSERT_NE(lines, nullptr);
                lines->Grid()->setFocus();
                Clerk::Key(lines->Grid(), Qt::Key_Insert);
            };
        AddInBook(desk, "nBuhHbo", "GridHbo", "FormHbo", fills, "accountant-templates");
        EXPECT_EQ(
            Scalar(QStringLiteral(
                "SELECT string_agg(h.Shifr || ':' || h.Name || ':' || d.Deb || '/' || d.Cre || ' ' || d.DebCBC"
                " || '-' || d.DebCOSGU || ' ' || d.CreCBC || '-' || d.CreCOSGU || ' ' || z.Shifr || ' ' || d.Comm,"
                " ',' ORDER BY h.Code) FROM buhhoper h JOIN buhdoper d ON d.HCode=h.Code"
                " JOIN BUHZHO z ON z.Id=d.ZhoCode WHERE h.Plan_Id='ПЛАН'")),
            QStringLiteral("ЗП:Начислена заработная плата:ДБ/КР %1-211 %1-211 6 Начислена зарплата,"
                           "НДФЛ:Удержан налог:ДБ/КР %1-211 %1-211 6 Удержан НДФЛ,"
                           "ВЫП:Выплачена заработная плата:ДБ/КР %1-211 %1-211 6 Выплачена зарплата")
                .arg(QString::fromLatin1(kCbc)));
    }
    // The administrator, in Gatehouse on the same database and in a
    // process of her own, writes the accounts of the budget-use analysis
    // for the chart (the accounting month's DISABLED_ administrator test).
    void AdministratorSetsTheAnalysisAccounts()
    {
        QProcess administrator;
        StartPlayer(administrator, TPlayProgram::Gatehouse,
                    {{QString::fromLatin1(kAdministratorJoinVariable), db_.Name()}},
                    QStringLiteral("DISABLED_AccountingAdministrator.writes_*"));
        AwaitPlayer(administrator, 180000);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(btrim(Plan_Id) || '|' || Acc304_05 || '|' || Acc40101, ',')"
                                        " FROM BuhSetAnIspBud")),
                  QStringLiteral("ПЛАН|304.05|401.20"));
    }

    // The month of the payroll play, paid: the books and codes, two
    // employees hired and calculated, the payment sheet generated with its
    // postings and sent to the bank in a registry that closes it.
    void PayTheMonthOut()
    {
        SetUpBooksAndCodes();
        HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"));
        SetUpTheBooks();
        AdministratorSetsTheAnalysisAccounts();
        ConfigurePostings();
        SetUpSheets();
        TGridCustomDataSet* sheets = GenerateSheet(true);
        ASSERT_NE(sheets, nullptr);
        sheets->close();
        TGridCustomDataSet* registries = SendToBank(QStringLiteral("№ 1 "), dir_.filePath(QStringLiteral("r1.txt")));
        ASSERT_NE(registries, nullptr);
        registries->close();
    }

    // "Бухгалтерия" > "Настройка проводок", Ins for each kind of result:
    // the salary (100) and the tax (200) go by the payment sheets, which
    // post the accruals and deductions of the staff they pay; what is paid
    // out (300, "К выдаче", a code the sheets never post) goes by the
    // payroll accounting document. One row per code, so no result reaches
    // the books twice.
    void ConfigurePostings()
    {
        Menu("nCfgProv");
        auto* config = qobject_cast<TGridTools*>(Clerk::Window(QStringLiteral("GridCfgProv")));
        ASSERT_NE(config, nullptr);
        struct Row {
            const char* code;
            const char* name;
            const char* oper;
            const char* deb;
            const char* cre;
        };
        for (const Row& row :
             {Row{"100", "Оклад", "ЗП", "401.20", "302.11"}, Row{"200", "Налог", "НДФЛ", "302.11", "303.01"},
              Row{"300", "К выдаче", "ВЫП", "302.11", "304.05"}}) {
            clerk_.On(QStringLiteral("FormCfgProv"), [row](QWidget* card) {
                QApplication::setActiveWindow(card);
                Clerk::Type(card, "ENuCode", QString::fromLatin1(row.code));
                EXPECT_EQ(Clerk::Find<QLabel>(card, "ENuCodeName")->text().trimmed(), QString::fromUtf8(row.name));
                Clerk::Type(card, "EOper", QString::fromUtf8(row.oper));
                Clerk::Type(card, "EDeb", QString::fromLatin1(row.deb));
                Clerk::Type(card, "ECre", QString::fromLatin1(row.cre));
                Clerk::Key(card, Qt::Key_F2);
            });
            config->Grid()->setFocus();
            Clerk::Key(config->Grid(), Qt::Key_Insert);
        }
        Shot(*config, "accountant-posting-configuration");
        config->close();
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT string_agg(c.NuCode || ' ' || h.Shifr || ' ' || c.Deb || '/' || c.Cre, ','"
                                  " ORDER BY c.NuCode) FROM ZpCfgProv c JOIN buhhoper h ON h.Code=c.Oper")),
            QStringLiteral("100 ЗП 401.20/302.11,200 НДФЛ 302.11/303.01,300 ВЫП 302.11/304.05"));
    }

    // "Бухгалтерия" > "Проводки": the accounting window.
    TmenuBuh* OpenAccounting()
    {
        Menu("nProv");
        auto* window = qobject_cast<TmenuBuh*>(Clerk::Window(QStringLiteral("menuBuh")));
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Clicks the menu of the accounting window's bar and the item in it, as
    // the accountant does with the mouse.
    static void ChooseItem(TmenuBuh* window, const char* menu, const char* item)
    {
        QMenu* drop = window->Menu(QString::fromLatin1(menu));
        ASSERT_NE(drop, nullptr) << menu;
        QAction* action = window->Item(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << item;
        window->activateWindow();
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(drop->menuAction()).center());
        QApplication::processEvents();
        EXPECT_TRUE(drop->isVisible()) << menu;
        QTest::mouseClick(drop, Qt::LeftButton, {}, drop->actionGeometry(action).center());
        QApplication::processEvents();
    }
    // The report window of the class on the screen; nullptr when none.
    template <class W>
    static W* Shown()
    {
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
                return window;
        return nullptr;
    }
    // "Справочники" > the budgets' book of the accounting window: Ctrl+Enter
    // on "Местный", its closing date typed on the card, F2; the list that
    // shows the budgets again is left with Escape. What its column
    // "Закрытие" shows then.
    QString CloseTheBudget(TmenuBuh* desk, const QString& date)
    {
        QString shown;
        clerk_.On(QStringLiteral("GridBudget"), [this, date, &shown](QWidget* w) {
            auto* list = qobject_cast<TGridSpr*>(w);
            ASSERT_NE(list, nullptr);
            clerk_.On(QStringLiteral("FormBudget"), [date](QWidget* card) {
                Clerk::Type(card, "EDateClose", date);
                Clerk::Key(card, Qt::Key_F2);
            });
            list->Grid()->setFocus();
            ASSERT_TRUE(list->GetDataSet()->Locate(QStringLiteral("shifr"), QStringLiteral("М"), 0));
            Clerk::Key(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
            Shot(*list, "accountant-budgets");
            QAbstractItemView* grid = list->Grid();
            shown = Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Закрытие")))
                        .value(grid->currentIndex().row());
            Clerk::Key(list, Qt::Key_Escape);
        });
        ChooseItem(desk, "nBuhRefs", "nBuhBudgets");
        return shown;
    }
    // Types the period into the report's filter dialog.
    static void TypePeriod(QWidget* dialog, const QString& from, const QString& to)
    {
        Clerk::Type(dialog, "EDateBeg", from);
        Clerk::Type(dialog, "EDateEnd", to);
    }
    // The texts of the first row of the report's grid that has a cell
    // reading first, by their headings.
    static QHash<QString, QString> RowOf(TAccReportWindow* window, const QString& first)
    {
        QHash<QString, QString> row;
        QAbstractItemModel* model = window->Grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            bool found = false;
            for (int c = 0; c < model->columnCount() && !found; ++c)
                found = model->index(r, c).data().toString().trimmed() == first;
            if (!found)
                continue;
            for (int c = 0; c < model->columnCount(); ++c)
                row.insert(model->headerData(c, Qt::Horizontal).toString().trimmed(),
                           model->index(r, c).data().toString().trimmed().replace(QChar(0x00a0), u' '));
            break;
        }
        return row;
    }
    // Every row of the report's grid as its texts joined by "|".
    static QStringList Rows(TAccReportWindow* window)
    {
        QStringList rows;
        QAbstractItemModel* model = window->Grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString().trimmed().replace(QChar(0x00a0), u' ');
            rows << cells.join(u'|');
        }
        return rows;
    }
    // An amount of SQL (numeric text) as the accountant reads it: "1 234,50";
    // nothing for zero.
    static QString Money(const QString& sql)
    {
        const double value = sql.toDouble();
        if (value == 0)
            return QString();
        QString text = QString::number(std::abs(value), 'f', 2).replace(u'.', u',');
        for (int at = text.indexOf(u',') - 3; at > 0; at -= 3)
            text.insert(at, u' ');
        return value < 0 ? u'-' + text : text;
    }
    // A displayed amount ("1 234,50", "-7,00", nothing) as SQL writes a
    // numeric(12,2): "1234.50", "-7.00", "0.00".
    static QString Plain(QString text)
    {
        text.remove(QChar(0x00a0)).remove(u' ').replace(u',', u'.');
        return QString::number(text.toDouble(), 'f', 2);
    }
    // The columns of the first row of the report with a cell reading first,
    // as plain amounts joined by "|".
    static QString Amounts(TAccReportWindow* window, const QString& first, const QStringList& headings)
    {
        const QHash<QString, QString> row = RowOf(window, first);
        if (row.isEmpty())
            return first + QStringLiteral(": no row");
        QStringList out;
        for (const QString& heading : headings)
            out << Plain(row.value(heading));
        return out.join(u'|');
    }
    // "Печать" > the item of the report window; the preview that comes
    // saves the pages into file ("В PDF") and is closed. The text of the
    // PDF as pdftotext reads it.
    QString PrintToPdf(TAccReportWindow* window, const char* item, const QString& file)
    {
        clerk_.On(QStringLiteral("PreviewForm"), [this, file](QWidget* preview) {
            dialogs_.AnswerFile(file);
            PressTool(preview, "NToPdf");
            Clerk::Key(preview, Qt::Key_Escape);
        });
        Clerk::ClickMenuItem(window->MenuBar(), item);
        return PdfText(file).replace(QChar(0x00a0), u' ');
    }
    // The rows of the workbook's first sheet as openpyxl reads them, the
    // cells of a row joined by "|" (empty cells empty), empty rows left out.
    static QStringList WorkbookRows(const QString& file)
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "for r in ws.iter_rows(values_only=True):\n"
                                     "    if any(v is not None for v in r):\n"
                                     "        print('|'.join('' if v is None else str(v) for v in r))\n"),
                      file});
        if (!python.waitForFinished(60000))
            return {};
        return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};
