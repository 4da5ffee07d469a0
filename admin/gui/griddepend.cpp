/*
 * Manages the dependency rows of LwDepend in three windows: a list, a card for one row and a
 * report of where a book's entry is used. The list builds its own query from the filter and sort
 * order, and passes the marked rows to the script or the whole table to a file. In the card the
 * table boxes drive the column boxes: each change of a table reads that table's columns again
 * through ColChange. BindControls fills the boxes from the record, and CanSave writes them back
 * once the required ones are filled. The usage check runs apart from the list and opens the report
 * only when there are lines to show.
 */
#include "admin/gui/griddepend.h"

#include "admin/admrefreg.h"
#include "admin/gui/admlists.h"
#include "admin/gui/gridrefreg.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Fills the list with the names, the one equal to current (case ignored)
// chosen; a name the database lacks is kept as the record's own.
void FillNames(QComboBox* box, const QStringList& names, const QString& current)
{
    // The empty first item stands for "nothing chosen", which CanSave later refuses. With names A
    // and B, current "b" selects index 2, shown in the database's spelling "B"; current "C" is not
    // found, is added at index 3 and selected there. An empty current selects index 0 without a
    // search.
    box->clear();
    box->addItem(QString());
    box->addItems(names);
    int index = current.isEmpty() ? 0 : box->findText(current, Qt::MatchFixedString);
    if (index < 0) {
        box->addItem(current);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

// --- the list ---

TGridDepend::TGridDepend(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDepend"));
    SetBaseCaption(QStringLiteral("Зависимости"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("KeyDpn"));
    TableName = QStringLiteral("LwDepend");
    DefaultOrderBy = QStringLiteral("SrcTbl");
    CardClass = CardClassOf<TFormDepend>();
    GetFilter()->Title = QStringLiteral("Фильтр зависимостей");
    // Added in a call of its own so that the returned field is this one, which FixSrcTbl later
    // presets and locks.
    fltSrcTbl_ = AddAdmFilterFields(*this, {{TAdmFlt::String, "SrcTbl", u"Справочник", "FltSrcTbl"}});
    AddAdmFilterFields(*this, {{TAdmFlt::String, "SrcCol", u"Поле в справочнике", "FltSrcCol"},
                               {TAdmFlt::String, "DstTbl", u"Зависимая таблица", "FltDstTbl"},
                               {TAdmFlt::String, "DstCol", u"Поле в зависимой таблице", "FltDstCol"}});
    GrantAllRights(*this);
    SetOperations(ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort}));
    // Marking several rows is what lets ChosenRows hand more than one dependency to the script.
    Grid()->SetMultiSelected(true);
    QMenu* util = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    util->setObjectName(QStringLiteral("nUtilMenu"));
    util->menuAction()->setObjectName(QStringLiteral("nUtil"));
    nImport_ = util->addAction(QStringLiteral("Импорт"));
    nImport_->setObjectName(QStringLiteral("nImport"));
    nExport_ = util->addAction(QStringLiteral("Экспорт"));
    nExport_->setObjectName(QStringLiteral("nExport"));
    nScript_ = util->addAction(QStringLiteral("Скрипт"));
    nScript_->setObjectName(QStringLiteral("nScript"));
    nScript_->setToolTip(QStringLiteral("Создать скрипт"));
    util->setToolTipsVisible(true);
    connect(nImport_, &QAction::triggered, this, [this] { ImportDependencies(); });
    connect(nExport_, &QAction::triggered, this, [this] { ExportDependencies(); });
    connect(nScript_, &QAction::triggered, this, [this] { MakeScript(); });
    resize(900, 420);
}

// Puts the table's name into the first row of the filter field and checks it, so that the
// condition is in force, then closes the field to the user. The method does not call Reopen:
// preset the table before the list is opened, or reopen the list afterwards.
void TGridDepend::FixSrcTbl(const QString& table)
{
    fltSrcTbl_->SetRowText(0, table);
    fltSrcTbl_->SetChecked(0, true);
    fltSrcTbl_->UsrReadOnly = true;
    fltSrcTbl_->SetUsrEdit(false);
}

// The base method runs first, because the text set at the end has to be the one that stays.
// GetWhereClause is added as a line of its own, so it has to bring its own WHERE. GetOrderBy must
// name at least one column, since the key is appended after a comma: with SrcTbl and no filter the
// query is SELECT * FROM LwDepend ORDER BY SrcTbl,KeyDpn.
void TGridDepend::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList sql{QStringLiteral("SELECT *"), QStringLiteral("FROM LwDepend")};
    if (const QString where = GetWhereClause(); !where.isEmpty())
        sql << where;
    // The key ends every order, so that equal rows keep their places.
    sql << QStringLiteral("ORDER BY ") + GetOrderBy() + QStringLiteral(",KeyDpn");
    qSelect()->SetSql(sql);
}

