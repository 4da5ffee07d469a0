#include "libmain/util/dates.h"
#include "tests/e2e/wagebook/firstmonth.h"

#include "payroll/sheets/gui/registries/gridbankexportlst.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// The first month paid out: after the set-up and the calculation of the
// first month the clerk prints the pay slips, generates the payment sheet,
// sends it to the bank in a registry whose file he writes, moves the place
// to April and calculates it. Both employees are paid into their personal
// accounts.
class PayMonth : public FirstMonth {
protected:
    PayMonth() { slipTotals_ = true; }
};

// Two clerks of a central server, each in his own program and process,
// paying their own subdivision's employee.
class PayMonthOnCentralServer : public FirstMonthOnCentralServer {
protected:
    // Each clerk generates the sheet of his subdivision with its name as
    // the comment, sends it to the bank in a registry of his own and
    // writes its file.
    void PaySubdivision(const QString& podr, const QString& name)
    {
        SetSheetDefaults();
        TGridCustomDataSet* sheets = GenerateSheet(false, podr, name);
        ASSERT_NE(sheets, nullptr);
        sheets->close();
        TGridCustomDataSet* registries = SendToBank(name, dir_.filePath(QStringLiteral("r.txt")), -1);
        ASSERT_NE(registries, nullptr);
        registries->close();
        EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("r.txt"))));
        EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Сохранение завершено.")))
            << dialogs_.MessageTexts().join(u'|').toStdString();
    }
};

// Ends the program's server session at the statement that waits for the
// table the test holds: "holder" takes the lock in a transaction of its
// own, a watcher of its own waits (a minute at most) until a session of the
// database waits for a lock and terminates it, and the lock is let go once
// the session has ended.
class KillAtLock {
public:
    KillAtLock(const PgParams& params, const QString& lockSql)
    {
        holder_.Open(params);
        holder_.Begin();
        holder_.Exec(lockSql);
        watcher_ = std::thread([this, params] {
            PgConnection watcher;
            watcher.Open(params);
            const QString holder = QString::number(holder_.BackendPid());
            for (int i = 0; i < 6000 && killed_.load() == 0; ++i) {
                const PgResult waiting =
                    watcher.Exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname=current_database()"
                                                " AND wait_event_type='Lock' AND pid<>")
                                 + holder);
                if (waiting.RowCount() > 0) {
                    watcher.Exec(QStringLiteral("SELECT pg_terminate_backend(") + waiting.TextAt(0, 0)
                                 + QStringLiteral(", 30000)"));
                    killed_ = waiting.TextAt(0, 0).toInt();
                    break;
                }
                QThread::msleep(10);
            }
        });
    }
    ~KillAtLock() { Release(); }
    // Waits for the watcher and lets the lock go; the pid of the session
    // ended (0: none waited).
    int Release()
    {
        if (watcher_.joinable()) {
            watcher_.join();
            holder_.Rollback();
        }
        return killed_.load();
    }

private:
    PgConnection holder_;
    std::thread watcher_;
    std::atomic<int> killed_{0};
};

