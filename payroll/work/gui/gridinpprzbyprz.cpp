/*
 * Builds a grid of employees in which one number per employee is typed for a chosen characteristic
 * under the master order, and writes those numbers to ZpValPrz. PrepareQuery makes the SQL,
 * SetDataSetActive copies its result into the memory table rows_, and the grid edits that copy. A
 * typed cell and the bulk fill both go through SaveRow, which writes one row and compares it with
 * what was read; bulk deletion has its own statement. The flag saving_ is shared by the methods
 * that change rows_ themselves, so that their changes are not taken for typing. A characteristic
 * code must be chosen before a row can be written.
 */
#include "payroll/work/gui/gridinpprzbyprz.h"

#include "libmain/arm/customarm.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/memtable/mtable.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/sqlexec/resultcopy.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/przrefs.h"
#include "payroll/work/gui/listfilterfields.h"
#include "platform/dialogs.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>

namespace {

// What the fill dialog showed last, for the program run.
struct TFillChoice {
    // The number typed: the amount itself, or a percentage when IsPrc is set.
    double Value = 0;
    bool IsPrc = false;
    bool Round = false;
};
// A function-local static, so every window of this kind shares one choice. FillMarked overwrites
// it only after the dialog is accepted; a cancelled dialog leaves the earlier choice.
TFillChoice& LastFill()
{
    static TFillChoice choice;
    return choice;
}

QVariant NumberOrNull(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QVariant() : QVariant(v.toDouble());
}

} // namespace

// Raises value by percent (a negative percent lowers it) and rounds to two decimals; roundUp then
// lifts a positive result with kopecks to the next whole rouble. For 101 and 10 percent the result
// is 111.10, or 112 with roundUp; for 100 and 10 percent it is 110 either way, having no fraction
// to lift.
double PercentFill(double value, double percent, bool roundUp)
{
    // Zero percent gives the value back untouched, so neither the two-decimal rounding nor roundUp
    // applies to it.
    if (SameFloat(percent, 0))
        return value;
    double result = RoundDigits(value + value * percent / 100, 2, false);
    // The fraction is compared with a small tolerance, not with 0, so that floating-point noise on
    // a whole number does not add a rouble.
    if (roundUp && std::fabs(result - std::trunc(result)) > 1e-10)
        result = std::trunc(result) + 1;
    return result;
}

// --- the fill dialog ---

TFormInpPrzByPrz::TFormInpPrzByPrz(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormInpPrzByPrz"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Введите значение"));
    setWindowTitle(QStringLiteral("Введите значение"));
    auto* layout = new QFormLayout(Body());
    eValue_ = new QLineEdit(Body());
    eValue_->setObjectName(QStringLiteral("eValue"));
    layout->addRow(QStringLiteral("Значение"), eValue_);
    eIsPrc_ = new QCheckBox(QStringLiteral("Изменение на процент"), Body());
    eIsPrc_->setObjectName(QStringLiteral("eIsPrc"));
    layout->addRow(eIsPrc_);
    eRound_ = new QCheckBox(QStringLiteral("Округлять до рубля в большую сторону"), Body());
    eRound_->setObjectName(QStringLiteral("eRound"));
    layout->addRow(eRound_);
    BtnOk()->setToolTip(QStringLiteral("F2"));
    connect(eIsPrc_, &QCheckBox::toggled, this, &TFormInpPrzByPrz::IsPrcClicked);
    // The box starts unchecked and has sent no toggled signal yet, so the first state of the
    // rounding box has to be set by hand.
    IsPrcClicked();
}

void TFormInpPrzByPrz::IsPrcClicked()
{
    // Rounding applies to a percentage only.
    eRound_->setEnabled(eIsPrc_->isChecked());
    // A disabled box would keep its tick, and FillMarked reads the tick without looking at whether
    // the box is enabled.
    if (!eIsPrc_->isChecked())
        eRound_->setChecked(false);
}

// --- the window ---

