#include "tests/e2e/davoruz/incomedesk.h"
#include "tests/e2e/players.h"
#include "tests/e2e/taxyear/quarterpersons.h"

#include "davoruz/cards/gui/gridcards.h"
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/core/gui/armcfgform.h"
#include "davoruz/core/gui/increfwindows.h"
#include "davoruz/core/gui/monform.h"
#include "davoruz/core/gui/recconfigform.h"
#include "davoruz/core/increfs.h"
#include "davoruz/records/gui/gridispac4.h"
#include "davoruz/records/gui/gridispacm.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "davoruz/xml/pfrpackxml.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/refs/gui/gridspr.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/libmain/forms/typeparameter.h"
#include "tests/support/listclicks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// The sums of the payroll's results by the code, person (tabnum) and month
// as a plain query reads them.
// A rate gives the contribution on the sum, to the kopeck.
QString PayrollSum(TestDatabase& db, const QString& codes, const QString& where = QStringLiteral("TRUE"),
                   const QString& rate = QStringLiteral("1"))
{
    return db.Connection()
        .Exec(QStringLiteral("SELECT ROUND(COALESCE(SUM(r.Rez), 0) * %3, 2)::numeric(19,2) FROM ZpRez r JOIN ZpEmp e"
                             " ON e.KeyEmp=r.EmpCode WHERE r.NuCode IN (%1) AND r.CalcMY BETWEEN '2024-01-01'"
                             " AND '2024-03-01' AND %2")
                  .arg(codes, where, rate))
        .TextAt(0, 0);
}

// What the tax office's files read of the organisation, by the names
// "Параметры предприятия" lists them under.
const QList<QPair<QString, QString>> kTaxRequisites{{kParFullName, QStringLiteral("ГБОУ \"Школа № 5\"")},
                                                    {kParInn, QStringLiteral("6901234567")},
                                                    {kParKpp, QStringLiteral("690101001")},
                                                    {kParGni, QStringLiteral("6901")},
                                                    {kParRegion, QStringLiteral("69")},
                                                    {kParOktmo, QStringLiteral("28701000")},
                                                    {kParKbk, QStringLiteral("18210102010011000110")},
                                                    {kParPhone, QStringLiteral("+7 4822 12-34-56")},
                                                    {kParSenderFio, QStringLiteral("Орлова Анна Сергеевна")},
                                                    {kParSenderPost, QStringLiteral("Главный бухгалтер")},
                                                    {kParCountry, QStringLiteral("643")}};

// The tax year's half of the play, at Davoruz: it runs only in the process
// of Davoruz's play executable that the payroll's half starts for it (hence
// disabled in any other run), on the database that half paid the quarter on.
class IncomeClerk : public IncomeDesk {
protected:
    FixedToday today_{TDateTime::FromDate(2024, 4, 10)};

