/*
 * Browses a folder of DBF files, shows the records of one, writes CREATE TABLE scripts for the
 * marked ones or loads their data into the database. TGridDbfFiles lists the names and passes its
 * commands to TFormDbfTool, which does the work. One file at a time is loaded into the shared
 * table dbf_, with its details in loaded_; OpenFile replaces what was there and CloseFile clears
 * both. Viewing leaves the file loaded for TGridDbfTable to show, while the script and load
 * commands close each file before taking the next.
 */
#include "admin/gui/formdbftool.h"

#include "admin/gui/usersguihelp.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/operationcodes.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlexec/datascript.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The folder is stored under this section and key: ChooseFolder writes it and the first showEvent
// reads it.
const QString kDbfSection = QStringLiteral("Dbf");
const QString kDbfPathKey = QStringLiteral("DbfPath");

// The list windows here are parts of the tool: none of the standard
// operations of a list.
void HideListButtons(TGridCustomDataSet& grid)
{
    for (const char* name :
         {"BtnAdd", "BtnCopy", "BtnChange", "BtnView", "BtnDelete", "BtnFilter", "BtnRefresh", "BtnSelect", "BtnExit"})
        if (QAction* a = grid.Button(QString::fromLatin1(name)))
            a->setVisible(false);
}

} // namespace

// Files ----------------------------------------------------------------------

TGridDbfFiles::TGridDbfFiles(TFormDbfTool* owner) : TGridMTable(owner), owner_(owner)
{
    setObjectName(QStringLiteral("GridDbfFiles"));
    SetBaseCaption(QStringLiteral("Файлы"));
    IsChild = true;
    // Rows are identified by the file name, which is text, so the key is declared as not an
    // integer.
    SetKeyFieldName(QStringLiteral("File"));
    SetNonIntegerKey(true);
    DefaultOrderBy = QStringLiteral("File");
    files_.AddField(QStringLiteral("File"), ftString, 70)->SetDisplayLabel(QStringLiteral("Файл"));
    HideListButtons(*this);
    // Taken before anything is added: both new actions go in front of this one, which gives
    // Insert, Create and then the list's own buttons. On an empty bar the value is null, and Qt
    // appends instead.
    QAction* first = ButtonBar()->actions().value(0);
    const auto add = [&](const char* name, const QString& caption, const QString& hint) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        // The list's own buttons show images; these show the script's.
        DMBmp().SetItemImage(action, kScriptImage);
        ButtonBar()->insertAction(first, action);
        return action;
    };
    btnInsert_ = add("BtnInsert", QStringLiteral("Insert"), QStringLiteral("INSERT INTO"));
    btnCreate_ = add("BtnCreate", QStringLiteral("Create"), QStringLiteral("CREATE TABLE"));
    connect(btnInsert_, &QAction::triggered, owner_, &TFormDbfTool::InsertClick);
    connect(btnCreate_, &QAction::triggered, owner_, &TFormDbfTool::CreateClick);
    SetDataSet(&files_);
    Grid()->SetRowMarking(true);
}

// Replaces the listed names. The marks are cleared first because they are bookmarks of rows about
// to go. The refill counts on Close and Open leaving the table empty. With no names both commands
// are disabled.
void TGridDbfFiles::Fill(const QStringList& names)
{
    Grid()->ClearMarks();
    files_.Close();
    files_.Open();
    for (const QString& name : names) {
        files_.Append();
        files_.Field(0)->SetValue(name);
        files_.Post();
    }
    files_.First();
    const bool any = !names.isEmpty();
    btnInsert_->setEnabled(any);
    btnCreate_->setEnabled(any);
}

// Gives an empty string when there is no current row, which ViewFile takes as nothing to show.
QString TGridDbfFiles::CurrentFile() const
{
    const int row = files_.CurrentRow();
    return row < 0 ? QString() : files_.RowValue(row, 0).toString();
}

// Returns the marked names in list order, not in the order of marking: marks made on row 4 and
// then row 1 give row 1 first. With nothing marked it marks the current row, so the method changes
// the grid and the row stays marked afterwards.
QStringList TGridDbfFiles::MarkedFiles()
{
    if (files_.RowCount() == 0)
        return {};
    if (Grid()->Marks().isEmpty())
        Grid()->SetCurrentRowMarked(true);
    QList<int> rows;
    for (int mark : Grid()->Marks())
        rows.append(files_.BookmarkRow(mark));
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int row : rows)
        if (row >= 0)
            names.append(files_.RowValue(row, 0).toString());
    return names;
}

