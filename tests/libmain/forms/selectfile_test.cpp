/*
 * Tests SelectFileDialog and FileDialogFilter without opening a real file dialog. Each dialog test
 * installs a recording IDialogs through ScopedDialogs, calls the function, then checks the
 * returned name and, where a file was chosen, the recorded request. Two tests use a wrapper that
 * moves the process to another folder during the save choice, so the folder read before the call
 * can be compared with the one after it. The filter conversion is checked separately, from pairs
 * of input and expected text.
 */
#include "libmain/forms/selectfile.h"

#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A seam whose file dialog, like a real one, leaves the program in the
// folder it showed last.
class WanderingDialogs : public IDialogs {
public:
    // Must be set before the save choice runs, since only SaveFileName reads it.
    QString wanderTo;
    // Answers are queued and calls read here, because the wrapper keeps no record of its own.
    RecordingDialogs recorded;

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override
    {
        return recorded.MessageDlg(text, type, buttons, caption);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        return recorded.InputQuery(caption, prompt, value);
    }
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        return recorded.OpenFileName(caption, dir, filter);
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        // Changes the folder of the whole process, so if the tested code does not put it back, the
        // comparison with the earlier path fails.
        QDir::setCurrent(wanderTo);
        return recorded.SaveFileName(caption, dir, filter);
    }
    QString ChooseFolder(const QString& caption, const QString& dir) override
    {
        return recorded.ChooseFolder(caption, dir);
    }
};

} // namespace

TEST(FileDialog, asks_to_save_with_the_filter_and_adds_the_default_extension)
{
    QTemporaryDir tmp;
    WanderingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    dialogs.wanderTo = tmp.path();
    // The answer has no extension, so the ".txt" expected below can only come from the last
    // argument.
    dialogs.recorded.AnswerFile(tmp.path() + QStringLiteral("/отчет"));
    const QString before = QDir::currentPath();
    QString name = QStringLiteral("old.txt");
    EXPECT_TRUE(SelectFileDialog(name, QStringLiteral("Сохранить"), QStringLiteral("/var/reports"), false,
                                 QStringLiteral("Текстовые файлы|*.txt"), QStringLiteral("txt")));
    EXPECT_EQ(name, tmp.path() + QStringLiteral("/отчет.txt"));
    EXPECT_EQ(QDir::currentPath(), before);
    const QList<DialogCall>& calls = dialogs.recorded.Calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].kind, DialogCall::Kind::SaveFile);
    EXPECT_EQ(calls[0].caption, QStringLiteral("Сохранить"));
    // The starting point joins the given folder with the name passed in: "/var/reports" and
    // "old.txt".
    EXPECT_EQ(calls[0].value, QStringLiteral("/var/reports/old.txt"));
    EXPECT_EQ(calls[0].filter, QStringLiteral("Текстовые файлы (*.txt)"));
}

TEST(FileDialog, a_cancelled_choice_leaves_the_name_and_the_current_folder)
{
    QTemporaryDir tmp;
    WanderingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    dialogs.wanderTo = tmp.path();
    const QString before = QDir::currentPath();
    QString name = QStringLiteral("a.txt");
    // No file answer is queued, which counts as a cancelled choice, yet the wrapper has still
    // changed the folder by then.
    EXPECT_FALSE(SelectFileDialog(name, QStringLiteral("Сохранить"), QString(), false, QString(), QString()));
    EXPECT_EQ(name, QStringLiteral("a.txt"));
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(FileDialog, opens_through_the_open_choice_and_keeps_a_given_extension)
{
    RecordingDialogs dialogs;
    ScopedDialogs scoped(dialogs);
    dialogs.AnswerFile(QStringLiteral("/tmp/данные.csv"));
    QString name;
    EXPECT_TRUE(SelectFileDialog(name, QStringLiteral("Открыть"), QStringLiteral("/tmp"), true,
                                 QStringLiteral("Все файлы|*.*"), QStringLiteral("txt")));
    // The chosen name already ends in ".csv", so the default "txt" is not appended.
    EXPECT_EQ(name, QStringLiteral("/tmp/данные.csv"));
    EXPECT_EQ(dialogs.Calls()[0].kind, DialogCall::Kind::OpenFile);
    // With an empty name passed in, the dialog starts from the folder alone.
    EXPECT_EQ(dialogs.Calls()[0].value, QStringLiteral("/tmp"));
}

struct FileFilterCase {
    const char* in;
    const char* out;
};

class FileDialogFilterCase : public ::testing::TestWithParam<FileFilterCase> {};

TEST_P(FileDialogFilterCase, is_written_as_the_file_dialog_reads_it)
{
    EXPECT_EQ(FileDialogFilter(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

// Descriptions and masks alternate between bars. "Таблицы|*.xls;*.xlsx|Все|*.*" is two pairs:
// semicolons inside a mask become spaces, "*.*" becomes "*", and the pairs are joined by ";;". A
// description that already shows its mask does not get it twice, and text without bars passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileDialogFilterCase,
    ::testing::Values(FileFilterCase{"Текстовые файлы|*.txt", "Текстовые файлы (*.txt)"},
                      FileFilterCase{"Таблицы|*.xls;*.xlsx|Все|*.*", "Таблицы (*.xls *.xlsx);;Все (*)"},
                      FileFilterCase{"Отчеты (*.frf)|*.frf", "Отчеты (*.frf)"},
                      FileFilterCase{"Текст (*.txt);;Все (*)", "Текст (*.txt);;Все (*)"}, FileFilterCase{"", ""}));
