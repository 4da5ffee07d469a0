#include "tests/support/testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Every modal dialog of the programs and of the framework waits for its
// user in one place, RunModal: that is where a test meets the real dialog.
// A dialog that waits anywhere else cannot be met by a test but by a
// runner of its own, and a runner of its own lets a test skip the dialog.
// The walk reads the sources of the programs and the framework and fails on
// either.
constexpr const char* kSourceFolders[] = {"platform", "libmain", "payroll", "davoruz", "admin"};

// The seam itself.
const QString kSeamSource = QStringLiteral("libmain/comp/modalrunner.cpp");
const QString kSeamHeader = QStringLiteral("libmain/comp/modalrunner.h");
// The platform's message boxes, questions and file choices: below the
// framework, with a seam of their own (SetDialogs) that tests answer.
const QString kPlatformDialogs = QStringLiteral("platform/gui/qtdialogs.cpp");

// Choosers that stand between a caller and one dialog, each met by the
// tests through a function of their own. Known, and not to grow: a new one
// fails the walk.
//  - the print dialog of a template report belongs to the platform's
//    printer, and a test's stand-in printer has no dialog to meet;
//  - the font chooser and the post sender's choice still wait to be folded
//    into the seam.
const QStringList kKnownChoosers = {QStringLiteral("SetFrPrintDialog"), QStringLiteral("SetFontChooser"),
                                    QStringLiteral("SetPostSenderChooser")};

// Windows that still run their own loop, known and not to grow: the
// calculation window runs the calculation inside its loop and is answered
// as the active modal window once its run has ended; through the seam it
// would reach the window tests' runners that take every dialog.
const QStringList kKnownWaits = {QStringLiteral("payroll/calc/gui/formcalc.cpp")};

// The source with its comments and the insides of its string and character
// literals taken out, line breaks kept (so that a finding names its line).
QString CodeOnly(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            while (i < n && text[i] != u'\n')
                ++i;
            if (i < n)
                out += u'\n';
            continue;
        }
        if (c == u'/' && next == u'*') {
            i += 2;
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/')) {
                if (text[i] == u'\n')
                    out += u'\n';
                ++i;
            }
            ++i;
            out += u' ';
            continue;
        }
        if (c == u'"' && i > 0 && text[i - 1] == u'R') {
            const qsizetype open = text.indexOf(u'(', i);
            const QString close = u')' + text.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = open < 0 ? -1 : text.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            out += QStringLiteral("\"\"");
            out += QString(text.mid(i, stop - i).count(u'\n'), u'\n');
            i = stop - 1;
            continue;
        }
        // A quote after a digit separates the digits of a number.
        const bool separator = c == u'\'' && i > 0 && text[i - 1].isDigit();
        if ((c == u'"' || c == u'\'') && !separator) {
            ++i;
            while (i < n && text[i] != c && text[i] != u'\n') {
                if (text[i] == u'\\')
                    ++i;
                ++i;
            }
            out += c;
            out += c;
            continue;
        }
        out += c;
    }
    return out;
}

struct TSource {
    QString path;
    QString code;
};

QList<TSource> ProgramSources()
{
    QList<TSource> sources;
    const QDir root(TestSourceDir());
    for (const char* folder : kSourceFolders) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            QFile file(root.filePath(path));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            sources.append({path, CodeOnly(QString::fromUtf8(file.readAll()))});
        }
    }
    return sources;
}

QString Where(const TSource& source, qsizetype offset, const QString& what)
{
    return QStringLiteral("%1:%2: %3").arg(source.path).arg(source.code.left(offset).count(u'\n') + 1).arg(what);
}

// The classes that are dialogs: Qt's, and every class of the sources that
// derives from one, however deep.
QSet<QString> DialogClasses(const QList<TSource>& sources)
{
    QSet<QString> dialogs{QStringLiteral("QDialog"),          QStringLiteral("QMessageBox"),
                          QStringLiteral("QFileDialog"),      QStringLiteral("QColorDialog"),
                          QStringLiteral("QFontDialog"),      QStringLiteral("QInputDialog"),
                          QStringLiteral("QPrintDialog"),     QStringLiteral("QAbstractPrintDialog"),
                          QStringLiteral("QPageSetupDialog"), QStringLiteral("QProgressDialog"),
                          QStringLiteral("QWizard"),          QStringLiteral("QErrorMessage")};
    QHash<QString, QStringList> bases;
    static const QRegularExpression declaration(
        QStringLiteral("\\b(?:class|struct)\\s+(\\w+)\\s*(?:final\\s*)?:\\s*([^{;]*)\\{"));
    static const QRegularExpression base(QStringLiteral("(?:public|protected|private)?\\s*(?:virtual\\s+)?(\\w+)"));
    for (const TSource& source : sources)
        for (auto it = declaration.globalMatch(source.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (const QString& part : m.captured(2).split(u','))
                if (const QRegularExpressionMatch b = base.match(part.trimmed()); b.hasMatch())
                    bases[m.captured(1)] << b.captured(1);
        }
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = bases.cbegin(); it != bases.cend(); ++it)
            if (!dialogs.contains(it.key()))
                for (const QString& b : it.value())
                    if (dialogs.contains(b)) {
                        dialogs.insert(it.key());
                        grew = true;
                        break;
                    }
    }
    return dialogs;
}

