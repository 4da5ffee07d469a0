/*
 * Builds two modal dialogs that compare an imported database description with the live database,
 * and runs the commands that prepare, export and import that description. A dialog turns its radio
 * choice into an index, gets the comparison SQL for it from a helper, and shows the rows in a
 * report or a message when there are none. The radio helpers find buttons by object name, so the
 * code that builds a group and the code that reads it depend on one naming scheme. The dialogs are
 * kept between openings, while the state of the run button and the table list are refreshed each
 * time.
 */
#include "admin/gui/formstructcomp.h"

#include "admin/admstructdb.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kStructTitle = QStringLiteral("Выбор таблицы для описания структуры БД");
const QString kStructFilter = QStringLiteral("Файлы данных (*.xml)");
const QString kStructDone = QStringLiteral("Операция завершена успешно");

// Each button is named after its group plus its position, such as RgCheck0 and RgCheck1, which is
// how RadioItem finds it later. The first button starts checked, so there is a choice from the
// start.
QGroupBox* RadioGroup(QWidget* parent, const QString& title, const char* name, const QStringList& items)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], group);
        item->setObjectName(QLatin1String(name) + QString::number(i));
        item->setChecked(i == 0);
        layout->addWidget(item);
    }
    return group;
}

QRadioButton* RadioItem(QGroupBox* group, int index)
{
    return group->findChild<QRadioButton*>(group->objectName() + QString::number(index));
}

// The list of children only bounds the loop; the buttons are looked up by name, so the result
// follows the order of the items given to RadioGroup. With nothing checked the result is 0.
int RadioIndex(QGroupBox* group)
{
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    for (int i = 0; i < items.size(); ++i)
        if (RadioItem(group, i) && RadioItem(group, i)->isChecked())
            return i;
    return 0;
}

QString RadioText(QGroupBox* group)
{
    QRadioButton* item = RadioItem(group, RadioIndex(group));
    return item ? item->text() : QString();
}

// "Выполнить" and "Закрыть" under the body.
void AddCompareButtons(QDialog& dialog, QVBoxLayout* layout, QPushButton*& run, QPushButton*& close,
                       const std::function<void()>& onRun)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    run = new QPushButton(QStringLiteral("Выполнить"), &dialog);
    run->setObjectName(QStringLiteral("BtnRun"));
    close = new QPushButton(QStringLiteral("Закрыть"), &dialog);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The dialog is the context object, so the connection ends with it and the handler can't run
    // on a destroyed window.
    QObject::connect(run, &QPushButton::clicked, &dialog, onRun);
}

// Runs one step on the current database: its error is shown, else the
// success.
void RunStructStep(const std::function<void(TLwQuery&)>& step)
{
    try {
        TLwQuery query;
        step(query);
    } catch (const std::exception& e) {
        QString message;
        GetExceptionError(e, message);
        ShowError(message);
        // Leaves before the success message, which must follow only a step that didn't throw.
        return;
    }
    ShowMessage(kStructDone);
}

// Decides whether the run button of either dialog is enabled when the dialog opens.
bool StructDBInExists()
{
    return TableExists(QStringLiteral("StructDBIn"));
}

} // namespace

TFObjComp::TFObjComp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FObjComp"));
    setWindowTitle(QStringLiteral("Сверка по наличию объектов"));
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    rgObjects_ = RadioGroup(
        this, QStringLiteral("Объекты "), "RgObjects",
        {QStringLiteral("Таблицы"), QStringLiteral("Процедуры"), QStringLiteral("Триггеры"), QStringLiteral("Типы")});
    rgCheck_ = RadioGroup(this, QStringLiteral(" Проверка "), "RgCheck",
                          {QStringLiteral("На недостаток"), QStringLiteral("На избыток")});
    groups->addWidget(rgObjects_);
    groups->addWidget(rgCheck_);
    layout->addLayout(groups);
    // Both button pointers are passed by reference and get their values in this call.
    AddCompareButtons(*this, layout, btnRun_, btnClose_, [this] { Run(); });
    resize(420, 220);
}

TFObjComp::~TFObjComp() = default;

QRadioButton* TFObjComp::Object(int index) const
{
    return RadioItem(rgObjects_, index);
}

QRadioButton* TFObjComp::Check(int index) const
{
    return RadioItem(rgCheck_, index);
}

void TFObjComp::Run()
{
    // The order must match the captions given to RgObjects, since the radio index picks the
    // element: 0 is "Таблицы", 3 is "Типы".
    const TObjCompKind kinds[] = {TObjCompKind::Tables, TObjCompKind::Procedures, TObjCompKind::Triggers,
                                  TObjCompKind::Types};
    TLwQuery query;
    // Index 0 of RgCheck is "На недостаток" and gives true. "Триггеры" with "На избыток" gives
    // Triggers and false.
    query.SetSql(ObjCompareSql(kinds[RadioIndex(rgObjects_)], RadioIndex(rgCheck_) == 0));
    if (!TryRunQuery(&query, true))
        return;
    if (query.IsEmpty()) {
        query.Close();
        ShowMessage(QStringLiteral("Различий не обнаружено."));
        return;
    }
    // The group titles bring their own spaces, so the first choices give "Объекты :Таблицы;
    // Проверка :На недостаток".
    resultCaption_ = rgObjects_->title() + u':' + RadioText(rgObjects_) + QStringLiteral("; ") + rgCheck_->title()
                     + u':' + RadioText(rgCheck_);
    ShowQueryReport(&query, resultCaption_);
    query.Close();
}