TGridInpPrzByPrz::TGridInpPrzByPrz(QWidget* parent) : TGridTools(parent), rows_(std::make_unique<TMTable>())
{
    setObjectName(QStringLiteral("GridInpPrzByPrz"));
    SetBaseCaption(QStringLiteral("Ввод дополнительных признаков"));
    SetKeyFieldName(QStringLiteral("KeyEmp"));
    TActionSet ops;
    for (int op : {kOpFilter, kOpSort, kOpPrint})
        ops.set(op);
    // No card is ever opened here: rows are typed in the grid.
    SetOperations(ops);
    ops.set(kOpView);
    SetRights(ops);
    Filtered = true;
    DefaultOrderBy = QStringLiteral("Emp.Fio");
    GetFilter()->Title = QStringLiteral("Фильтр ввода по группе работников");
    // The code reaches the SQL through PrzCode inside the join of PrepareQuery. As a condition in
    // WHERE it would drop the employees who have no value yet, since Val.DefCode is null for them,
    // and those are the rows to be filled in.
    fltPrz_ = AddListFilterField<TFltIntSimple>(this, "FltPrz", QStringLiteral("Дополнительный признак"),
                                                QStringLiteral("Val.DefCode"));
    // The characteristic chooses the values, not the employees.
    fltPrz_->ToSQL = false;
    fltPodr_ =
        AddListFilterField<TFltIntSimple>(this, "FltPodr", QStringLiteral("Подразделение"), QStringLiteral("Emp.Podr"));
    // The list starts narrowed to the current department when there is one; the clerk can change
    // or switch off this condition in the filter.
    if (GetCurrentPodr() != 0) {
        fltPodr_->SetRowText(0, QString::number(GetCurrentPodr()));
        fltPodr_->SetIsOn(true);
    }
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("lTitle"));
    if (auto* layout = qobject_cast<QVBoxLayout*>(PanelGrid() ? PanelGrid()->layout() : nullptr))
        layout->insertWidget(0, title_);

    // The grid is bound to the memory table instead of the base query, so typing changes rows_ and
    // reaches the database only through SaveRow.
    SetDataSet(rows_.get());
    Grid()->SetAllowEdit(true);
    Grid()->SetMultiSelected(true);
    // Only the NumVal column opens for typing. The handler can narrow the permission it is given
    // but never widens it, and no selected column or a closed table means no editing.
    Grid()->OnCanEditShow = [this](bool& enabled) {
        const int field = Grid()->SelectedField();
        enabled = enabled && field >= 0 && rows_->Active()
                  && rows_->FieldName(field).compare(QStringLiteral("NumVal"), Qt::CaseInsensitive) == 0;
    };
    // A number typed is written at once.
    connect(Grid()->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Only the cell the clerk changed: the table's own
                // notifications come for whole rows.
                if (saving_ || first != last || !first.isValid())
                    return;
                SaveRow(first.row());
            });

    // One QAction is put both in the popup menu and, when it exists, in the nSelect submenu, so
    // both entries share the same state and handler.
    const auto item = [this](const char* name, const QString& caption, std::function<void()> run) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        PopupMenu()->addAction(action);
        if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
            select->menu()->addAction(action);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    if (QAction* select = MenuItem(QStringLiteral("nSelect")); select && select->menu())
        select->menu()->addSeparator();
    item("nSelExists", QStringLiteral("Отметить заполненные"), [this] { MarkFilled(); });
    item("nFillZdn", QStringLiteral("Заполнение отмеченных"), [this] { FillMarked(); });
    item("nDelSel", QStringLiteral("Удалить отмеченные"), [this] { DeleteMarkedRows(); });
}

TGridInpPrzByPrz::~TGridInpPrzByPrz()
{
    // The grid lets go of the rows before they go.
    SetDataSet(qSelect());
}

// Returns 0 when the filter field is off, empty or not a number. AskFilter and SaveRow both take 0
// as "not chosen".
int TGridInpPrzByPrz::PrzCode() const
{
    return fltPrz_->IsOn() ? fltPrz_->GetRowText(0).trimmed().toInt() : 0;
}