void TGridDepend::GetColumnDefs(QStringList& lines)
{
    // The two longest titles take two lines: the names the columns hold are
    // short, and the five then stand in the frame side by side.
    lines = QStringList{QStringLiteral("Справочник;SrcTbl;17"), QStringLiteral("Поле в справочнике;SrcCol;17"),
                        QStringLiteral("Зависимая таблица;DstTbl;18"),
                        QStringLiteral("Поле в зависимой\r\nтаблице;DstCol;24"),
                        QStringLiteral("Дополнительное\r\nSql-условие;DstWhere;26")};
}

// The record works on the same database, table and key as the list's query, so a key read from the
// list finds its row here.
std::unique_ptr<TTableRec> TGridDepend::CreateDataRecord()
{
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("LwDepend"), QStringLiteral("KeyDpn"));
}

// Takes the rows from the open data set, without a new query. A list that is closed or has no rows
// gives an empty result, which MakeScript takes as nothing to do.
QList<TDependRow> TGridDepend::ChosenRows() const
{
    QList<TDependRow> rows;
    const TLwDataSet* data = GetDataSet();
    if (!data || !data->Active() || data->RowCount() == 0)
        return rows;
    // Marks are bookmarks and not row numbers, so each is translated first, and one that no longer
    // leads to a row is skipped. If no mark gives a row, the current row is used instead.
    QList<int> chosen;
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            chosen << row;
    if (chosen.isEmpty() && data->CurrentRow() >= 0)
        chosen << data->CurrentRow();
    const auto text = [data](int row, const char* field) {
        return data->RowText(row, data->FieldIndex(QLatin1String(field))).trimmed();
    };
    // The values are given by position, so their order has to match the fields of TDependRow:
    // source table and column, dependent table and column, condition. A swap would still compile,
    // as all five are texts.
    for (int row : chosen)
        rows.append({text(row, "SrcTbl"), text(row, "SrcCol"), text(row, "DstTbl"), text(row, "DstCol"),
                     text(row, "DstWhere")});
    return rows;
}

// The same lines go to the console and back to the caller. With no row chosen the console is not
// opened and the result is empty. Without a database object the script is still made, with empty
// server and database names.
QStringList TGridDepend::MakeScript()
{
    const QList<TDependRow> rows = ChosenRows();
    if (rows.isEmpty())
        return {};
    const TLwVirtualDatabase* db = GetDatabase();
    const QStringList lines =
        DependScript(rows, db ? db->ServerName : QString(), db ? db->DbName : QString(), Now().ToQDateTime());
    ShowSqlConsole(qSelect()->DatabaseName(), QString(), false, lines);
    return lines;
}

// Exports the table itself, so neither the filter nor the marks limit what is written. The columns
// come from DependFileColumns, as they do for the import; the two must go on sharing it, or a
// saved file could not be loaded back.
bool TGridDepend::ExportDependencies()
{
    return ExportAdmTableFile(
        qSelect()->DatabaseName(), QStringLiteral("Выбор таблицы для описания зависимости справочников"),
        QStringLiteral("LwDepend"), QStringLiteral("LwDepend"), DependFileColumns(), QStringLiteral("KeyDpn"));
}

bool TGridDepend::ImportDependencies()
{
    const bool done = ImportAdmTableFile(qSelect()->DatabaseName(),
                                         QStringLiteral("Выбор таблицы с описанием зависимости справочников"),
                                         QStringLiteral("LwDepend"), QStringLiteral("LwDepend"), DependFileColumns());
    // Reopened whatever the outcome, so that the list shows what the table holds now.
    Reopen();
    return done;
}

// --- the card ---

