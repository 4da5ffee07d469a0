/*
 * Drives the accounting windows through the closing of a paid month and holds each report against
 * figures read from the database. A document is made from payroll results and turned into
 * postings. The trial balance, main book, operations journal with its PDF and workbook, and budget
 * analysis must then agree with SQL over BUHPROV, while the postings themselves are checked
 * against payroll tables. The same test body serves two programs: one that finds Joined() filled
 * only closes the budget, the other does the rest and starts its partner halfway. Each window's
 * handler is registered before the click or key that opens the window. The stages run in order on
 * the same data, so a later one relies on what the earlier ones posted.
 */
#include "tests/e2e/wagebook/accountant.h"

#include "payroll/accounting/gui/buhdocwindows.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/formprov.h"
#include "payroll/accounting/reports/gui/anispbudwindow.h"
#include "payroll/accounting/reports/gui/journalopswindow.h"
#include "payroll/accounting/reports/gui/mainbook0511811window.h"
#include "payroll/accounting/reports/gui/trialwindows.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/work/gui/gridres.h"
#include "tests/payroll/work/gui/fltlines.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/forms/gridtools.h"
#include "libmain/print/gui/officefiles.h"
#include "tests/support/testpaths.h"

#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Adds nothing to the desk fixture. It only gives this test a suite name of its own.
class AccountantMonth : public AccountantDesk {};

// The content the accountant gives a posting: quotes, a backslash, a
// semicolon and a comment mark among Cyrillic letters reach the database
// and every report as typed.
constexpr const char* kContent = "Зарплата за март: 'аванс' \\ ; -- ёжик";

} // namespace