// The mark can only be toggled, so it is tested first; otherwise an unmarked row would become
// marked.
void TGridDbfFiles::Unmark(const QString& name)
{
    for (int row = 0; row < files_.RowCount(); ++row)
        if (files_.RowValue(row, 0).toString() == name && Grid()->IsRowMarked(row))
            Grid()->ToggleRowMark(row);
}

// Viewing a file means loading it into the window's table, not opening a record card, so this code
// is taken here and the rest go to the base class.
bool TGridDbfFiles::DoAction(int code)
{
    if (code == kOpView) {
        owner_->ViewFile();
        return false;
    }
    return TGridMTable::DoAction(code);
}

void TGridDbfFiles::GridDblClick()
{
    owner_->ViewFile();
}

// Records ---------------------------------------------------------------------

TGridDbfTable::TGridDbfTable(TMTable& table) : table_(table)
{
    setObjectName(QStringLiteral("GridDbfTable"));
    SetBaseCaption(QStringLiteral("Таблица"));
    IsChild = true;
    StoreLayout = false;
    AutoWidthWanted = true;
    HideListButtons(*this);
    eCell_ = new QPlainTextEdit(this);
    eCell_->setObjectName(QStringLiteral("ECell"));
    eCell_->setReadOnly(true);
    eCell_->setMaximumHeight(70);
    layout()->addWidget(eCell_);
    SetDataSet(&table_);
    // Two signals are needed, one for moves between records and one for moves of the current cell.
    // The selection model is asked for after SetDataSet, since a Qt view gets a new one whenever
    // its model is set.
    connect(DataSource(), &TLwDataSource::scrolled, this, &TGridDbfTable::ShowCurrentCell);
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, &TGridDbfTable::ShowCurrentCell);
}

// Without a current row or a selected column the box is emptied, so it never keeps text from a
// file shown earlier.
void TGridDbfTable::ShowCurrentCell()
{
    const int row = table_.CurrentRow();
    const int field = Grid()->SelectedField();
    eCell_->setPlainText(row >= 0 && field >= 0 ? table_.RowText(row, field) : QString());
}

// The window ---------------------------------------------------------------

TFormDbfTool::TFormDbfTool(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDbfTool"));
    DbBound = false;
    BtnOk()->hide();
    auto* column = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Папка"), Body());
    ePath_ = new QLineEdit(Body());
    ePath_->setObjectName(QStringLiteral("EPath"));
    label->setBuddy(ePath_);
    btnPath_ = new QPushButton(QStringLiteral("..."), Body());
    btnPath_->setObjectName(QStringLiteral("BtnPath"));
    top->addWidget(label);
    top->addWidget(ePath_, 1);
    top->addWidget(btnPath_);
    column->addLayout(top);
    // The order in which the pages are added is fixed: CreateClick opens the text by index 1 and
    // ViewFile the table by index 2.
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    column->addWidget(pages_, 1);

    auto* filesPage = new QWidget;
    filesPage->setObjectName(QStringLiteral("TsFiles"));
    auto* filesColumn = new QVBoxLayout(filesPage);
    filesColumn->setContentsMargins(0, 0, 0, 0);
    gridFiles_ = new TGridDbfFiles(this);
    gridFiles_->Dock(filesPage);
    filesColumn->addWidget(gridFiles_);
    pages_->addTab(filesPage, QStringLiteral("Файлы"));

    auto* textPage = new QWidget;
    textPage->setObjectName(QStringLiteral("TsText"));
    auto* textColumn = new QVBoxLayout(textPage);
    auto* textButtons = new QHBoxLayout;
    btnCopy_ = new QPushButton(QStringLiteral("Копировать"), textPage);
    btnCopy_->setObjectName(QStringLiteral("BtnCopy"));
    btnCopy_->setToolTip(QStringLiteral("Копировать выделенное"));
    btnClear_ = new QPushButton(QStringLiteral("Очистить"), textPage);
    btnClear_->setObjectName(QStringLiteral("BtnClear"));
    btnClear_->setToolTip(QStringLiteral("Очистить выделение"));
    textButtons->addWidget(btnCopy_);
    textButtons->addWidget(btnClear_);
    textButtons->addStretch(1);
    textColumn->addLayout(textButtons);
    eMemo_ = new QPlainTextEdit(textPage);
    eMemo_->setObjectName(QStringLiteral("EMemo"));
    // Long script lines stay on one line, so what is seen matches the statements line by line.
    eMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textColumn->addWidget(eMemo_, 1);
    pages_->addTab(textPage, QStringLiteral("Текст"));

    auto* tablePage = new QWidget;
    tablePage->setObjectName(QStringLiteral("TsTable"));
    auto* tableColumn = new QVBoxLayout(tablePage);
    lTable_ = new QLabel(tablePage);
    lTable_->setObjectName(QStringLiteral("LTable"));
    tableColumn->addWidget(lTable_);
    gridTable_ = new TGridDbfTable(dbf_);
    gridTable_->Dock(tablePage);
    tableColumn->addWidget(gridTable_, 1);
    pages_->addTab(tablePage, QStringLiteral("Таблица"));

    connect(btnPath_, &QPushButton::clicked, this, &TFormDbfTool::ChooseFolder);
    // Enter lists the typed folder without storing it; only a folder picked in ChooseFolder is
    // written to the settings.
    connect(ePath_, &QLineEdit::returnPressed, this, &TFormDbfTool::FillFiles);
    connect(btnCopy_, &QPushButton::clicked, this, [this] {
        // Qt separates the lines of selectedText with U+2029 and not with a newline, so they are
        // converted before going to the clipboard. With nothing selected the whole text is copied.
        const QString selected = eMemo_->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        QApplication::clipboard()->setText(selected.isEmpty() ? eMemo_->toPlainText() : selected);
    });
    connect(btnClear_, &QPushButton::clicked, this, [this] {
        // Only the selection is dropped and the text stays. textCursor returns a copy, so the
        // change takes effect when it is set back.
        QTextCursor cursor = eMemo_->textCursor();
        cursor.clearSelection();
        eMemo_->setTextCursor(cursor);
    });
    resize(760, 520);
}

