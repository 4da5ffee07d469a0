#include "libmain/sqlexec/gui/formfieldstable.h"

#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/forms/gridmtable.h"
#include "libmain/sqlexec/datascript.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>
#include <QVBoxLayout>

TFormFieldsTable::TFormFieldsTable(TScriptTable& script, const QList<bool>& ticks, QWidget* parent)
    : TChildFormAvto(parent), script_(script)
{
    setObjectName(QStringLiteral("FormFieldsTable"));
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(4, 3, 4, 4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Таблица"), Body());
    // The name as the statements write it (quoted already where it needs
    // to be): quoted again it would name another table.
    eTable_ = new QLineEdit(script.TableName, Body());
    eTable_->setObjectName(QStringLiteral("ETable"));
    label->setBuddy(eTable_);
    top->addWidget(label);
    top->addWidget(eTable_, 1);
    layout->addLayout(top);
    fields_ = new QListWidget(Body());
    fields_->setObjectName(QStringLiteral("FieldList"));
    // Three columns of names, filled top to bottom.
    fields_->setFlow(QListView::TopToBottom);
    fields_->setWrapping(true);
    fields_->setResizeMode(QListView::Adjust);
    for (int c = 0; script.DataSet && c < script.DataSet->FieldCount(); ++c) {
        auto* item = new QListWidgetItem(script.DataSet->FieldName(c), fields_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(c < ticks.size() && ticks.at(c) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(fields_, 1);
    resize(480, 320);
}

QString TFormFieldsTable::GetBaseCaption() const
{
    return QStringLiteral("Копируемые поля");
}

QList<bool> TFormFieldsTable::Ticks() const
{
    QList<bool> ticks;
    for (int i = 0; i < fields_->count(); ++i)
        ticks.append(fields_->item(i)->checkState() == Qt::Checked);
    return ticks;
}

bool TFormFieldsTable::CanSave()
{
    if (eTable_->text().trimmed().isEmpty()) {
        eTable_->setFocus();
        ShowError(QStringLiteral("Обязательный ввод!\nТаблица"));
        return false;
    }
    script_.TableName = eTable_->text().trimmed();
    return true;
}

void TFormFieldsTable::resizeEvent(QResizeEvent* event)
{
    TChildFormAvto::resizeEvent(event);
    // The list's own width is not laid out yet while the card is made.
    const int width = std::max(40, (event->size().width() - 24) / 3);
    fields_->setGridSize(QSize(width, fields_->fontMetrics().height() + 6));
}

void InstallScriptFieldsDialog()
{
    SetChooseScriptFields([](TScriptTable& script, QList<bool>& ticks) {
        TFormFieldsTable dialog(script, ticks);
        dialog.InitCard(kOpChange, nullptr);
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
        ticks = dialog.Ticks();
        return true;
    });
}

namespace {

// The identity column of the table the script fills, when the database has
// the table.
QString TargetIdentity(const QString& databaseName, const QString& tableName)
{
    if (tableName.trimmed().isEmpty())
        return QString();
    try {
        TLwQuery query(databaseName);
        TSqlTable table;
        table.WithTriggers = false;
        table.ObjectName = tableName.trimmed();
        table.ReadFromDatabase(query);
        return table.GetIdentityColumn();
    } catch (const std::exception&) {
        // A table the database does not have is only a name to write.
        return QString();
    }
}

} // namespace

void ShowTableDataScript(TGridMTable* grid, TLwDataSet& rows, const QString& databaseName, int quoteStyle,
                         const QString& tableName)
{
    QList<int> selected;
    if (grid && grid->Grid())
        for (int mark : grid->Grid()->Marks()) {
            const int row = rows.BookmarkRow(TBookmark(mark));
            if (row >= 0)
                selected.append(row);
        }
    QStringList lines;
    TScriptTable script;
    script.Lines = &lines;
    script.DataSet = &rows;
    script.SelectedRows = selected;
    script.Decimals = 4;
    script.QuoteStyle = quoteStyle;
    script.WithBlobs = false;
    script.WithIdentity = false;
    script.WithSetOptions = true;
    // The table as the statements write it; a result of no one table fills
    // "Table1" unless the user names another.
    script.TableName =
        SqlQuoteIdent(tableName.trimmed().isEmpty() ? QStringLiteral("Table1") : tableName.trimmed(), quoteStyle);
    script.IdentityField = TargetIdentity(databaseName, tableName);
    if (!script.Run())
        return;
    // The choice stays on the rows: the grid shows the ticked fields only.
    if (ILwDBGrid* view = grid ? grid->GetGrid() : nullptr)
        for (int i = 0; i < view->GetColumnCount(); ++i) {
            TLwGridColumn* column = view->GetColumn(i);
            const int field = rows.FieldIndex(view->GetColumnFieldName(column));
            view->SetColumnVisible(column, field < 0 || script.Fields.contains(field));
        }
    ShowSqlConsole(databaseName, QString(), false, lines);
}
