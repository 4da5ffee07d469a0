/*
 * Plays the windows of the money certificates: the list, the card with its pages, the settings
 * dialog and the printed forms. A test registers a step under a dialog's object name and then
 * presses the key that opens the dialog; the fixture's driver takes the step out, runs it on the
 * dialog, and rejects a dialog that has none. Most checks then read the grids, the database or the
 * built workbook. The settings and the document opener are program-wide, so SetUp puts in its own
 * and TearDown takes them out again.
 */
#include "payroll/reports/gui/moneycertwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/numwords.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/reports/moneycert.h"
#include "payroll/sheets/zpcorr.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/reports/moneycertdata.h"
#include "tests/support/docholder.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"
#include "tests/support/testpaths.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// The certificates' windows driven as a clerk drives them: each modal
// dialog runs the step registered for its object name (none: cancelled).
class MoneyCertWindows : public MoneyCertData {
protected:
    void SetUp() override
    {
        MoneyCertData::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Both settings files lie in the temporary directory, so a run neither reads nor changes
        // settings kept elsewhere.
        user = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        // The program gets a bare pointer while the fixture stays the owner, which is why TearDown
        // sets it back to null before the object is destroyed.
        SetUserSettings(user.get());
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(program.get());
        // Instead of opening the built document, its path is noted and success is reported, so no
        // office program starts. The former opener is kept for TearDown.
        opener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            return true;
        });
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened << dialog.objectName();
            // The step is taken out of the table before it runs. It therefore serves one dialog
            // only, and while running it may register steps for dialogs it opens itself. An
            // unknown name gives an empty function, and the dialog is rejected.
            auto step = steps.take(dialog.objectName());
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
        // Questions are answered Yes unless a test queues another answer with AnswerMessage.
        dialogs_.SetDefaultMessageAnswer(mrYes);
    }
    void TearDown() override
    {
        // The list goes first, while the database, the settings and the driver it works with are
        // still there; the base fixture comes last.
        list.reset();
        driver.reset();
        SetDocumentOpener(opener);
        SetProgramSettings(nullptr);
        SetUserSettings(nullptr);
        MoneyCertData::TearDown();
    }
    // The program's own workstation: the program registered the common
    // books when it was installed, the workstation registers its own as it
    // is made.
    TWgbkArm& Workstation() override { return arm; }
    // Registering a name again before its dialog has opened replaces the step waiting there.
    void Step(const QString& name, std::function<void(QDialog&)> step) { steps.insert(name, std::move(step)); }
    // The list, its filter taken as preset (the date range widened to the
    // certificates of the tests).
    TGridDenAtt& OpenList()
    {
        // The step has to be registered before Execute, which opens the filter window and waits
        // for its answer.
        Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
        // The fixture owns the list, so the reference returned is good until the next OpenList or
        // TearDown.
        list = std::make_unique<TGridDenAtt>();
        list->IsChild = true;
        list->Execute();
        list->show();
        QApplication::processEvents();
        return *list;
    }
    // The rows a grid shows, cells joined by "|".
    // The rows as the grid shows them, the amounts' thousands apart by a
    // plain blank.
    static QStringList Shown(TGridTools& grid)
    {
        return ListRowTexts(grid).replaceInStrings(QChar(0xA0), QStringLiteral(" "));
    }
    // The closing Tab takes the focus out of the editor, so that what the card does on leaving a
    // field has happened when this returns. A missing editor fails the test, but the assertion
    // leaves just this helper and the caller goes on.
    static void TypeInto(QWidget& window, const char* name, const QString& text)
    {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    static QString TextOf(QWidget& window, const char* name)
    {
        auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(name));
        // A missing editor gives a marker text instead of stopping, so it shows up in the caller's
        // comparison.
        return edit ? edit->text().trimmed() : QStringLiteral("<нет>");
    }
    static void ClickTool(TGridTools& grid, QAction* action)
    {
        // Clicks the button on the bar and does not trigger the action, so a button that is absent
        // or hidden fails the test.
        QWidget* tool = grid.ButtonBar()->widgetForAction(action);
        ASSERT_TRUE(tool && tool->isVisible());
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The values of the workbook's cells as openpyxl reads them, one a line
    // (numbers as numbers).
    static QString WorkbookTexts(const QString& path)
    {
        const QJsonObject book = ReadXlsx(path);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_FALSE(book.contains(QStringLiteral("error")))
            << book.value(QStringLiteral("error")).toString().toStdString();
        QStringList texts;
        const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
        // The cells come in the order of their keys as strings, which is not the order on the
        // sheet, so callers search the text and do not compare it whole.
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonValue v = it.value().toObject().value(QStringLiteral("v"));
            // Numbers get six significant digits: 25000 stays "25000" and 12.5 stays "12.5", but
            // 1234567 would become "1.23457e+06". Larger sums need another format here.
            texts << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
        }
        return texts.join(u'\n');
    }
    QString Row(int id, const QString& columns)
    {
        // The columns are pasted into the query as SQL, so casts and conditions can be passed.
        // concat_ws skips nulls: a null column drops out together with its bar, and the string
        // gets shorter.
        return Scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM ZpDenAttHdr WHERE Id=%2").arg(columns).arg(id));
    }
    // The shipped template stored as the report's definition.
    void StoreTemplate(const QString& name)
    {
        QFile file(TestSourceDir() + QStringLiteral("/reports/") + name + QStringLiteral(".xlsx"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The workbook is binary, so it goes in as a parameter and not as part of the SQL text.
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, 'Wgbk', $2)"),
            {name, file.readAll()});
    }

    // Declared before the settings objects and so destroyed after them: the directory outlives the
    // objects whose files it holds.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> user;
    std::unique_ptr<TLwSqlIniFile> program;
    TDocumentOpener opener;
    // Paths handed to the document opener; the report tests expect exactly one.
    QStringList shown;
    std::unique_ptr<ModalDriver> driver;
    // Steps not used yet. An empty table after a key press shows that the expected dialog did
    // open.
    QHash<QString, std::function<void(QDialog&)>> steps;
    // Names of the dialogs in the order they opened, the rejected ones included.
    QStringList opened;
    std::unique_ptr<TGridDenAtt> list;
    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

