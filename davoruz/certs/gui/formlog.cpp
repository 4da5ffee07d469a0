/*
 * Shows the lines of a protocol in a read-only window, from which they can be saved as text or
 * printed. The window keeps its own copy of the lines, and saving and printing both join that copy
 * rather than read the memo back. InstallProtocolWindow hands ShowProtocolWindow to
 * SetProtocolWindow as the function that opens the window.
 */
#include "davoruz/certs/gui/formlog.h"

#include "davoruz/xml/incprotocol.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QString kLogSection = QStringLiteral("TFormLog");

QPushButton* AddLogButton(QWidget* parent, QHBoxLayout* row, const QString& caption, const char* name,
                          const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    row->addWidget(button);
    return button;
}

} // namespace

TFormLog::TFormLog(const QStringList& lines, QWidget* parent) : QDialog(parent), lines_(lines)
{
    setObjectName(QStringLiteral("_TFormLog"));
    setWindowTitle(QStringLiteral("Протокол"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setReadOnly(true);
    memo_->setPlainText(lines.join(u'\n'));
    memo_->moveCursor(QTextCursor::Start);
    layout->addWidget(memo_);
    auto* row = new QHBoxLayout;
    // The stretch comes before the buttons and so pushes them to the right edge.
    row->addStretch();
    QPushButton* file = AddLogButton(this, row, QStringLiteral("Файл"), "BtnFile", QStringLiteral("Сохранить в файл"));
    QPushButton* print =
        AddLogButton(this, row, QStringLiteral("Печать"), "BtnPrint", QStringLiteral("Распечатать лог"));
    QPushButton* exit = AddLogButton(this, row, QStringLiteral("Выход"), "BtnExit", QString());
    layout->addLayout(row);
    connect(file, &QPushButton::clicked, this, [this] { SaveToFile(); });
    connect(print, &QPushButton::clicked, this, &TFormLog::Print);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFormLog::SaveToFile()
{
    // Settings may be null: the file dialog then gets an empty folder and the choice is not
    // remembered.
    TLwSqlIniFile* settings = ProgramSettings();
    const QString folder =
        settings ? settings->ReadString(kLogSection, QStringLiteral("SaveDir"), QString()) : QString();
    QString name =
        Dialogs().SaveFileName(QStringLiteral("Файл протокола"), folder, QStringLiteral("Текстовый файл (*.txt)"));
    if (name.isEmpty())
        return false;
    // Only a name without a suffix is completed: "log" becomes "log.txt", while "log.csv" stays as
    // typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    // The folder is stored before the write, so it is remembered even when the write fails.
    if (settings)
        settings->WriteString(kLogSection, QStringLiteral("SaveDir"), QFileInfo(name).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit(). The checks
    // below run left to right, so a failed open or a short write never reaches commit and an
    // existing file keeps its contents.
    QSaveFile file(name);
    const QByteArray bytes = lines_.join(QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(name));
        return false;
    }
    return true;
}

void TFormLog::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    QTextDocument document;
    // The window title is printed as the first line, above the protocol.
    document.setPlainText(windowTitle() + u'\n' + lines_.join(u'\n'));
    document.print(&printer);
}

void ShowProtocolWindow(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    TFormLog window(lines);
    RunModal(window);
}

void InstallProtocolWindow()
{
    SetProtocolWindow(ShowProtocolWindow);
}
