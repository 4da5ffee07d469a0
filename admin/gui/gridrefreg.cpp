/*
 * Shows the registry of reference books as a list with three columns added to the base ones, edits
 * one registration in a card, and saves or loads the whole registry as an XML file. The list's
 * menu actions go through ExportAdmTableFile and ImportAdmTableFile, which ask for a path and then
 * do the database work inside RunRefWindowStep, so a failure ends as a message and a false result.
 * The card fills its controls in SetupControls and puts the table and identifier back into the
 * record in CanSave. Both windows are created through the factories that RegisterRefRegWindows
 * registers.
 */
#include "admin/gui/gridrefreg.h"

#include "admin/admdepend.h"
#include "admin/admrefreg.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/operationcodes.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

namespace {

// The editor is moved from the body to a panel of its own, so that caption and editor form one
// row. The object name set here is what findChild can look the editor up by.
QWidget* AddRegRow(QWidget* body, const QString& label, QWidget* editor, const char* objectName)
{
    auto* panel = new QWidget(body);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, panel);
    editor->setParent(panel);
    editor->setObjectName(QLatin1String(objectName));
    caption->setBuddy(editor);
    layout->addWidget(caption);
    layout->addWidget(editor, 1);
    // A body whose layout is not a box layout keeps the panel as a plain child, without placing
    // it.
    if (auto* box = qobject_cast<QBoxLayout*>(body->layout()))
        box->addWidget(panel);
    return panel;
}

} // namespace

// Only exceptions derived from std::exception are turned into a message; others pass through to
// the caller. The success message stands after the try block, so it is reached only when the step
// has returned normally.
bool RunRefWindowStep(const std::function<void()>& step, bool sayDone)
{
    try {
        step();
    } catch (const std::exception& e) {
        QString message;
        GetExceptionError(e, message);
        ShowError(message);
        return false;
    }
    if (sayDone)
        ShowMessage(QStringLiteral("Операция завершена успешно"));
    return true;
}

bool ExportAdmTableFile(const QString& database, const QString& title, const QString& fileName, const QString& table,
                        const QStringList& columns, const QString& orderBy)
{
    QString path = Dialogs().SaveFileName(title, QDir::current().filePath(fileName + QStringLiteral(".xml")),
                                          QStringLiteral("Файлы данных (*.xml)"));
    if (path.isEmpty())
        return false;
    // A name typed without a suffix gets one: "books" becomes "books.xml", while "books.dat" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    // The query is created inside the step, so an error in creating it is reported in the same way
    // as an error in the export itself.
    return RunRefWindowStep(
        [&] {
            TLwQuery query(database);
            ExportTableRows(query, table, columns, orderBy, path);
        },
        true);
}

bool ImportAdmTableFile(const QString& database, const QString& title, const QString& fileName, const QString& table,
                        const QStringList& columns)
{
    const QString path = Dialogs().OpenFileName(title, QDir::current().filePath(fileName + QStringLiteral(".xml")),
                                                QStringLiteral("Файлы данных (*.xml)"));
    // An empty path means the dialog was cancelled. The table has not been touched yet and no
    // message is shown.
    if (path.isEmpty())
        return false;
    return RunRefWindowStep(
        [&] {
            TLwQuery query(database);
            ImportTableRows(query, table, columns, path);
        },
        true);
}

TGridRefReg::TGridRefReg(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridRefReg"));
    QMenu* util = MenuBar()->addMenu(QStringLiteral("Утилиты"));
    util->setObjectName(QStringLiteral("nUtilMenu"));
    util->menuAction()->setObjectName(QStringLiteral("nUtil"));
    nImport_ = util->addAction(QStringLiteral("Импорт"));
    nImport_->setObjectName(QStringLiteral("nImport"));
    nExport_ = util->addAction(QStringLiteral("Экспорт"));
    nExport_->setObjectName(QStringLiteral("nExport"));
    connect(nImport_, &QAction::triggered, this, [this] { ImportRegistry(); });
    connect(nExport_, &QAction::triggered, this, [this] { ExportRegistry(); });
}

// The extra columns are appended as text, so the base SELECT must end inside its column list. The
// prefix is joined directly to each name and therefore has to bring its own separator.
QString TGridRefReg::GetSelectSql()
{
    const QString p = Book()->AliasPrefix();
    return TGridSpr::GetSelectSql() + u',' + p + QStringLiteral("TblName,") + p + QStringLiteral("RefKind,") + p
           + QStringLiteral("RefName");
}

// Each line reads caption;field;width. The fields carry the same prefix as in GetSelectSql, so the
// two methods must be changed together.
void TGridRefReg::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    const QString p = Book()->AliasPrefix();
    lines << QStringLiteral("Имя базовой таблицы;") + p + QStringLiteral("TblName;20")
          << QStringLiteral("Идентификатор справочника в таблице;") + p + QStringLiteral("RefKind;30")
          << QStringLiteral("Имя справочника;") + p + QStringLiteral("RefName;20");
}