// A new certificate: the employee typed fills the card, the lines come from
// the results, the totals cannot be opened, and OK writes the whole.
TEST_F(MoneyCertWindows, a_clerk_adds_a_certificate_filled_from_the_employee_and_the_results)
{
    // The second list makes deduction 201 one of the lines taken, and the third marks 103 as a
    // one-time payment: its 7 000 is stored in EdPosob besides being a line.
    TDenAttSettings{QString(), QStringLiteral("201"), QStringLiteral("103")}.Write();
    TGridDenAtt& l = OpenList();
    EXPECT_EQ(opened.value(0), QStringLiteral("FltForm"));
    EXPECT_TRUE(Shown(l).isEmpty());
    QString filled, fee, linesBefore;
    QStringList lines, messages;
    // Both flags start with the opposite of the expected value, so a step that never ran fails the
    // checks at the end.
    bool totalOpens = true, lineOpens = false;
    QStringList agePrc;
    // The Insert key further down returns when the card is closed, so everything done in the card
    // has to happen in this step, and what it read is compared afterwards.
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        EXPECT_EQ(card.windowTitle().left(17), QStringLiteral("Денежный аттестат"));
        TypeInto(card, "ERegNum", QStringLiteral("7'\\;--Я"));
        // What is typed is the employee's number 101; the certificate stores his key, 1, as the
        // check of the row shows.
        TypeInto(card, "EEmpCode", QStringLiteral("101"));
        filled =
            QStringList{TextOf(card, "EPostSum"),   TextOf(card, "ERankSum"),
                        TextOf(card, "EOkDate"),    TextOf(card, "ERankNum"),
                        TextOf(card, "EAgeOnDate"), card.findChild<QLabel*>(QStringLiteral("EEmpCodeName"))->text()}
                .join(u'|');
        Shot(card, "denatt-card");
        EXPECT_TRUE(card.RankOrgRow()->isVisible());
        // Another month: the service percentage of that month's results
        // (none in February), and back.
        for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
            card.ECalcMY()->MonthEdit()->setFocus();
            QTest::keyClick(card.ECalcMY()->MonthEdit(), key);
            QTest::keyClick(card.ECalcMY()->MonthEdit(), Qt::Key_Tab);
            QApplication::processEvents();
            agePrc << TextOf(card, "EAgePrc");
        }
        card.Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        // The lines' list is fetched after the tab has been switched and the events have run.
        TGridDenAttLst* page = card.Lines();
        ASSERT_NE(page, nullptr);
        linesBefore = Shown(*page).join(u';');
        // Clears what came before, so that the messages hold the question about the results alone.
        dialogs_.Clear();
        ClickTool(*page, page->BtnFromResults());
        messages = dialogs_.MessageTexts();
        lines = Shown(*page);
        // The fee is the total accrued, 25 000 + 7 000 = 32 000; the deduction of 3 250 is not
        // taken off.
        fee = TextOf(card, "EFeeSum");
        // A line opens; the last row, the deductions' total, does not.
        page->Grid()->setFocus();
        // Ctrl+Home and Ctrl+End go to the first and the last row, a line and the deductions'
        // total; the state of the change action is read after each move.
        QTest::keyClick(page->Grid(), Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        lineOpens = page->FindActionByOperation(kOpChange) && page->FindActionByOperation(kOpChange)->isEnabled();
        QTest::keyClick(page->Grid(), Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        const QAction* change = page->FindActionByOperation(kOpChange);
        totalOpens = change && change->isEnabled();
        Shot(card, "denatt-lines");
        // F2 works as OK: it saves and closes the card, which lets the Insert key return.
        QTest::keyClick(&card, Qt::Key_F2);
    });
    QTest::keyClick(l.Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // Nothing is left waiting, so the card really opened.
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(filled, QStringLiteral("20000|1000|15.12.2023|12-к|01.01.2023|Иванов Иван Иванович"));
    EXPECT_EQ(agePrc, (QStringList{QStringLiteral("0"), QStringLiteral("25")}));
    EXPECT_EQ(linesBefore, QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Взять суммы из результатов?")});
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("101|Оклад|25 000,00р."), QStringLiteral("103|Подъемные|7 000,00р."),
                           QStringLiteral("|ИТОГО НАЧИСЛЕНО|32 000,00р."), QStringLiteral("201|Налог|3 250,00р."),
                           QStringLiteral("|ИТОГО УДЕРЖАНО|3 250,00р.")}));
    EXPECT_EQ(fee, QStringLiteral("32000"));
    EXPECT_TRUE(lineOpens);
    EXPECT_FALSE(totalOpens);
    // The table's largest Id is the certificate just written.
    const int id = Scalar(QStringLiteral("SELECT max(Id) FROM ZpDenAttHdr")).toInt();
    EXPECT_EQ(
        Row(id, QStringLiteral("RegNum, EmpCode, RankCode, PostSum::numeric(19,2), RankSum::numeric(19,2),"
                               " FeeSum::numeric(19,2), EdPosob::numeric(19,2), OkDate, CalcMY, RegDate IS NOT NULL,"
                               " ChgDate IS NOT NULL")),
        QStringLiteral("7'\\;--Я|1|501|20000.00|1000.00|32000.00|7000.00|2023-12-15|2024-03-01|t|t"));
    EXPECT_EQ(Lines(id), QStringLiteral("101=25000.00;103=7000.00;201=3250.00"));
    Shot(l, "denatt-list");
    // Dated the day the server registered it.
    EXPECT_EQ(
        Shown(l).value(0).section(u'|', 0, 3),
        QStringLiteral("101|Иванов Иван Иванович|7'\\;--Я|")
            + Scalar(QStringLiteral("SELECT to_char(RegDate, 'DD.MM.YYYY') FROM ZpDenAttHdr WHERE Id=%1").arg(id)));
}

