/*
 * Edits which incomes, deductions and totals are ticked for a NuCode, all kept in IncDocSet.
 * TGridDocsSet lists the codes and opens TFormDocsSet on one of them; the card hosts three tick
 * lists of the class TGridIncDocSetLst and a page of four total boxes. A tick is written to the
 * database as soon as it is made, so accepting or closing the card does not decide whether it is
 * kept. The code lives in the card's record, the lists read it as their master value, and 0 means
 * that no code is chosen yet.
 */
#include "davoruz/certs/gui/griddocsset.h"

#include "davoruz/certs/docset.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/nuref.h"
#include "platform/exception.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>

namespace davoruz {

namespace {

// The first three values are also the kinds of the tick lists: SetupPageCard passes the page index
// to SetKind, and from there it reaches the SQL and the stored rows. The tabs therefore have to be
// added in this order.
enum DocsSetPage { kSetPageIncomes, kSetPageIncomeDeductions, kSetPageStdDeductions, kSetPageOther };

const int kTotalCodes[] = {kDocSetBasicInc, kDocSetBasicTaxBase, kDocSetTaxCalc, kDocSetTax};

} // namespace

// --- the list of codes ---

TGridDocsSet::TGridDocsSet(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridDocsSet"));
    setWindowTitle(QStringLiteral("Настройка 2-НДФЛ для создания заданий"));
    SetKeyFieldName(QStringLiteral("NuCode"));
    DefaultOrderBy = QStringLiteral("s.NuCode");
    TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpSort});
    SetOperations(ops);
    SetRights(ops);
}

void TGridDocsSet::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // A code can have many rows in IncDocSet, and DISTINCT shows it once. The outer join keeps a
    // code that ZpNU does not have, with an empty name.
    QStringList lines{QStringLiteral("SELECT DISTINCT"), QStringLiteral("s.NuCode,n.Name Name"),
                      QStringLiteral("FROM IncDocSet s"),
                      QStringLiteral("LEFT OUTER JOIN ZpNU n ON n.Code = s.NuCode")};
    AppendWhereAndOrder(lines);
    qSelect()->SetSql(lines);
}

void TGridDocsSet::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Код Н/У;NuCode;9"), QStringLiteral("Название;Name;40")};
}

// The four card operations are handled here with a TFormDocsSet; the rest go to the base class.
// Without a current code, changing, deleting and viewing end with false.
bool TGridDocsSet::DoOperation(int code, QVariant& key)
{
    if (code != kOpAdd && code != kOpChange && code != kOpDelete && code != kOpView)
        return TGridTools::DoOperation(code, key);
    const int nuCode = code == kOpAdd ? 0 : ReadKeyFromDataSet().toInt();
    if (code != kOpAdd && nuCode == 0)
        return false;
    TFormDocsSet card;
    try {
        // Adding is opened as a change of code 0, and the clerk then chooses the code in the card.
        card.Open(code == kOpAdd ? kOpChange : code, nuCode);
    } catch (const EAbort&) {
        return false;
    }
    const bool ok = RunModal(card) == QDialog::Accepted;
    // Ticks were written whatever the card ended with.
    key = card.NuCode();
    Reopen();
    return ok;
}

// --- the card ---

TFormDocsSet::TFormDocsSet(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDocsSet"));
    SetBaseCaption(QStringLiteral("Настройка 2-НДФЛ для создания заданий"));
    // The card's record is the code alone; the ticks are written by the pages.
    DbBound = false;
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Код Н/У"), Body());
    eNuCode_ = new TLwFldRefLookup(Body());
    eNuCode_->setObjectName(QStringLiteral("ENuCode"));
    eNuCode_->SetFieldName(QStringLiteral("NuCode"));
    eNuCode_->SetLabelControl(label);
    auto* name = new QLabel(Body());
    name->setObjectName(QStringLiteral("ENuCodeName"));
    eNuCode_->SetDisplayControl(name);
    if (TNURef* book = GetNURef())
        eNuCode_->SetRef(book);
    top->addWidget(label);
    top->addWidget(eNuCode_);
    top->addWidget(name, 1);
    layout->addLayout(top);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    // These sheets stay empty here; their lists are of the class PageFormClass gives. Only the
    // last page has its controls built in this constructor.
    for (const char* caption : {"Виды доходов", "Виды вычетов", "Стандартные вычеты"}) {
        auto* sheet = new QWidget(pages_);
        pages_->addTab(sheet, QString::fromUtf8(caption));
    }
    auto* other = new QWidget(pages_);
    other->setObjectName(QStringLiteral("PgOther"));
    auto* otherLayout = new QVBoxLayout(other);
    int index = 0;
    for (const char* caption : {"5.1. Общая сумма дохода", "5.2. Облагаемая сумма дохода",
                                "5.3. Сумма налога исчисленная", "5.4. Сумма налога удержанная"}) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), other);
        box->setObjectName(QStringLiteral("ETotal%1").arg(index));
        // QCheckBox sends clicked for the user's action and not for setChecked. The index is
        // captured by value because the loop goes on changing it.
        connect(box, &QCheckBox::clicked, this, [this, index] { TotalClicked(index); });
        totals_.append(box);
        otherLayout->addWidget(box);
        ++index;
    }
    otherLayout->addStretch();
    pages_->addTab(other, QStringLiteral("Прочее"));
    layout->addWidget(pages_, 1);
    SetPageControl(pages_);
    connect(eNuCode_, &QLineEdit::editingFinished, this, &TFormDocsSet::CodeChosen);
    resize(560, 460);
}