QString TFormDbfTool::GetBaseCaption() const
{
    return QStringLiteral("DBF");
}

void TFormDbfTool::SetMode(int mode)
{
    TChildFormAvto::SetMode(mode);
    // A tool, not a record: nothing to save, only "Закрыть".
    BtnOk()->setVisible(false);
}

QString TFormDbfTool::GetModeCaption() const
{
    return QString();
}

QString TFormDbfTool::GetCancelCaption() const
{
    return QStringLiteral("Закрыть");
}

void TFormDbfTool::showEvent(QShowEvent* event)
{
    TChildFormAvto::showEvent(event);
    BtnOk()->setVisible(false);
    // The folder is read at the first show only. Later shows, for instance after the window was
    // hidden, keep the user's folder and marks.
    if (shown_)
        return;
    shown_ = true;
    QString path;
    if (TLwSqlIniFile* ini = ProgramSettings())
        path = ini->ReadString(kDbfSection, kDbfPathKey, QString());
    // Without settings or a stored folder the list starts in the program's current directory.
    ePath_->setText(path.isEmpty() ? QDir::currentPath() : path);
    FillFiles();
}

void TFormDbfTool::FillFiles()
{
    gridFiles_->Fill(DbfFileNames(ePath_->text().trimmed()));
}

void TFormDbfTool::ChooseFolder()
{
    const QString chosen = Dialogs().ChooseFolder(QStringLiteral("Выбор папки"), ePath_->text());
    // An empty answer means the choice was cancelled, so the folder, the list and the settings
    // stay as they are.
    if (chosen.isEmpty())
        return;
    ePath_->setText(chosen);
    FillFiles();
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteString(kDbfSection, kDbfPathKey, chosen);
}

QString TFormDbfTool::PathOf(const QString& name) const
{
    return DbfFilePath(ePath_->text().trimmed(), name);
}

// Resets the table, the load details and the caption together, so that none of them describes a
// file that is no longer loaded.
void TFormDbfTool::CloseFile()
{
    dbf_.Close();
    loaded_ = TDbfLoaded();
    lTable_->clear();
}