// "Из результатов" over existing lines asks whether to drop them: Cancel
// keeps all, No adds the results to them, Yes replaces them.
TEST_F(MoneyCertWindows, taking_results_over_existing_lines_asks_what_to_do_with_them)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // The line of 500 for code 101 differs from the 25 000 in the results, so keeping, adding and
    // replacing give three different sums.
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE WHERE Id=%1;"
                        "INSERT INTO ZpDenAttLst (HdrCode, NuCode, AllSum) VALUES (%1, 101, 500)")
             .arg(id));
    TGridDenAtt& l = OpenList();
    ASSERT_EQ(Shown(l).size(), 1);
    QStringList results;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        card.Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        TGridDenAttLst* page = card.Lines();
        // The answers work on one another's outcome, so their order matters: Cancel leaves 500, No
        // makes 500 + 25 000 = 25 500 and brings in code 103, Yes drops both and leaves 25 000 and
        // 7 000.
        for (int answer : {mrCancel, mrNo, mrYes}) {
            dialogs_.Clear();
            // Queued for the next question, ahead of the default Yes.
            dialogs_.AnswerMessage(answer);
            ClickTool(*page, page->BtnFromResults());
            // The lines are read from the table while the card is still open: the button writes
            // them at once, before the certificate is saved.
            results << dialogs_.MessageTexts().join(u'/') + u'=' + Lines(id);
        }
        // A line typed by hand: a deduction, the total accrued stays.
        Step(QStringLiteral("FormDenAttLst"), [&](QDialog& d) {
            auto& line = static_cast<TFormDenAttLst&>(d);
            TypeInto(line, "ENuCode", QStringLiteral("202"));
            TypeInto(line, "EAllSum", QStringLiteral("100"));
            QTest::keyClick(&line, Qt::Key_F2);
        });
        // The grid needs the focus so that Insert adds a line.
        page->Grid()->setFocus();
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        results << Lines(id) + u'/' + TextOf(card, "EFeeSum");
        QTest::keyClick(&card, Qt::Key_F2);
    });
    l.Grid()->setFocus();
    QTest::keyClick(l.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(results, (QStringList{QStringLiteral("Удалить существующие Н\\У?=101=500.00"),
                                    QStringLiteral("Удалить существующие Н\\У?=101=25500.00;103=7000.00"),
                                    QStringLiteral("Удалить существующие Н\\У?=101=25000.00;103=7000.00"),
                                    QStringLiteral("101=25000.00;103=7000.00;202=100.00/32000")}));
    // The line typed by hand was a deduction, so the stored fee is still 25 000 + 7 000.
    EXPECT_EQ(Row(id, QStringLiteral("FeeSum::numeric(19,2)")), QStringLiteral("32000.00"));
}

