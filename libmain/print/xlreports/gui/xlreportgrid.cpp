/*
 * Builds the list of Excel report definitions on top of TGridTools and adds bulk export and import
 * to its menu. OpenXLReportList checks the rights and keeps a single window; Execute trims the
 * allowed operations before the base class runs, and PrepareQuery and GetColumnDefs fit the SQL
 * and the columns to what the connected database has. ExportMarked and ImportFolder leave each
 * report to a TXLObject and stop at the first failure. Both start from LastMultiDir, which the
 * constructor reads from the program settings and the destructor writes back.
 */
#include "libmain/print/xlreports/gui/xlreportgrid.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/xlexchange.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreporteditor.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

const QString kXlReportSection = QStringLiteral("XLReportSection");
const QString kMultiDir = QStringLiteral("LastMultiDir");

// The condition of "Текст запроса": the text in the SQL of a data source or
// of the scripts before and after.
void BodyCondition(TFltField* field, const QString&, QString& value, TReplaceSql& replace)
{
    // The cast holds because the constructor attaches this function only to FltBody, which it
    // creates as a TFltString. The wildcards follow the chosen match: for the text abc the pattern
    // is abc% with fsoSubLStr, %abc with fsoSubRStr and %abc% otherwise.
    const auto* text = static_cast<TFltString*>(field);
    QString pattern = text->Value();
    if (text->Options().testFlag(fsoSubLStr))
        pattern += u'%';
    else if (text->Options().testFlag(fsoSubRStr))
        pattern = u'%' + pattern;
    else
        pattern = u'%' + pattern + u'%';
    const QString like = QStringLiteral(" ILIKE ") + SqlQuoteStr(pattern);
    value = QStringLiteral("((Hdr.ID IN (SELECT DISTINCT Qry.HdrCode FROM XLReportQry Qry WHERE Qry.HdrCode = Hdr.ID "
                           "AND Qry.Body")
            + like + QStringLiteral(")) OR (Hdr.QueryBefore") + like + QStringLiteral(") OR (Hdr.QueryAfter") + like
            + QStringLiteral("))");
    // The value is a whole condition over its own columns, not an operand to compare with the
    // field's Hdr.Body, hence the replacing mode.
    replace = rsReplace;
}

QString DefaultMultiDir()
{
    return QDir::homePath();
}

} // namespace

TXLReportGrid::TXLReportGrid(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("XLReportGrid"));
    setWindowTitle(QStringLiteral("Excel отчеты"));
    SetBaseCaption(QStringLiteral("Excel отчеты"));
    GetFilter()->Title = QStringLiteral("Фильтр Excel отчетов");
    SetKeyFieldName(QStringLiteral("ID"));
    DefaultOrderBy = QStringLiteral("Name");
    const struct {
        const char* name;
        const char16_t* title;
        const char* column;
    } fields[] = {{"FltName", u"Наименование", "Hdr.Name"},
                  {"FltTitle", u"Заголовок", "Hdr.Title"},
                  {"FltActiveSheet", u"Активный лист", "Hdr.ActiveSheet"},
                  {"FltMacroBefore", u"Макрос до выполнения", "Hdr.MacroBefore"},
                  {"FltMacroAfter", u"Макрос после выполнения", "Hdr.MacroAfter"},
                  {"FltComm", u"Комментарий", "Hdr.Comm"},
                  {"FltBody", u"Текст запроса", "Hdr.Body"}};
    for (const auto& f : fields) {
        auto* field = new TFltString(this);
        field->SetName(QLatin1String(f.name));
        field->SetTitle(QString::fromUtf16(f.title));
        field->SetFieldName(QLatin1String(f.column));
        field->SetOptions(fsoSubMStr);
        field->SetFilter(GetFilter());
        if (qstrcmp(f.name, "FltBody") == 0)
            field->OnSqlValue = BodyCondition;
    }
    utils_ = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    utils_->setObjectName(QStringLiteral("nUtils"));
    multiImport_ = utils_->addAction(QStringLiteral("Множественный импорт отчетов"));
    multiImport_->setObjectName(QStringLiteral("nMultiImport"));
    multiExport_ = utils_->addAction(QStringLiteral("Множественный экспорт отчетов"));
    multiExport_->setObjectName(QStringLiteral("nMultiExport"));
    connect(multiImport_, &QAction::triggered, this, [this] { ImportFolder(); });
    connect(multiExport_, &QAction::triggered, this, [this] { ExportMarked(); });
    const TLwSqlIniFile* settings = ProgramSettings();
    LastMultiDir = settings ? settings->ReadString(kXlReportSection, kMultiDir, QString()) : QString();
    if (LastMultiDir.isEmpty())
        LastMultiDir = DefaultMultiDir();
    if (XLReportEditor())
        CardClass = TCardClass(QByteArray("TFormXLBuild"), XLReportEditor());
    resize(760, 420);
}