// Loads a file in place of the current one and returns false after a failure. Existence is checked
// before CloseFile, so a missing file leaves the one already loaded untouched.
bool TFormDbfTool::OpenFile(const QString& name)
{
    const QString path = PathOf(name);
    if (!CheckDbfExists(path))
        return false;
    CloseFile();
    try {
        loaded_ = LoadDbfFile(path, dbf_);
    } catch (const Exception& e) {
        // A load that broke off may have left the table partly filled, so it is closed again.
        // loaded_ and the caption are still empty from CloseFile.
        dbf_.Close();
        ShowError(e.Message());
        return false;
    }
    // The caption gives the record count and the path, for example "120 - /data/a.dbf".
    lTable_->setText(QStringLiteral("%1 - %2").arg(dbf_.RecordCount()).arg(QDir::toNativeSeparators(path)));
    return true;
}

void TFormDbfTool::ViewFile()
{
    const QString name = gridFiles_->CurrentFile();
    if (name.isEmpty() || !OpenFile(name))
        return;
    // Each file brings its own fields, so the columns are rebuilt before their widths are fitted.
    // The cell box is refreshed by hand in case neither of its signals fires.
    gridTable_->RebuildColumns();
    gridTable_->AutoWidthColumns();
    gridTable_->ShowCurrentCell();
    pages_->setCurrentIndex(2);
}

// Appends a script for each marked file to the text page, after whatever is there already. The
// first file that cannot be opened or scripted ends the loop, but the scripts made before it
// remain and the page is still shown.
void TFormDbfTool::CreateClick()
{
    const QStringList names = gridFiles_->MarkedFiles();
    if (names.isEmpty())
        return;
    for (const QString& name : names) {
        if (!OpenFile(name))
            break;
        QStringList lines;
        TScriptTable script;
        script.Lines = &lines;
        script.DataSet = &dbf_;
        script.TableName = DbfTableName(name);
        script.QuoteStyle = 3;
        script.MemoAsVarchar = true;
        const bool done = script.CreateTableScript();
        // The script is already in lines, so the file can be closed here, whether or not it
        // succeeded. Lines of a failed script are not added to the text.
        CloseFile();
        if (!done)
            break;
        // GO closes the batch of each file, which keeps the scripts of several files apart.
        lines.append(QStringLiteral("GO"));
        for (const QString& line : lines)
            eMemo_->appendPlainText(line);
    }
    pages_->setCurrentIndex(1);
}

// Loads the marked files into the database one by one, replacing the tables' data, and stops at
// the first failure. A file is unmarked only after success, so the marks that remain show the
// failed file and those not yet tried.
void TFormDbfTool::InsertClick()
{
    if (gridFiles_->Files().RowCount() == 0)
        return;
    if (Dialogs().MessageDlg(QStringLiteral("Данные будут очищены и добавлены новые. Вы согласны?"),
                             TMsgDlgType::Confirmation, mbYes | mbNo)
        != mrYes)
        return;
    // Asked for after the consent, because MarkedFiles may mark the current row and a refusal
    // should leave the grid as it was.
    QStringList names = gridFiles_->MarkedFiles();
    while (!names.isEmpty()) {
        const QString name = names.takeFirst();
        if (!OpenFile(name))
            break;
        TLwQuery query;
        TScriptTable script;
        script.DataSet = &dbf_;
        script.TableName = DbfTableName(name);
        script.WithSetOptions = true;
        // Emptying the table before the load is what the question above warns about; the two
        // belong together.
        script.WithTruncate = true;
        script.WithIdentity = true;
        script.WithBlobs = true;
        script.QuoteStyle = 3;
        script.Decimals = 3;
        // A file's decimals are kept whole when it has more than three.
        for (int i = 0; i < dbf_.FieldCount(); ++i)
            script.Decimals = std::max(script.Decimals, dbf_.Field(i)->Precision());
        bool done = false;
        QString error;
        try {
            done = LoadDbfIntoDatabase(script, query, loaded_);
        } catch (const Exception& e) {
            // The text is kept for later so that the file is closed before the error box waits for
            // the user. done stays false, and the loop ends after the message.
            error = e.Message();
        }
        CloseFile();
        if (!error.isEmpty())
            ShowError(error);
        if (!done)
            break;
        ShowMessage(QStringLiteral("Ok"));
        gridFiles_->Unmark(name);
    }
}

// The form lives on the stack and is destroyed with its loaded file when the modal run ends.
// InitCard prepares it before it is shown, with no record to edit.
void ShowDbfTool()
{
    TFormDbfTool form;
    form.InitCard(kOpChange, nullptr);
    RunModal(form);
}