// Alimony and debts are rows of their own pages; a new row belongs to the
// certificate and its page's kind, and the recipient chosen names the
// addressee.
TEST_F(MoneyCertWindows, alimony_and_debts_are_entered_on_their_pages)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // OVERRIDING SYSTEM VALUE sets the identity key to 5 by hand, so the recipient's key is known
    // when the stored PayRec is compared.
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE WHERE Id=%1;"
                        "INSERT INTO ZpCorr (KeyCorr, Shifr, Name, City) OVERRIDING SYSTEM VALUE VALUES"
                        " (5, '5', 'Петрова О.В.', 'г. Омск')")
             .arg(id));
    TGridDenAtt& l = OpenList();
    QStringList alimRows, dolgRows;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        card.Pages()->setCurrentIndex(3);
        QApplication::processEvents();
        // The page's index and the kind of its rows are different numbers: page 3 holds kind 2,
        // alimony, and page 4 holds kind 1, debts.
        TGridDenAttAlim* alim = card.AlimPage(2);
        ASSERT_NE(alim, nullptr);
        // A missing copy action and a hidden one count alike: copying is not offered.
        EXPECT_EQ(alim->FindActionByOperation(kOpCopy) ? alim->FindActionByOperation(kOpCopy)->isVisible() : false,
                  false);
        Step(QStringLiteral("FormDenAttAlim"), [&](QDialog& d) {
            auto& a = static_cast<TFormDenAttAlim&>(d);
            TypeInto(a, "EName", QStringLiteral("Суд \"Центральный\"; --'"));
            TypeInto(a, "EDocNum", QStringLiteral("2-15"));
            TypeInto(a, "EPrc", QStringLiteral("25"));
            // Typed with a comma, stored as 1500.50.
            TypeInto(a, "EDocSum", QStringLiteral("1500,50"));
            // Code 5 finds the recipient; his name and city are then stored together in Comm as
            // "Петрова О.В. г. Омск".
            TypeInto(a, "EPayRec", QStringLiteral("5"));
            Shot(a, "denatt-alim");
            QTest::keyClick(&a, Qt::Key_F2);
        });
        alim->Grid()->setFocus();
        QTest::keyClick(alim->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        alimRows = Shown(*alim);
        card.Pages()->setCurrentIndex(4);
        QApplication::processEvents();
        TGridDenAttAlim* dolg = card.AlimPage(1);
        // Registered now, since the debts have a dialog with a name of its own.
        Step(QStringLiteral("FormDenAttDolg"), [&](QDialog& d) {
            auto& a = static_cast<TFormDenAttDolg&>(d);
            TypeInto(a, "EName", QStringLiteral("Подотчет"));
            TypeInto(a, "EDocSum", QStringLiteral("300"));
            QTest::keyClick(&a, Qt::Key_F2);
        });
        dolg->Grid()->setFocus();
        QTest::keyClick(dolg->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        dolgRows = Shown(*dolg);
        QTest::keyClick(&card, Qt::Key_F2);
    });
    l.Grid()->setFocus();
    QTest::keyClick(l.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(alimRows.size(), 1);
    EXPECT_EQ(dolgRows.size(), 1);
    // The descending order puts alimony before the debt. The debt has no recipient, so PayRec is
    // 0; its empty DocNum and Comm are not null and keep their places between the bars.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', Kind, Name, DocNum, Prc::numeric(9,2),"
                                    " DocSum::numeric(19,2), PayRec, Comm), ';' ORDER BY Kind DESC)"
                                    " FROM ZpDenAttDolg WHERE HdrCode=%1")
                         .arg(id)),
              QStringLiteral(
                  "2|Суд \"Центральный\"; --'|2-15|25.00|1500.50|5|Петрова О.В. г. Омск;1|Подотчет||0.00|300.00|0|"));
}

