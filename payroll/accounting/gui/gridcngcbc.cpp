/*
 * Presents two windows: a list of stored opening balances whose КВК can be replaced for several
 * rows at once, and a dialog that switches the current budget. The list has the codes of the
 * closing date recorded before its select is built, so the old, stored and new codes can stand
 * side by side. A replacement gathers the marked rows with the code each one shows, asks for a new
 * code, hands both to ReplaceCbc and reopens the list. The budget dialog just holds a choice;
 * ChangeBudgetDialog makes it current once the dialog is accepted.
 */
#include "payroll/accounting/gui/gridcngcbc.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "payroll/accounting/buhcbcchange.h"
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtableids.h"
#include "payroll/accounting/gui/docpostings.h"
#include "payroll/accounting/gui/formcngcbc.h"
#include "payroll/refs/coubranches.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QToolBar>

// --- "Замена КВК" ---

TGridCngCbc::TGridCngCbc(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCngCbc"));
    SetBaseCaption(QStringLiteral("Замена КВК"));
    setWindowTitle(BaseCaption());
    SetKeyFieldName(QStringLiteral("Id"));
    TableName = QStringLiteral("buhost");
    DefaultOrderBy = QStringLiteral("Ost.Path");

    btnReplace_ = new QAction(QStringLiteral("Заменить"), this);
    btnReplace_->setObjectName(QStringLiteral("BtnReplace"));
    btnReplace_->setToolTip(QStringLiteral("Заменить КВК отмеченных строк"));
    // On an empty bar value(0) gives a null pointer, and Qt then appends the action instead of
    // inserting it.
    ButtonBar()->insertAction(ButtonBar()->actions().value(0), btnReplace_);
    addAction(btnReplace_);
    connect(btnReplace_, &QAction::triggered, this, [this] { Replace(); });

    TDBFlt& filter = *GetFilter();
    filter.Title = QStringLiteral("Фильтр остатков");
    AddFltAccSelect(filter, nullptr, FltFieldCount(&filter, nullptr), false, QStringLiteral("Ost.path"), QString(),
                    QStringLiteral("Счет"), QStringLiteral("FltAcc"));
    AddFltCbc(filter, nullptr, QStringLiteral("Ost.CBC"), QStringLiteral("Код бюдж.класс."), QStringLiteral("FltCBC"));
    fltNeq_ = new TFltBoolean(&filter);
    PlaceFltField(fltNeq_, &filter, nullptr, QStringLiteral("FltNeq"), QString(), QStringLiteral("Только старые"),
                  QStringLiteral("FltNeq"), FltFieldCount(&filter, nullptr));
    // The tick is no column condition, so it stays out of the generated filter text; PrepareQuery
    // reads it and passes it to the select itself.
    fltNeq_->ToSQL = false;

    SetOperations(ActionSetOf({kOpFilter, kOpSort}));
    SetRights(ActionSetOf({kOpView, kOpFilter, kOpSort, kOpRefresh, kOpPrint, kOpExport}));
    resize(1000, 480);
}

TGridCngCbc::~TGridCngCbc() = default;

void TGridCngCbc::PrepareQuery()
{
    TGridTools::PrepareQuery();
    const TDateTime date = ClosedPeriodDate();
    // The codes the rows have now are recorded once, at the first opening.
    auto query = NewBuhQuery();
    // Nothing here limits the call to the first opening; RecordOldCbc has to leave codes recorded
    // earlier as they are.
    RecordOldCbc(*query, date);
    // The tick has three states: a filter that is off gives -1, "yes" gives 1 and "no" gives 0.
    const int onlyOld = fltNeq_->IsOn() ? (fltNeq_->Value() ? 1 : 0) : -1;
    qSelect()->SetSql(CngCbcSelectSql(date, TGridTools::GetWhere(), onlyOld, GetOrderByClause()));
}

void TGridCngCbc::RebuildColumns()
{
    TGridTools::RebuildColumns();
    AlignCouColumnsLeft(this);
}

void TGridCngCbc::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Счет;Path;15"),
                        QStringLiteral("КВК в базе;OstCbc;30"),
                        QStringLiteral("Старое КВК;TmpCbc;30"),
                        QStringLiteral("Новое  КВК;NewCbc;30"),
                        QStringLiteral("Дебет;DebBeg;14"),
                        QStringLiteral("Кредит;CreBeg;15"),
                        QStringLiteral("RUZ;Reg;15")};
}

void TGridCngCbc::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridTools::SetFieldFormats(dataSet);
    ShowPostingCouNames(qSelect());
}

void TGridCngCbc::GridDblClick()
{
    Replace();
}