bool TGridRefReg::ExportRegistry()
{
    // Sorting by RefKey and then i_key puts the rows in the file in key order rather than in
    // whatever order the server returns them.
    return ExportAdmTableFile(
        qSelect()->DatabaseName(), QStringLiteral("Выбор таблицы для описания регистрации справочников"),
        QStringLiteral("RegRef"), QStringLiteral("RegRef"), RegRefFileColumns(), QStringLiteral("RefKey,i_key"));
}

bool TGridRefReg::ImportRegistry()
{
    const bool done = ImportAdmTableFile(qSelect()->DatabaseName(),
                                         QStringLiteral("Выбор таблицы с описанием регистрации справочников"),
                                         QStringLiteral("RegRef"), QStringLiteral("RegRef"), RegRefFileColumns());
    // The list is read again whatever the outcome, a cancelled dialog included; the result is kept
    // beforehand so that the caller still learns it.
    Reopen();
    return done;
}

TFormRefReg::TFormRefReg(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormRefReg"));
    eTblName_ = new QComboBox(Body());
    AddRegRow(Body(), QStringLiteral("Имя базовой таблицы"), eTblName_, "ETblName");
    eRefKind_ = new QSpinBox(Body());
    // Without a range of its own a spin box stops at 99, Qt's default maximum.
    eRefKind_->setRange(0, 1000000);
    AddRegRow(Body(), QStringLiteral("Идентификатор справочника в таблице"), eRefKind_, "ERefKind");
    eRefName_ = new TRefFieldEdit(Body());
    // The name control is tied to its field by name and to the record in SetupControls. That is
    // why CanSave copies only the table and the identifier.
    eRefName_->FieldName = QStringLiteral("RefName");
    eRefName_->Required = false;
    eRefName_->setMaxLength(63);
    AddRegRow(Body(), QStringLiteral("Имя справочника"), eRefName_, "ERefName");
    setMinimumWidth(520);
}

void TFormRefReg::SetupControls()
{
    TTableRec* rec = GetRec();
    // The number goes into the record before the base class sets up its controls, so they already
    // meet a record that has it. A key other than 0 is left alone.
    if (rec && Book && Mode() == kOpAdd) {
        // A new registration takes the next number unless one is typed.
        if (TFldRec* key = rec->FindField(QStringLiteral("RefKey")); key && key->GetAsInteger() == 0) {
            TLwQuery query(Book->GetDatabaseName());
            key->SetAsInteger(NextRegRefKey(query));
        }
    }
    TFormRef::SetupControls();
    eRefName_->BindTableRec(rec);
    eTblName_->clear();
    // Index 0 is the blank choice. It stands for a registration with no table yet, which CanSave
    // refuses to save.
    eTblName_->addItem(QString());
    const QString current = rec ? rec->FieldByName(QStringLiteral("TblName"))->GetAsString().trimmed() : QString();
    if (Book) {
        TLwQuery query(Book->GetDatabaseName());
        for (const QString& name : UserTableNames(query))
            eTblName_->addItem(name);
    }
    // MatchFixedString ignores case, so a stored "regref" selects a listed "RegRef", and saving
    // then writes the spelling of the list. The result is -1 when nothing matches.
    const int index = current.isEmpty() ? 0 : eTblName_->findText(current, Qt::MatchFixedString);
    if (index < 0) {
        // A table not in this database stays the registration's own.
        eTblName_->addItem(current);
        eTblName_->setCurrentIndex(eTblName_->count() - 1);
    } else {
        eTblName_->setCurrentIndex(index);
    }
    eRefKind_->setValue(rec ? rec->FieldByName(QStringLiteral("RefKind"))->GetAsInteger() : 0);
}

void TFormRefReg::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    eTblName_->setEnabled(editing);
    eRefKind_->setReadOnly(!editing);
    eRefName_->setReadOnly(!editing);
}

// Besides checking, this moves the values of the two unbound controls into the record. Outside the
// editing modes it returns true before that, leaving the record as it was.
bool TFormRefReg::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const QString table = eTblName_->currentText().trimmed();
    if (table.isEmpty()) {
        ShowMessage(QStringLiteral("Обязательное значение!"));
        eTblName_->setFocus();
        return false;
    }
    rec->FieldByName(QStringLiteral("TblName"))->SetAsString(table);
    rec->FieldByName(QStringLiteral("RefKind"))->SetAsInteger(eRefKind_->value());
    return true;
}

void RegisterRefRegWindows()
{
    RegisterRefListClass(QStringLiteral("TGridRefReg"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridRefReg(owner); });
    RegisterRefCardClass(QStringLiteral("TFormRefReg"),
                         [](QWidget* owner) -> TFormRef* { return new TFormRefReg(owner); });
}