// The settings dialog from the list's menu shows and writes the three code
// lists.
TEST_F(MoneyCertWindows, the_settings_dialog_keeps_the_code_lists)
{
    // One list is filled beforehand, so the test sees both that the dialog shows a stored value
    // and that OK keeps a list nobody touched.
    TDenAttSettings{QStringLiteral("103"), QString(), QString()}.Write();
    TGridDenAtt& l = OpenList();
    QString shownNachDel;
    Step(QStringLiteral("FormDenAttCfg"), [&](QDialog& d) {
        auto& form = static_cast<TFormDenAttCfg&>(d);
        // Read before anything is typed, so it is the value loaded from the settings.
        shownNachDel = form.ENachDel()->text();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка денежных аттестатов"));
        form.EUdAdd()->setFocus();
        // The blank typed at the end does not get into the stored list, which is "201,202".
        TypeText(form.EUdAdd(), QStringLiteral("201,202 "));
        form.EEdPosob()->setFocus();
        TypeText(form.EEdPosob(), QStringLiteral("103"));
        Shot(form, "denatt-cfg");
        QTest::keyClick(&form, Qt::Key_F2);
    });
    ASSERT_NE(l.CfgItem(), nullptr);
    l.CfgItem()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(shownNachDel, QStringLiteral("103"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value, ''), ';' ORDER BY Name)"
                                    " FROM ZpIniFile WHERE Section='Отч_ДенАтт'")),
              QStringLiteral("Отч_ЕдРособ=103;Отч_НачНет=103;Отч_УдДа=201,202"));
}

// A certificate another clerk holds opens for viewing only, naming him.
TEST_F(MoneyCertWindows, a_certificate_held_by_another_clerk_opens_for_viewing_only)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE WHERE Id=%1").arg(id));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("petrov"));
    // Locked under another user's name before the list is opened, so the card meets the lock when
    // it asks for the certificate.
    holder.Lock(QStringLiteral("ZpDenAttHdr"), QString::number(id), QStringLiteral("БУХ-2"));
    TGridDenAtt& l = OpenList();
    int mode = 0;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        mode = static_cast<TFormDenAtt&>(d).Mode();
        // F10 leaves the card without saving.
        QTest::keyClick(&d, Qt::Key_F10);
    });
    dialogs_.Clear();
    l.Grid()->setFocus();
    QTest::keyClick(l.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.MessageTexts().join(u';').contains(QStringLiteral("petrov")))
        << dialogs_.MessageTexts().join(u';').toStdString();
    EXPECT_EQ(mode, kOpView);
}

