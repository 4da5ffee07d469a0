/*
 * Shows a list of text lines in a modal window and lets the user save them to a text file or print
 * them. SetLines puts the lines into the memo, and both SaveToFile and Print read them back
 * through Lines, so they work on the memo's current text and not on the list passed in.
 * InstallProtocolWindow registers ShowProtocolWindow as the function that displays a protocol.
 */
#include "libmain/forms/formlog.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/forms/selectfile.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/protocol.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>

namespace {

// The settings section of the window: its class name without a leading "T".
const QString kFormLogSection = QStringLiteral("_TFormLog");
constexpr int kSaveImage = 49;
constexpr int kPrintImage = 7;

} // namespace

TFormLog::TFormLog(QWidget* parent) : TFormEditStrings(parent)
{
    setObjectName(QStringLiteral("_TFormLog"));
    setWindowTitle(QStringLiteral("Протокол"));
    resize(640, 420);
    BtnOk()->setText(QStringLiteral("Файл"));
    BtnOk()->setToolTip(QStringLiteral("Сохранить в файл"));
    BtnOk()->setIcon(DMBmp().Icon(kSaveImage));
    // With default and auto-default off, Enter does not press this button and start a save.
    BtnOk()->setDefault(false);
    BtnOk()->setAutoDefault(false);
    BtnCancel()->setText(QStringLiteral("Выход"));
    btnPrint_ = new QPushButton(QStringLiteral("Печать"), PanelBtn());
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setToolTip(QStringLiteral("Распечатать лог"));
    btnPrint_->setIcon(DMBmp().Icon(kPrintImage));
    btnPrint_->setAutoDefault(false);
    btnPrint_->setMinimumWidth(BtnOk()->minimumWidth());
    // indexOf gives -1 when BtnOk is not in this layout; the print button then goes first,
    // otherwise just before BtnOk.
    const int at = PanelBtnLayout()->indexOf(BtnOk());
    PanelBtnLayout()->insertWidget(at < 0 ? 0 : at, btnPrint_);
    connect(btnPrint_, &QPushButton::clicked, this, [this] { Print(); });
}

void TFormLog::SetLines(const QStringList& lines)
{
    Memo()->setPlainText(lines.join(u'\n'));
    QTextCursor start = Memo()->textCursor();
    start.movePosition(QTextCursor::Start);
    Memo()->setTextCursor(start);
}

// An empty memo gives one empty string, not an empty list, so a save then writes a single line
// break.
QStringList TFormLog::Lines() const
{
    return Memo()->toPlainText().split(u'\n');
}

void TFormLog::BtnOkClick()
{
    SaveToFile();
}

bool TFormLog::SaveToFile()
{
    TLwSqlIniFile* settings = ProgramSettings();
    const QString folder =
        settings ? settings->ReadString(kFormLogSection, QStringLiteral("SaveDir"), QString()) : QString();
    QString name;
    if (!SelectFileDialog(name, QStringLiteral("Файл протокола"), folder, false,
                          QStringLiteral("Текстовый файл *.txt|*.txt"), QStringLiteral("txt")))
        return false;
    // The folder is remembered before the write, so it is kept even if the write fails.
    if (settings)
        settings->WriteString(kFormLogSection, QStringLiteral("SaveDir"), QFileInfo(name).absolutePath());
    QSaveFile file(name);
    // Lines "a" and "b" become a, CR LF, b, CR LF: six bytes, with the last line ended too.
    const QByteArray bytes = (Lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(name));
        return false;
    }
    return true;
}

// Copies each line into a record of an in-memory table and hands a grid over that table, in the
// memo's font, to the grid print.
bool TFormLog::Print()
{
    TMTable table;
    TMTableField* line = table.AddField(QStringLiteral("f1"), ftString, 255);
    line->SetDisplayLabel(QStringLiteral(" "));
    table.Open();
    for (const QString& text : Lines()) {
        table.Append();
        table.FieldByName(QStringLiteral("f1")).SetValue(text);
        table.Post();
    }
    table.First();
    TGridMTable list(this);
    list.setObjectName(QStringLiteral("GridLog"));
    list.setWindowTitle(windowTitle());
    list.SetBaseCaption(windowTitle());
    list.GetGridControl()->setFont(Memo()->font());
    if (auto* view = qobject_cast<QTableView*>(list.GetGridControl()))
        view->horizontalHeader()->setFont(Memo()->font());
    list.SetMaxColumnWidth(0);
    list.SetDataSet(&table);
    list.SetRebuildColumns(true);
    list.SetAutoWidth(true);
    TGridPrintParms parms;
    parms.Totals.Enabled = false;
    const bool printed = PrintGridDefault(list.GetGridControl(), windowTitle(), &parms);
    // Detaches the list from the local table before either is destroyed.
    list.SetDataSet(nullptr);
    return printed;
}

void ShowProtocolWindow(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    TFormLog window;
    window.SetLines(lines);
    RunModal(window);
}

void InstallProtocolWindow()
{
    SetProtocolWindow(ShowProtocolWindow);
}