TXLReportGrid::~TXLReportGrid()
{
    IniWriteStringDef(kXlReportSection, kMultiDir, LastMultiDir, DefaultMultiDir());
}

int TXLReportGrid::Execute()
{
    // Without the editor nothing can be added, changed or shown.
    TActionSet ops = Rights() & ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpCopy, kOpExport, kOpImport});
    if (!XLReportEditor()) {
        ops.reset(kOpAdd);
        ops.reset(kOpChange);
        ops.reset(kOpCopy);
        ops.reset(kOpView);
    }
    // Set after the mask with Rights(), so filtering and sorting need no right. SetOperations
    // comes before the base Execute so that the list starts with the reduced set.
    ops.set(kOpFilter);
    ops.set(kOpSort);
    SetOperations(ops);
    return TGridTools::Execute();
}

void TXLReportGrid::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const QString database = qSelect()->DatabaseName();
    // A database may lack UsrList or the Version column, and naming a missing one would make the
    // whole query fail. Both branches for the user yield a column called UsrName, which
    // GetColumnDefs relies on; the outer join keeps reports whose user has no row in UsrList.
    const bool users = TableExists(QStringLiteral("UsrList"), database);
    const bool version = ColumnExists(database, QStringLiteral("XLReportHdr"), QStringLiteral("Version"));
    QStringList lines{
        QStringLiteral("SELECT"),
        QStringLiteral("  Hdr.ID,Hdr.Name,Hdr.ActiveSheet,Hdr.MacroBefore,Hdr.MacroAfter,Hdr.Comm,Hdr.ChgDate,"),
        QStringLiteral("  left(Hdr.QueryBefore, 30) QBefore, left(Hdr.QueryAfter, 30) QAfter")};
    if (users)
        lines << QStringLiteral("  ,") + ShrNameCommExpr(QStringLiteral("Usl.")) + QStringLiteral(" UsrName");
    else
        lines << QStringLiteral("  ,Hdr.UserName UsrName");
    if (version)
        lines << QStringLiteral("  ,Hdr.Version");
    lines << QStringLiteral("FROM XLReportHdr Hdr");
    if (users)
        lines << QStringLiteral("LEFT OUTER JOIN UsrList Usl ON Usl.UsrCode = Hdr.UserID");
    // The filter's clause is either empty or already starts with WHERE. For a workstation X an
    // empty one becomes WHERE (Hdr.Arm='X'), another gets AND (Hdr.Arm='X') at its end.
    const QString where = GetWhereClause();
    const QString arm = QStringLiteral("(Hdr.Arm=") + SqlQuoteStr(CurArmLabel()) + u')';
    lines << (where.isEmpty() ? QStringLiteral("WHERE ") + arm : where + QStringLiteral(" AND ") + arm);
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines << order;
    qSelect()->SetSql(lines);
}

void TXLReportGrid::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Name;20"),     QStringLiteral("Активный лист;ActiveSheet;20"),
                        QStringLiteral("Макрос до;MacroBefore;10"), QStringLiteral("Макрос после;MacroAfter;10"),
                        QStringLiteral("Комментарий;Comm;20"),      QStringLiteral("Последнее изменение;ChgDate;20"),
                        QStringLiteral("Кто менял;UsrName;20")};
    // The same test as in PrepareQuery: the column may be listed only when the query selects
    // Version.
    if (ColumnExists(qSelect()->DatabaseName(), QStringLiteral("XLReportHdr"), QStringLiteral("Version")))
        lines << QStringLiteral("Версия;Version;10");
}

std::unique_ptr<TTableRec> TXLReportGrid::CreateDataRecord()
{
    return std::make_unique<TXLHdrRec>(qSelect()->DatabaseName());
}

void TXLReportGrid::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // Checked after the base call, which takes code by reference and may change it. A new or
    // copied report needs the current workstation in Arm, because PrepareQuery selects by that
    // label and the report would otherwise be missing from this list.
    if ((code == kOpAdd || code == kOpCopy) && DataRec()) {
        if (TFldRec* f = DataRec()->FindField(QStringLiteral("Arm")))
            f->SetAsString(CurArmLabel());
        if (auto* hdr = dynamic_cast<TXLHdrRec*>(DataRec()))
            hdr->Stamping = true;
    }
}

void TXLReportGrid::UpdateMenus()
{
    TGridTools::UpdateMenus();
    multiImport_->setVisible(GetOperations().test(kOpImport));
    multiExport_->setVisible(GetOperations().test(kOpExport));
    multiExport_->setEnabled(qSelect()->Active() && !qSelect()->IsEmpty());
    // QAction::isVisible tells the action's own flag, not whether it is on screen, so the
    // setVisible calls above decide it even while the menu is closed.
    utils_->menuAction()->setVisible(multiImport_->isVisible() || multiExport_->isVisible());
}