// The budget form from the list's print menu: the shipped template filled
// with the certificate, read back by openpyxl.
TEST_F(MoneyCertWindows, the_budget_form_is_built_from_the_shipped_template)
{
    StoreTemplate(QStringLiteral("DenAttBud"));
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // The dollar quotes let the apostrophe and the backslash of the number into the SQL as they
    // are, and the printed heading must show them unchanged.
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE, RegNum=$$7'\\;--$$, OtpYear=2023, PrivUsed=false,"
                        " DoplZaClassPrc=5, PostSum=20000, RankCode=501, OkDate='2023-12-15' WHERE Id=%1;"
                        "INSERT INTO ZpDenAttLst (HdrCode, NuCode, AllSum) VALUES (%1, 101, 25000), (%1, 103, 7000),"
                        " (%1, 201, 3250)")
             .arg(id));
    TGridDenAtt& l = OpenList();
    // Item 1 is the budget form, item 0 the plain one; each is built from the template stored
    // under its own name.
    TRepMenuItem* item = l.ReportItem(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Денежный аттестат (Бюджет)"));
    // A report's item has a submenu of output kinds. Kind 2 is the one whose finished document
    // reaches the opener, where the test picks up its path.
    TRepMenuItem* preview = nullptr;
    for (TRepMenuItem* kind : item->KindItems())
        if (kind->Kind == 2)
            preview = kind;
    ASSERT_NE(preview, nullptr);
    preview->trigger();
    QApplication::processEvents();
    // Stops here if no document or more than one was made, and prints the messages, which would
    // tell why.
    ASSERT_EQ(shown.size(), 1) << dialogs_.MessageTexts().join(u';').toStdString();
    const QString all = WorkbookTexts(shown.first());
    // The last text has two blanks after "в размере" because the percentage is empty and nothing
    // stands between them; the sum beside it is zero in words.
    for (const QString& expected :
         {QStringLiteral("ДЕНЕЖНЫЙ АТТЕСТАТ № 7'\\;--"), QStringLiteral("Выдан Иванов Иван Иванович, Капитан"),
          QStringLiteral("Льготу на проезд на членов семьи в 2023 году не использовал"), QStringLiteral("Оклад"),
          QStringLiteral("Подъемные"), QStringLiteral("25000"), QStringLiteral("Налог"), QStringLiteral("4."),
          QStringLiteral("Доплата за классность"), QStringLiteral("Аттестат получил"), QStringLiteral("Иванов И.И."),
          QStringLiteral("в размере  проц. в сумме ") + SumInWords(Currency())})
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString() << "\n" << all.toStdString();
    // An opening brace left in a cell would be a field of the template that was not filled.
    EXPECT_FALSE(all.contains(QStringLiteral("{"))) << all.toStdString();
}

// Without a template the forms say so.
TEST_F(MoneyCertWindows, a_form_without_a_template_says_so)
{
    AddCert(1, QStringLiteral("2024-03-05"));
    Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE"));
    TGridDenAtt& l = OpenList();
    dialogs_.Clear();
    // No template was stored in this test, so the report stops with the message and the opener is
    // never called.
    l.RunReport(false, 2);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_TRUE(shown.isEmpty());
}

// The plain form: the length of service in one line, the signatures of the
// head and the chief accountant; the settings' organisation.
TEST_F(MoneyCertWindows, the_plain_form_is_built_from_the_shipped_template)
{
    StoreTemplate(QStringLiteral("DenAtt"));
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // The parts of the service, 12, 9 and 22, are three columns here and one sentence in the form.
    Exec(
        QStringLiteral("UPDATE ZpDenAttHdr SET RegDate=CURRENT_DATE, RegNum='15', RankCode=501, AgeOnDate='2023-01-01',"
                       " AgeNum='7-л', AgeYear=12, AgeMonth=9, AgeDay=22, NadbJurPrc=12.5 WHERE Id=%1")
            .arg(id));
    TGridDenAtt& l = OpenList();
    TRepMenuItem* item = l.ReportItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Денежный аттестат"));
    for (TRepMenuItem* kind : item->KindItems())
        if (kind->Kind == 2)
            kind->trigger();
    QApplication::processEvents();
    ASSERT_EQ(shown.size(), 1) << dialogs_.MessageTexts().join(u';').toStdString();
    const QString all = WorkbookTexts(shown.first());
    // The percentage is a number in its cell, so it is compared with a decimal point, as
    // WorkbookTexts writes it.
    for (const QString& expected :
         {QStringLiteral("ДЕНЕЖНЫЙ АТТЕСТАТ № 15"),
          QStringLiteral("Выслуга лет по состоянию на « 01 » января 2023 г. приказом 7-л"),
          QStringLiteral("определена 12 лет, 9 месяцев, 22 дней."), QStringLiteral("Процент надбавки юристам"),
          QStringLiteral("12.5"), QStringLiteral("Главный бухгалтер")})
        EXPECT_TRUE(all.contains(expected)) << expected.toStdString() << "\n" << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("{"))) << all.toStdString();
}

