/*
 * Drives the print preview window the way a user would and checks what it shows, copies, prints
 * and saves. PreviewWindow records texts on a TPrinterPreview, whose EndDoc opens the window; a
 * ModalDriver set up beforehand then runs the test's callback inside it, and each callback ends by
 * clicking BtnClose. PreviewOfReport goes the longer way, from a database table through
 * RunFormReport into the same window. The printer is a FakePrinter in both fixtures, so the
 * printed pages can be read back. Printer, preview maker and recorder are global, so TearDown must
 * reset them.
 */
#include "libmain/print/gui/previewform.h"

#include "libmain/print/engine/pagesdocx.h"
#include "libmain/print/engine/prform.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/lwpreviewbox.h"
#include "libmain/util/numbers.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The preview window as the program makes it, over a printer of the test;
// the user's steps run while the recorder shows the window.
class PreviewWindow : public ::testing::Test {
protected:
    // The fake printer is set again after InstallPreviewWindow so that it is the one in force
    // whatever that call did. Only the first SetPlatformPrinter result is kept, because the second
    // need not be the printer that stood before the test.
    void SetUp() override
    {
        previousPrinter = SetPlatformPrinter(&printer);
        InstallPreviewWindow();
        SetPlatformPrinter(&printer);
        recorder = GetPrinterPreview();
    }
    // The order matters: the maker goes first, then a window a failed test left open, then the
    // recorder, and the pending deletions are carried out before the fake printer, a member of
    // this fixture, is replaced.
    void TearDown() override
    {
        SetPreviewMaker(nullptr);
        // Closing a window frees its recorder, so the saved pointer may be stale; it is only
        // compared with the current one, not followed.
        if (TPrinterPreview* left = PrinterPreviewIfAny())
            if (left == recorder && form)
                delete form.data();
        SetPrinterPreview(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPlatformPrinter(previousPrinter);
    }
    // Records pages of texts (one list a page) under a title and opens the
    // preview, in which drive plays the user.
    void Show(const QList<QStringList>& pages, const std::function<void(TPreviewForm&)>& drive,
              const QString& title = QStringLiteral("Wagebook - Ведомость"))
    {
        recorder->SetTitle(title);
        recorder->ShowPreviewMode = true;
        recorder->BeginDoc();
        for (int i = 0; i < pages.size(); ++i) {
            // BeginDoc has already started the first page, so three lists need two NewPage calls.
            if (i > 0)
                recorder->NewPage();
            recorder->GetCanvas()->setFont(QFont(QStringLiteral("Times New Roman"), 14));
            int y = 200;
            for (const QString& text : pages[i]) {
                TextOutAt(*recorder->GetCanvas(), 300, y, text);
                y += 150;
            }
        }
        // Must exist before EndDoc, which opens the window and returns after it is closed.
        ModalDriver user([&](QDialog& dialog) {
            auto* preview = qobject_cast<TPreviewForm*>(&dialog);
            ASSERT_TRUE(preview);
            form = preview;
            preview->resize(900, 700);
            QApplication::processEvents();
            drive(*preview);
        });
        recorder->EndDoc();
        // Without this a window that never opened would let the test pass, as the expectations
        // live in the callback.
        ASSERT_EQ(user.Runs(), 1);
    }
    static QAction* Action(TPreviewForm& window, const char* name)
    {
        return window.findChild<QAction*>(QLatin1String(name));
    }
    // Clicks the tool-bar button of an action as the user does.
    static void Click(TPreviewForm& window, const char* name)
    {
        auto* bar = window.findChild<QToolBar*>(QStringLiteral("ToolBar"));
        // An action that is not on the tool bar has no button. The ASSERT then leaves only Click,
        // and the callback goes on.
        QWidget* button = bar->widgetForAction(Action(window, name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
    static QString StatusText(TPreviewForm& window) { return window.Status()->currentMessage(); }

    FakePrinter printer;
    TPlatformPrinter* previousPrinter = nullptr;
    TPrinterPreview* recorder = nullptr;
    // Turns null by itself when the window is deleted, so it can be tested after closing.
    QPointer<TPreviewForm> form;
};

TEST_F(PreviewWindow, shows_the_title_and_turns_pages_with_the_buttons)
{
    Show({{QStringLiteral("Первая")}, {QStringLiteral("Вторая")}, {QStringLiteral("Третья")}}, [&](TPreviewForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Предварительный просмотр - Wagebook - Ведомость"));
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 1 из 3"));
        EXPECT_FALSE(Action(w, "BtnFirst")->isEnabled());
        EXPECT_FALSE(Action(w, "BtnPrior")->isEnabled());
        EXPECT_TRUE(Action(w, "BtnNext")->isEnabled());
        EXPECT_TRUE(Action(w, "mniFull")->isChecked());
        Click(w, "BtnNext");
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 2 из 3"));
        Click(w, "BtnLast");
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 3 из 3"));
        EXPECT_FALSE(Action(w, "BtnNext")->isEnabled());
        Click(w, "BtnPrior");
        EXPECT_EQ(w.PreviewBox()->CurrentPage(), 2);
        Click(w, "BtnFirst");
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 1 из 3"));
        Click(w, "BtnClose");
    });
    // Closing only schedules the deletion; the event is delivered here by hand, since no event
    // loop is running any more.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form) << "closing frees the window";
    EXPECT_EQ(PrinterPreviewIfAny(), nullptr) << "the next report makes a new recorder";
}

TEST_F(PreviewWindow, a_split_page_is_shown_and_copied_by_its_part)
{
    recorder->SplitPages = true;
    const int part = recorder->PartWidth();
    // Three parts to a recorded page, so two recorded pages make six preview pages.
    recorder->SetLogicalWidth(part * 3);
    Show({{QStringLiteral("Лист 1")}, {QStringLiteral("Лист 2")}}, [&](TPreviewForm& w) {
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 1 из 6"));
        TLwPreviewBox* box = w.PreviewBox();
        // Page 5 is (5 - 1) / 3 = 1 whole page on and (5 - 1) % 3 = 1 part on, counted from 1:
        // recorded page 2, part 2.
        box->GotoPage(5);
        // The page was turned on the box itself, not by a button, so the status line is brought up
        // to date here.
        w.UpdateNavigation();
        EXPECT_EQ(box->CurPage, 2);
        EXPECT_EQ(box->CurPart, 2);
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 5 из 6"));
        Click(w, "NToClipboard");
        const QImage copied = qvariant_cast<QImage>(QApplication::clipboard()->mimeData()->imageData());
        EXPECT_EQ(copied, PageImage(*recorder, 1, 150)) << "the recorded page that holds page 5";
        // A number past the end stops at the last page, 2 * 3 = 6.
        box->GotoPage(99);
        EXPECT_EQ(box->CurrentPage(), 6);
        Click(w, "BtnClose");
    });
}

TEST_F(PreviewWindow, a_click_on_the_whole_page_zooms_to_100_and_a_second_returns)
{
    Show({{QStringLiteral("Страница")}}, [&](TPreviewForm& w) {
        TLwPreviewBox* box = w.PreviewBox();
        // Index 9 is the whole-page view and index 3 is 100 percent, as the checked actions
        // mniFull and mni100 confirm below.
        ASSERT_EQ(box->ScaleIndex(), 9);
        // The page the clerk clicks is the box's drawing panel.
        ASSERT_NE(qobject_cast<TDrawPanel*>(box->PagePanel()), nullptr);
        const QRect whole = box->PagePanel()->geometry();
        EXPECT_LE(whole.height() + 16, box->viewport()->height() + 1) << "the whole page is in sight";
        QTest::mouseClick(box->PagePanel(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        EXPECT_EQ(box->ScaleIndex(), 3);
        EXPECT_EQ(box->ZoomPercent(), 100);
        EXPECT_TRUE(Action(w, "mni100")->isChecked());
        EXPECT_GT(box->PagePanel()->width(), whole.width());
        QTest::mouseClick(box->PagePanel(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        EXPECT_EQ(box->ScaleIndex(), 9);
        EXPECT_TRUE(Action(w, "mniFull")->isChecked());
        Click(w, "BtnClose");
    });
}

// Sends one wheel event to the middle of the widget. In Qt the angle is in eighths of a degree, so
// 120 is one notch of a usual mouse (15 degrees), and a negative delta turns towards the user.
// sendEvent delivers at once, so the result can be checked on return.
void Wheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

TEST_F(PreviewWindow, the_wheel_turns_pages_of_the_whole_page_and_scrolls_a_larger_one)
{
    Show({{QStringLiteral("Один")}, {QStringLiteral("Два")}}, [&](TPreviewForm& w) {
        TLwPreviewBox* box = w.PreviewBox();
        Wheel(box->viewport(), -120);
        EXPECT_EQ(StatusText(w), QStringLiteral("Страница 2 из 2"));
        Wheel(box->viewport(), 120);
        EXPECT_EQ(box->CurrentPage(), 1);
        w.findChild<QAction*>(QStringLiteral("mni500"))->trigger();
        ASSERT_EQ(box->ScaleIndex(), 0);
        // One notch moves by this many scroll units: with a single step of 1 and 3 wheel lines it
        // is 1 * 3 * 5 = 15.
        const int step = box->verticalScrollBar()->singleStep() * QApplication::wheelScrollLines() * 5;
        Wheel(box->viewport(), -120);
        EXPECT_EQ(box->verticalScrollBar()->value(), step);
        EXPECT_EQ(box->CurrentPage(), 1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
        QTest::keyClick(box, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(box->verticalScrollBar()->value(), 0);
        Click(w, "BtnClose");
    });
}

TEST_F(PreviewWindow, printing_prints_the_range_and_closing_waits_for_the_printer)
{
    printer.names = {QStringLiteral("Бухгалтерия")};
    Show({{QStringLiteral("Один")}, {QStringLiteral("Два")}}, [&](TPreviewForm& w) {
        EXPECT_TRUE(Action(w, "BtnPrint")->isEnabled());
        Click(w, "BtnPrint");
        EXPECT_EQ(printer.documents, 1);
        EXPECT_EQ(printer.paper.PageTexts(2), QStringList{QStringLiteral("Два")});
        EXPECT_FALSE(Action(w, "BtnStop")->isEnabled());
        // Started on the printer directly, so the window finds it busy; both the button and
        // close() must then leave it open until EndDoc.
        printer.BeginDoc();
        Click(w, "BtnClose");
        w.close();
        EXPECT_TRUE(w.isVisible()) << "the window stays while the printer prints";
        printer.EndDoc();
        Click(w, "BtnClose");
        EXPECT_FALSE(w.isVisible());
    });
}

TEST_F(PreviewWindow, printing_on_a_printer_that_cannot_be_opened_says_so_and_leaves_the_window_working)
{
    RecordingDialogs dialogs;
    ScopedDialogs seam(dialogs);
    printer.names = {QStringLiteral("Бухгалтерия")};
    // The printer is listed and selected but its device does not open, so BtnPrint is enabled and
    // the failure shows up at the click.
    printer.selected = 0;
    printer.deviceOpens = false;
    Show({{QStringLiteral("Один")}}, [&](TPreviewForm& w) {
        EXPECT_TRUE(Action(w, "BtnPrint")->isEnabled());
        Click(w, "BtnPrint");
        ASSERT_EQ(dialogs.MessageTexts().size(), 1);
        EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("Принтер «Бухгалтерия» недоступен")))
            << dialogs.MessageTexts().first().toStdString();
        EXPECT_EQ(printer.documents, 0);
        EXPECT_TRUE(Action(w, "BtnPrint")->isEnabled()) << "another printer can still be chosen";
        EXPECT_TRUE(Action(w, "BtnClose")->isEnabled());
        Click(w, "BtnClose");
    });
}

TEST_F(PreviewWindow, without_printers_printing_and_its_setup_are_off_and_say_why)
{
    // No names are given to the printer here; the export to Word needs no printer and stays
    // enabled.
    Show({{QStringLiteral("Один")}}, [&](TPreviewForm& w) {
        EXPECT_FALSE(Action(w, "BtnPrint")->isEnabled());
        EXPECT_FALSE(Action(w, "BtnPrnSet")->isEnabled());
        EXPECT_TRUE(Action(w, "BtnPrint")->toolTip().contains(QStringLiteral("нет ни одного принтера")))
            << Action(w, "BtnPrint")->toolTip().toStdString();
        EXPECT_TRUE(Action(w, "NToWord")->isEnabled());
        Click(w, "BtnClose");
    });
}

// Returns the standard output followed by the error output, so a tool's complaint lands in the
// compared text. waitForFinished is also false when the program cannot be started, so the timeout
// text stands for that case too, not just for 60 seconds passing.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

TEST_F(PreviewWindow, the_word_document_has_a_page_picture_for_every_page)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ведомость.docx"));
    RecordingDialogs dialogs;
    ScopedDialogs seam(dialogs);
    dialogs.AnswerFile(file);
    Show({{QStringLiteral("Один")}, {QStringLiteral("Два")}, {QStringLiteral("Три")}}, [&](TPreviewForm& w) {
        Click(w, "NToWord");
        Click(w, "BtnClose");
    });
    const QString script =
        QStringLiteral("import docx, sys\n"
                       "d = docx.Document(sys.argv[1])\n"
                       "s = d.sections[0]\n"
                       "breaks = sum(1 for p in d.paragraphs if p.paragraph_format.page_break_before)\n"
                       "print(len(d.inline_shapes), breaks, round(s.page_width.mm), round(s.page_height.mm),"
                       " round(s.top_margin.pt), round(s.left_margin.pt))\n");
    // Three pages give three pictures and two breaks, because the first page needs none before it;
    // then come the A4 size, 210 by 297 mm, and the top and left margins in points. trimmed drops
    // the newline that print adds.
    EXPECT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}).trimmed(),
              QStringLiteral("3 2 210 297 38 0"));
}

TEST_F(PreviewWindow, the_pdf_holds_the_texts_of_the_pages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("slip.pdf"));
    RecordingDialogs dialogs;
    ScopedDialogs seam(dialogs);
    dialogs.AnswerFile(file);
    Show({{QStringLiteral("Расчетный листок"), QStringLiteral("Итого 1500-50")}, {QStringLiteral("О'Брайен; --")}},
         [&](TPreviewForm& w) {
             Click(w, "NToPdf");
             Click(w, "BtnClose");
         });
    // The last dash sends the text to standard output, where pdftotext ends pages with a form
    // feed; splitting on it puts page 1 in pages[0].
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Расчетный листок"))) << text.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Итого 1500-50")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("О'Брайен; --")));
}

