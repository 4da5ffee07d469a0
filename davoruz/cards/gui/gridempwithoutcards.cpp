/*
 * Shows persons who have payroll data but no tax card in a modal dialog, and lets the user create
 * cards for them one at a time. The caller's persons go to the server as two parallel arrays, and
 * Fill turns the answer into table rows. Each cell carries the person's two-part key in its item
 * data, which is what card creation reads back. ShowEmployeesWithoutCards returns whether the
 * dialog was left through "Выбрать", independently of any cards created meanwhile.
 */
#include "davoruz/cards/gui/gridempwithoutcards.h"

#include "davoruz/cards/cardcreation.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The key sits in these roles rather than in a column, so sorting the table moves it along with
// its row.
constexpr int kSprRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;

// The persons as two arrays: the list may be long, so it goes to the server
// as arrays rather than as a text of conditions.
QString PersonArray(const QList<TCardlessPerson>& persons, bool spr)
{
    // Both calls must walk the list in the same order, because unnest pairs the arrays by
    // position: the persons (3,15) and (3,27) give 3,3 and 15,27, which become the same two pairs
    // again.
    QList<int> values;
    for (const TCardlessPerson& person : persons)
        values.append(spr ? person.MainSpr : person.MainCode);
    return SqlIntArrayText(values);
}

} // namespace

TGridEmpWithoutCards::TGridEmpWithoutCards(const QList<TCardlessPerson>& persons, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridEmpWithoutCards"));
    setWindowTitle(QStringLiteral("Импорт данных из \"Вагебука\""));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("По данным работникам имеются данные, которые могут быть импортированы из "
                                            "\"Вагебука\", однако в текущем году по ним нет налоговых карточек."),
                             this);
    label->setObjectName(QStringLiteral("LblTop"));
    label->setWordWrap(true);
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("RUZ"), QStringLiteral("Таб.№"), QStringLiteral("ФИО"), QStringLiteral("Место")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSortingEnabled(true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 120);
    grid_->setColumnWidth(1, 80);
    grid_->setColumnWidth(2, 260);
    auto* bar = new QHBoxLayout;
    btnCreate_ = new QPushButton(QStringLiteral("Создать карточку"), this);
    btnCreate_->setObjectName(QStringLiteral("BtnCreate"));
    btnSelect_ = new QPushButton(QStringLiteral("Выбрать"), this);
    btnSelect_->setObjectName(QStringLiteral("BtnSelect"));
    btnClose_ = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose_->setObjectName(QStringLiteral("BtnClose"));
    bar->addWidget(btnCreate_);
    bar->addStretch();
    bar->addWidget(btnSelect_);
    bar->addWidget(btnClose_);
    layout->addWidget(label);
    layout->addWidget(grid_, 1);
    layout->addLayout(bar);
    connect(btnCreate_, &QPushButton::clicked, this, &TGridEmpWithoutCards::BtnCreateClick);
    // The answer is set before accept() ends the dialog. "Закрыть" goes through reject() and
    // leaves answer_ untouched.
    connect(btnSelect_, &QPushButton::clicked, this, [this] {
        answer_ = true;
        accept();
    });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 360);
    // Filling comes last, as it needs the finished table.
    Fill(persons);
}

void TGridEmpWithoutCards::Fill(const QList<TCardlessPerson>& persons)
{
    if (persons.isEmpty())
        return;
    TLwQuery query;
    // The outer joins keep a person who has no employee, place or region row, with the missing
    // cells blank. A person with several ZpEmp rows appears once for each of them. Fields 0 to 3
    // are the visible columns in order, and 4 and 5 are the key, so the SELECT and the loop below
    // must change together.
    query.SetSql({QStringLiteral("SELECT COALESCE(Reg.Name,''),Emp.TabNum,Emp.Fio,Plc.Name,Tmp.MSpr,Tmp.MCode"),
                  QStringLiteral("FROM unnest(") + PersonArray(persons, true) + u',' + PersonArray(persons, false)
                      + QStringLiteral(") Tmp(MSpr,MCode)"),
                  QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.MainSpr=Tmp.MSpr AND Emp.MainCode=Tmp.MCode"),
                  QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"),
                  QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
                  QStringLiteral("ORDER BY Emp.Fio,Emp.TabNum")});
    // If the query fails, the dialog still opens, with an empty table.
    if (!TryRunQuery(&query, true))
        return;
    // With sorting on, the table could move a row as soon as its sort column is set, and the
    // remaining cells would land in another row.
    grid_->setSortingEnabled(false);
    for (; !query.Eof(); query.Next()) {
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(query.Field(column).AsString());
            // The key is stored in all four cells because the current cell may be in any column
            // when a card is created.
            item->setData(kSprRole, query.Field(4).AsInteger());
            item->setData(kCodeRole, query.Field(5).AsInteger());
            grid_->setItem(row, column, item);
        }
    }
    query.Close();
    // Switching sorting on again sorts at once by the header's current sort column, so the first
    // row is chosen only after this.
    grid_->setSortingEnabled(true);
    // Selecting a cell gives "Создать карточку" a person to work on from the start; an empty table
    // has none to select.
    if (grid_->rowCount() > 0)
        grid_->setCurrentCell(0, 2);
}

// Works on the current row and does nothing when there is none. The dialog stays open and its rows
// are left as they are, so the user can go on to the next person.
void TGridEmpWithoutCards::BtnCreateClick()
{
    const QTableWidgetItem* item = grid_->currentItem();
    if (!item)
        return;
    CreateCardFromLatest(item->data(kSprRole).toInt(), item->data(kCodeRole).toInt());
}

bool ShowEmployeesWithoutCards(const QList<TCardlessPerson>& persons, QWidget* parent)
{
    TGridEmpWithoutCards grid(persons, parent);
    // The result of the modal run is not used: the answer is read from the dialog itself, which
    // lives until this function returns.
    RunModal(grid);
    return grid.Answer();
}