// The main menu's item opens the list once: a second click brings the same
// window back.
TEST_F(MoneyCertWindows, the_menu_item_opens_one_list)
{
    AddCert(1, QStringLiteral("2024-03-05"));
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NDenAtt"));
    ASSERT_NE(command, nullptr);
    for (int i = 0; i < 2; ++i)
        Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
    QWidget main;
    (*command)(&main);
    QApplication::processEvents();
    // The list is looked up among the children of the window given to the command, which is also
    // how the second click is checked for a duplicate.
    TGridDenAtt* first = main.findChild<TGridDenAtt*>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Денежные аттестаты"));
    EXPECT_EQ(Shown(*first).size(), 1);
    (*command)(&main);
    QApplication::processEvents();
    EXPECT_EQ(main.findChildren<TGridDenAtt*>().size(), 1);
    delete first;
}

// A new certificate cancelled after its lines were taken leaves nothing.
TEST_F(MoneyCertWindows, a_cancelled_new_certificate_leaves_no_row_and_no_lines)
{
    TGridDenAtt& l = OpenList();
    int lines = 0;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        TypeInto(card, "EEmpCode", QStringLiteral("102"));
        card.Pages()->setCurrentIndex(1);
        QApplication::processEvents();
        ClickTool(*card.Lines(), card.Lines()->BtnFromResults());
        // Counted while the card is open: the line is in the table although the certificate has
        // not been confirmed. The final check of zero rows thus shows that cancelling removed
        // something.
        lines = Scalar(QStringLiteral("SELECT count(*) FROM ZpDenAttLst")).toInt();
        QTest::keyClick(&card, Qt::Key_F10);
    });
    QTest::keyClick(l.Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpDenAttHdr")) + u'/'
                  + Scalar(QStringLiteral("SELECT count(*) FROM ZpDenAttLst")),
              QStringLiteral("0/0"));
}

// A certificate another user wrote while the card was open is not
// overwritten: the save is refused, and the other user's values stay.
TEST_F(MoneyCertWindows, a_certificate_written_meanwhile_by_another_user_is_not_overwritten)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    TGridDenAtt& l = OpenList();
    bool stayed = false;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        EXPECT_EQ(card.Mode(), kOpChange);
        TypeInto(card, "ERegNum", QStringLiteral("A-1"));
        // Written past the card, after it has read the certificate and with a value typed in it,
        // just as another user's save would come in between.
        Exec(QStringLiteral("UPDATE ZpDenAttHdr SET RegNum='B-2' WHERE Id=%1").arg(id));
        dialogs_.Clear();
        QTest::keyClick(&card, Qt::Key_F2);
        QApplication::processEvents();
        // The refused save must leave the card open with what was typed; F10 then closes it, since
        // the key that opened it returns only after that.
        stayed = card.isVisible();
        QTest::keyClick(&card, Qt::Key_F10);
    });
    l.Grid()->setFocus();
    QTest::keyClick(l.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_EQ(Row(id, QStringLiteral("RegNum")), QStringLiteral("B-2"));
}

// Without the column RankOrg the card hides "Кем присвоено" and saves all
// the same.
TEST_F(MoneyCertWindows, without_the_rank_organisation_column_the_card_hides_its_row)
{
    const int id = AddCert(1, QStringLiteral("2024-03-05"));
    // Dropped before the list and the card open, so both meet the table without the column.
    Exec(QStringLiteral("ALTER TABLE ZpDenAttHdr DROP COLUMN RankOrg"));
    TGridDenAtt& l = OpenList();
    // Starts as true, so the check fails if the card never opened. With the column in place the
    // first test sees this row visible.
    bool visible = true;
    Step(QStringLiteral("FormDenAtt"), [&](QDialog& d) {
        auto& card = static_cast<TFormDenAtt&>(d);
        visible = card.RankOrgRow()->isVisible();
        TypeInto(card, "EReason", QStringLiteral("Перевод"));
        QTest::keyClick(&card, Qt::Key_F2);
    });
    l.Grid()->setFocus();
    QTest::keyClick(l.Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(visible);
    // The new reason in the table shows that the save does not need the dropped column.
    EXPECT_EQ(Row(id, QStringLiteral("Reason")), QStringLiteral("Перевод"));
}