    // "Настройка" > "Параметры предприятия": the values the tax office's
    // files read, each typed by its name; then "Отчеты" > "Параметры
    // предприятия для ПФР": the fund's registration number in its three
    // parts and what the fund's files name the organisation by.
    void TypeRequisites()
    {
        clerk_.On(QStringLiteral("SqlStrEditForm"), [](QWidget* w) {
            auto* editor = qobject_cast<TSqlStrEditForm*>(w);
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(editor->BtnOk()->isVisible());
            for (const auto& [name, value] : kTaxRequisites)
                TypeParameter(*editor, name, value);
            Clerk::Key(editor, Qt::Key_F2);
        });
        Menu("nCurFirmCfg");
        clerk_.On(QStringLiteral("FormCfgPar"), [](QWidget* card) {
            // The same values: ИНН and КПП as just typed.
            EXPECT_EQ(Clerk::Find<QLineEdit>(card, "EINN")->text(), QStringLiteral("6901234567"));
            EXPECT_EQ(Clerk::Find<QLineEdit>(card, "EKPPU")->text(), QStringLiteral("690101001"));
            Clerk::Type(card, "EPFRegion", QStringLiteral("069"));
            Clerk::Type(card, "EPFRajon", QStringLiteral("001"));
            Clerk::Type(card, "EPFCode", QStringLiteral("123456"));
            Clerk::Type(card, "ENameU", QStringLiteral("Школа № 5"));
            Clerk::Type(card, "EOrgPravF", QStringLiteral("ГБОУ"));
            Clerk::Type(card, "EBoss", QStringLiteral("Смирнова Елена Викторовна"));
            auto* pages = Clerk::Find<QTabWidget>(card, "PageControl");
            ASSERT_NE(pages, nullptr);
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
            QApplication::processEvents();
            Clerk::Type(card, "EOKVED", QStringLiteral("85.14"));
            Clerk::Click(card, "BtnOk");
        });
        Menu("nPfrCfg");
        QStringList expected;
        for (const auto& [name, value] : kTaxRequisites)
            expected << name + u'=' + value;
        expected << QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)=069-001-123456")
                 << QStringLiteral("ОКВЭД=85.14");
        expected.sort();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, '|' ORDER BY Name COLLATE \"C\")"
                                        " FROM ZpIniFile WHERE Section='Параметры предприятия'"
                                        " AND IntVal=(SELECT Reg FROM ZpPlace) AND Name IN (%1)")
                             .arg(QuotedNames(expected))),
                  expected.join(u'|'));
    }
    // The names of "name=value" lines as an SQL list.
    static QString QuotedNames(const QStringList& lines)
    {
        QStringList names;
        for (const QString& line : lines)
            names << PgQuoteLiteral(line.section(u'=', 0, 0));
        return names.join(u',');
    }

    // "Справочники" > "Виды доходов" (and "Виды вычетов"), Ins: the card's
    // code, name and the payroll's code ("Код Н/У"), F2; what more the
    // card asks is card's to say.
    void AddKind(int book, const char* cardName, const QString& shifr, const QString& name, const QString& payrollCode,
                 const std::function<void(QWidget*)>& card = {})
    {
        clerk_.On(QString::fromLatin1(cardName), [=](QWidget* c) {
            Clerk::Type(c, "eShifr", shifr);
            Clerk::Type(c, "eName", name);
            Clerk::Type(c, "ECode", payrollCode);
            EXPECT_FALSE(Clerk::Find<QLabel>(c, "ECodeName")->text().trimmed().isEmpty()) << payrollCode.toStdString();
            if (card)
                card(c);
            Clerk::Key(c, Qt::Key_F2);
        });
        QAction* item = form_->FindRefItem(book);
        ASSERT_NE(item, nullptr) << book;
        item->trigger();
        auto* list = Shown<TGridSpr>();
        ASSERT_NE(list, nullptr) << book;
        list->Grid()->setFocus();
        Clerk::Key(list->Grid(), Qt::Key_Insert);
        list->close();
    }

    // "Изменить" on the row of the configuration's list whose column heading
    // shows text; the window it opens is answered by change.
    void ChangeRow(QWidget* list, const QString& heading, const QString& text, const char* window,
                   const Clerk::Action& change)
    {
        ASSERT_NE(list, nullptr) << window;
        auto* grid = list->findChild<QAbstractItemView*>();
        ASSERT_NE(grid, nullptr);
        const int row = int(Clerk::Column(grid, Clerk::ColumnOf(grid, heading)).indexOf(text));
        ASSERT_GE(row, 0) << text.toStdString();
        // A row below the window's edge is scrolled to first.
        grid->scrollTo(grid->model()->index(row, 0));
        Clerk::ClickCell(grid, row, 0);
        clerk_.On(QString::fromLatin1(window), change);
        Clerk::PressTool(list, "BtnChange");
    }
    // Ticks the codes in the group's list of "Изменить" and saves it.
    static void TickCodes(QWidget* w, const QStringList& codes)
    {
        auto* form = qobject_cast<TRecCfgForm*>(w);
        ASSERT_NE(form, nullptr);
        QTreeWidget* list = form->LView();
        for (const QString& code : codes) {
            QTreeWidgetItem* item = nullptr;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0).section(u' ', 0, 0) == code)
                    item = list->topLevelItem(i);
            ASSERT_NE(item, nullptr) << code.toStdString();
            list->setFocus();
            list->setCurrentItem(item);
            QTest::keyClick(list, Qt::Key_Space);
        }
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    }
    // Types the payroll code into "Настройка налогов" and keeps it with F2.
    static Clerk::Action PayrollCode(const QString& code)
    {
        return [code](QWidget* card) {
            Clerk::Type(card, "eNU", code);
            EXPECT_FALSE(Clerk::Find<QLabel>(card, "lNUName")->text().trimmed().isEmpty()) << code.toStdString();
            Clerk::Key(card, Qt::Key_F2);
        };
    }

    // The income kinds bound to the payroll's codes, as the README's steps
    // say: the salary (2000) from code 100, the bonus (2002) from 110, the
    // child's deduction (126) from 150, from January; then "Настройка" >
    // "Конфигурация АРМа": both incomes in the income taxed at 13 %, the
    // deduction among the standard ones, the tax withheld from 200, the
    // contributions' payments (01) and base (08) from the total accrued,
    // 900; "Сохранить".
    void BindIncomeKinds()
    {
        AddKind(TIncIncRef::kNumber, "FormIncRef", QStringLiteral("2000"), QStringLiteral("Заработная плата"),
                QStringLiteral("100"));
        AddKind(TIncIncRef::kNumber, "FormIncRef", QStringLiteral("2002"), QStringLiteral("Премии"),
                QStringLiteral("110"));
        AddKind(TIncDedRef::kNumber, "FormDedRef", QStringLiteral("126"), QStringLiteral("На первого ребенка"),
                QStringLiteral("150"), [](QWidget* c) {
                    Clerk::Pick(c, "ESubKind", QStringLiteral("Стандартные налоговые вычеты"));
                    auto* card = qobject_cast<TFormDedRef*>(c);
                    ASSERT_NE(card, nullptr);
                    // The month, from the list's top down to January.
                    QComboBox* month = card->ERegDate()->MonthEdit();
                    month->setFocus();
                    QTest::keyClick(month, Qt::Key_Home);
                    for (int step = 0; step < 2 && month->currentText() != QStringLiteral("Январь"); ++step)
                        QTest::keyClick(month, Qt::Key_Down);
                    EXPECT_EQ(month->currentText(), QStringLiteral("Январь"));
                    EXPECT_EQ(card->ERegDate()->YearEdit()->text(), QStringLiteral("2024"));
                });
        clerk_.On(QStringLiteral("ArmCfgForm"), [this](QWidget* w) {
            auto* form = qobject_cast<davoruz::TArmCfgForm*>(w);
            ASSERT_NE(form, nullptr);
            const auto page = [form](int index) {
                QTabBar* tabs = form->Pages()->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
                QApplication::processEvents();
                return form->Pages()->widget(index);
            };
            QWidget* groups = page(0)->findChild<QWidget*>(QStringLiteral("GridIncTypeGrpIncDed"));
            const QString name = QStringLiteral("Наименование");
            ChangeRow(groups, name, QStringLiteral("Доходы, включаемые в основной доход"), "RecCfgForm",
                      [](QWidget* c) {
                          TickCodes(c, {QStringLiteral("2000"), QStringLiteral("2002")});
                      });
            ChangeRow(groups, name, QStringLiteral("Стандартные и имущественные налоговые вычеты"), "RecCfgForm",
                      [](QWidget* c) { TickCodes(c, {QStringLiteral("126")}); });
            ChangeRow(page(1)->findChild<QWidget*>(QStringLiteral("GridIncTypeTax")), name,
                      QStringLiteral("Налог удержанный"), "FormTaxConfigRec", PayrollCode(QStringLiteral("200")));
            QWidget* esn = page(3)->findChild<QWidget*>(QStringLiteral("GridIncTypeESN"));
            for (const char* line : {"01", "08"})
                ChangeRow(esn, QStringLiteral("Шифр"), QString::fromLatin1(line), "FormTaxConfigRec",
                          PayrollCode(QStringLiteral("900")));
            ChangeRow(esn, QStringLiteral("Шифр"), QStringLiteral("18"), "FormTaxConfigRec",
                      PayrollCode(QStringLiteral("910")));
            QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        });
        Menu("nARMCfg");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Kind || ':' || Shifr || '=' || Code, ',' ORDER BY Kind,"
                                        " Shifr COLLATE \"C\") FROM IncTypes WHERE COALESCE(Code, 0)<>0")),
                  QStringLiteral("0:2000=100,0:2002=110,2:126=150,4:0BasTax___=200,10:01=900,10:08=900,10:18=910"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(g.Shifr || ':' || m.Shifr, ',' ORDER BY g.Shifr, m.Shifr)"
                                        " FROM IncTypeLst l JOIN IncTypes g ON g.IncKey=l.HdrCode AND g.Kind=18"
                                        " JOIN IncTypes m ON m.IncKey=l.Code")),
                  QStringLiteral("SovIncSums:2000,SovIncSums:2002,StDeduct__:126"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT SubKind || ' ' || RegDate::date FROM IncTypes WHERE Kind=2"
                                        " AND Shifr='126'")),
                  QStringLiteral("1 2024-01-01"));
    }
    // The accounts of the person whose number in the staff book is tabNum,
    // as a condition on the payroll's accounts (e).
    static QString OfPerson(const char* tabNum)
    {
        return QStringLiteral("e.MainCode=(SELECT keyemp FROM Employee WHERE tabnum='%1')")
            .arg(QString::fromLatin1(tabNum));
    }
    QString Sum(const QString& codes, const QString& where = QStringLiteral("TRUE"),
                const QString& rate = QStringLiteral("1"))
    {
        return PayrollSum(db_, codes, where, rate);
    }
    // The quarter's payments and the three months' as "quarter/1/2/3".
    QString QuarterAndMonths(const QString& rate = QStringLiteral("1"))
    {
        QStringList sums{Sum(QStringLiteral("100,110"), QStringLiteral("TRUE"), rate)};
        for (int month = 1; month <= 3; ++month)
            sums << Sum(QStringLiteral("100,110"), QStringLiteral("r.CalcMY='2024-0%1-01'").arg(month), rate);
        return sums.join(u'/');
    }
    QString File(const char* name) const
    {
        return QDir(qEnvironmentVariable(kIncomeFilesVariable)).filePath(QString::fromUtf8(name));
    }
    // A sum as the accountant reads it: "1234567.89" as "1 234 567,89".
    static QString AsAccountantReads(const QString& sum)
    {
        const qsizetype point = sum.indexOf(u'.');
        QString whole = sum.left(point);
        for (qsizetype i = whole.size() - 3; i > (whole.startsWith(u'-') ? 1 : 0); i -= 3)
            whole.insert(i, u' ');
        return whole + u',' + sum.mid(point + 1);
    }
    // What python3's own XML reader finds in the file: the script gets the
    // parsed root as r and prints.
    static QString PythonReads(const QString& file, const QString& script)
    {
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, xml.etree.ElementTree as ET\nfrom decimal import Decimal\n"
                                     "r = ET.parse(sys.argv[1]).getroot()\n")
                          + script,
                      file});
        if (!python.waitForFinished(60000))
            return QStringLiteral("python3 did not finish");
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed()
               + QString::fromUtf8(python.readAllStandardError()).trimmed();
    }
};
using DISABLED_IncomeClerk = IncomeClerk;

} // namespace