QList<int> TXLReportGrid::MarkedIds() const
{
    QList<int> ids;
    TLwQuery* q = qSelect();
    if (!q->Active() || q->IsEmpty())
        return ids;
    ILwDBGrid* grid = GetGrid();
    // One marked row counts as no marking: the current row is taken then. Reading marked rows
    // moves the query's cursor, so its place is kept in a bookmark and restored after the loop.
    if (grid && grid->GetSelectedCount() >= 2) {
        const TBookmark here = q->GetBookmark();
        for (int i = 0; i < grid->GetSelectedCount(); ++i) {
            q->GotoBookmark(grid->GetSelectedBookmark(i));
            ids << q->FieldByName(QStringLiteral("ID")).AsInteger();
        }
        q->GotoBookmark(here);
    } else {
        ids << q->FieldByName(QStringLiteral("ID")).AsInteger();
    }
    return ids;
}

bool TXLReportGrid::ExportMarked()
{
    QString base = Dialogs().ChooseFolder(QStringLiteral("Выбор каталога"), LastMultiDir).trimmed();
    if (base.isEmpty())
        return false;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    const QList<int> ids = MarkedIds();
    setEnabled(false);
    // The destructor enables the window again on every way out, including the early returns and
    // exceptions. The IDs are collected before, so the loop does not depend on the grid's
    // selection.
    struct Enable {
        QWidget* w;
        ~Enable() { w->setEnabled(true); }
    } enable{this};
    TXLObject object;
    for (int id : ids) {
        // The name is read afresh by ID, not taken from the grid. If the report has been deleted
        // meanwhile it stays empty, XLExportFolderName returns an empty string and the run stops.
        QString name;
        {
            TLwQuery q(qSelect()->DatabaseName());
            q.SetSql({QStringLiteral("SELECT Name FROM XLReportHdr WHERE ID=:ID")});
            q.SetParam(QStringLiteral("ID"), id);
            RunQuery(&q, true);
            name = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Name")).AsString();
        }
        const QString folderName = XLExportFolderName(name);
        if (folderName.isEmpty()) {
            ShowError(QStringLiteral("Пустое название отчета"));
            return false;
        }
        const QString folder = QDir(base).filePath(folderName);
        // The folder has to exist before ExportReport is called, since that method asks the user
        // for a folder when the given one is missing. mkpath also succeeds when the folder is
        // already there.
        if (!QDir().mkpath(folder)) {
            ShowError(QStringLiteral("Невозможно создать каталог ") + folder);
            return false;
        }
        if (!object.ExportReport(id, folder)) {
            ShowError(QStringLiteral("Ошибка экспортирования"));
            return false;
        }
    }
    LastMultiDir = base;
    ShowMessage(QStringLiteral("Экспорт произведен"));
    return true;
}

bool TXLReportGrid::ImportFolder()
{
    const QString base = Dialogs().ChooseFolder(QStringLiteral("Выбор каталога"), LastMultiDir).trimmed();
    if (base.isEmpty())
        return false;
    const QStringList folders = FindXLExportFolders(base);
    if (folders.isEmpty()) {
        ShowError(QStringLiteral("Отсутствуют файлы XLReportHdr.*"));
        return false;
    }
    LastMultiDir = base;
    TXLObject object;
    int last = 0;
    for (const QString& folder : folders) {
        // With 0 as the report to replace, ImportReport looks for one of the same name and asks
        // what to do. It also returns 0 when the user cancels, which ends the run here too.
        last = object.ImportReport(0, folder);
        if (last == 0) {
            ShowError(QStringLiteral("Ошибка импортирования"));
            // Each import commits on its own, so the ones before the failure are already in the
            // database and the list has to show them.
            Reopen();
            return false;
        }
    }
    // The entry points offer the imported reports at once.
    if (GetXLReportPoints().Loaded)
        GetXLReportPoints().Refresh();
    ShowMessage(QStringLiteral("Импорт произведен"));
    // The key is set before Reopen so that the list can settle on the last imported report.
    SetKeyValue(last);
    Reopen();
    return true;
}

bool OpenXLReportList(QAction* caller, const QString& rightsGroup)
{
    // QPointer turns null by itself when the window is deleted on close, so the next call creates
    // a new one.
    static QPointer<TXLReportGrid> open;
    const TActionSet rights = GetXLRights(rightsGroup);
    if (!HasXLReportTables() || !rights.test(kOpView)) {
        if (HasXLReportTables())
            ShowError(QStringLiteral("Нет прав на просмотр"));
        if (caller)
            caller->setVisible(false);
        return false;
    }
    // Rights are handed over only to a new window: one that is already open keeps those it was
    // created with, while Execute runs on every successful call.
    if (!open) {
        open = new TXLReportGrid();
        open->setAttribute(Qt::WA_DeleteOnClose);
        open->IsChild = true;
        open->SetRights(rights);
    }
    open->Execute();
    open->raise();
    open->activateWindow();
    return true;
}