TFormDocsSet::~TFormDocsSet() = default;

// Gives 0 before Open has made the record, the same value as for a card without a code.
int TFormDocsSet::NuCode() const
{
    const TFldRec* field = rec_ ? rec_->FindField(QStringLiteral("NuCode")) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

// The record has to exist with its code before the other steps, since LoadTotals and
// UpdateCodeEnabled both read the code from it.
void TFormDocsSet::Open(int mode, int nuCode)
{
    rec_ = std::make_unique<TTableRec>(GetCurDatabaseName(), QStringLiteral("IncDocSet"), QStringLiteral("NuCode"));
    rec_->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(nuCode);
    InitCard(mode, rec_.get());
    pages_->setCurrentIndex(kSetPageIncomes);
    LoadTotals();
    UpdateCodeEnabled();
}

// The page of totals gets no list, as its boxes already stand on the sheet.
TPageFormClass TFormDocsSet::PageFormClass(int index) const
{
    if (index > kSetPageStdDeductions)
        return nullptr;
    return [](QWidget* owner) -> QWidget* { return new TGridIncDocSetLst(owner); };
}

void TFormDocsSet::SetupPageCard(QWidget* form, int index)
{
    if (auto* list = qobject_cast<TGridIncDocSetLst*>(form))
        list->SetKind(index);
}

// Sorting is the one operation offered, because ticks are changed by ToggleCurrent and not through
// the list's operations.
bool TFormDocsSet::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(index);
    Q_UNUSED(rec);
    ops = ActionSetOf({kOpSort});
    return InModeSet(mode, TModeSet::Edit);
}

void TFormDocsSet::SetPosted(bool on)
{
    TChildFormAvto::SetPosted(on);
    UpdateCodeEnabled();
}

void TFormDocsSet::UpdateButtons()
{
    TChildFormAvto::UpdateButtons();
    UpdateCodeEnabled();
}

// The code can be edited only in an edit mode and while it is 0 or DocSetCodeUsed does not report
// it as used. This is worked out again on posting and on each update of the buttons, so the field
// can lock once ticks exist. The totals page depends on the mode alone.
void TFormDocsSet::UpdateCodeEnabled()
{
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    bool free = edit;
    if (edit && NuCode() != 0) {
        try {
            free = !DocSetCodeUsed(NuCode());
        } catch (const std::exception& e) {
            ShowQueryError(e);
        }
    }
    eNuCode_->setEnabled(free);
    pages_->widget(kSetPageOther)->setEnabled(edit);
}

void TFormDocsSet::CodeChosen()
{
    if (!rec_)
        return;
    // Remembered so that leaving the field with the same code reloads nothing.
    const int before = NuCode();
    eNuCode_->UpdateRecordIfChanged();
    // The typed code is the code, whether or not the book resolved it yet.
    bool number = false;
    const int typed = eNuCode_->text().trimmed().toInt(&number);
    // With 0 in the record and 25 typed, the record gets 25. Text that is not a whole number
    // leaves the record as the lookup left it.
    if (number && typed != NuCode())
        rec_->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(typed);
    if (NuCode() == before)
        return;
    // Only pages whose list already exists are refreshed.
    for (int index = kSetPageIncomes; index <= kSetPageStdDeductions; ++index)
        if (ExistingPageForm(index))
            RefreshPage(index);
    LoadTotals();
}