// Postings are made while March is open, the reports read them, and only then is the month closed.
// Moving the closing earlier would make the document's postings refused, and every report after it
// would lack the 48032.00 paid out.
TEST_F(AccountantMonth, an_accountant_closes_the_paid_month_in_the_books_from_the_windows)
{
    // The administrator's grant holds from the start: both work in the head
    // RUZ, where the chart of accounts takes new accounts.
    EXPECT_EQ(CurCou(), GetHeadCouCode());
    EXPECT_EQ(CurCou(), 20);
    // A filled Joined() marks the second program, which the first one starts from an open posting
    // card near the end. It must return here: going on would pay the month out again and make a
    // second document in the database both programs use.
    if (!Joined().isEmpty()) {
        // The chief accountant, in a program of her own, closes March:
        // "Бухгалтерия" > "Проводки", the budget's closing date.
        TmenuBuh* desk = OpenAccounting();
        ASSERT_NE(desk, nullptr);
        EXPECT_EQ(CloseTheBudget(desk, QStringLiteral("31.03.2024")), QStringLiteral("31.03.2024"));
        return;
    }
    PayTheMonthOut();
    // A failed ASSERT inside a helper leaves only that helper, so the fatal failure has to be
    // looked for here. Without this check the test would go on to make a document from a month
    // that was not paid.
    if (HasFatalFailure())
        return;

    // "Бухгалтерия" > "Документы", Ins: the document of March.
    Menu("nDocs");
    auto* docs = qobject_cast<TGridDoc*>(Clerk::Window(QStringLiteral("GridDoc")));
    ASSERT_NE(docs, nullptr);
    QString postingsLine;
    // The handler has to be in place before the Insert key below opens the card, and it does all
    // the work on the card while that is open. Windows opened from the card get their own
    // handlers, nested in the same way. An ASSERT that fails in here ends only the handler, not
    // the test. What the test needs afterwards is carried out through postingsLine, captured by
    // reference.
    clerk_.On(QStringLiteral("FormDoc"), [this, &postingsLine](QWidget* w) {
        auto* card = qobject_cast<TFormDoc*>(w);
        ASSERT_NE(card, nullptr);
        QApplication::setActiveWindow(card);
        QTest::mouseClick(card->BtnNum(), Qt::LeftButton);
        EXPECT_EQ(card->ENumDoc()->text(), QStringLiteral("1"));
        TGridBuhLst* sums = card->Sums();
        ASSERT_NE(sums, nullptr);
        // The sheets have posted the accruals and deductions already: the
        // document takes only what was paid out, code 300 in the viewer's
        // filter.
        clerk_.On(QStringLiteral("GridResProv"), [this](QWidget* viewer) {
            auto* list = qobject_cast<TGridRes*>(viewer);
            ASSERT_NE(list, nullptr);
            // Registered from inside the viewer's handler because the filter dialog opens only
            // when BtnFilter is pressed. The line to fill is found through the list's own filter
            // field, so the 300 lands in the filter of this very viewer.
            clerk_.On(QStringLiteral("FltForm"), [list](QWidget* dialog) {
                auto* form = qobject_cast<TFltForm*>(dialog);
                ASSERT_NE(form, nullptr);
                TypeIntoFltField(*form, list->FltRes()->FltNu(), QStringLiteral("300"));
                Clerk::Click(dialog, "ButOk");
            });
            PressTool(list, "BtnFilter");
            EXPECT_EQ(list->GetDataSet()->RowCount(), 2) << "a result of code 300 for each of the two";
            Shot(*viewer, "accountant-results");
            list->Grid()->setFocus();
            // Return hands the filtered results back to the document. The two rows, 26100 and
            // 21932, end up as a single line of 48032.00, as the query on ZpBuhLst below checks.
            Clerk::Key(list->Grid(), Qt::Key_Return);
        });
        PressTool(sums, "BtnGen");
        Shot(*card, "accountant-document");
        // The answer is laid ready before the click, since the question has to be answered while
        // the click is still being handled.
        dialogs_.AnswerMessage(mrYes);
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        QApplication::processEvents();
        Shot(*card, "accountant-document-postings");
        ASSERT_NE(card->Postings(), nullptr);
        // The label may group its digits with no-break spaces. Turning them into plain ones lets
        // the text be compared with "48 032" typed with an ordinary space.
        postingsLine = card->Postings()->LTotal()->text().replace(QChar(0x00a0), u' ');
        // The first posting gets its content on its card (Ctrl+Enter).
        clerk_.On(QStringLiteral("FormProv"), [](QWidget* posting) {
            QApplication::setActiveWindow(posting);
            Clerk::Type(posting, "EComm", QString::fromUtf8(kContent));
            Clerk::Key(posting, Qt::Key_F2);
        });
        // The document has one posting, so the grid's current row is the one that gets the
        // content. Ctrl+Enter opens its card, and the handler above must already be registered.
        card->Postings()->Grid()->setFocus();
        Clerk::Key(card->Postings()->Grid(), Qt::Key_Return, Qt::ControlModifier);
        // The posting's handler made its own card the active window. The document's card is made
        // active again before F2 saves it.
        QApplication::setActiveWindow(card);
        Clerk::Key(card, Qt::Key_F2);
    });
    docs->Grid()->setFocus();
    Clerk::Key(docs->Grid(), Qt::Key_Insert);
    docs->close();
    // There is no WHERE, so the expected text also proves that exactly one document exists: a
    // second would add a comma and another entry. The document is registered on 2 April but
    // belongs to the calculation month of March.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NumDoc || ' ' || DateReg || ' ' || CalcMY || ' ' || Place, ',')"
                                    " FROM ZpBuhHdr")),
              QStringLiteral("1 2024-04-02 2024-03-01 1"));
    // A line for any other code would show up in this string too, so it also proves that the
    // accruals and deductions already posted by the sheets were not taken a second time. The sum
    // is 55000 accrued less 6968 withheld, which is 48032.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || '=' || ResSum::numeric(12,2), ',' ORDER BY NuCode)"
                                    " FROM ZpBuhLst")),
              QStringLiteral("300=48032.00"));
    // Each road posts its own results, once: the sheet the salary and the
    // tax of the staff it paid, the document what was paid out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(HTable_Id || ' ' || Deb || '/' || Cre || '=' ||"
                                    " SumPrv::numeric(12,2) || ' ' || DateReg::date, ',' ORDER BY HTable_Id, KeyProv)"
                                    " FROM BUHPROV")),
              QStringLiteral("LSHPVed 302.11/303.01=6968.00 2024-03-01,LSHPVed 401.20/302.11=55000.00 2024-03-01,"
                             "ZpBuhHdr 302.11/304.05=48032.00 2024-03-01"));
    // The sheet's postings read as their templates' lines; the document's
    // first posting as the accountant wrote it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(HTable_Id || ' ' || Comm, ',' ORDER BY HTable_Id, SumPrv)"
                                    " FROM BUHPROV")),
              QStringLiteral("LSHPVed Удержан НДФЛ,LSHPVed Начислена зарплата,ZpBuhHdr ")
                  + QString::fromUtf8(kContent));
    // The page "Проводки" counts what it lists.
    EXPECT_EQ(postingsLine, QStringLiteral(" Кол-во проводок : 1 на сумму : 48 032"));

    // "Бухгалтерия" > "Проводки"; "Конфигурация" > "Бюджет": "Местный".
    TmenuBuh* desk = OpenAccounting();
    ASSERT_NE(desk, nullptr);
    // The budget is picked before any report is opened, and the status bar is read afterwards to
    // see that the choice reached the desk.
    clerk_.On(QStringLiteral("FormBudSel"), [](QWidget* dialog) {
        Clerk::Pick(dialog, "EBud", QStringLiteral("М Местный"));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    ChooseItem(desk, "nBuhConfig", "nBuhBudSel");
    EXPECT_EQ(desk->StatusItem(QStringLiteral("StBudget"))->text(), QStringLiteral("Бюджет: Местный"));
    EXPECT_EQ(desk->StatusItem(QStringLiteral("StPeriod"))->text(), QStringLiteral("Расч.период: с 01.01.2024"));
    Shot(*desk, "accountant-desk");

    // What the postings of March say, account by account (with its
    // sub-accounts): debit and credit turnover and the closing balance on
    // its side; no balance comes from before March.
    const auto books = [this](const QString& accounts) {
        // Gives "account|debit|credit|closing debit|closing credit" for each account, joined by
        // commas in account order. An account takes its own postings and those whose number goes
        // on with a dot, so 302 covers 302.11 but not 3021. COALESCE keeps an account without
        // postings in the list with zeros; a NULL would make string_agg drop it. For 302 the debit
        // is 6968 + 48032 and the credit 55000, hence "302|55000.00|55000.00|0.00|0.00".
        // greatest() leaves the balance on one side only and zero on the other.
        return Scalar(
            QStringLiteral("SELECT string_agg(a.acc || '|' || t.db::numeric(12,2) || '|' || t.cr::numeric(12,2) || '|'"
                           " || greatest(t.db-t.cr, 0)::numeric(12,2) || '|' || greatest(t.cr-t.db, 0)::numeric(12,2),"
                           " ',' ORDER BY a.acc) FROM unnest(string_to_array(%1, ',')) a(acc),"
                           " LATERAL (SELECT COALESCE(SUM(SumPrv) FILTER (WHERE Deb=a.acc OR left(Deb, "
                           "length(a.acc)+1)=a.acc || '.'), 0) db,"
                           " COALESCE(SUM(SumPrv) FILTER (WHERE Cre=a.acc OR left(Cre, length(a.acc)+1)=a.acc || '.'), "
                           "0) cr FROM BUHPROV"
                           " WHERE DateReg>='2024-03-01' AND DateReg<'2024-04-01' AND BudCode=15) t")
                .arg(PgQuoteLiteral(accounts)));
    };
    // What the books must say, from the payroll and not from the books: the
    // month's accruals (30 000 + 25 000), the tax withheld (3 900 + 3 068)
    // and what the registry paid out (26 100 + 21 932). Every posting of the
    // month is one of the three, once.
    const QString accruedByPayroll =
        Scalar(QStringLiteral("SELECT SUM(Rez)::numeric(12,2) FROM ZpRez Res JOIN ZpNu Nu ON Nu.Code=Res.NuCode"
                              " WHERE Res.CalcMY='2024-03-01' AND Nu.NuType=1"));
    const QString withheldByPayroll =
        Scalar(QStringLiteral("SELECT SUM(Rez)::numeric(12,2) FROM ZpRez WHERE CalcMY='2024-03-01' AND NuCode=200"));
    const QString paidByRegistry = Scalar(QStringLiteral("SELECT SUM(BankSum)::numeric(12,2) FROM ZpBankExportLst"));
    // The three sums are pinned to fixed values first. Otherwise empty payroll tables and empty
    // books could agree with each other and the comparisons below would prove nothing.
    EXPECT_EQ(accruedByPayroll, QStringLiteral("55000.00"));
    EXPECT_EQ(withheldByPayroll, QStringLiteral("6968.00"));
    EXPECT_EQ(paidByRegistry, QStringLiteral("48032.00"));
    // 55000 + 6968 + 48032 gives "110000.00". Two fixed decimals give the same text as
    // numeric(12,2) in the queries, so the amounts can be compared as strings.
    const QString postingsTotal =
        QString::number(accruedByPayroll.toDouble() + withheldByPayroll.toDouble() + paidByRegistry.toDouble(), 'f', 2);
    // Counts the postings of March in every budget, unlike the books query. A sum posted twice, or
    // a stray posting under another budget, would push the result above 110000.00.
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT SUM(SumPrv)::numeric(12,2) FROM BUHPROV WHERE DateReg>='2024-03-01' AND DateReg<'2024-04-01'")),
        postingsTotal);

    // "Отчеты по пров." > "Сводная сальдо-оборотная ведомость" for March:
    // the synthetic accounts and the total.
    const QString march1 = QStringLiteral("01.03.2024"), march31 = QStringLiteral("31.03.2024");
    clerk_.On(QStringLiteral("FormFltBuhObor"), [&](QWidget* dialog) {
        TypePeriod(dialog, march1, march31);
        Clerk::Key(dialog, Qt::Key_F2);
    });
    ChooseItem(desk, "nRepProvs", "nBuhObor");
    auto* trial = Shown<TGridObor>();
    ASSERT_NE(trial, nullptr);
    // The headings stand in the order of the fields that the books query returns, because the two
    // sides are compared as whole strings.
    const QStringList trialColumns{QStringLiteral("Дебет"), QStringLiteral("Кредит"), QStringLiteral("Кон.дебет"),
                                   QStringLiteral("Кон.кредит")};
    QStringList trialShown;
    // The accounts go in ascending order to match the ORDER BY of the books query. Each entry
    // starts with the account and a bar, as that query writes it.
    for (const char* acc : {"302", "303", "304", "401"})
        trialShown << QString::fromLatin1(acc) + u'|' + Amounts(trial, QString::fromLatin1(acc), trialColumns);
    EXPECT_EQ(trialShown.join(u','), books(QStringLiteral("302,303,304,401"))) << Rows(trial).join(u'\n').toStdString();
    // The books make sense: the staff are owed nothing once paid, the
    // expenses are the month's accruals and the tax owed is what was
    // withheld.
    EXPECT_EQ(Amounts(trial, QStringLiteral("302"), {QStringLiteral("Кон.дебет"), QStringLiteral("Кон.кредит")}),
              QStringLiteral("0.00|0.00"))
        << Rows(trial).join(u'\n').toStdString();
    // Salary is the only posting that touches 401, and it does so on the debit side, so the credit
    // turnover has to be zero.
    EXPECT_EQ(Amounts(trial, QStringLiteral("401"), {QStringLiteral("Дебет"), QStringLiteral("Кредит")}),
              accruedByPayroll + QStringLiteral("|0.00"));
    // Nothing is posted to the debit of 303 in March, so its closing credit equals its credit
    // turnover: 6968.00 both times.
    EXPECT_EQ(Amounts(trial, QStringLiteral("303"), {QStringLiteral("Кредит"), QStringLiteral("Кон.кредит")}),
              withheldByPayroll + u'|' + withheldByPayroll);
    EXPECT_EQ(Amounts(trial, QStringLiteral("304"), {QStringLiteral("Кредит")}), paidByRegistry);
    // Each posting debits one account and credits another, so both totals must equal the sum of
    // all postings, 110000.00.
    EXPECT_EQ(Amounts(trial, QStringLiteral("ИТОГО :"), {QStringLiteral("Дебет"), QStringLiteral("Кредит")}),
              postingsTotal + u'|' + postingsTotal);
    EXPECT_TRUE(trial->windowTitle().contains(QStringLiteral("март 2024"))) << trial->windowTitle().toStdString();
    trial->resize(1200, 420);
    Shot(*trial, "accountant-trial-balance");
    trial->close();

    // "2005" > "Главная книга" of March, printed on its form into PDF.
    clerk_.On(QStringLiteral("FormFltMB0511811"), [&](QWidget* dialog) {
        TypePeriod(dialog, march1, march31);
        Clerk::Type(dialog, "EDateYearMin", QStringLiteral("01.01.2024"));
        Clerk::Type(dialog, "EDatePrint", QStringLiteral("02.04.2024"));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    ChooseItem(desk, "n2005", "nBuhMb0511811");
    auto* book = Shown<TGridMB0511811>();
    ASSERT_NE(book, nullptr);
    const QStringList bookColumns{QStringLiteral("Оборот Дт"), QStringLiteral("Оборот Кт"),
                                  QStringLiteral("Кон.периода Дт"), QStringLiteral("Кон.периода Кт")};
    QStringList bookShown;
    // The main book is read by sub-account, where the trial balance was read by synthetic account.
    // The order is ascending again, to match the query.
    for (const char* acc : {"302.11", "303.01", "304.05", "401.20"})
        bookShown << QString::fromLatin1(acc) + u'|' + Amounts(book, QString::fromLatin1(acc), bookColumns);
    // Kept in a variable because it serves twice: against the window here, and taken apart below
    // to find what the printed form must contain.
    const QString bookSql = books(QStringLiteral("302.11,303.01,304.05,401.20"));
    EXPECT_EQ(bookShown.join(u','), bookSql) << Rows(book).join(u'\n').toStdString();
    EXPECT_EQ(Amounts(book, QStringLiteral("302.11"), {bookColumns[2], bookColumns[3]}), QStringLiteral("0.00|0.00"));
    EXPECT_EQ(Amounts(book, QStringLiteral("401.20"), {bookColumns[0]}), accruedByPayroll);
    EXPECT_EQ(Amounts(book, QStringLiteral("303.01"), {bookColumns[3]}), withheldByPayroll);
    EXPECT_EQ(Amounts(book, QStringLiteral("ИТОГО"), {QStringLiteral("Оборот Дт"), QStringLiteral("Оборот Кт")}),
              postingsTotal + u'|' + postingsTotal);
    book->resize(1300, 420);
    Shot(*book, "accountant-main-book");
    const QString bookText = PrintToPdf(book, "NPrintForm", dir_.filePath(QStringLiteral("book.pdf")));
    QStringList bookExpected{QStringLiteral("ГЛАВНАЯ КНИГА"), QStringLiteral("за март 2024 г."),
                             QStringLiteral("0504072"), QStringLiteral("02.04.2024"), Money(postingsTotal)};
    // Turns each line of the books into texts to look for in the PDF: the account, then its
    // amounts other than zero. From "303.01|0.00|6968.00|0.00|6968.00" come 303.01 and, twice,
    // 6968.00 as Money writes it. Zero amounts are not looked for. Only presence is checked, not
    // the place on the page, since the window's comparison above already ties amounts to accounts.
    for (const QString& line : bookSql.split(u',')) {
        const QStringList fields = line.split(u'|');
        bookExpected << fields.first();
        for (const QString& amount : fields.mid(1))
            if (amount.toDouble() != 0)
                bookExpected << Money(amount);
    }
    for (const QString& expected : bookExpected)
        EXPECT_TRUE(bookText.contains(expected)) << expected.toStdString() << "\n" << bookText.toStdString();
    book->close();

    // "2005" > "Журнал операций" of March for the settlements with the
    // staff (account 302, its totals by account): a line per posting
    // that touches it, their sum; the form printed into PDF.
    clerk_.On(QStringLiteral("FormFltJO0511802"), [&](QWidget* dialog) {
        TypePeriod(dialog, march1, march31);
        Clerk::Type(dialog, "ELstAcc", QStringLiteral("302"));
        auto* byAccount = Clerk::Find<QCheckBox>(dialog, "EByAcc");
        ASSERT_NE(byAccount, nullptr);
        // A check box reacts only to clicks on its mark or its label, and the widget may be wider
        // than both. Five pixels from the left edge at half height hits the mark, where a click in
        // the centre could miss.
        QTest::mouseClick(byAccount, Qt::LeftButton, {}, QPoint(5, byAccount->height() / 2));
        Clerk::Key(dialog, Qt::Key_F2);
    });
    ChooseItem(desk, "n2005", "nBuhJo0511802");
    auto* journal = Shown<TGridJO0511802>();
    ASSERT_NE(journal, nullptr);
    // The shared tail of two queries, one for the sum and one for the count. A posting counts once
    // even if both its sides are on 302. Here all three postings of March touch 302.11, which
    // gives a count of 3 and a total of 110000.00.
    const QString staffPostings = QStringLiteral(" FROM BUHPROV WHERE DateReg>='2024-03-01' AND DateReg<'2024-04-01'"
                                                 " AND (left(Deb, 4)='302.' OR left(Cre, 4)='302.')");
    const QString journalTotal = Scalar(QStringLiteral("SELECT SUM(SumPrv)::numeric(12,2)") + staffPostings);
    const QStringList journalRows = Rows(journal);
    // Only rows that begin with the posting date are counted, which leaves out total rows. All
    // postings of March carry 01.03.2024, so the count must equal the number of postings the query
    // finds.
    EXPECT_EQ(QString::number(journalRows.filter(QRegularExpression(QStringLiteral("^01\\.03\\.2024\\|"))).size()),
              Scalar(QStringLiteral("SELECT COUNT(*)") + staffPostings))
        << journalRows.join(u'\n').toStdString();
    EXPECT_EQ(Amounts(journal, QStringLiteral("Итого"), {QStringLiteral("Сумма")}), journalTotal)
        << journalRows.join(u'\n').toStdString();
    // filter() with a plain string looks for a substring, not a pattern, so the backslash and the
    // quotes in the content are matched literally. Exactly one row has it, the document's posting.
    EXPECT_EQ(journalRows.filter(QString::fromUtf8(kContent)).size(), 1) << journalRows.join(u'\n').toStdString();
    journal->resize(1300, 420);
    Shot(*journal, "accountant-journal");
    const QString journalText = PrintToPdf(journal, "NPrintForm", dir_.filePath(QStringLiteral("journal.pdf")));
    for (const QString& expected :
         {QStringLiteral("Журнал операций"), QStringLiteral("за март 2024 г."), QStringLiteral("0504071"),
          QStringLiteral("Местный"), QStringLiteral("Итого"), QStringLiteral("по 302"), Money(journalTotal),
          QString::fromLatin1(kCbc) + QStringLiteral("-304.05-211")})
        EXPECT_TRUE(journalText.contains(expected)) << expected.toStdString() << "\n" << journalText.toStdString();

    // Its workbook: the template shipped with the program taken in once
    // ("Печать" > "Журнал операций" > "Редакция шаблона", the file chosen,
    // F2), then "Просмотр" hands the workbook to the spreadsheet program.
    clerk_.On(QStringLiteral("FormXLReportSimple"), [this](QWidget* card) {
        // The file is named before the button is clicked, because the file dialog asks for it
        // during the click. F2 then stores the template, and the query on XLReportHdr below proves
        // that it was stored once.
        dialogs_.AnswerFile(TestSourceDir() + QStringLiteral("/reports/journal-operations.xlsx"));
        Clerk::Click(card, "BtnSelectTemplate");
        Clerk::Key(card, Qt::Key_F2);
    });
    Clerk::ClickMenuItem(journal->MenuBar(), "NZhoOperTemplate");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM XLReportHdr WHERE Name='Журнал операций'")),
              QStringLiteral("1"));
    QString workbook;
    // Stands in for the desktop's opener: instead of starting a spreadsheet program it copies the
    // workbook into the test's directory, where it can be read. The previous opener is returned
    // and kept.
    const TDocumentOpener desktop = SetDocumentOpener([this, &workbook](const QString& path) {
        workbook = dir_.filePath(QStringLiteral("journal.xlsx"));
        return QFile::copy(path, workbook);
    });
    Clerk::ClickMenuItem(journal->MenuBar(), "NZhoOperShow");
    // The old opener goes back before the ASSERT that follows. That one may leave the test, and
    // the replacement refers to the local workbook, which would then be gone. An empty workbook
    // path means the opener was not called at all.
    SetDocumentOpener(desktop);
    ASSERT_FALSE(workbook.isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // As openpyxl reads it: a line per posting, whose sums add up to the
    // total; the total and the closing credit of 302 as the postings say.
    const QStringList sheet = WorkbookRows(workbook);
    // Brings a cell to two decimals so it can be compared with the SQL text. An empty cell or one
    // that is not a number becomes "0.00".
    const auto number = [](const QString& cell) { return QString::number(cell.toDouble(), 'f', 2); };
    double linesSum = 0;
    int lines = 0;
    QString sheetTotal;
    // Cells count from zero: the date is in 0, the label of the total in 5, the sum in 8 and the
    // closing credit in 12. Rows may be shorter than that, so value() is used, which gives an
    // empty string past the end.
    for (const QString& row : sheet) {
        const QStringList cells = row.split(u'|');
        if (row.startsWith(QStringLiteral("01.03.2024|"))) {
            ++lines;
            linesSum += cells.value(8).toDouble();
        } else if (cells.value(5) == QStringLiteral("Итого")) {
            sheetTotal = number(cells.value(8)) + u'|' + number(cells.value(12));
        }
    }
    EXPECT_EQ(QString::number(lines), Scalar(QStringLiteral("SELECT COUNT(*)") + staffPostings))
        << sheet.join(u'\n').toStdString();
    EXPECT_EQ(QString::number(linesSum, 'f', 2), journalTotal);
    // Section 4, counted from zero, is the closing credit in the books query's line for 302. The
    // expected text is thus "110000.00|0.00".
    EXPECT_EQ(sheetTotal, journalTotal + u'|' + books(QStringLiteral("302")).section(u'|', 4, 4))
        << sheet.join(u'\n').toStdString();
    EXPECT_EQ(sheet.filter(QString::fromUtf8(kContent)).size(), 1) << sheet.join(u'\n').toStdString();
    EXPECT_TRUE(sheet.value(0).startsWith(QStringLiteral("Журнал операций"))) << sheet.value(0).toStdString();
    EXPECT_TRUE(sheet.value(1).startsWith(QStringLiteral("за март 2024 г."))) << sheet.value(1).toStdString();
    journal->close();

    // "Отчеты по пров." > "Анализ использования бюджета" of March: what
    // the budget paid out (credit of 304.05) against what was accrued
    // (debit of 401.20), by the budget classification.
    clerk_.On(QStringLiteral("FormFltAnIspBud"), [&](QWidget* dialog) {
        TypePeriod(dialog, march1, march31);
        Clerk::Key(dialog, Qt::Key_F2);
    });
    ChooseItem(desk, "nRepProvs", "nBuhAnIspBud");
    auto* analysis = Shown<TGridAnIspBud>();
    ASSERT_NE(analysis, nullptr);
    // Here the account is matched exactly, without its sub-accounts, unlike in the books query.
    // COALESCE makes a month without such postings read as 0.00 rather than as an empty text.
    const QString paid =
        Scalar(QStringLiteral("SELECT COALESCE(SUM(SumPrv), 0)::numeric(12,2) FROM BUHPROV WHERE Cre='304.05'"
                              " AND DateReg>='2024-03-01' AND DateReg<'2024-04-01'"));
    const QString accrued =
        Scalar(QStringLiteral("SELECT COALESCE(SUM(SumPrv), 0)::numeric(12,2) FROM BUHPROV WHERE Deb='401.20'"
                              " AND DateReg>='2024-03-01' AND DateReg<'2024-04-01'"));
    const QStringList analysisColumns{QStringLiteral("Кассовый расход"), QStringLiteral("начислено расходов"),
                                      QStringLiteral("отклонение")};
    QStringList analysisTotal;
    {
        // The total row is found by its label in the КОСГУ column, and the columns by their
        // headings, so their order does not matter. No such row leaves the list empty and a second
        // one adds three more values; either way the comparison below fails.
        QAbstractItemModel* model = analysis->Grid()->model();
        const int kosgu = Clerk::ColumnOf(analysis->Grid(), QStringLiteral("КОСГУ"));
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, kosgu).data().toString().trimmed() == QStringLiteral("Всего"))
                for (const QString& heading : analysisColumns)
                    analysisTotal << Plain(
                        model->index(r, Clerk::ColumnOf(analysis->Grid(), heading)).data().toString());
    }
    // The deviation is paid less accrued: 48032.00 - 55000.00 = -6968.00, the tax withheld but not
    // yet paid.
    EXPECT_EQ(analysisTotal.join(u'|'),
              paid + u'|' + accrued + u'|' + QString::number(paid.toDouble() - accrued.toDouble(), 'f', 2))
        << Rows(analysis).join(u'\n').toStdString();
    analysis->resize(1300, 300);
    Shot(*analysis, "accountant-budget-use");
    analysis->close();

    // The accountant opens a posting of the document to change it; while
    // the card is open, the chief accountant closes March in her own
    // program. The accountant's change is refused then, and nothing of it
    // is written; nor can the document's postings be made anew.
    const QString postingsBefore = Scalar(QStringLiteral(
        "SELECT string_agg(KeyProv || ':' || Deb || '/' || Cre || '=' || SumPrv::numeric(12,2) || ' ' || DateReg::date"
        " || ' ' || COALESCE(Comm, ''), ',' ORDER BY KeyProv) FROM BUHPROV"));
    const QString closedMessage = QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок");
    // Declared outside the handler because the second program may outlive the card. Destroying a
    // QProcess kills the process it still runs, so it has to last until AwaitPlayer below has
    // waited for it.
    QProcess chief;
    // Zero is neither of the modes expected below, so a handler that did not run makes the check
    // fail. The later opening uses the same variable, which by then holds 2 and must become 4.
    int modeAtOpen = 0;
    bool stayedOpen = false;
    QStringList refusals;
    Menu("nDocs");
    docs = qobject_cast<TGridDoc*>(Clerk::Window(QStringLiteral("GridDoc")));
    ASSERT_NE(docs, nullptr);
    clerk_.On(QStringLiteral("FormDoc"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormDoc*>(w);
        ASSERT_NE(card, nullptr);
        QApplication::setActiveWindow(card);
        QTabBar* tabs = card->Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TFormDoc::PagePostings).center());
        QApplication::processEvents();
        TGridAllLstProv* postings = card->Postings();
        ASSERT_NE(postings, nullptr);
        // The order matters here. The mode is read while March is still open, then the second
        // program is started, and the change is typed only after the closing date is in the
        // database. Had the month been closed before the card opened, the card would have come up
        // in the other mode and the refusal on saving would not be tried.
        clerk_.On(QStringLiteral("FormProv"), [&](QWidget* p) {
            auto* posting = qobject_cast<TFormProv*>(p);
            ASSERT_NE(posting, nullptr);
            modeAtOpen = posting->Mode();
            StartSecondClerk(chief);
            // The date in the database is the signal, not the end of the other process. qWaitFor
            // keeps handling events between the polls, for at most three minutes. A budget without
            // a closing date reads as an empty string, so the wait simply goes on.
            EXPECT_TRUE(QTest::qWaitFor(
                [this] {
                    return Scalar(QStringLiteral("SELECT COALESCE(DateClose::date::text, '') FROM BuhSrcFin"
                                                 " WHERE Id=15"))
                           == QStringLiteral("2024-03-31");
                },
                180000))
                << "the chief accountant did not close March";
            QApplication::setActiveWindow(posting);
            // The posting stands at 48032.00. A different sum is typed so that, if the change were
            // written after all, the comparison with postingsBefore would show it.
            Clerk::Type(posting, "ESumPrv", QStringLiteral("55001"));
            Clerk::Key(posting, Qt::Key_F2);
            // Visibility is read right after F2 and before F10 leaves the card: a refused save
            // must keep the card on the screen.
            stayedOpen = posting->isVisible();
            // Takes the latest message. With no messages at all the index is -1, for which value()
            // gives an empty string, and the comparison of the refusals fails instead of the
            // program.
            refusals << dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1);
            Clerk::Key(posting, Qt::Key_F10);
        });
        postings->Grid()->setFocus();
        Clerk::Key(postings->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::setActiveWindow(card);
        // The second attempt goes through the document itself: making its postings anew must meet
        // the same refusal as changing one of them.
        QTest::mouseClick(card->BtnProv(), Qt::LeftButton);
        QApplication::processEvents();
        refusals << dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1);
        Clerk::Key(card, Qt::Key_F10);
    });
    docs->Grid()->setFocus();
    Clerk::Key(docs->Grid(), Qt::Key_Return, Qt::ControlModifier);
    // Waits for the second program only after both cards are closed, so its run is over before the
    // posting is opened again.
    AwaitPlayer(chief, 180000);
    EXPECT_EQ(modeAtOpen, 2);
    EXPECT_TRUE(stayedOpen);
    // Two entries in this order: the saving of the posting, then the making of postings from the
    // document. If the posting's card had not opened, only one would be here.
    EXPECT_EQ(refusals, (QStringList{closedMessage, closedMessage}));
    // The same query as for postingsBefore. It includes keys, accounts, sums, dates and contents,
    // so postings deleted and made again under new keys would show up as well as a changed sum.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(KeyProv || ':' || Deb || '/' || Cre || '=' || SumPrv::numeric(12,2) || ' ' ||"
                  " DateReg::date || ' ' || COALESCE(Comm, ''), ',' ORDER BY KeyProv) FROM BUHPROV")),
              postingsBefore);

    // Opened again, a posting of March only shows itself.
    clerk_.On(QStringLiteral("FormDoc"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormDoc*>(w);
        ASSERT_NE(card, nullptr);
        QApplication::setActiveWindow(card);
        QTabBar* tabs = card->Pages()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TFormDoc::PagePostings).center());
        QApplication::processEvents();
        TGridAllLstProv* postings = card->Postings();
        ASSERT_NE(postings, nullptr);
        clerk_.On(QStringLiteral("FormProv"), [&](QWidget* p) {
            auto* posting = qobject_cast<TFormProv*>(p);
            ASSERT_NE(posting, nullptr);
            modeAtOpen = posting->Mode();
            Shot(*posting, "accountant-closed-posting");
            Clerk::Key(posting, Qt::Key_Escape);
        });
        postings->Grid()->setFocus();
        Clerk::Key(postings->Grid(), Qt::Key_Return, Qt::ControlModifier);
        Clerk::Key(card, Qt::Key_F10);
    });
    // The list of documents has stayed open since the previous attempt, so the same document is
    // opened from its current row.
    Clerk::Key(docs->Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(modeAtOpen, 4);
    // The last message is still the one about the closed period, so looking at the posting and
    // leaving it brought up no different message.
    EXPECT_EQ(dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1), closedMessage);
    docs->close();
    // Read once more at the end: the refused attempts of the accountant have left the closing date
    // as the chief accountant set it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateClose::date FROM BuhSrcFin WHERE Id=15")),
              QStringLiteral("2024-03-31"));
}