TEST_F(PreviewWindow, looks_like_a_preview)
{
    Show({{QStringLiteral("Расчетный листок за март 2026 г."), QStringLiteral("Иванов Иван Иванович"),
           QStringLiteral("Оклад                 25 000-00"), QStringLiteral("Итого начислено       25 000-00")}},
         [&](TPreviewForm& w) {
             const QImage picture = w.grab().toImage();
             Shot(picture, "preview");
             // The page is white on the grey of the box, with its shadow.
             const QRect page = w.PreviewBox()->PagePanel()->geometry();
             // Mapped into the window's coordinates because the picture is of the whole window;
             // the point is halfway across the page, 5 pixels below its top edge.
             const QPoint inside = w.PreviewBox()->PagePanel()->mapTo(&w, QPoint(page.width() / 2, 5));
             EXPECT_EQ(picture.pixelColor(inside), QColor(Qt::white));
             Click(w, "BtnClose");
         });
}

// The pay list of table pay, one line an employee, with the total.
class PayList : public TPrDetailForm {
public:
    PayList()
    {
        ReportTitle = QStringLiteral("Список к выплате");
        // Names the field to be summed, which the footer reads back with GetTotal.
        SetTotalNames({QStringLiteral("summa")});
        // Numbers the pages; the report test finds 2 as the last text of the second page.
        Pagination.Enabled = true;
        TitlePP->SetQuery(nullptr);
        TitlePP->Add<TprLabel>(0, 0, 700, 30)->Caption = QStringLiteral("Список к выплате за март 2026 г.");
        auto* name = DetailPP->Add<TprDBText>(0, 0, 400, 30);
        name->DataSource = &DetailDS;
        name->DataField = QStringLiteral("name");
        auto* summa = DetailPP->Add<TprDBText>(400, 0, 200, 30);
        summa->DataSource = &DetailDS;
        summa->DataField = QStringLiteral("summa");
        summa->Alignment = 1;
        auto* total = FooterPP->Add<TprLabel>(400, 0, 200, 30);
        total->Alignment = 1;
        // The sum is complete only after the detail lines, so the caption is filled just before
        // the footer prints rather than in the constructor.
        FooterPP->BeforePrint = [this, total](TPrintPanel&) {
            total->Caption = FormatDisplayNumber(FormatMoneyDisplay(), GetTotal(QStringLiteral("summa")));
        };
    }

protected:
    void BeforePrint() override { DetailQR->SetSqlText(QStringLiteral("SELECT name, summa FROM pay ORDER BY id")); }
};

