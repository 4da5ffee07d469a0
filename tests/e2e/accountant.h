#pragma once

#include "tests/e2e/firstmonth.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridtools.h"
#include "libmain/print/gui/officefiles.h"
#include "payroll/accounting/gui/menubuh.h"
#include "payroll/accounting/reports/gui/accreportwindow.h"

#include <QAbstractItemView>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>

// The accountant of the place after the clerk has paid the month: the
// chart of accounts "ПЛАН" with the accounts of the payroll, an operation
// template for each kind of result (their lines carry the budget
// classification and the economic code). The posting configuration is
// entered through its window once the codes exist; the accounts the
// budget-use analysis reads are the administrator's. The accountant works in the same program
// as the clerk, from "Бухгалтерия", on a central server that the chief
// accountant reaches from a program of her own.
class AccountantDesk : public FirstMonthOnCentralServer {
protected:
    // The budget classification code of the salary's postings.
    static constexpr const char* kCbc = "07020000000000000111";

    void Seed() override
    {
        FirstMonthOnCentralServer::Seed();
        if (!Joined().isEmpty())
            return;
        const QString cbc = QString::fromLatin1(kCbc);
        db_.Connection().Exec(
            QStringLiteral(
                "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin) VALUES"
                " ('ПЛАН','302','302','Расчеты по принятым обязательствам',1,1,0,1),"
                " ('ПЛАН','302.11','11','Расчеты по заработной плате',0,1,0,1),"
                " ('ПЛАН','303','303','Расчеты по платежам в бюджеты',1,1,0,1),"
                " ('ПЛАН','303.01','01','Расчеты по налогу на доходы физических лиц',0,1,0,1),"
                " ('ПЛАН','304','304','Прочие расчеты с кредиторами',1,2,0,1),"
                " ('ПЛАН','304.05','05','Расчеты по платежам из бюджета',0,2,0,1),"
                " ('ПЛАН','401','401','Финансовый результат',1,2,0,1),"
                " ('ПЛАН','401.20','20','Расходы текущего финансового года',0,2,0,1);"
                "INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name, Acc) VALUES"
                " (6,'ПЛАН','6','Журнал операций расчетов по оплате труда','302');"
                "SELECT setval(pg_get_serial_sequence('buhzho', 'id'), 100);"
                "INSERT INTO buhhoper (Code, Plan_Id, Shifr, Name, BudCode) VALUES"
                " (1,'ПЛАН','ЗП','Начислена заработная плата',15), (2,'ПЛАН','НДФЛ','Удержан налог',15),"
                " (3,'ПЛАН','ВЫП','Выплачена заработная плата',15);"
                "SELECT setval(pg_get_serial_sequence('buhhoper', 'code'), 100);"
                "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, DebCBC, DebCOSGU, CreCBC, CreCOSGU, Sign, Value,"
                " ZhoCode) VALUES (1,'ПЛАН','ДБ','КР',$1,'211',$1,'211',' ',0,6),"
                " (2,'ПЛАН','ДБ','КР',$1,'211',$1,'211',' ',0,6), (3,'ПЛАН','ДБ','КР',$1,'211',$1,'211',' ',0,6);"
                // What the administrator writes in Gatehouse's query window
                // ("Утилиты" > "Выполнение запросов"): no window of Wagebook
                // keeps the accounts of the budget-use analysis.
                "INSERT INTO BuhSetAnIspBud (Plan_Id, Acc304_05, Acc40101) VALUES ('ПЛАН','304.05','401.20');"
                "INSERT INTO CBCRef (Shifr, Name) VALUES ($1, 'Фонд оплаты труда учреждений');"
                // The accountant keeps the workbooks of her reports: the
                // administrator has given her the Excel reports' set-up.
                "INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, Kind, VarLst FROM DefRights"
                " WHERE Name='Excel отчеты' AND Path='Справочники' AND IsGrp=0")
                .replace(QStringLiteral("$1"), PgQuoteLiteral(cbc)));
    }

    // The month of the payroll play, paid: the books and codes, two
    // employees hired and calculated, the payment sheet generated with its
    // postings and sent to the bank in a registry that closes it.
    void PayTheMonthOut()
    {
        SetUpBooksAndCodes();
        HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"));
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
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || ' ' || Oper || ' ' || Deb || '/' || Cre, ','"
                                        " ORDER BY NuCode) FROM ZpCfgProv")),
                  QStringLiteral("100 1 401.20/302.11,200 2 302.11/303.01,300 3 302.11/304.05"));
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
    // Clicks through the window's menu bar to the item, opening the
    // sub-menus on the way, as the accountant does with the mouse.
    static void ClickMenuItem(QMenuBar* bar, const char* item)
    {
        QAction* target = bar->parentWidget()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(target, nullptr) << item;
        // The path of menus from the bar down to the item.
        QList<QAction*> path;
        const std::function<bool(QMenu*)> find = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a == target || (a->menu() && find(a->menu()))) {
                    path.prepend(a);
                    return true;
                }
            }
            return false;
        };
        for (QAction* top : bar->actions())
            if (top->menu() && find(top->menu())) {
                path.prepend(top);
                break;
            }
        ASSERT_GE(path.size(), 2) << item;
        bool chosen = false;
        const QMetaObject::Connection seen =
            QObject::connect(target, &QAction::triggered, [&chosen] { chosen = true; });
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path[0]).center());
        QApplication::processEvents();
        for (int i = 1; i < path.size(); ++i) {
            QMenu* menu = path[i - 1]->menu();
            ASSERT_TRUE(menu && menu->isVisible()) << item;
            if (path[i]->menu()) {
                menu->setActiveAction(path[i]);
                QTest::keyClick(menu, Qt::Key_Right);
            } else {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(path[i]).center());
            }
            QApplication::processEvents();
        }
        QObject::disconnect(seen);
        EXPECT_TRUE(chosen) << item;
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
        ClickMenuItem(window->MenuBar(), item);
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
