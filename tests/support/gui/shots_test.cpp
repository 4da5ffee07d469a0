/*
 * Checks the picture helpers in two ways. The first test drives them with LW_SHOTS unset, then set
 * to a temporary folder, and compares the file names found there. The second reads the test
 * sources as text and gathers the paths of those that save pictures another way, so that one
 * failure names them together.
 */
#include "tests/support/shots.h"

#include "tests/support/testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets or clears LW_SHOTS for one test and puts back what was there.
class ShotsFolder {
public:
    // Both members are read before the body changes the variable. had_ is needed beside old_
    // because qgetenv gives an empty array both for an unset variable and for an empty one.
    explicit ShotsFolder(const QString& folder) : had_(qEnvironmentVariableIsSet("LW_SHOTS")), old_(qgetenv("LW_SHOTS"))
    {
        if (folder.isEmpty())
            qunsetenv("LW_SHOTS");
        else
            qputenv("LW_SHOTS", folder.toLocal8Bit());
    }
    ~ShotsFolder()
    {
        if (had_)
            qputenv("LW_SHOTS", old_);
        else
            qunsetenv("LW_SHOTS");
    }

private:
    bool had_;
    QByteArray old_;
};

TEST(Shots, a_picture_is_saved_only_when_asked_and_only_into_the_folder_named)
{
    QLabel window(QStringLiteral("Окно"));
    window.resize(120, 40);
    {
        // Braces, since round brackets here would declare a function.
        ShotsFolder none{QString()};
        EXPECT_TRUE(ShotPath(QStringLiteral("okno")).isEmpty());
        Shot(window, "okno");
    }
    QTemporaryDir run;
    // Declared after run, so LW_SHOTS is put back before the folder is removed.
    ShotsFolder asked(run.path());
    Shot(window, "okno");
    Shot(window.grab().toImage(), QStringLiteral("kartinka.png"));
    EXPECT_EQ(QDir(run.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("kartinka.png"), QStringLiteral("okno.png")}));
}

// Parallel runs must not overwrite each other's pictures: no test writes a
// picture under a fixed name of the machine's temporary folder, every one
// goes through Shot.
TEST(Shots, no_test_saves_a_picture_under_a_fixed_name_of_the_temporary_folder)
{
    static const QRegularExpression fixed(QStringLiteral("\"/tmp/[^\"]*\\.png\""));
    // The \s* also spans a line break before the save. This source is scanned too: the escapes in
    // both patterns keep it from matching itself.
    static const QRegularExpression grabSaved(QStringLiteral("grab\\(\\)\\s*\\.save\\("));
    QStringList offenders;
    QDirIterator it(TestSourceDir() + QStringLiteral("/tests"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/support/shots.h")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        if (text.contains(fixed) || text.contains(grabSaved))
            offenders << path;
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}

} // namespace