// The lines of a file, as bytes, each ended with CR LF.
QByteArray CrLfLines(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace

TEST_F(PayMonth, a_clerk_pays_the_month_from_the_windows_and_every_total_agrees_to_the_kopeck)
{
    SetUpBooksAndCodes();
    HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(TabNum || ':' || Account, ',' ORDER BY TabNum) FROM ZpEmp")),
              QStringLiteral("7001:4081781000000001,7002:4081781000000002"));
    // What the month pays out, to the kopeck: 26 100 + 21 932.
    const QString toPay = QStringLiteral("48032.00");
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT SUM(Rez)::numeric(12,2) FROM ZpRez WHERE CalcMY='2024-03-01' AND NuCode=300")),
        toPay);

    // The pay slips, printed to PDF from the preview and read back by
    // pdftotext: each employee's name, codes and sums, and what he is paid.
    SetUpPaySlips();
    const QString slips = PrintPaySlipsToPdf(dir_.filePath(QStringLiteral("slips.pdf")));
    for (const char* text : {"Смирнов Павел Олегович", "Белова Ольга Ивановна", "Оклад", "Налог", "К выдаче",
                             "30 000,00", "3 900,00", "26 100,00", "25 000,00", "3 068,00", "21 932,00"})
        EXPECT_TRUE(slips.contains(QString::fromUtf8(text))) << text << "\n" << slips.toStdString();

    // The payment sheet of March: one sheet of the subdivision with both
    // employees, its lines the month's "К выдаче".
    SetUpSheets();
    TGridCustomDataSet* sheets = GenerateSheet(true);
    ASSERT_NE(sheets, nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedNum || ' ' || VedPer || ' ' || SalSum::numeric(12,2) || ' '"
                                    " || COALESCE(ClsDate::text, 'open'), ',') FROM LSHPVed")),
              QStringLiteral("1 2024-03-01 48032.00 open"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(e.TabNum || '=' || l.SalSum::numeric(12,2), ',' ORDER BY e.TabNum)"
                              " FROM LSLPVed l JOIN ZpEmp e ON e.KeyEmp=l.EmpCode")),
        QStringLiteral("7001=26100.00,7002=21932.00"));
    const QString sheetText = PdfText(sheetPdf_);
    EXPECT_TRUE(sheetText.contains(QStringLiteral("48 032,00")) || sheetText.contains(QStringLiteral("48032-00")))
        << sheetText.toStdString();
    QAbstractItemView* grid = sheets->findChild<TLwDBGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Номер"))), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Человек"))), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("К выплате")))
                    .value(0)
                    .contains(QStringLiteral("032,00")));
    sheets->close();

    // The bank registry from the sheet: it pays the sheet's lines and
    // closes the sheet; its file is what the registry holds, byte for
    // byte in the bank's code page.
    const QString file = dir_.filePath(QStringLiteral("r1.txt"));
    TGridCustomDataSet* registries = SendToBank(QStringLiteral("№ 1 "), file);
    ASSERT_NE(registries, nullptr);
    EXPECT_EQ(registrySum_, QStringLiteral("48 032,00"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(RegNum || ' ' || IsClosed || ' ' || SavesCount, ',') FROM ZpBankExportHdr")),
              QStringLiteral("1 1 1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(BankSum)::numeric(12,2) FROM ZpBankExportLst")), toPay);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text, 'open') || ' ' || PaySum::numeric(12,2) FROM LSHPVed")),
        QStringLiteral("2024-04-02 ") + toPay);
    registries->close();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
    QList<QByteArray> expected;
    const PgResult lines = db_.Connection().Exec(QStringLiteral(
        "SELECT e.Account, l.BankSum::numeric(12,2) FROM ZpBankExportLst l JOIN ZpEmp e ON e.KeyEmp=l.EmpCode"
        " ORDER BY l.Id"));
    for (int row = 0; row < lines.RowCount(); ++row)
        expected << QByteArray(49, ' ') + lines.TextAt(row, 0).toLatin1().leftJustified(16)
                        + lines.TextAt(row, 1).toLatin1().rightJustified(14);
    EXPECT_EQ(written.readAll(), CrLfLines(expected));
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Сохранение завершено.")))
        << dialogs_.MessageTexts().join(u'|').toStdString();

    // The sheet's accounting documents, made with it: what was accrued and
    // what was withheld, whose difference the sheet pays.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(NumDoc || ' ' || DateReg || ' ' || Comm || '=' || SumDoc::numeric(12,2),"
                  " ',' ORDER BY Comm) FROM BuhOperDoc WHERE HTable_Id='LSHPVed'")),
              QStringLiteral("1 2024-03-01 1=55000.00,1 2024-03-01 2=6968.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (SUM(SumDoc) FILTER (WHERE Comm='1') - SUM(SumDoc) FILTER (WHERE Comm='2'))"
                                    "::numeric(12,2) FROM BuhOperDoc")),
              toPay);

    // And their postings, one per document, dated the sheet's month.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(NumDoc || ' ' || DateReg::date || ' ' || SumPrv::numeric(12,2), ','"
                              " ORDER BY SumPrv) FROM BUHPROV WHERE HTable_Id='LSHPVed'")),
        QStringLiteral("1 2024-03-01 6968.00,1 2024-03-01 55000.00"));

    // The sheet list shows the sheet closed by the registry: its button
    // offers to open it again.
    Menu("nLSHdr");
    sheets = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridLsHVed")));
    ASSERT_NE(sheets, nullptr);
    sheets->resize(1100, 320);
    QApplication::processEvents();
    Shot(*sheets, "sheet-list");
    EXPECT_EQ(sheets->findChild<QAction*>(QStringLiteral("BtnClosed"))->text(), QStringLiteral("Открыть"));
    // The clerk reads the sheet's postings on its card's page "Проводки"
    // (Enter on the sheet), then leaves the card.
    QStringList shownPostings;
    clerk_.On(QStringLiteral("FormLsVed"), [&shownPostings](QWidget* card) {
        auto* pages = card->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        ASSERT_NE(pages, nullptr);
        QTabBar* bar = pages->tabBar();
        for (int tab = 0; tab < bar->count(); ++tab)
            if (bar->tabText(tab) == QStringLiteral("Проводки"))
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        QApplication::processEvents();
        for (QAbstractItemView* view : pages->currentWidget()->findChildren<QAbstractItemView*>()) {
            const int date = Clerk::ColumnOf(view, QStringLiteral("Дата пров."));
            const int sum = Clerk::ColumnOf(view, QStringLiteral("Сумма"));
            if (!view->isVisible() || date < 0 || sum < 0)
                continue;
            const QStringList dates = Clerk::Column(view, date);
            const QStringList sums = Clerk::Column(view, sum);
            for (int row = 0; row < dates.size(); ++row)
                shownPostings << (dates[row] + u' ' + sums[row]).simplified();
            break;
        }
        Clerk::Key(card, Qt::Key_Escape);
    });
    sheets->activateWindow();
    if (auto* grid = sheets->findChild<QAbstractItemView*>()) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
    }
    QApplication::processEvents();
    shownPostings.sort();
    EXPECT_EQ(shownPostings,
              (QStringList{QStringLiteral("01.03.2024 55 000,00р."), QStringLiteral("01.03.2024 6 968,00р.")}));
    sheets->close();

    // April: "Настройка" > "Переход к новому периоду", "Да". The tax
    // recalculation it asks needs the last closed year, which the clerk
    // types, and its statement, which he writes once in its SQL console
    // ("Утилиты" > "Редактировать SQL", saved on leaving); "Выполнить".
    clerk_.On(QStringLiteral("FormRecalcEsn"), [this](QWidget* dialog) {
        QApplication::setActiveWindow(dialog);
        Clerk::Type(dialog, "eZpGodEsnClose", QStringLiteral("2023"));
        clerk_.On(QStringLiteral("formSqlExec"), [this](QWidget* console) {
            auto* edit = console->findChild<QPlainTextEdit*>(QStringLiteral("eSql"));
            ASSERT_NE(edit, nullptr);
            QApplication::setActiveWindow(console);
            edit->setFocus();
            TypeText(edit, QStringLiteral("SELECT COUNT(*) FROM ZpRez Rez JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"
                                          " WHERE Rez.CalcMY BETWEEN <#MinMY> AND <#MaxMY> <#EmpWhere>"));
            // "Файл" > "Выход", and "Да" to saving the text.
            dialogs_.AnswerMessage(mrYes);
            QAction* exit = console->findChild<QAction*>(QStringLiteral("nExit"));
            ASSERT_NE(exit, nullptr);
            exit->trigger();
        });
        QAction* edit = nullptr;
        for (QAction* a : dialog->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Редактировать SQL"))
                edit = a;
        ASSERT_NE(edit, nullptr);
        edit->trigger();
        QApplication::setActiveWindow(dialog);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.AnswerMessage(mrYes);
    Menu("nNewPeriod");
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Операция выполнена успешно.")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Label("ECalcMY"), QStringLiteral("Период: Апрель 2024"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY::date FROM ZpPlace WHERE KeyPlc=1")), QStringLiteral("2024-04-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || z.NuCode, ',' ORDER BY e.TabNum, z.NuCode)"
                                    " FROM ZpZdn z JOIN ZpEmp e ON e.KeyEmp=z.EmpCode WHERE z.CalcMY='2024-04-01'")),
              QStringLiteral("7001:100,7002:100"));

    // April calculated with the salaries carried; Белова's deduction was
    // March's alone.
    CalculateAll();
    EXPECT_EQ(
        Results("2024-04-01"),
        QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,7001:901=3900.00,"
                       "7002:100=25000.00,7002:200=3250.00,7002:300=21750.00,7002:900=25000.00,7002:901=3250.00"));
    // March stays as it was paid.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT SUM(Rez)::numeric(12,2) FROM ZpRez WHERE CalcMY='2024-03-01' AND NuCode=300")),
        toPay);
}