int TGridInpPrzByPrz::OrderCode() const
{
    return GetMasterValue().toInt();
}

// The order's BegDate, which becomes the start date of new values and the date for which
// FillMarked reads the base of a percentage. Without a master record or that field it is a default
// TDateTime.
TDateTime TGridInpPrzByPrz::OrderDate() const
{
    TTableRec* order = MasterRec();
    TFldRec* beg = order ? order->FindField(QStringLiteral("BegDate")) : nullptr;
    return beg ? beg->GetAsDateTime() : TDateTime();
}

// Asks again until a characteristic is chosen; the only other way out is to cancel the filter,
// which returns false and leaves the caption as it was.
bool TGridInpPrzByPrz::AskFilter()
{
    for (;;) {
        if (!TGridTools::AskFilter())
            return false;
        if (PrzCode() != 0)
            break;
        ShowMessage(QStringLiteral("Дополнительный признак"));
    }
    UpdateCaption();
    return true;
}

void TGridInpPrzByPrz::UpdateCaption()
{
    setWindowTitle(BaseCaption());
    if (!fltPrz_ || !title_)
        return;
    TLwQuery query(qSelect()->DatabaseName());
    query.SetSql({QStringLiteral("SELECT Name FROM ZpDefPrz WHERE ID=") + SqlInt(PrzCode())});
    QString name;
    // If the lookup fails or finds nothing, the name stays empty and the label shows just the
    // field's title.
    if (TryRunQuery(&query, true) && !query.IsEmpty())
        name = query.FieldByName(QStringLiteral("Name")).AsString().trimmed();
    title_->setText(fltPrz_->Title() + QStringLiteral(": ") + name);
}

// The condition on the place is present in every case, so PrepareQuery can write WHERE in front of
// the result without checking for an empty string.
QString TGridInpPrzByPrz::GetWhere()
{
    QStringList parts{QStringLiteral("Emp.Place=") + SqlInt(ZpCurrent().CurPlaceCode)};
    const QString own = TGridTools::GetWhere();
    if (!own.isEmpty())
        parts << own;
    return parts.join(QStringLiteral(" AND "));
}

// KeyEmp, ID and Saved are in the rows too but get no column; SaveRow relies on them to find the
// employee, the stored record and the number last read.
void TGridInpPrzByPrz::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Таб.№;TabNum;8"), QStringLiteral("Ф.И.О.;Fio;20"),
                        QStringLiteral("Значение;NumVal;12")};
}

void TGridInpPrzByPrz::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Each employee with the value this order gave him (the last one, were
    // there several), so that a second entry changes it.
    const QString order = GetOrderBy();
    // NumVal is selected twice: the first copy is edited, Saved keeps the number as read for the
    // check in SaveRow. The MAX(ID) subquery stands in the ON clause, so an employee without a
    // value still gets a row, with null ID and NumVal, and nobody gets two. With records 15 and 22
    // for one employee, 22 is joined. This keeps KeyEmp usable as the list's key.
    qSelect()->SetSql({QStringLiteral("SELECT Emp.KeyEmp, Emp.TabNum, Emp.Fio, Val.ID, Val.NumVal, Val.NumVal Saved"),
                       QStringLiteral("FROM ZpEmp Emp"),
                       QStringLiteral("LEFT OUTER JOIN ZpValPrz Val ON Val.ID=(SELECT MAX(V.ID) FROM ZpValPrz V"),
                       QStringLiteral("  WHERE V.OrdCode=") + SqlInt(OrderCode()) + QStringLiteral(" AND V.DefCode=")
                           + SqlInt(PrzCode()) + QStringLiteral(" AND V.Spr=3 AND V.RecCode=Emp.KeyEmp)"),
                       QStringLiteral("WHERE ") + GetWhere(),
                       QStringLiteral("ORDER BY ") + (order.isEmpty() ? DefaultOrderBy : order)});
}