class PreviewOfReport : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        previousPrinter = SetPlatformPrinter(&printer);
        InstallPreviewWindow();
        SetPlatformPrinter(&printer);
        admin.Exec(QStringLiteral("CREATE TABLE pay (id int PRIMARY KEY, name varchar(100), summa numeric(19,4))"));
        // Forty lines, with amounts from 1001.50 to 1040.50, run over onto a second page.
        for (int id = 1; id <= 40; ++id)
            admin.ExecParams(QStringLiteral("INSERT INTO pay VALUES ($1, $2, $3)"),
                             {id, QStringLiteral("Работник %1").arg(id), QStringLiteral("%1.50").arg(1000 + id)});
    }
    // Undoes SetUp from the end: the preview and its pending deletions first, then the printer,
    // the base class last.
    void TearDown() override
    {
        SetPreviewMaker(nullptr);
        SetPrinterPreview(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPlatformPrinter(previousPrinter);
        TwoConnections::TearDown();
    }

    FakePrinter printer;
    TPlatformPrinter* previousPrinter = nullptr;
};

TEST_F(PreviewOfReport, a_report_of_the_server_opens_in_the_preview_and_prints_from_it)
{
    printer.names = {QStringLiteral("Бухгалтерия")};
    QStringList seen;
    ModalDriver user([&](QDialog& dialog) {
        auto& w = static_cast<TPreviewForm&>(dialog);
        w.resize(900, 700);
        QApplication::processEvents();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Предварительный просмотр - ")));
        EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" - Список к выплате")));
        EXPECT_EQ(w.Status()->currentMessage(), QStringLiteral("Страница 1 из 2"));
        auto* bar = w.findChild<QToolBar*>(QStringLiteral("ToolBar"));
        QWidget* next = bar->widgetForAction(w.findChild<QAction*>(QStringLiteral("BtnNext")));
        QTest::mouseClick(next, Qt::LeftButton);
        seen << w.Status()->currentMessage();
        QWidget* print = bar->widgetForAction(w.findChild<QAction*>(QStringLiteral("BtnPrint")));
        QTest::mouseClick(print, Qt::LeftButton);
        QWidget* close = bar->widgetForAction(w.findChild<QAction*>(QStringLiteral("BtnClose")));
        QTest::mouseClick(close, Qt::LeftButton);
    });
    PayList report;
    EXPECT_TRUE(RunFormReport(report, true));
    ASSERT_EQ(user.Runs(), 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Страница 2 из 2")});
    // What the printer got: every employee once, the amounts as the lists
    // show them, the total of them all, and the second page numbered.
    const QStringList all = printer.paper.All();
    // A count of exactly 1 fails on a line that was lost as well as on one printed twice.
    EXPECT_EQ(all.count(QStringLiteral("Работник 17")), 1);
    // Employee 17 has 1000 + 17 and the .50 added to each amount.
    EXPECT_TRUE(all.contains(FormatDisplayNumber(FormatMoneyDisplay(), 1017.5)));
    EXPECT_EQ(printer.paper.PageTexts(2).last(), QStringLiteral("2"));
    // The sum of 1000 + id + 0.50 over 40 lines: 40 * 1000, then 40 * 41 / 2 = 820 for the ids,
    // then 40 * 0.50 = 20, in all 40840.
    EXPECT_TRUE(all.contains(FormatDisplayNumber(FormatMoneyDisplay(), 40 * 1000 + 820 + 20.0)));
    EXPECT_EQ(PrinterPreviewIfAny(), nullptr) << "the window closed with its recorder";
}

} // namespace