// The clerk closes the sheet from the list while his server session ends at
// the statement that marks the month's calculations closed: nothing of the
// closing stays, the sheet stays open and whole; closed again, it closes.
TEST_F(PayMonth, a_sheet_whose_closing_loses_its_server_session_stays_open_and_whole)
{
    SetUpBooksAndCodes();
    HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"));
    SetUpSheets();
    TGridCustomDataSet* sheets = GenerateSheet();
    ASSERT_NE(sheets, nullptr);
    const QString sheetQuery = QStringLiteral(
        "SELECT h.VedNum || ' ' || COALESCE(h.ClsDate::text, 'open') || ' ' || COALESCE(h.PaySum, 0)::numeric(12,2)"
        " || ' ' || string_agg(l.EmpCode || '=' || l.SalSum::numeric(12,2) || '/' || COALESCE(l.PaySum, "
        "0)::numeric(12,2),"
        " ',' ORDER BY l.EmpCode) FROM LSHPVed h JOIN LSLPVed l ON l.VedCode=h.VedKey GROUP BY h.VedNum, h.ClsDate, "
        "h.PaySum");
    const QString marks =
        QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(VedCode, 0), ',' ORDER BY EmpCode)"
                       " FROM ZpClcEmp WHERE CalcMY='2024-03-01'");
    const QString before = Scalar(sheetQuery);
    const QString marksBefore = Scalar(marks);
    ASSERT_EQ(before, QStringLiteral("1 open 0.00 1=26100.00/0.00,2=21932.00/0.00"));
    const auto closeOn = [this](const QString& date) {
        clerk_.On(QStringLiteral("FormDate"), [date](QWidget* dialog) {
            Clerk::Type(dialog, "eDate", date);
            Clerk::Key(dialog, Qt::Key_F2);
        });
    };
    {
        KillAtLock kill(db_.Params(), QStringLiteral("LOCK TABLE ZpClcEmp IN SHARE MODE"));
        closeOn(QStringLiteral("29.03.2024"));
        // "Соединимся снова?": "Да".
        dialogs_.AnswerMessage(mrYes);
        PressTool(sheets, "BtnClosed");
        EXPECT_NE(kill.Release(), 0) << "the closing never waited for the calculations' marks";
    }
    EXPECT_EQ(Scalar(sheetQuery), before);
    EXPECT_EQ(Scalar(marks), marksBefore);
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Соединимся снова?")))
        << dialogs_.MessageTexts().join(u'|').toStdString();

    // Connected again, the clerk closes the sheet once more: it closes
    // whole.
    closeOn(QStringLiteral("29.03.2024"));
    PressTool(sheets, "BtnClosed");
    EXPECT_EQ(Scalar(sheetQuery), QStringLiteral("1 2024-03-29 48032.00 1=26100.00/26100.00,2=21932.00/21932.00"));
    sheets->close();
}