TFTblComp::TFTblComp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTblComp"));
    setWindowTitle(QStringLiteral("Сверка структуры таблиц"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название таблицы:"), this));
    cbItem_ = new QComboBox(this);
    cbItem_->setObjectName(QStringLiteral("CBItem"));
    cbItem_->setEditable(true);
    layout->addWidget(cbItem_);
    rgCheck_ = RadioGroup(this, QStringLiteral(" Проверка на  "), "RgCheck",
                          {QStringLiteral("Недостаток"), QStringLiteral("Отличие типа"), QStringLiteral("Избыток")});
    layout->addWidget(rgCheck_);
    AddCompareButtons(*this, layout, btnRun_, btnClose_, [this] { Run(); });
    resize(380, 260);
}

TFTblComp::~TFTblComp() = default;

QRadioButton* TFTblComp::Check(int index) const
{
    return RadioItem(rgCheck_, index);
}

void TFTblComp::FillTables()
{
    // Clearing the combo box also clears its text, so the typed name is kept here and put back at
    // the end.
    const QString typed = cbItem_->currentText();
    TLwQuery query;
    // Takes ordinary and partitioned tables from the schemas on the search path; the false
    // argument leaves out implicitly searched ones such as pg_catalog.
    query.SetSql({QStringLiteral("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"),
                  QStringLiteral("WHERE c.relkind IN ('r','p') AND n.nspname = ANY (current_schemas(false))"),
                  QStringLiteral("ORDER BY 1")});
    cbItem_->clear();
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next())
            cbItem_->addItem(query.Field(0).AsString());
    query.Close();
    // The match ignores case, so a typed "users" selects a listed "Users". A name that isn't
    // found, even an empty one, is put back as text, because filling the list makes its first
    // table current.
    const int found = cbItem_->findText(typed, Qt::MatchFixedString);
    if (found >= 0)
        cbItem_->setCurrentIndex(found);
    else
        cbItem_->setEditText(typed);
}

void TFTblComp::Run()
{
    const QString table = cbItem_->currentText().trimmed();
    const int check = RadioIndex(rgCheck_);
    TLwQuery query;
    // Indexes 0 and 1 start from the imported description, so a named table must exist there.
    // Index 2 looks for what the description lacks, and an empty name stands for all tables, so
    // neither is tested.
    if (check < 2 && !table.isEmpty() && !TableInStructDB(query, table)) {
        ShowMessage(QStringLiteral("Указанная таблица отсутствует в импортированном описании!"));
        return;
    }
    query.SetSql(TblCompareSql(check, table));
    if (!TryRunQuery(&query, true))
        return;
    if (query.IsEmpty()) {
        query.Close();
        ShowMessage(QStringLiteral("Различий не обнаружено."));
        return;
    }
    resultCaption_ = windowTitle() + u' ' + rgCheck_->title() + u':' + RadioText(rgCheck_);
    if (!cbItem_->currentText().isEmpty())
        resultCaption_ += QStringLiteral("; Таблица:") + cbItem_->currentText();
    // Only the result for missing columns offers the adding command. Its callback holds the local
    // query by reference, so it must not be called after this method has returned.
    if (check == 0)
        ShowQueryReportEx(&query, resultCaption_, QStringLiteral("Добавить недостающую колонку"), nullptr,
                          [this, &query] { AddColumn(query); });
    else
        ShowQueryReport(&query, resultCaption_);
    query.Close();
}

// Works on the current row of the shown result. The field names read here must match the column
// aliases of the SQL that TblCompareSql returns for check 0.
void TFTblComp::AddColumn(TLwQuery& result)
{
    if (!result.Active() || result.IsEmpty())
        return;
    const auto text = [&](const char* field) { return result.FieldByName(QString::fromUtf8(field)).AsString(); };
    try {
        TLwQuery add;
        AddMissingColumn(add, text("Таблица"), text("Колонка"), text("Тип"),
                         result.FieldByName(QStringLiteral("Размер")).AsInteger());
    } catch (const std::exception& e) {
        QString message;
        GetExceptionError(e, message);
        ShowError(message);
        // After a failed addition the result stays open and unchanged, so the row can be tried
        // again.
        return;
    }
    // The added column leaves the list.
    result.Close();
    result.Open();
}

void ShowObjComp(QWidget* owner)
{
    // The pointer turns null if the owner deletes the window, and the next call then makes a new
    // one. While the window lives, a different owner passed here has no effect.
    static QPointer<TFObjComp> window;
    if (!window)
        window = new TFObjComp(owner);
    // Tested at each opening, because the window is kept while the database may change.
    window->BtnRun()->setEnabled(StructDBInExists());
    RunModal(*window);
}

void ShowTblComp(QWidget* owner)
{
    static QPointer<TFTblComp> window;
    if (!window)
        window = new TFTblComp(owner);
    window->BtnRun()->setEnabled(StructDBInExists());
    // Must run before the window is shown, as a kept window still has the table list of its last
    // opening.
    window->FillTables();
    RunModal(*window);
}

void PrepareStructDBOutCommand()
{
    RunStructStep([](TLwQuery& query) { PrepareStructDBOut(query); });
}

void ExportStructDBCommand()
{
    QString path =
        Dialogs().SaveFileName(kStructTitle, QDir::current().filePath(QStringLiteral("StructDB.xml")), kStructFilter);
    if (path.isEmpty())
        return;
    // Only a name without a suffix is extended: "StructDB" becomes "StructDB.xml", but
    // "StructDB.txt" stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    // The path can be captured by reference because RunStructStep calls the step before it
    // returns.
    RunStructStep([&path](TLwQuery& query) { ExportStructDB(query, path); });
}

void ImportStructDBCommand()
{
    const QString path =
        Dialogs().OpenFileName(kStructTitle, QDir::current().filePath(QStringLiteral("StructDB.xml")), kStructFilter);
    if (!path.isEmpty())
        RunStructStep([&path](TLwQuery& query) { ImportStructDB(query, path); });
}
