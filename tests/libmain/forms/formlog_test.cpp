/*
 * Opens the protocol window through ShowProtocol and checks its look, saving to a file and
 * printing. Each test hands Show a list of lines and a callback that works the buttons while the
 * window is modal; the callback has to press Выход itself, or ShowProtocol would not return. File
 * choices and messages go to the recorded dialogs and printed pages to the recorder of
 * RecorderTest, so the tests read the results there, in the temporary folder or in text taken back
 * from a PDF.
 */
#include "libmain/forms/formlog.h"

#include "libmain/print/engine/pdfprinter.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/protocol.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/support/shots.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QStringList kProtocol{QStringLiteral("Справка №1: нет ИНН"), QStringLiteral("Справка №2: сумма -100,00"),
                            QStringLiteral("Итого ошибок: 2")};

// The protocol window as the clerk meets it after a batch: shown through
// ShowProtocol, with a settings file of the test's own for the last folder
// and a page recorder for the print.
class ProtocolWindow : public RecorderTest {
protected:
    // The base comes first because the rest builds on it. Settings already loaded are freed before
    // the file name changes, so that the next access works with this test's wagebook.ini.
    void SetUp() override
    {
        RecorderTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        FreeProgramSettings();
        UseProgramSettingsFile(dir.filePath(QStringLiteral("wagebook.ini")));
        ASSERT_TRUE(FindIniFile());
        // The setter hands back the function that was installed before, which TearDown needs to
        // restore it.
        previous = SetProtocolWindow(ShowProtocolWindow);
    }
    void TearDown() override
    {
        SetProtocolWindow(previous);
        FreeProgramSettings();
        UseProgramSettingsFile(QString());
        RecorderTest::TearDown();
    }
    // Shows the protocol and lets drive play the clerk in the window.
    int Show(const QStringList& lines, const std::function<void(TFormLog&)>& drive)
    {
        ModalDriver driver([&](QDialog& d) {
            auto* window = qobject_cast<TFormLog*>(&d);
            // An ASSERT in a lambda leaves only the lambda, so a dialog of another class is
            // reported without drive being called on a null window.
            ASSERT_NE(window, nullptr) << d.metaObject()->className();
            drive(*window);
        });
        ShowProtocol(lines);
        // The number of dialogs the driver met: 0 means that ShowProtocol opened none.
        return driver.Runs();
    }
    // A file that does not open fails the test but still yields an empty string, so the comparison
    // in the caller runs as well.
    QString Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
    TProtocolWindow previous;
};

} // namespace