// The registry's file is written while the clerk's server session ends at
// the statement that records the save: the registry stays as it was, not
// counted, and no file is left; saved again, the file is whole and counted.
TEST_F(PayMonth, a_registry_file_whose_save_loses_its_server_session_is_absent_and_not_counted)
{
    SetUpBooksAndCodes();
    HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"));
    SetUpSheets();
    TGridCustomDataSet* sheets = GenerateSheet();
    ASSERT_NE(sheets, nullptr);
    sheets->close();
    const QString file = dir_.filePath(QStringLiteral("r1.txt"));
    TGridCustomDataSet* registries = nullptr;
    {
        KillAtLock kill(db_.Params(), QStringLiteral("LOCK TABLE LwEventLog IN EXCLUSIVE MODE"));
        registries = SendToBank(QStringLiteral("№ 1 "), file, 1, true);
        EXPECT_NE(kill.Release(), 0) << "the save never waited for its record";
    }
    ASSERT_NE(registries, nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsClosed || ' ' || COALESCE(SavesCount, 0) FROM ZpBankExportHdr")),
              QStringLiteral("1 0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwEventLog WHERE TblName='ZpBankExportHdr'")),
              QStringLiteral("0"));
    EXPECT_FALSE(dialogs_.MessageTexts().contains(QStringLiteral("Сохранение завершено.")));

    dialogs_.AnswerFile(file);
    PressTool(registries, "btnSave");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsClosed || ' ' || COALESCE(SavesCount, 0) FROM ZpBankExportHdr")),
              QStringLiteral("1 1"));
    registries->close();
}