void TGridInpPrzByPrz::SetDataSetActive(bool active)
{
    if (!active) {
        rows_->Close();
        return;
    }
    // An open table is not read again; to refresh the list it must be closed first.
    if (rows_->Active())
        return;
    RunQuery(qSelect(), true);
    // The rows are copied whole, so the query can be closed straight after and the grid works on
    // without it.
    CopyRowsToMTable(*qSelect(), *rows_);
    rows_->SetReadOnly(false);
    CloseQuery(qSelect());
    UpdateActions(true);
}

// Brings a row in line with the database after a write or a conflict. NumVal and Saved get the
// same number, so the next SaveRow compares with what is stored now. A null id makes the row count
// as having no value, and the next number typed is inserted. The row becomes the current one, and
// callers that care must restore the position.
void TGridInpPrzByPrz::SetRowValues(int row, const QVariant& id, const QVariant& number)
{
    saving_ = true;
    // The guard clears the flag on every way out; left set, it would make the window ignore all
    // later typing.
    const auto done = qScopeGuard([this] { saving_ = false; });
    rows_->SetCurrentRow(row);
    rows_->Edit();
    rows_->FieldByName(QStringLiteral("ID")).SetValue(id);
    rows_->FieldByName(QStringLiteral("NumVal")).SetValue(number);
    rows_->FieldByName(QStringLiteral("Saved")).SetValue(number);
    rows_->Post();
}