// The known font chooser shows Qt's font dialog itself when no test
// replaced it.
bool KnownChooserSource(const QString& path)
{
    return path == QStringLiteral("libmain/settings/gui/fontsettings.cpp");
}

// What in a source makes a modal window wait for its user outside the seam.
QStringList WaitsOutsideTheSeam(const TSource& source)
{
    QStringList found;
    if (source.path == kSeamSource || source.path == kPlatformDialogs || kKnownWaits.contains(source.path))
        return found;
    // exec() without arguments: a dialog's own loop. The application's loop
    // and a loop or menu of one's own (declared as such in the file) wait
    // for no dialog.
    static const QRegularExpression exec(
        QStringLiteral("(?:(\\w+)\\s*(?:\\.|->)\\s*|(\\w+)\\s*::\\s*|(?<![\\w.>:]))exec\\s*\\(\\s*\\)"));
    for (auto it = exec.globalMatch(source.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).endsWith(QStringLiteral("Application")))
            continue;
        const QString receiver = m.captured(1);
        if (!receiver.isEmpty()
            && source.code.contains(
                QRegularExpression(QStringLiteral("\\b(?:QEventLoop|QMenu)\\s*\\*?\\s*%1\\b").arg(receiver))))
            continue;
        found << Where(source, m.capturedStart(), m.captured(0));
    }
    // Qt's dialogs that run themselves.
    static const QRegularExpression shortcut(
        QStringLiteral("\\bQ(?:InputDialog|FileDialog|ColorDialog|FontDialog)\\s*::\\s*get\\w*\\s*\\(|"
                       "\\bQMessageBox\\s*::\\s*(?:information|warning|critical|question|about|aboutQt)\\s*\\("));
    for (auto it = shortcut.globalMatch(source.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!KnownChooserSource(source.path))
            found << Where(source, m.capturedStart(), m.captured(0));
    }
    return found;
}

