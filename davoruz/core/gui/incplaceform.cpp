/*
 * Lets the user pick one calculation place in a modal dialog and gives its key to whoever asked
 * for a place. The constructor builds the table and fills it at once from ZpPlace, so the dialog
 * is ready before it is shown. The row's key travels in the cells' user data, ChosenPlace reads it
 * back from the current row, and 0 stands for no choice. The installed chooser changes the
 * caller's place after an accepted dialog; a cancel leaves it as it was.
 */
#include "davoruz/core/gui/incplaceform.h"

#include "davoruz/core/incarm.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/periods.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TIncPlaceForm::TIncPlaceForm(const QString& userPlacesCond, int current, QWidget* parent)
    : QDialog(parent), grid_(new QTableWidget(this))
{
    setObjectName(QStringLiteral("IncPlaceForm"));
    setWindowTitle(QStringLiteral("Выбор расчетного места"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Выберите расчетное место:"), this);
    layout->addWidget(label);
    grid_->setObjectName(QStringLiteral("PlaceGrid"));
    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("Шифр"), QStringLiteral("Название"), QStringLiteral("Тип"), QStringLiteral("Период")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выбрать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    // With no row to choose, for example when the query gave none, the button does nothing and the
    // dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ChosenPlace() != 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });

    TLwQuery query;
    // The condition is pasted in after AND, so it must be a complete SQL expression; an OR at its
    // top level needs its own parentheses, because AND binds tighter.
    query.SetSql({QStringLiteral("SELECT KeyPlc,Shifr,Name,Type,CalcMY FROM ZpPlace"),
                  QStringLiteral("WHERE COALESCE(Del,0)=0 AND ") + userPlacesCond,
                  QStringLiteral("ORDER BY Shifr,KeyPlc")});
    if (TryRunQuery(&query, true)) {
        for (query.First(); !query.Eof(); query.Next()) {
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            int year = 0, month = 0, day = 0;
            query.Field(4).AsDateTime().Decode(year, month, day);
            // A date that decodes to year 0 leaves the period blank instead of showing a month of
            // no year.
            const QString period = year > 0 ? MonthName(month) + u' ' + QString::number(year) : QString();
            const QStringList texts{query.Field(1).AsString().trimmed(), query.Field(2).AsString().trimmed(),
                                    query.Field(3).AsString().trimmed(), period};
            for (int column = 0; column < texts.size(); ++column) {
                auto* item = new QTableWidgetItem(texts[column]);
                item->setData(Qt::UserRole, query.Field(0).AsInteger());
                grid_->setItem(row, column, item);
            }
            // Row 0 is the fallback choice. If the current place comes third, row 0 is selected
            // first and row 2 then replaces it, as the grid holds a single selection.
            if (query.Field(0).AsInteger() == current || row == 0)
                grid_->selectRow(row);
        }
        query.Close();
    }
    grid_->resizeColumnsToContents();
    resize(560, 360);
}

int TIncPlaceForm::ChosenPlace() const
{
    // An empty table has current row -1, which gives 0.
    const int row = grid_->currentRow();
    if (row < 0 || !grid_->item(row, 0))
        return 0;
    return grid_->item(row, 0)->data(Qt::UserRole).toInt();
}

void InstallIncPlaceChooser()
{
    IncPlaceChooser() = [](int& place, const QString& userPlacesCond) {
        TIncPlaceForm form(userPlacesCond, place);
        if (RunModal(form) != QDialog::Accepted || form.ChosenPlace() == 0)
            return false;
        place = form.ChosenPlace();
        return true;
    };
}