TEST_F(DISABLED_IncomeClerk, imports_the_quarter_and_writes_the_certificates_returns_and_cards)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(IncMainParams().Year, 2024);
    EXPECT_EQ(IncMainParams().Month, 3);
    // Nothing of the income side is set up in a new database: the
    // organisation's requisites and the income kinds' codes first.
    TypeRequisites();
    BindIncomeKinds();
    if (HasFatalFailure())
        return;

    // "Сервис" > "Импорт данных из "Вагебука"": the quarter up to March,
    // into the cards of 2024 that the hiring made.
    clerk_.On(QStringLiteral("ImpZpForm"), [](QWidget* dialog) { Clerk::Key(dialog, Qt::Key_Return); });
    Menu("nWgbkImport");
    // The protocol: the lines the cards now hold, in the three persons' cards.
    EXPECT_EQ(dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1),
              QStringLiteral("Операция выполнена успешно.\nИмпортировано строк: %1, карточек: 3.")
                  .arg(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncLst l JOIN IncCards c ON c.CardKey=l.CardCode"
                                             " WHERE c.iYear=2024"))))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // Every line of the cards is the payroll's sum of its code and month.
    const QString cardSums = QStringLiteral(
        "SELECT COALESCE(SUM(l.LstSum), 0)::numeric(19,2) FROM IncLst l JOIN IncCards c ON c.CardKey=l.CardCode"
        " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE c.iYear=2024 AND t.Code=%1");
    for (const char* code : {"100", "110", "150", "200", "910"})
        EXPECT_EQ(Scalar(cardSums.arg(QString::fromLatin1(code))), Sum(QString::fromLatin1(code))) << code;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(c.TabNum || ':' || l.iMonth || ':' || t.Shifr || '='"
                                    " || l.LstSum::numeric(19,2), ',' ORDER BY c.TabNum, l.iMonth, t.Shifr)"
                                    " FROM IncLst l JOIN IncCards c ON c.CardKey=l.CardCode"
                                    " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE c.iYear=2024 AND c.TabNum='7003'")),
              // "09", the base of contributions, is "08" less "07" (nothing here).
              // "18", the contributions, is 22 % of 20 000,00.
              QStringLiteral("7003:1:01=20000.00,7003:1:08=20000.00,7003:1:09=20000.00,7003:1:0BasTax___=2600.00,"
                             "7003:1:18=4400.00,7003:1:2000=20000.00,7003:2:01=20000.00,7003:2:08=20000.00,"
                             "7003:2:09=20000.00,7003:2:0BasTax___=2600.00,7003:2:18=4400.00,7003:2:2000=20000.00"));

    // Смирнов's two accounts come into his one card: the salary of 7001,
    // the bonus of 7011 from the federal budget.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(c.CardNum || ':' || t.Shifr || '=' || l.Total, ',' ORDER BY"
                                    " t.Shifr) FROM (SELECT CardCode, IncCode, SUM(LstSum)::numeric(19,2) AS Total"
                                    " FROM IncLst GROUP BY 1, 2) l JOIN IncCards c ON c.CardKey=l.CardCode"
                                    " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE c.iYear=2024 AND c.TabNum='7001'"
                                    " AND t.Shifr IN ('2000', '2002')")),
              QStringLiteral("%1:2000=%2,%1:2002=%3")
                  .arg(Scalar(QStringLiteral("SELECT CardNum FROM IncCards WHERE iYear=2024 AND TabNum='7001'")),
                       Sum(QStringLiteral("100"), QStringLiteral("e.TabNum='7001'")),
                       Sum(QStringLiteral("110"), QStringLiteral("e.TabNum='7011'"))));

    // "Налоговые карточки": the three cards of 2024; every one marked
    // ("Выделение" > "Выделить все"), "Утилиты" > "Создать справки по
    // выделенным" into packet 1, answered in the batch monitor once its run
    // has ended.
    Menu("nCards");
    auto* cards = Shown<TGridCards>();
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->GetDataSet()->RowCount(), 3);
    QStringList counters;
    clerk_.On(QStringLiteral("CreateDocForm"), [](QWidget* dialog) {
        Clerk::Type(dialog, "ePacket", QStringLiteral("1"));
        Clerk::Click(dialog, "BtnOk");
    });
    clerk_.On(
        QStringLiteral("MonForm"),
        [&counters](QWidget* w) {
            auto* monitor = qobject_cast<TMonForm*>(w);
            ASSERT_NE(monitor, nullptr);
            for (int row = 0; row < monitor->Grid()->rowCount(); ++row)
                counters << monitor->Grid()->item(row, 1)->text().trimmed() + u'='
                                + monitor->Grid()->item(row, 2)->text().trimmed();
            QTest::mouseClick(monitor->BtnCancel(), Qt::LeftButton);
        },
        [](QWidget* w) {
            auto* monitor = qobject_cast<TMonForm*>(w);
            return monitor && monitor->Finished();
        });
    cards->Grid()->setFocus();
    cards->findChild<QAction*>(QStringLiteral("NSelAll"))->trigger();
    // The cards the hiring made carry no tax status: "Изменение" gives the
    // marked ones the first, a resident's.
    clerk_.On(QStringLiteral("FormIncCardChg"), [](QWidget* dialog) {
        auto* status = dialog->findChild<QCheckBox*>(QStringLiteral("cbStatus"));
        ASSERT_NE(status, nullptr);
        QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(4, status->height() / 2));
        Clerk::Click(dialog, "BtnOk");
    });
    cards->MenuItem(QStringLiteral("nChange"))->trigger();
    QApplication::processEvents();
    // The changed cards are no longer marked: the README's step marks them
    // again before the certificates.
    EXPECT_TRUE(cards->Grid()->Marks().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(TabNum || ':' || COALESCE(Status, 0), ',' ORDER BY TabNum)"
                                    " FROM IncCards WHERE iYear=2024")),
              QStringLiteral("7001:1,7002:1,7003:1"));
    cards->Grid()->setFocus();
    cards->findChild<QAction*>(QStringLiteral("NSelAll"))->trigger();
    cards->MenuItem(QStringLiteral("nCertMarked"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(counters, (QStringList{QStringLiteral("Сформировано справок=3"), QStringLiteral("Справка уже есть=0"),
                                     QStringLiteral("Ошибки=0")}));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(iFamily || ':' || Packet || ':' || BasicInc::numeric(19,2)"
                              " || ':' || Tax::numeric(19,2), ',' ORDER BY iFamily) FROM IncDocs WHERE iYear=2024")),
        QStringLiteral("Белова:1:%1:%2,Кузнецов:1:%3:%4,Смирнов:1:%5:%6")
            .arg(Sum(QStringLiteral("100,110"), OfPerson("7002")), Sum(QStringLiteral("200"), OfPerson("7002")),
                 Sum(QStringLiteral("100,110"), OfPerson("7003")), Sum(QStringLiteral("200"), OfPerson("7003")),
                 Sum(QStringLiteral("100,110"), OfPerson("7001")), Sum(QStringLiteral("200"), OfPerson("7001"))));

    cards->close();

    // "Справки о доходах" > "Пакеты справок": packet 1 written with
    // "Сохранить" to the file of the tax office, which the schema accepts.
    Menu("nPackets");
    auto* packets = Shown<davoruz::TGridDocPac>();
    ASSERT_NE(packets, nullptr);
    ClickListRow(*packets, 0);
    const QString ndfl2 = File("ndfl2.xml");
    // The file asks the date it is made on.
    clerk_.On(QStringLiteral("FormDate"), [](QWidget* dialog) {
        Clerk::Type(dialog, "eDate", QStringLiteral("10.04.2024"));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    dialogs_.AnswerFile(ndfl2);
    Clerk::PressTool(packets, packets->SaveButton());
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Экспорт произведен")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(LintAgainstSchema(ndfl2, QStringLiteral("ndfl2-5.01.xsd")), QString());
    packets->close();
    // Read back: three certificates whose incomes, deductions and tax are
    // the payroll's sums.
    EXPECT_EQ(
        PythonReads(
            ndfl2,
            QStringLiteral(
                "inc = {}\nded = Decimal(0)\ntax = 0\ndocs = r.findall('Документ')\n"
                "for d in docs:\n"
                "    for s in d.iter('СвСумДох'):\n"
                "        inc[s.get('КодДоход')] = inc.get(s.get('КодДоход'), Decimal(0)) + Decimal(s.get('СумДоход'))\n"
                "    for s in d.iter('ПредВычССИ'):\n"
                "        ded += Decimal(s.get('СумВычет'))\n"
                "    for s in d.iter('СГДНалПер'):\n"
                "        tax += int(s.get('НалУдерж'))\n"
                "print(len(docs), inc.get('2000'), inc.get('2002'), ded, tax)")),
        QStringLiteral("3 %1 %2 %3 %4")
            .arg(Sum(QStringLiteral("100")), Sum(QStringLiteral("110")), Sum(QStringLiteral("150")),
                 QString::number(Sum(QStringLiteral("200")).toDouble(), 'f', 0)));

    // "Отчеты" > "НДФЛ_6": "С начала года" and "Добавить" compute January
    // to March; "Сохранить XML" for the first quarter.
    Menu("nNdfl6");
    auto* ndfl6 = Shown<davoruz::TGridNdfl6>();
    ASSERT_NE(ndfl6, nullptr);
    if (!ndfl6->EBegYear()->isChecked())
        QTest::mouseClick(ndfl6->EBegYear(), Qt::LeftButton);
    clerk_.On(QStringLiteral("PeriodForm"), [](QWidget* dialog) { Clerk::Key(dialog, Qt::Key_Return); });
    Clerk::PressTool(ndfl6, "BtnAdd");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EXTRACT(MONTH FROM CalcMY) || ':' || SumDox::numeric(19,2)"
                                    " || ':' || SumDed::numeric(19,2) || ':' || SumTax::numeric(19,2), ','"
                                    " ORDER BY CalcMY) FROM IncNdfl6")),
              QStringLiteral("1:%1:%2:%3,2:%4:%5:%6,3:%7:%8:%9")
                  .arg(Sum(QStringLiteral("100,110"), QStringLiteral("r.CalcMY='2024-01-01'")),
                       Sum(QStringLiteral("150"), QStringLiteral("r.CalcMY='2024-01-01'")),
                       Sum(QStringLiteral("200"), QStringLiteral("r.CalcMY='2024-01-01'")),
                       Sum(QStringLiteral("100,110"), QStringLiteral("r.CalcMY='2024-02-01'")),
                       Sum(QStringLiteral("150"), QStringLiteral("r.CalcMY='2024-02-01'")),
                       Sum(QStringLiteral("200"), QStringLiteral("r.CalcMY='2024-02-01'")),
                       Sum(QStringLiteral("100,110"), QStringLiteral("r.CalcMY='2024-03-01'")),
                       Sum(QStringLiteral("150"), QStringLiteral("r.CalcMY='2024-03-01'")),
                       Sum(QStringLiteral("200"), QStringLiteral("r.CalcMY='2024-03-01'"))));
    const QString ndfl6File = File("ndfl6.xml");
    clerk_.On(QStringLiteral("FormFltNdfl6"), [](QWidget* w) {
        auto* filter = qobject_cast<davoruz::TFormFltNdfl6*>(w);
        ASSERT_NE(filter, nullptr);
        filter->EPeriod()->setFocus();
        QTest::keyClick(filter->EPeriod(), Qt::Key_Home);
        EXPECT_EQ(filter->EPeriod()->currentText(), QStringLiteral("квартальный"));
        QTest::mouseClick(filter->BtnOk(), Qt::LeftButton);
    });
    dialogs_.AnswerFile(ndfl6File);
    Clerk::PressTool(ndfl6, ndfl6->SaveXmlButton());
    EXPECT_EQ(LintAgainstSchema(ndfl6File, QStringLiteral("ndfl6-5.01.xsd")), QString());
    EXPECT_EQ(PythonReads(ndfl6File, QStringLiteral("s = next(r.iter('СумСтавка'))\no = next(r.iter('ОбобщПоказ'))\n"
                                                    "print(o.get('КолФЛДоход'), s.get('НачислДох'), s.get('ВычетНал'),"
                                                    " s.get('ИсчислНал'), o.get('УдержНалИт'))")),
              QStringLiteral("3 %1 %2 %3.00 %3.00")
                  .arg(Sum(QStringLiteral("100,110")), Sum(QStringLiteral("150")),
                       QString::number(Sum(QStringLiteral("200")).toDouble(), 'f', 0)));
    ndfl6->close();

    // "Отчеты" > "Индивидуальные сведения СЗВ-6-4": the first quarter's
    // pack generated with "Добавить".
    Menu("nIndSv4");
    auto* packs4 = Shown<davoruz::TGridISPac4>();
    ASSERT_NE(packs4, nullptr);
    packs4->EKvart()->setFocus();
    QTest::keyClick(packs4->EKvart(), Qt::Key_1);
    QApplication::processEvents();
    ASSERT_EQ(packs4->Kvart(), 0);
    clerk_.On(QStringLiteral("FormFltMakeIS4"), [](QWidget* dialog) { Clerk::Click(dialog, "BtnOk"); });
    // The pack's protocol comes up in the preview; the clerk reads it and
    // closes it.
    clerk_.On(QStringLiteral("PreviewForm"), [](QWidget* preview) { Clerk::Key(preview, Qt::Key_Escape); });
    packs4->Grid()->setFocus();
    Clerk::Key(packs4->Grid(), Qt::Key_Insert);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(s.iFamily || ':' || l.iMonth || '=' || l.AllSum::numeric(19,2)"
                                    " || '/' || l.BaseSum::numeric(19,2), ',' ORDER BY s.iFamily, l.iMonth)"
                                    " FROM IncIndSved4 s JOIN IncIndSvedLst4 l ON l.HdrCode=s.ID WHERE s.iYear=2024")),
              Scalar(QStringLiteral("SELECT string_agg(p.Family || ':' || p.Month || '=' || p.Sum || '/' || p.Sum, ','"
                                    " ORDER BY p.Family, p.Month) FROM (SELECT y.family AS Family,"
                                    " EXTRACT(MONTH FROM r.CalcMY)::int AS Month, SUM(r.Rez)::numeric(19,2) AS Sum"
                                    " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode JOIN Employee y"
                                    " ON y.keyemp=e.MainCode WHERE r.NuCode IN (100, 110) GROUP BY 1, 2) p")));
    // Each person's contributions are 22 % of what he was paid in the
    // quarter: Белова 3 x 5 500,00 (of 25 000,00), Кузнецов 2 x 4 400,00 (of
    // 20 000,00, gone after February), Смирнов 3 x 7 700,00 (of 30 000,00
    // and 5 000,00 on his two accounts).
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || ':' || StrSum::numeric(19,2) || '/'"
                                    " || NakSum::numeric(19,2), ',' ORDER BY iFamily) FROM IncIndSved4"
                                    " WHERE iYear=2024")),
              QStringLiteral("Белова:16500.00/0.00,Кузнецов:8800.00/0.00,Смирнов:23100.00/0.00"));
    packs4->close();

    // "Отчеты" > "Расчет РСВ по месяцам с 2014 г": "Пересчет с начала года",
    // "Добавить", March: January to March computed from the records and
    // stored, the month card of March shown and kept with F2.
    Menu("nRsvRptByMonth");
    auto* rsv = Shown<TGridRsvRptMonth>();
    ASSERT_NE(rsv, nullptr);
    if (!rsv->EBegYear()->isChecked())
        QTest::mouseClick(rsv->EBegYear(), Qt::LeftButton);
    clerk_.On(QStringLiteral("PeriodForm"), [](QWidget* dialog) { Clerk::Key(dialog, Qt::Key_Return); });
    QString shownMonth;
    clerk_.On(QStringLiteral("FormRsvRptMonth"), [&shownMonth](QWidget* w) {
        auto* card = qobject_cast<TFormRsvRptMonth*>(w);
        ASSERT_NE(card, nullptr);
        shownMonth = card->Month()->currentText();
        Clerk::Key(card, Qt::Key_F2);
    });
    Clerk::PressTool(rsv, "BtnAdd");
    EXPECT_EQ(shownMonth, QStringLiteral("Март"));
    EXPECT_EQ(rsv->GetDataSet()->RowCount(), 3);
    // Every month's lines: the payments, the base, 22 % to the pension fund,
    // 5,1 % to the medical fund, the persons paid so far this year.
    const QString storedRsv =
        QStringLiteral("SELECT string_agg(t.Shifr || '=' || l.LstSum::numeric(19,2), ',' ORDER BY t.Shifr COLLATE "
                       "\"C\") FROM IncRsvRptLst l"
                       " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE l.LstMY='2024-0%1-01' AND l.Reg=1");
    for (int month = 1; month <= 3; ++month) {
        const QString when = QStringLiteral("r.CalcMY='2024-0%1-01'").arg(month);
        const QString paid = Sum(QStringLiteral("100,110"), when);
        EXPECT_EQ(Scalar(storedRsv.arg(month)),
                  QStringLiteral("AllCnt____=%1,AllSum____=%2,All_______=%3,Base______=%2,Med_______=%4")
                      .arg(Scalar(QStringLiteral("SELECT COUNT(DISTINCT e.MainCode)::numeric(19,2) FROM ZpRez r"
                                                 " JOIN ZpEmp e ON e.KeyEmp=r.EmpCode WHERE r.NuCode IN (100, 110)"
                                                 " AND r.CalcMY BETWEEN '2024-01-01' AND '2024-0%1-01'")
                                      .arg(month)),
                           paid, Sum(QStringLiteral("100,110"), when, QStringLiteral("0.22")),
                           Sum(QStringLiteral("100,110"), when, QStringLiteral("0.051"))))
            << month;
    }

    // "Сохранить XML": the first quarter of the clerk's branch, filled in on
    // the day; the pack of the quarter's records first, then the
    // calculation that lists it.
    clerk_.On(QStringLiteral("FormFltIncQu"), [](QWidget* w) {
        auto* filter = qobject_cast<TFormFltIncQu*>(w);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->EYear()->value(), 2024);
        filter->EPeriod()->setFocus();
        QTest::keyClick(filter->EPeriod(), Qt::Key_Home);
        EXPECT_EQ(filter->EPeriod()->currentText(), QStringLiteral("квартальный"));
        EXPECT_EQ(filter->Reg(), 1);
        QTest::mouseClick(filter->BtnOk(), Qt::LeftButton);
    });
    clerk_.On(QStringLiteral("FormDate"), [](QWidget* dialog) {
        Clerk::Type(dialog, "eDate", QStringLiteral("10.04.2024"));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    const QString rsvPack = File("PFR-700-Y-2024-ORG-069-001-123456-DCK-25103-DPT-000000-DCK-00000.XML");
    const QString rsvMain = File("PFR-700-Y-2024-ORG-069-001-123456-DCK-25102-DPT-000000-DCK-00000.XML");
    dialogs_.AnswerFile(rsvPack);
    dialogs_.AnswerFile(rsvMain);
    QTest::mouseClick(rsv->BtnSaveXml(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1), QStringLiteral("Экспорт произведен"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    // The names offered are the fund's, the pack's first.
    QStringList proposed;
    for (const DialogCall& call : dialogs_.Calls())
        if (call.kind == DialogCall::Kind::SaveFile)
            proposed << QFileInfo(call.value).fileName();
    EXPECT_EQ(proposed.mid(proposed.size() - 2),
              (QStringList{QFileInfo(rsvPack).fileName(), QFileInfo(rsvMain).fileName()}));
    EXPECT_EQ(LintAgainstSchema(rsvPack, QStringLiteral("rsv1-07.00.xsd")), QString());
    EXPECT_EQ(LintAgainstSchema(rsvMain, QStringLiteral("rsv1-07.00.xsd")), QString());
    rsv->close();
    // Read back: each person's quarter and months in the pack, as paid.
    EXPECT_EQ(PythonReads(
                  rsvPack,
                  QStringLiteral("out = []\n"
                                 "for p in r.iter('СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ'):\n"
                                 "    lines = p.findall('СведенияОсуммеВыплатИвознагражденийВпользуЗЛ')\n"
                                 "    total = [l for l in lines if l.findtext('ТипСтроки') == 'ИТОГ'][0]\n"
                                 "    months = [l.findtext('СуммаВыплатИныхВознаграждений') for l in lines"
                                 " if l.findtext('ТипСтроки') == 'МЕСЦ']\n"
                                 "    out.append(p.find('ФИО').findtext('Фамилия') + ':' + p.findtext('СтраховойНомер')"
                                 " + ':' + total.findtext('СуммаВыплатИныхВознаграждений') + '/'"
                                 " + total.findtext('НеПревышающиеВсего') + ':' + ','.join(months))\n"
                                 "print(' '.join(sorted(out)))")),
              Scalar(QStringLiteral(
                  "SELECT string_agg(p.Family || ':' || p.Snils || ':' || p.Total || '/' || p.Total || ':' || p.Months,"
                  " ' ' ORDER BY p.Family) FROM (SELECT upper(y.family) AS Family, min(e.StNom) AS Snils,"
                  " SUM(m.Sum)::numeric(19,2) AS Total, string_agg(m.Sum::numeric(19,2)::text, ',' ORDER BY m.Month)"
                  " AS Months FROM (SELECT e.MainCode, EXTRACT(MONTH FROM r.CalcMY) AS Month, SUM(r.Rez) AS Sum"
                  " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode WHERE r.NuCode IN (100, 110) GROUP BY 1, 2) m"
                  " JOIN Employee y ON y.keyemp=m.MainCode JOIN IncCards e ON e.MainCode=m.MainCode AND e.iYear=2024"
                  " GROUP BY y.family) p")));
    // The pack states each person's contributions and their total, 16 500,00
    // + 8 800,00 + 23 100,00 = 48 400,00, which is 22 % of the quarter's
    // 220 000,00 that the calculation charges.
    EXPECT_EQ(PythonReads(rsvPack, QStringLiteral("people = sorted(p.find('ФИО').findtext('Фамилия') + ':'"
                                                  " + p.findtext('СуммаВзносовНаОПС') for p in"
                                                  " r.iter('СВЕДЕНИЯ_О_СУММЕ_ВЫПЛАТ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ'))\n"
                                                  "print(' '.join(people), [e.text for e in"
                                                  " r.iter('СтраховыхВзносовОПС')])")),
              QStringLiteral("БЕЛОВА:16500.00 КУЗНЕЦОВ:8800.00 СМИРНОВ:23100.00 ['48400.00']"));
    EXPECT_EQ(PythonReads(rsvMain, QStringLiteral("print([e.text for e in r.iter('СтраховыхВзносовОПС')],"
                                                  " next(r.iter('НачисленоСначалаРасчетногоПериода2014'))[0]"
                                                  ".findtext('СтраховыеВзносыОПС'))")),
              QStringLiteral("['48400.00', '48400.00'] 48400.00"));
    // The calculation: section 2.1 by quarter and month, the accrued of
    // section 1, and the pack it lists by its file's name.
    EXPECT_EQ(
        PythonReads(rsvMain,
                    QStringLiteral(
                        "def sums(name):\n"
                        "    return '/'.join(c.text for c in next(r.iter(name)).find('РасчетСумм'))\n"
                        "def counts(name):\n"
                        "    return '/'.join(c.text for c in list(next(r.iter(name)))[1:])\n"
                        "accrued = next(r.iter('НачисленоСначалаРасчетногоПериода2014'))[0]\n"
                        "packs = next(r.iter('ПереченьПачекИсходныхСведенийПУ'))\n"
                        "pack = packs.find('СведенияОпачкеИсходных')\n"
                        "print(sums('СуммаВыплатИвознагражденийОПС'), sums('БазаДляНачисленияСтраховыхВзносовНаОПС'),"
                        " sums('НачисленоНаОПСсСуммНеПревышающих'), counts('КоличествоФЛвсего'),"
                        " sums('БазаДляНачисленияСтраховыхВзносовНаОМС'), sums('НачисленоНаОМС'),"
                        " accrued.findtext('СтраховыеВзносыОПС'), accrued.findtext('СтраховыеВзносыОМС'),"
                        " packs.findtext('КоличествоПачек'), pack.findtext('КоличествоЗЛвПачке'),"
                        " pack.findtext('БазаДляНачисленияСтраховыхВзносовНеПревышающаяПредельную'),"
                        " pack.findtext('ИмяФайла'))")),
        QStringLiteral("%1 %1 %2 %3 %1 %4 %5 %6 1 %7 %8 %9")
            .arg(QuarterAndMonths(), QuarterAndMonths(QStringLiteral("0.22")),
                 Scalar(QStringLiteral(
                     "SELECT string_agg(n::text, '/' ORDER BY m) FROM (SELECT m, (SELECT COUNT(DISTINCT e.MainCode)"
                     " FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode WHERE r.NuCode IN (100, 110)"
                     " AND r.CalcMY BETWEEN '2024-01-01' AND make_date(2024, GREATEST(m, 1), 1)) AS n"
                     " FROM (VALUES (0), (1), (2), (3)) AS v (m)) c")),
                 QuarterAndMonths(QStringLiteral("0.051")),
                 Sum(QStringLiteral("100,110"), QStringLiteral("TRUE"), QStringLiteral("0.22")),
                 Sum(QStringLiteral("100,110"), QStringLiteral("TRUE"), QStringLiteral("0.051")),
                 Scalar(QStringLiteral("SELECT COUNT(DISTINCT e.MainCode) FROM ZpRez r JOIN ZpEmp e"
                                       " ON e.KeyEmp=r.EmpCode WHERE r.NuCode IN (100, 110)")),
                 Sum(QStringLiteral("100,110")), QFileInfo(rsvPack).fileName()));
    // "Отчеты" > "Индивидуальные сведения СЗВ-М": March, Insert, "Да" to the
    // reminder of the import, "OK" in the generation; the warnings' lists
    // (nobody here has an ИНН) read and closed; on the pack "Сохранить XML"
    // and the fill date.
    Menu("nszvm");
    auto* szvm = Shown<davoruz::TGridISPacM>();
    ASSERT_NE(szvm, nullptr);
    szvm->EMonth()->setFocus();
    QTest::keyClick(szvm->EMonth(), Qt::Key_Home);
    for (int month = 1; month < 3; ++month)
        QTest::keyClick(szvm->EMonth(), Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(szvm->Month(), 3);
    QStringList warnings;
    clerk_.Whenever(QStringLiteral("ShowQueryForm"), [&warnings](QWidget* w) {
        warnings << w->windowTitle().trimmed();
        Clerk::Key(w, Qt::Key_Escape);
    });
    clerk_.On(QStringLiteral("FormFltMakeISM"), [](QWidget* dialog) { Clerk::Click(dialog, "BtnOk"); });
    dialogs_.AnswerMessage(mrYes);
    szvm->Grid()->setFocus();
    Clerk::Key(szvm->Grid(), Qt::Key_Insert);
    clerk_.Drop(QStringLiteral("ShowQueryForm"));
    // Nobody was given an ИНН at the hiring: the generation lists them. Both
    // paid in March have their contributions, so the list of people without
    // them does not come up.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Не заполнены страховой номер или ИНН")})
        << warnings.join(u'|').toStdString();
    ASSERT_EQ(szvm->GetDataSet()->RowCount(), 1);
    clerk_.On(QStringLiteral("FormDate"), [](QWidget* dialog) {
        Clerk::Type(dialog, "eDate", QStringLiteral("10.04.2024"));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    const QString szvmFile = File("szvm.xml");
    dialogs_.AnswerFile(szvmFile);
    Clerk::PressTool(szvm, szvm->SaveXmlItem());
    EXPECT_EQ(dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1), QStringLiteral("Экспорт произведен"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(LintAgainstSchema(szvmFile, QStringLiteral("szvm-2016-01-01.xsd")), QString());
    szvm->close();
    // Read back: the persons of March are those the payroll paid in March
    // (Кузнецов left at the end of February), by the insurance numbers the
    // hiring took.
    EXPECT_EQ(PythonReads(szvmFile, QStringLiteral("people = [p for p in r.iter() if p.tag.split('}')[-1] == 'ЗЛ']\n"
                                                   "snils = sorted(c.text for p in people for c in p"
                                                   " if c.tag.split('}')[-1] == 'СНИЛС')\n"
                                                   "print(len(people), ','.join(snils))")),
              QStringLiteral("2 %1,%2").arg(QString::fromLatin1(kQuarterPersons[0].snils),
                                            QString::fromLatin1(kQuarterPersons[1].snils)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT e.MainCode) FROM ZpRez r JOIN ZpEmp e ON e.KeyEmp=r.EmpCode"
                                    " WHERE r.CalcMY='2024-03-01' AND r.NuCode IN (100, 110)")),
              QStringLiteral("2"));

    // "Налоговые карточки": Смирнов's card, "Печать" > "Печать карточки";
    // the preview's "В PDF" writes the card, read back by pdftotext: his
    // name, and the quarter's income and tax as the accountant reads them.
    Menu("nCards");
    auto* printed = Shown<TGridCards>();
    ASSERT_NE(printed, nullptr);
    const QStringList tabNums =
        Clerk::Column(printed->Grid(), Clerk::ColumnOf(printed->Grid(), QStringLiteral("Таб.№")));
    ASSERT_TRUE(tabNums.contains(QStringLiteral("7001"))) << tabNums.join(u'|').toStdString();
    Clerk::ClickCell(printed->Grid(), int(tabNums.indexOf(QStringLiteral("7001"))), 1);
    const QString cardPdf = File("card.pdf");
    int previews = 0;
    clerk_.On(QStringLiteral("PreviewForm"), [this, cardPdf, &previews](QWidget* preview) {
        ++previews;
        preview->resize(1000, 760);
        QApplication::processEvents();
        dialogs_.AnswerFile(cardPdf);
        Clerk::PressTool(preview, "NToPdf");
        Clerk::Key(preview, Qt::Key_Escape);
    });
    printed->MenuItem(QStringLiteral("nPrintCard"))->trigger();
    QApplication::processEvents();
    EXPECT_EQ(previews, 1);
    const QString card = Clerk::PdfText(cardPdf, false);
    EXPECT_TRUE(card.contains(QStringLiteral("2.3. Фамилия, имя, отчество Смирнов Павел Олегович")))
        << card.toStdString();
    // The base from January, month by month up to the quarter's; the tax
    // computed and withheld over the quarter.
    const QString smirnov = OfPerson("7001");
    const QString toMonth = QStringLiteral(" AND r.CalcMY<='2024-0%1-01'");
    EXPECT_TRUE(card.contains(QStringLiteral("Налоговая база по ставке 13 % с начала года %1 %2 %3")
                                  .arg(AsAccountantReads(Sum(QStringLiteral("100,110"), smirnov + toMonth.arg(1))),
                                       AsAccountantReads(Sum(QStringLiteral("100,110"), smirnov + toMonth.arg(2))),
                                       AsAccountantReads(Sum(QStringLiteral("100,110"), smirnov)))))
        << card.toStdString();
    EXPECT_TRUE(card.contains(
        QStringLiteral("Исчисленная Удержанная %1 %1").arg(AsAccountantReads(Sum(QStringLiteral("200"), smirnov)))))
        << card.toStdString();
    printed->close();
    // The year is filed: the payroll's side reads its books while this
    // Davoruz is still open on them.
    PlaySignals(qEnvironmentVariable(kSignalsVariable)).Give(kTaxYearFiled);
}