// What in a source runs one kind of dialog otherwise than the seam does: a
// setter of a runner or chooser beside SetModalRunner, or a function type
// that is handed a dialog alone and answers its result.
QStringList RunnersBesideTheSeam(const TSource& source, const QSet<QString>& dialogs)
{
    QStringList found;
    if (source.path == kSeamSource || source.path == kSeamHeader)
        return found;
    static const QRegularExpression setter(QStringLiteral("\\bSet\\w*(?:Runner|Chooser|Dialog)\\s*\\("));
    for (auto it = setter.globalMatch(source.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(0).section(u'(', 0, 0).trimmed();
        if (name != QStringLiteral("SetModalRunner") && !kKnownChoosers.contains(name))
            found << Where(source, m.capturedStart(), m.captured(0));
    }
    static const QRegularExpression handed(
        QStringLiteral("std::function\\s*<\\s*(?:int|bool)\\s*\\(([^)>;]*)\\)\\s*>"));
    static const QRegularExpression parameter(QStringLiteral("^\\s*(\\w+)\\s*&\\s*\\w*\\s*$"));
    for (auto it = handed.globalMatch(source.code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (const QRegularExpressionMatch t = parameter.match(m.captured(1));
            t.hasMatch() && dialogs.contains(t.captured(1)))
            found << Where(source, m.capturedStart(), m.captured(0));
    }
    return found;
}

TEST(ModalSeam, the_source_reader_leaves_out_comments_and_literals_and_keeps_the_lines)
{
    const QString code = CodeOnly(QStringLiteral("a = 1'000; // b.exec()\n"
                                                 "s = \"d.exec()\"; c = 'x';\n"
                                                 "/* e.exec()\n */ r = R\"sql(f.exec()\n)sql\"; g.exec();"));
    EXPECT_FALSE(code.contains(QStringLiteral("b.exec")));
    EXPECT_FALSE(code.contains(QStringLiteral("d.exec")));
    EXPECT_FALSE(code.contains(QStringLiteral("e.exec")));
    EXPECT_FALSE(code.contains(QStringLiteral("f.exec")));
    EXPECT_TRUE(code.contains(QStringLiteral("a = 1'000;")));
    EXPECT_TRUE(code.contains(QStringLiteral("g.exec();")));
    EXPECT_EQ(code.count(u'\n'), 4);
}

// Planted faults in a made-up source: each is found, and what waits or runs
// through the seam is not.
TEST(ModalSeam, the_walk_finds_a_planted_wait_or_runner_and_passes_the_seam)
{
    const TSource planted{QStringLiteral("libmain/forms/planted.cpp"),
                          CodeOnly(QStringLiteral("class TPlanted : public TBase {};\n"
                                                  "class TBase : public QDialog {};\n"
                                                  "void A() { TPlanted d; d.exec(); }\n"
                                                  "int TPlanted::Run() { return exec(); }\n"
                                                  "void B(QDialog* d) { d->exec(); }\n"
                                                  "void C() { QMessageBox::warning(nullptr, t, t); }\n"
                                                  "using TPlantedRunner = std::function<int(TPlanted& d)>;\n"
                                                  "TPlantedRunner SetPlantedRunner(TPlantedRunner r);\n"))};
    const TSource sound{
        QStringLiteral("libmain/forms/sound.cpp"),
        CodeOnly(QStringLiteral("class TSound : public QDialog {};\n"
                                "void A() { TSound d; RunModal(d); }\n"
                                "int main() { return TLwApplication::exec(); }\n"
                                "void B() { QEventLoop loop; loop.exec(); }\n"
                                "void C() { q.exec(QStringLiteral(\"x\")); drag->exec(Qt::MoveAction); }\n"
                                "using TRows = std::function<int(TLwQuery& q)>;\n"
                                "using TShown = std::function<void(TSound& d)>;\n"
                                "using TAsked = std::function<bool(TSound* d, int code)>;\n"
                                "// d.exec(); SetOtherRunner(x);\n"))};
    const QSet<QString> dialogs = DialogClasses({planted, sound});
    EXPECT_TRUE(dialogs.contains(QStringLiteral("TPlanted")));
    EXPECT_TRUE(dialogs.contains(QStringLiteral("TSound")));

    const QStringList waits = WaitsOutsideTheSeam(planted);
    EXPECT_EQ(waits, (QStringList{QStringLiteral("libmain/forms/planted.cpp:3: d.exec()"),
                                  QStringLiteral("libmain/forms/planted.cpp:4: exec()"),
                                  QStringLiteral("libmain/forms/planted.cpp:5: d->exec()"),
                                  QStringLiteral("libmain/forms/planted.cpp:6: QMessageBox::warning(")}));
    const QStringList runners = RunnersBesideTheSeam(planted, dialogs);
    EXPECT_EQ(runners, (QStringList{QStringLiteral("libmain/forms/planted.cpp:8: SetPlantedRunner("),
                                    QStringLiteral("libmain/forms/planted.cpp:7: std::function<int(TPlanted& d)>")}));

    EXPECT_TRUE(WaitsOutsideTheSeam(sound).isEmpty()) << WaitsOutsideTheSeam(sound).join(u'\n').toStdString();
    EXPECT_TRUE(RunnersBesideTheSeam(sound, dialogs).isEmpty());
}

TEST(ModalSeam, every_dialog_of_the_programs_and_the_framework_waits_for_its_user_in_the_seam_alone)
{
    const QList<TSource> sources = ProgramSources();
    ASSERT_GT(sources.size(), 100) << "the sources were not found under " << TestSourceDir().toStdString();
    const auto has = [&sources](const QString& path) {
        return std::any_of(sources.cbegin(), sources.cend(), [&path](const TSource& s) { return s.path == path; });
    };
    ASSERT_TRUE(has(kSeamSource) && has(kSeamHeader) && has(kPlatformDialogs));

    const QSet<QString> dialogs = DialogClasses(sources);
    QStringList found;
    for (const TSource& source : sources)
        found << WaitsOutsideTheSeam(source) << RunnersBesideTheSeam(source, dialogs);
    EXPECT_TRUE(found.isEmpty()) << "run these through RunModal (libmain/comp/modalrunner.h):\n"
                                 << found.join(u'\n').toStdString();
}

} // namespace