// Compares the row's ID and number to choose the statement: no ID and a number inserts, an ID
// without a number deletes, an ID with a number updates. Each statement carries a condition on the
// stored state and returns the ID, so an empty result means that the state had changed. For
// example, with Saved 100 and 150 typed, the update asks for NumVal=100; if another clerk has
// stored 120, nothing is updated and the row shows 120. Returns false when the row could not be
// written.
bool TGridInpPrzByPrz::SaveRow(int row)
{
    if (!rows_->Active() || row < 0 || row >= rows_->RecordCount() || PrzCode() == 0)
        return false;
    // A row still being edited is posted first so that RowValue gives the typed number; the flag
    // stops the post from calling SaveRow again.
    if (rows_->State() != TDataSetState::Browse) {
        saving_ = true;
        rows_->Post();
        saving_ = false;
    }
    const auto value = [this, row](const char* name) {
        return rows_->RowValue(row, rows_->FieldIndex(QString::fromLatin1(name)));
    };
    const int id = value("ID").toInt();
    const QVariant number = NumberOrNull(value("NumVal"));
    const QVariant saved = NumberOrNull(value("Saved"));
    const int emp = value("KeyEmp").toInt();
    // An empty cell with no stored record has nothing to write and counts as success, so it does
    // not stop FillMarked.
    if (id == 0 && number.isNull())
        return true;
    TLwQuery query(qSelect()->DatabaseName());
    const QString user = SqlInt(GetCustomArm() ? GetCustomArm()->GetUsrCode() : 0);
    // In SQL a comparison with NULL by "=" is never true, so a record stored without a number
    // needs IS NULL to be matched.
    const QString stored =
        saved.isNull() ? QStringLiteral("NumVal IS NULL") : QStringLiteral("NumVal=") + SqlFloatExact(saved.toDouble());
    QStringList sql;
    if (id == 0) {
        // Added only while no clerk gave this employee a value of the order.
        sql << QStringLiteral(
            "INSERT INTO ZpValPrz(DefCode,Spr,SysNo,RecCode,Fmt,NumVal,OrdCode,BegDate,UsrCode,ChgDate,UserName)")
            << QStringLiteral("SELECT ") + SqlInt(PrzCode()) + QStringLiteral(",3,") + SqlInt(kEmpListRefNumber) + u','
                   + SqlInt(emp) + QStringLiteral(",0,") + SqlFloatExact(number.toDouble()) + u',' + SqlInt(OrderCode())
                   + u',' + SqlDate(OrderDate()) + u',' + user + QStringLiteral(",now(),session_user")
            << QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM ZpValPrz WHERE OrdCode=") + SqlInt(OrderCode())
                   + QStringLiteral(" AND DefCode=") + SqlInt(PrzCode()) + QStringLiteral(" AND Spr=3 AND RecCode=")
                   + SqlInt(emp) + u')'
            << QStringLiteral("RETURNING ID");
    } else if (number.isNull()) {
        sql << QStringLiteral("DELETE FROM ZpValPrz WHERE ID=") + SqlInt(id) + QStringLiteral(" AND ") + stored
            << QStringLiteral("RETURNING ID");
    } else {
        // Changed only while it holds what this window showed.
        sql << QStringLiteral("UPDATE ZpValPrz SET NumVal=") + SqlFloatExact(number.toDouble())
                   + QStringLiteral(",UsrCode=") + user + QStringLiteral(",ChgDate=now(),UserName=session_user")
            << QStringLiteral("WHERE ID=") + SqlInt(id) + QStringLiteral(" AND ") + stored
            << QStringLiteral("RETURNING ID");
    }
    query.SetSql(sql);
    if (!TryRunQuery(&query, true))
        return false;
    if (query.IsEmpty()) {
        // Another clerk got there first: his value is shown, ours is not written.
        TLwQuery current(qSelect()->DatabaseName());
        current.SetSql({QStringLiteral("SELECT ID, NumVal FROM ZpValPrz WHERE OrdCode=") + SqlInt(OrderCode())
                            + QStringLiteral(" AND DefCode=") + SqlInt(PrzCode())
                            + QStringLiteral(" AND Spr=3 AND RecCode=") + SqlInt(emp),
                        QStringLiteral("ORDER BY ID DESC LIMIT 1")});
        RunQuery(&current, true);
        // When the other clerk deleted the record there is nothing to read, and the row becomes
        // empty, ready for a new insert.
        const QVariant otherId =
            current.IsEmpty() ? QVariant() : QVariant(current.FieldByName(QStringLiteral("ID")).AsInteger());
        const QVariant otherNumber =
            current.IsEmpty() ? QVariant() : QVariant(current.FieldByName(QStringLiteral("NumVal")).AsFloat());
        SetRowValues(row, otherId, otherNumber);
        ShowMessage(QStringLiteral("Значение изменено другим пользователем. Показано записанное значение."));
        return false;
    }
    // After a deletion the returned ID belongs to a record that is gone, so the row gets a null
    // ID.
    SetRowValues(row, number.isNull() ? QVariant() : QVariant(query.FieldByName(QStringLiteral("ID")).AsInteger()),
                 number);
    if (OnValueWritten)
        OnValueWritten();
    return true;
}

// Returns row numbers in the order of the marks. With nothing marked, it marks the current row and
// returns that one, so the bulk commands also work on a single row. Visiting the bookmarks moves
// the table's position, which is put back at the end.
QList<int> TGridInpPrzByPrz::MarkedRows()
{
    QList<int> rows;
    ILwDBGrid* grid = GetGrid();
    if (!grid || !HasRows())
        return rows;
    if (grid->GetSelectedCount() == 0)
        Grid()->SetCurrentRowMarked(true);
    const int current = rows_->CurrentRow();
    for (int i = 0; i < grid->GetSelectedCount(); ++i) {
        rows_->GotoBookmark(grid->GetSelectedBookmark(i));
        rows.append(rows_->CurrentRow());
    }
    rows_->SetCurrentRow(current);
    return rows;
}

// Filled means that a record exists, judged by its ID, so a stored 0 is marked as well. Earlier
// marks are dropped first.
void TGridInpPrzByPrz::MarkFilled()
{
    if (!HasRows())
        return;
    rows_->CheckBrowseMode();
    const int current = rows_->CurrentRow();
    const int id = rows_->FieldIndex(QStringLiteral("ID"));
    Grid()->ClearMarks();
    for (int row = 0; row < rows_->RecordCount(); ++row)
        if (rows_->RowValue(row, id).toInt() != 0) {
            rows_->SetCurrentRow(row);
            Grid()->SetCurrentRowMarked(true);
        }
    rows_->SetCurrentRow(current);
}