// Shows the stored totals of the code. With code 0, or when reading fails, every box is cleared.
void TFormDocsSet::LoadTotals()
{
    QList<int> ticked;
    try {
        if (NuCode() != 0)
            ticked = DocSetItems(NuCode(), kDocSetTotal);
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    // While this is set TotalClicked returns at once, so filling the boxes cannot write ticks
    // back.
    loading_ = true;
    for (int i = 0; i < totals_.size(); ++i)
        totals_.at(i)->setChecked(ticked.contains(kTotalCodes[i]));
    loading_ = false;
}

// Writes one total at once. If the write fails or is refused, the box is set back from the stored
// state, and only a successful write goes on to PagePosted.
void TFormDocsSet::TotalClicked(int index)
{
    if (loading_)
        return;
    QCheckBox* box = totals_.at(index);
    bool written = false;
    try {
        written = SetDocSetItem(NuCode(), kTotalCodes[index], kDocSetTotal, box->isChecked());
    } catch (const std::exception& e) {
        ShowQueryError(e);
    }
    if (!written) {
        // Without a code nothing is kept: the box shows what is stored.
        LoadTotals();
        return;
    }
    PagePosted();
}

// In delete mode the rows of the code are removed here before the base class finishes. If that
// fails the base class is not called and the result is false.
bool TFormDocsSet::ApplyRec(int state, TTableRec* rec)
{
    if (Mode() == kOpDelete) {
        try {
            DeleteDocSetCode(NuCode());
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
    }
    return TChildFormAvto::ApplyRec(state, rec);
}

// --- a page of ticks ---

TGridIncDocSetLst::TGridIncDocSetLst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridIncDocSetLst"));
    SetKeyFieldName(QStringLiteral("IncKey"));
}

// The kind selects the rows in DocSetPageSql and is stored with each tick, so it has to be set
// before the list is opened.
void TGridIncDocSetLst::SetKind(int kind)
{
    kind_ = kind;
    SetSubType(QString::number(kind));
}

void TGridIncDocSetLst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    qSelect()->SetSql(DocSetPageSql(kind_, GetMasterValue().toInt()));
}

void TGridIncDocSetLst::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Исп.;Cfg.IncCode;4"), QStringLiteral("Код;Inc.Shifr;8"),
             QStringLiteral("Наименование;Inc.Name;30")};
}

// The base class runs first because the column must exist before it can be turned into a check
// box.
void TGridIncDocSetLst::RebuildColumns()
{
    TGridTools::RebuildColumns();
    if (auto* tick =
            dynamic_cast<TLwDBGridColumn*>(FindColumnByFieldName(Grid()->GridInterface(), QStringLiteral("IncCode"))))
        tick->checkBox = true;
}

// The column is recognised by its caption, so this text has to stay equal to the one in
// GetColumnDefs.
bool TGridIncDocSetLst::OnTickColumn(int column) const
{
    return column >= 0 && Grid()->model()->headerData(column, Qt::Horizontal).toString() == QStringLiteral("Исп.");
}

// Turns the current row's tick over and returns true only if it was written. A read-only list, a
// missing code or no current row leaves everything as it was.
bool TGridIncDocSetLst::ToggleCurrent()
{
    TLwDataSet* data = GetDataSet();
    const int nuCode = GetMasterValue().toInt();
    if (ReadOnly || nuCode == 0 || !data || !data->Active() || data->CurrentRow() < 0)
        return false;
    const int row = data->CurrentRow();
    const int incKey = data->RowValue(row, data->FieldIndex(QStringLiteral("IncKey"))).toInt();
    // An empty or zero IncCode counts as not ticked, so the call below stores the tick; any other
    // value makes it remove the tick.
    const bool ticked = data->RowValue(row, data->FieldIndex(QStringLiteral("IncCode"))).toInt() != 0;
    try {
        SetDocSetItem(nuCode, incKey, kind_, !ticked);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // The key is set before reopening so that the cursor can stay on the toggled row. DoChange
    // comes last, once the list shows the new state.
    SetKeyValue(incKey);
    Reopen();
    DoChange();
    return true;
}

// Toggles by the space bar or a left click on the tick column. Such an event is consumed even if
// ToggleCurrent refuses, so the grid does not act on it as well.
bool TGridIncDocSetLst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier
            && OnTickColumn(Grid()->currentIndex().column())) {
            ToggleCurrent();
            return true;
        }
    }
    // In a Qt item view mouse events arrive at the viewport and key events at the view itself,
    // hence the two watched objects.
    if (watched == Grid()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = Grid()->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && OnTickColumn(index.column())) {
            // ToggleCurrent works on the data set's current row, so both the grid and the data set
            // are moved to the clicked row first.
            Grid()->setCurrentIndex(index);
            GetDataSet()->SetCurrentRow(index.row());
            ToggleCurrent();
            return true;
        }
    }
    return TGridTools::eventFilter(watched, event);
}

} // namespace davoruz