// Each row is sent with the code the user saw in it, which lets ReplaceCbc tell rows that were
// changed in the meantime. Whatever the outcome, even a cancelled dialog, the marks are cleared
// and the list is reopened.
void TGridCngCbc::Replace()
{
    if (!HasRows())
        return;
    if (Grid()->Marks().isEmpty())
        Grid()->SetCurrentRowMarked(true);
    // The key of the current row is kept before the reopening, so that the list can return to it.
    SetKeyValue(ReadKeyFromDataSet());
    const TLwDataSet* data = GetDataSet();
    const int idIndex = data->FieldIndex(QStringLiteral("Id"));
    const int cbcIndex = data->FieldIndex(QStringLiteral("OstCbc"));
    QList<TShownCbc> rows;
    // A mark whose bookmark no longer leads to a loaded row gives a negative index and is left
    // out.
    for (int mark : Grid()->Marks())
        if (const int row = data->BookmarkRow(mark); row >= 0)
            rows << TShownCbc{data->RowValue(row, idIndex).toInt(), data->RowValue(row, cbcIndex).toString().trimmed()};
    QString cbc;
    if (!rows.isEmpty() && AskNewCbcDialog(QStringLiteral("Новое КВК "), cbc)) {
        try {
            auto query = NewBuhQuery();
            // The shortfall is reported, not treated as an error: with 5 rows sent and 3 changed,
            // the message names 2.
            const int changed = ReplaceCbc(*query, rows, cbc);
            if (changed < rows.size())
                ShowMessage(QStringLiteral("КВК не заменено в строках, измененных другим пользователем: ")
                            + QString::number(rows.size() - changed));
        } catch (const std::exception& e) {
            // After an error the code still falls through to the reopening, so the list shows what
            // the database really holds.
            ShowQueryError(e);
        }
    }
    Grid()->ClearMarks();
    Reopen();
}

void ShowCngCbc(QWidget* parent)
{
    // The search covers the top-level window of the parent, so one list is open per such window.
    // Without a parent there is nothing to search and a new list is made.
    for (TGridCngCbc* open : parent ? parent->window()->findChildren<TGridCngCbc*>() : QList<TGridCngCbc*>())
        if (open->IsChild) {
            open->BringToFront();
            return;
        }
    auto* list = new TGridCngCbc(parent ? parent->window() : nullptr);
    list->IsChild = true;
    // A closed list must be destroyed, or the search above would find it and bring it forward
    // again.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->Execute();
}

// --- "Смена бюджета" ---

TFormBudSel::TFormBudSel(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBudSel"));
    DbBound = false;
    FixedCaptions = true;
    SetBaseCaption(QStringLiteral("Смена бюджета"));
    setWindowTitle(GetBaseCaption());
    auto* form = new QFormLayout(Body());
    eBud_ = new QComboBox(Body());
    eBud_->setObjectName(QStringLiteral("EBud"));
    eBud_->setMinimumWidth(320);
    form->addRow(QStringLiteral("Бюджет"), eBud_);
    // The budgets of the book that are in use, by their code.
    TLwQuery query;
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Id, shifr, name FROM BuhSrcFin WHERE COALESCE(del,0)=0 ORDER BY shifr, Id")});
    for (int row = 0; row < query.RowCount(); ++row) {
        const QString shifr = query.RowText(row, 1).trimmed();
        const QString name = query.RowText(row, 2).trimmed();
        eBud_->addItem(shifr.isEmpty() ? name : shifr + QStringLiteral(" ") + name, query.RowValue(row, 0).toInt());
    }
    query.Close();
    // findData gives -1 when the current budget is not in the list, for instance because it is
    // marked deleted. The box then starts empty, BudCode returns 0 and CheckAll refuses OK until a
    // budget is chosen.
    eBud_->setCurrentIndex(eBud_->findData(CurBudCode()));
    SetMode(kOpChange);
    resize(420, sizeHint().height());
}

TFormBudSel::~TFormBudSel() = default;

int TFormBudSel::BudCode() const
{
    return eBud_->currentIndex() < 0 ? 0 : eBud_->currentData().toInt();
}

bool TFormBudSel::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    if (BudCode() != 0)
        return true;
    ShowMessage(QStringLiteral("Обязательный ввод!"));
    eBud_->setFocus();
    return false;
}

bool ChangeBudgetDialog()
{
    TFormBudSel dialog;
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // Choosing the budget that is already current skips the switch but still returns true, as the
    // dialog was accepted.
    if (dialog.BudCode() != CurBudCode())
        SetCurBudCode(dialog.BudCode());
    return true;
}