TFormDepend::TFormDepend(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDepend"));
    auto* layout = new QVBoxLayout(Body());
    // The boxes are not editable, so a name can only be picked from the items FillNames put there.
    const auto combo = [this](const char* name) {
        auto* box = new QComboBox(Body());
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(260);
        return box;
    };
    auto* src = new QGroupBox(QStringLiteral("Справочник"), Body());
    auto* srcForm = new QFormLayout(src);
    eSrcTbl_ = combo("ESrcTbl");
    eSrcCol_ = combo("ESrcCol");
    srcForm->addRow(QStringLiteral("Название таблицы..................:"), eSrcTbl_);
    srcForm->addRow(QStringLiteral("Название колонки...................:"), eSrcCol_);
    auto* dst = new QGroupBox(QStringLiteral("Зависимая таблица"), Body());
    auto* dstForm = new QFormLayout(dst);
    eDstTbl_ = combo("EDstTbl");
    eDstCol_ = combo("EDstCol");
    eDstWhere_ = new QLineEdit(Body());
    eDstWhere_->setObjectName(QStringLiteral("EDstWhere"));
    eDstWhere_->setMaxLength(255);
    dstForm->addRow(QStringLiteral("Название таблицы..................:"), eDstTbl_);
    dstForm->addRow(QStringLiteral("Название колонки...................:"), eDstCol_);
    dstForm->addRow(QStringLiteral("Дополнительное Sql-условие.:"), eDstWhere_);
    layout->addWidget(src);
    layout->addWidget(dst);
    // A table picked by the user passes an empty column: the former choice belonged to another
    // table, so the column has to be chosen again before CanSave lets the card through.
    connect(eSrcTbl_, &QComboBox::currentTextChanged, this, [this] { ColChange(eSrcTbl_, eSrcCol_, QString()); });
    connect(eDstTbl_, &QComboBox::currentTextChanged, this, [this] { ColChange(eDstTbl_, eDstCol_, QString()); });
}

QString TFormDepend::GetBaseCaption() const
{
    return QStringLiteral("Зависимость");
}

int TFormDepend::BeginEdit(int mode, TTableRec* rec)
{
    // A new dependency reaches the table only when it is saved: a row
    // without its names would mean nothing to the programs reading it.
    if (InModeSet(mode, TModeSet::Add))
        return mode;
    return TChildFormAvto::BeginEdit(mode, rec);
}

// The database name comes from the record, so without a record there is nothing to query and the
// columns are just emptied. The same happens when the empty table item is chosen. An emptied box
// gives an empty text, which CanSave treats as a missing value.
void TFormDepend::ColChange(QComboBox* tables, QComboBox* columns, const QString& column)
{
    const QString table = tables->currentText().trimmed();
    if (table.isEmpty() || !GetRec()) {
        columns->clear();
        return;
    }
    TLwQuery query(GetRec()->DatabaseName());
    FillNames(columns, TableColumnNames(query, table), column);
}

// The table boxes are filled before ColChange is called, because it reads the table's name from
// the box and not from the record.
void TFormDepend::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    const auto value = [rec](const char* field) {
        return rec->FieldByName(QLatin1String(field))->GetAsString().trimmed();
    };
    TLwQuery query(rec->DatabaseName());
    const QStringList tables = UserTableNames(query);
    // While the table boxes are filled their change signals are held back. Otherwise the handlers
    // would query the columns during the filling, with no column chosen, only for the two calls
    // below to do it again with the stored ones.
    const QSignalBlocker blockSrc(eSrcTbl_);
    const QSignalBlocker blockDst(eDstTbl_);
    FillNames(eSrcTbl_, tables, value("SrcTbl"));
    FillNames(eDstTbl_, tables, value("DstTbl"));
    ColChange(eSrcTbl_, eSrcCol_, value("SrcCol"));
    ColChange(eDstTbl_, eDstCol_, value("DstCol"));
    eDstWhere_->setText(value("DstWhere"));
}

// A combo box has no read-only state, so outside editing it is disabled. The condition is made
// read-only instead, and its text can still be selected and copied.
void TFormDepend::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    for (QWidget* w : std::initializer_list<QWidget*>{eSrcTbl_, eSrcCol_, eDstTbl_, eDstCol_})
        w->setEnabled(editing);
    eDstWhere_->setReadOnly(!editing);
    if (editing)
        eSrcTbl_->setFocus();
}

