/*
 * Lets the user pick a text column of a table and a new size, and puts the script for the change
 * into an SQL console. Choosing a column loads its present length into the size field. On saving,
 * the table is read again and compared with what the user saw, so the script is built from the
 * current definition. The query and the table are held by reference and must outlive the dialog.
 */
#include "admin/gui/formtblcolexp.h"

#include "admin/admcolexp.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlexec/sqlobj.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TFormTblColExp::TFormTblColExp(TLwQuery& query, TSqlTable& table, QWidget* parent)
    : TChildFormAvto(parent), query_(query), table_(table)
{
    setObjectName(QStringLiteral("FormTblColExp"));
    DbBound = false;
    auto* form = new QFormLayout(Body());
    eField_ = new QComboBox(Body());
    eField_->setObjectName(QStringLiteral("EField"));
    eField_->setEditable(false);
    eSize_ = new QLineEdit(Body());
    eSize_->setObjectName(QStringLiteral("ESize"));
    form->addRow(QStringLiteral("Расширяемое поле"), eField_);
    form->addRow(QStringLiteral("Размер"), eSize_);
    // The item shows the whole definition but carries the bare column name as its data, which
    // ChosenColumn uses as the key.
    for (const TSqlColumn* c : WidenableColumns(table_))
        eField_->addItem(c->GetDefinition(), c->Name);
    connect(eField_, &QComboBox::currentIndexChanged, this, [this] { FieldChanged(); });
    // The signal was connected after the list was filled, so the size of the first column has to
    // be loaded by a direct call.
    FieldChanged();
    setMinimumWidth(480);
    resize(480, 150);
}

QString TFormTblColExp::GetBaseCaption() const
{
    return QStringLiteral("Расширения поля таблицы ") + table_.ObjectName;
}

bool TFormTblColExp::HasColumns() const
{
    return eField_->count() > 0;
}

const TSqlColumn* TFormTblColExp::ChosenColumn() const
{
    return table_.Columns.Find(eField_->currentData().toString());
}

void TFormTblColExp::FieldChanged()
{
    if (const TSqlColumn* c = ChosenColumn())
        eSize_->setText(QString::number(c->Length));
}

bool TFormTblColExp::CanSave()
{
    const TSqlColumn* chosen = ChosenColumn();
    if (!chosen)
        return false;
    bool ok = false;
    const int size = eSize_->text().trimmed().toInt(&ok);
    if (!ok || size < 1) {
        eSize_->setFocus();
        ShowError(QStringLiteral("\"%1\" - недопустимое значение размера").arg(eSize_->text()));
        return false;
    }
    // Another administrator may have changed the column since the table
    // was read: the script is made from what the table is now.
    const QString name = chosen->Name;
    // Name and length are copied before the table is read again; the pointer to the chosen column
    // must not be used after that.
    const int readLength = chosen->Length;
    try {
        table_.ReadFromDatabase(query_);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    const TSqlColumn* now = table_.Columns.Find(name);
    // Catches a column that was dropped as well as one whose type is no longer CHAR or VARCHAR.
    if (!now || (now->TypeIndex != kSqlTypeChar && now->TypeIndex != kSqlTypeVarchar)) {
        ShowError(QStringLiteral("Поле \"%1\" изменено другим пользователем").arg(name));
        return false;
    }
    // If the user saw 20 and the column now has 40, saving stops here. The table object already
    // holds 40, so a second attempt passes this test unless the length has changed again.
    if (now->Length != readLength) {
        eSize_->setFocus();
        ShowWarning(
            QStringLiteral("Размер поля \"%1\" уже изменен другим пользователем: %2").arg(name).arg(now->Length));
        return false;
    }
    if (size == now->Length && !Confirm(QStringLiteral("Размер не менялся! Продолжаем?")))
        return false;
    const QStringList script = ColumnWideningScript(table_, *now, size);
    ShowSqlConsole(query_.DatabaseName(), QString(), false, script);
    return true;
}

bool ShowTblColExp(TLwQuery& query, TSqlTable& table)
{
    TFormTblColExp dialog(query, table);
    if (!dialog.HasColumns()) {
        ShowMessage(QStringLiteral("Нет расширяемых полей"));
        return false;
    }
    dialog.InitCard(kOpChange, nullptr);
    return RunModal(dialog) == QDialog::Accepted;
}