TEST_F(ProtocolWindow, shows_the_lines_with_the_caret_at_the_start_under_its_caption_and_buttons)
{
    Show(kProtocol, [](TFormLog& w) {
        EXPECT_EQ(w.objectName(), QStringLiteral("_TFormLog"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Протокол"));
        EXPECT_EQ(w.Memo()->toPlainText(), kProtocol.join(u'\n'));
        EXPECT_EQ(w.Memo()->textCursor().position(), 0);
        EXPECT_FALSE(w.Memo()->textCursor().hasSelection());
        EXPECT_EQ(w.BtnOk()->text(), QStringLiteral("Файл"));
        EXPECT_EQ(w.BtnOk()->toolTip(), QStringLiteral("Сохранить в файл"));
        EXPECT_EQ(w.BtnPrint()->text(), QStringLiteral("Печать"));
        EXPECT_EQ(w.BtnPrint()->toolTip(), QStringLiteral("Распечатать лог"));
        EXPECT_EQ(w.BtnCancel()->text(), QStringLiteral("Выход"));
        EXPECT_LT(w.BtnPrint()->x(), w.BtnOk()->x()) << "Печать stands left of Файл";
        EXPECT_EQ(w.Memo()->font().family(), QStringLiteral("Courier New"));
        Shot(w, QStringLiteral("protocol"));
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
}

TEST_F(ProtocolWindow, an_empty_protocol_opens_no_window)
{
    EXPECT_EQ(Show({}, [](TFormLog&) { ADD_FAILURE() << "a window for no lines"; }), 0);
}

TEST_F(ProtocolWindow, file_saves_the_lines_and_keeps_the_window_open_and_the_folder_for_next_time)
{
    const QString path = dir.filePath(QStringLiteral("протокол"));
    dialogs.AnswerFile(path);
    bool stillOpen = false;
    Show(kProtocol, [&](TFormLog& w) {
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        QApplication::processEvents();
        // result() is still 0 while nobody has accepted the dialog; together with isVisible() this
        // shows that saving neither hid nor ended it.
        stillOpen = w.isVisible() && w.result() == 0;
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen) << "Файл does not close the window";
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls().at(0).kind, DialogCall::Kind::SaveFile);
    EXPECT_EQ(dialogs.Calls().at(0).caption, QStringLiteral("Файл протокола"));
    EXPECT_TRUE(dialogs.Calls().at(0).filter.contains(QStringLiteral("*.txt")));
    // The name without an extension gets ".txt".
    EXPECT_EQ(Read(path + QStringLiteral(".txt")), kProtocol.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // The next protocol opens the choice in that folder; cancelling it writes nothing.
    dialogs.Clear();
    // After Clear() no file answer is waiting, so the choice ends as cancelled, and Calls() counts
    // from zero again.
    Show({QStringLiteral("другой")}, [](TFormLog& w) {
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    ASSERT_EQ(dialogs.Calls().size(), 1);
    // For a file choice, value holds the place it was opened at: here the folder of the file saved
    // before.
    EXPECT_EQ(dialogs.Calls().at(0).value, dir.path());
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.txt")}), QStringList{QStringLiteral("протокол.txt")});
}

TEST_F(ProtocolWindow, a_file_that_cannot_be_written_is_told_and_the_window_stays)
{
    // None of the folders in this path exist, so opening the file for writing has to fail.
    dialogs.AnswerFile(dir.filePath(QStringLiteral("нет/такой/папки/лог.txt")));
    bool stillOpen = false;
    Show(kProtocol, [&](TFormLog& w) {
        QTest::mouseClick(w.BtnOk(), Qt::LeftButton);
        stillOpen = w.isVisible();
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().at(0).startsWith(QStringLiteral("Не удалось записать файл ")))
        << dialogs.MessageTexts().at(0).toStdString();
}

TEST_F(ProtocolWindow, print_puts_every_line_under_the_caption_and_reads_back_from_the_pdf)
{
    UsePrinter();
    QStringList lines = kProtocol;
    // Lines enough for a second page.
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Строка %1 протокола").arg(i);
    Show(lines, [](TFormLog& w) {
        QTest::mouseClick(w.BtnPrint(), Qt::LeftButton);
        QTest::mouseClick(w.BtnCancel(), Qt::LeftButton);
    });
    EXPECT_EQ(box.opened, 1) << dialogs.MessageTexts().join(u'\n').toStdString();
    // The 3 lines of kProtocol and the 80 added ones make 83, more than one page holds.
    ASSERT_GE(recorder->PageCount(), 2);
    const QString pdf = dir.filePath(QStringLiteral("протокол.pdf"));
    ASSERT_TRUE(SavePagesToPdf(*recorder, 0, pdf));
    QProcess process;
    // pdftotext must be on the PATH. The final "-" sends the text to standard output, and -layout
    // keeps the words of a line together as they stand on the page.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    // Non-breaking spaces become plain ones, since contains() would otherwise miss lines that look
    // the same.
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0xA0), u' ');
    EXPECT_TRUE(text.contains(QStringLiteral("Протокол"))) << text.toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // The colon matters: the protocol's own line "Итого ошибок: 2" is in the text but does not
    // contain "Итого:".
    EXPECT_FALSE(text.contains(QStringLiteral("Итого:"))) << "no totals row";
}