bool TFormDepend::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    // The order is that of the window, so the first empty box from the top is the one that gets
    // the message and the focus.
    const struct {
        QComboBox* box;
        const char* field;
    } lists[] = {{eSrcTbl_, "SrcTbl"}, {eSrcCol_, "SrcCol"}, {eDstTbl_, "DstTbl"}, {eDstCol_, "DstCol"}};
    for (const auto& list : lists)
        if (list.box->currentText().trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Обязательное значение!"));
            list.box->setFocus();
            return false;
        }
    // Written in a second pass, after all four boxes have passed the check. If only DstCol is
    // empty, the save is refused and the record keeps its former SrcTbl, SrcCol and DstTbl.
    for (const auto& list : lists)
        rec->FieldByName(QLatin1String(list.field))->SetAsString(list.box->currentText().trimmed());
    const QString where = eDstWhere_->text().trimmed();
    // No condition is stored as NULL, and a text of spaces counts as none because it is trimmed
    // first.
    TFldRec* dstWhere = rec->FieldByName(QStringLiteral("DstWhere"));
    if (where.isEmpty())
        dstWhere->SetNull();
    else
        dstWhere->SetAsString(where);
    return true;
}

// --- the usage check ---

TFormSprCheck::TFormSprCheck(QWidget* parent) : TEditForm(parent)
{
    setObjectName(QStringLiteral("FormSprCheck"));
    setWindowTitle(QStringLiteral("Проверка использования справочников"));
    auto* layout = new QVBoxLayout(Body());
    auto* labels = new QFormLayout;
    lBook_ = new QLabel(Body());
    lBook_->setObjectName(QStringLiteral("lbRef"));
    lTable_ = new QLabel(Body());
    lTable_->setObjectName(QStringLiteral("lbTable"));
    labels->addRow(QStringLiteral("Справочник..:"), lBook_);
    labels->addRow(QStringLiteral("Таблица..:"), lTable_);
    layout->addLayout(labels);
    report_ = new QTextEdit(Body());
    report_->setObjectName(QStringLiteral("Memo"));
    report_->setReadOnly(true);
    // Without wrapping and in a fixed-pitch font, text aligned with spaces keeps its columns; long
    // lines are reached by scrolling.
    report_->setLineWrapMode(QTextEdit::NoWrap);
    report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    report_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(report_, 1);
    // The OK button becomes the save button; BtnOkClick replaces its usual action, and closing is
    // left to the other button.
    BtnOk()->setText(QStringLiteral("Сохранить"));
    BtnCancel()->setText(QStringLiteral("Закрыть"));
    resize(760, 380);
}

// The lines are kept besides being shown, since SaveReport writes the file from them and not from
// the text widget.
void TFormSprCheck::SetReport(const QString& book, const QStringList& lines)
{
    lines_ = lines;
    lBook_->setText(book);
    lTable_->clear();
    report_->setPlainText(lines.join(u'\n'));
}

bool TFormSprCheck::SaveReport()
{
    QString path =
        Dialogs().SaveFileName(QStringLiteral("Сохранить файл"), QDir::current().filePath(QStringLiteral("check.txt")),
                               QStringLiteral("Текст (*.txt);;Все файлы (*.*)"));
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets one: "check" becomes "check.txt", while "check.log"
    // stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves an existing file as it was. The steps stop at the first failure, and errorString then
    // tells about that step. Lines "a" and "b" are written as "a\nb\n" in UTF-8.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write((lines_.join(u'\n') + u'\n').toUtf8()) < 0 || !file.commit()) {
        ShowError(QStringLiteral("Не удалось записать файл ") + QDir::toNativeSeparators(path) + QStringLiteral(": ")
                  + file.errorString());
        return false;
    }
    return true;
}

void TFormSprCheck::BtnOkClick()
{
    // "Сохранить" keeps the window: the report stays to be read.
    SaveReport();
}

bool CheckRefUsageWindow(QWidget* parent, const QString& database, const QString& table, const TRefEntry& entry)
{
    // Declared outside the step because the result is needed after the query object is gone.
    TRefUsage usage;
    // A check that could not be completed returns true, the same answer as a found use, so a
    // caller never takes a failure for "not used".
    if (!RunRefWindowStep([&] {
            TLwQuery query(database);
            usage = CheckRefUsage(query, table, entry);
        }))
        return true;
    // The answer comes from Used and not from the presence of lines; the lines only decide whether
    // the window is shown. How the user closes the window does not change the answer.
    if (usage.Lines.isEmpty())
        return usage.Used;
    TFormSprCheck window(parent);
    window.SetReport(table, usage.Lines);
    RunModal(window);
    return usage.Used;
}