// Two clerks at once on a central server generate the sheets of their own
// subdivisions and send them to the bank: two sheets and two registries,
// each numbered once, every line paid once, neither clerk waiting for ever.
TEST_F(PayMonthOnCentralServer, two_clerks_generate_and_send_their_subdivisions_sheets_at_once)
{
    if (!Joined().isEmpty()) {
        // The second clerk, in a process of his own, pays "Склад".
        PaySubdivision(QStringLiteral("02"), QStringLiteral("Склад"));
        return;
    }
    SetUpBooksAndCodes();
    EXPECT_EQ(AddSubdivision(QStringLiteral("02"), QStringLiteral("Склад")),
              (QStringList{QStringLiteral("Бухгалтерия"), QStringLiteral("Склад")}));
    HireAndCalculate(QStringLiteral("4081781000000001"), QStringLiteral("4081781000000002"), QStringLiteral("02"));
    AddExpenseItem();
    QProcess other;
    StartSecondClerk(other);
    if (HasFatalFailure())
        return;
    // Both at work: the second clerk's program has connected.
    const QString secondSessions =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename=%1").arg(PgQuoteLiteral(second_->Name()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Scalar(secondSessions) != u'0'; }, 120000));

    PaySubdivision(QStringLiteral("01"), QStringLiteral("Бухгалтерия"));

    AwaitPlayer(other, 180000);

    // Two sheets numbered apart, each closed by its registry, each paying
    // its subdivision's employee what his results say.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT VedNum, ',' ORDER BY VedNum) || ' / ' || count(*)"
                                    " FROM LSHPVed")),
              QStringLiteral("1,2 / 2"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(h.Comm || ':' || e.TabNum || '=' || l.SalSum::numeric(12,2) || '/'"
                  " || l.PaySum::numeric(12,2) || ':' || (h.ClsDate IS NOT NULL), ',' ORDER BY e.TabNum)"
                  " FROM LSHPVed h JOIN LSLPVed l ON l.VedCode=h.VedKey JOIN ZpEmp e ON e.KeyEmp=l.EmpCode")),
              QStringLiteral("Бухгалтерия:7001=26100.00/26100.00:true,Склад:7002=21932.00/21932.00:true"));
    // Two registries numbered apart, each with its sheet's line, each saved.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(DISTINCT RegNum, ',' ORDER BY RegNum) || ' / ' || count(*) || ' / '"
                              " || sum(SavesCount) FROM ZpBankExportHdr")),
        QStringLiteral("1,2 / 2 / 2"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(e.TabNum || '=' || l.BankSum::numeric(12,2), ',' ORDER BY e.TabNum)"
                  " || ' / ' || count(DISTINCT l.HdrCode) FROM ZpBankExportLst l JOIN ZpEmp e ON e.KeyEmp=l.EmpCode")),
              QStringLiteral("7001=26100.00,7002=21932.00 / 2"));
}