// Writes the entered number, or a percentage change, to each marked row. Returns true once the
// dialog is accepted, even if the loop ended early.
bool TGridInpPrzByPrz::FillMarked()
{
    if (!HasRows())
        return false;
    TFormInpPrzByPrz dialog(this);
    dialog.EValue()->setText(FormatDisplayNumber(QStringLiteral("###0.##;;0"), LastFill().Value));
    dialog.EIsPrc()->setChecked(LastFill().IsPrc);
    dialog.ERound()->setChecked(LastFill().Round);
    dialog.InitCard(kOpChange, nullptr);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const double number = ParseAmount(dialog.EValue()->text());
    LastFill() = {number, dialog.EIsPrc()->isChecked(), dialog.ERound()->isChecked()};
    const int current = rows_->CurrentRow();
    const int keyEmp = rows_->FieldIndex(QStringLiteral("KeyEmp"));
    const int numVal = rows_->FieldIndex(QStringLiteral("NumVal"));
    for (int row : MarkedRows()) {
        double value = number;
        if (LastFill().IsPrc) {
            TLwQuery query(qSelect()->DatabaseName());
            // The percentage is taken from the value ReadPrzValue finds for the employee and the
            // order's date, not from the number in the grid cell. When nothing is found the base
            // is 0, so the row gets 0.
            ReadPrzValue(query, PrzCode(), rows_->RowValue(row, keyEmp).toInt(), QString(), QString(),
                         QStringLiteral("Val.NumVal"), OrderDate());
            value = PercentFill(query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("NumVal")).AsFloat(), number,
                                LastFill().Round);
        }
        // The flag keeps the cell change from starting a save through the model's signal; SaveRow
        // is called directly because its result decides whether to go on. Rows written before a
        // failure stay written.
        saving_ = true;
        rows_->SetRowValue(row, numVal, value);
        saving_ = false;
        if (!SaveRow(row))
            break;
    }
    rows_->SetCurrentRow(current);
    return true;
}

// Deletes the stored values of the marked rows in one statement, then takes the rows out of the
// memory table. If the clerk declines or the statement fails, the list stays unchanged. The
// employees themselves are not touched, so they can appear again when the list is next read.
bool TGridInpPrzByPrz::DeleteMarkedRows()
{
    if (!HasRows())
        return false;
    const QList<int> marked = MarkedRows();
    if (!AskYesNo(QStringLiteral("Отмечено записей: %1.\rУдалить их?").arg(marked.size()),
                  QStringLiteral("Удаление отмеченных"), true))
        return false;
    const int id = rows_->FieldIndex(QStringLiteral("ID"));
    QStringList keys;
    for (int row : marked)
        if (const int key = rows_->RowValue(row, id).toInt(); key != 0)
            keys << QString::number(key);
    // Marked rows may all be without a value; an empty IN list would be a syntax error, so the
    // statement is left out and only the rows go.
    if (!keys.isEmpty()) {
        TLwQuery query(qSelect()->DatabaseName());
        query.SetSql({QStringLiteral("DELETE FROM ZpValPrz WHERE ID IN (") + keys.join(u',') + u')'});
        if (!TryRunQuery(&query, false))
            return false;
        if (OnValueWritten)
            OnValueWritten();
    }
    // The rows go from the list, also those that held no value.
    QList<int> sorted = marked;
    // Deleting from the bottom up keeps the remaining row numbers valid: for rows 2, 5 and 7,
    // removing 2 first would shift the others to 4 and 6.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    saving_ = true;
    for (int row : sorted) {
        rows_->SetCurrentRow(row);
        rows_->Delete();
    }
    saving_ = false;
    Grid()->ClearMarks();
    return true;
}
