/*
 * Shows the payroll calculations as a list and as an edit card, both tied to two links kept in
 * TblToTbl: a child calculation and an expense item. The list joins the linked names into its own
 * query and asks the book which rows are closed, to paint them and block choosing them. The card
 * loads the links into two combo boxes when its controls are set up, and saving checks the child
 * twice: before the write and again inside the transaction that stores record and links. The
 * parent found on loading steers all later steps of the card.
 */
#include "payroll/refs/gui/zpcalcwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpcalcsref.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"

#include <QAction>
#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QLabel>

namespace {

const QString kChildCaption = QStringLiteral("Дочерний расчет");
const QString kParentCaption = QStringLiteral("Родительский расчет");

// The row joins the form only when the parent has a box layout. The new label goes back through
// the reference, since callers rename it or change its text later.
QComboBox* Row(QWidget* parent, const char* name, const char* editor, const QString& caption, QLabel*& label)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(caption, row);
    label->setMinimumWidth(130);
    auto* box = new QComboBox(row);
    box->setObjectName(QLatin1String(editor));
    layout->addWidget(label);
    layout->addWidget(box, 1);
    if (auto* body = qobject_cast<QBoxLayout*>(parent->layout()))
        body->addWidget(row);
    return box;
}

// Puts a blank line with data 0 first, so "nothing chosen" reads back as 0, then one line per row
// with column 0 as data and column 1 as text. The closer ends the query on leaving the block, so
// the caller can run the same query object for the next box.
void Fill(QComboBox* box, TLwQuery& query, const QStringList& lines, int current)
{
    box->clear();
    box->addItem(QString(), 0);
    RunQueryLines(&query, true, lines);
    {
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next())
            box->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
    }
    // findData gives -1 for an id that is not among the rows; qMax turns that into 0, the blank
    // line.
    box->setCurrentIndex(qMax(0, box->findData(current)));
}

} // namespace

// --- the list ---

TGridCalc::TGridCalc(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridCalc"));
    Grid()->OnRowColor = [this](int row, QColor& color) {
        if (IsClosedRow(row))
            color = Qt::red;
    };
    // Whether choosing is allowed depends on the current row, so the actions are worked out again
    // on each move.
    connect(DataSource(), &TLwDataSource::scrolled, this, [this] { UpdateActions(true); });
}

// Answers false for another kind of book, for no data and for a row out of range, so the colour,
// font and action code can call it unchecked.
bool TGridCalc::IsClosedRow(int row) const
{
    const auto* book = dynamic_cast<const TZpCalcsRef*>(GetRef());
    TLwDataSet* data = GetDataSet();
    if (!book || book->ClosedCalcs().isEmpty() || !data || row < 0 || row >= data->RowCount())
        return false;
    return book->IsClosed(data->RowValue(row, data->FieldIndex(QStringLiteral("ID"))).toInt());
}

QString TGridCalc::GetSelectSql()
{
    // The aliases Child and Shz come from the joins added in DoSelectGroup, and ChildName and
    // ShzName are the fields GetColumnDefs shows; the three must change together.
    return TGridSpr::GetSelectSql() + QStringLiteral(",Child.Name ChildName,Shz.Name ShzName");
}

void TGridCalc::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    const QString code = GetRef()->AliasPrefix() + GetRef()->ColumnName(QStringLiteral("code"));
    // Outer joins keep a calculation that has no links. TblToTbl is joined twice, and DstTbl tells
    // the child link from the expense item link.
    sql << QStringLiteral("LEFT OUTER JOIN TblToTbl Tbl ON Tbl.SrcID=") + code + QStringLiteral(" AND")
        << QStringLiteral("  Tbl.SrcTbl='ZpCalcs' AND") << QStringLiteral("  Tbl.DstTbl='ZpCalcs'")
        << QStringLiteral("LEFT OUTER JOIN ZpCalcs Child ON Child.ID=Tbl.DstID")
        << QStringLiteral("LEFT OUTER JOIN TblToTbl ShzTbl ON ShzTbl.SrcID=") + code + QStringLiteral(" AND")
        << QStringLiteral("  ShzTbl.SrcTbl='ZpCalcs' AND ShzTbl.DstTbl='ZpShz'")
        << QStringLiteral("LEFT OUTER JOIN ZpShz Shz ON Shz.ID = ShzTbl.DstID");
}

void TGridCalc::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines << QStringLiteral("Дочерний расчет;ChildName;15") << QStringLiteral("Статья расходов;ShzName;15");
}

QFont TGridCalc::GetRowFontStyle(int row, const QFont& base) const
{
    QFont font = TGridSpr::GetRowFontStyle(row, base);
    if (IsClosedRow(row))
        font.setBold(true);
    return font;
}

void TGridCalc::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridSpr::ActionStateChanging(action, enabled);
    // Only narrows what the base decided: an action already disabled stays so, and HasRows is
    // asked before the current row is used.
    if (enabled && HasRows() && action == FindActionByOperation(kOpSelect))
        enabled = !IsClosedRow(GetDataSet()->CurrentRow());
}

// --- the card ---

TFormZpCalc::TFormZpCalc(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormZpCalc"));
    QLabel* label = nullptr;
    eChildCode_ = Row(Body(), "PChild", "EChildCode", kChildCaption, lCalcCode_);
    lCalcCode_->setObjectName(QStringLiteral("LCalcCode"));
    eShzCode_ = Row(Body(), "PShzCode", "EShzCode", QStringLiteral("Статья расходов"), label);
    label->setObjectName(QStringLiteral("LShzCode"));
}

// 0 stands for a record without a key yet: no record, no ID field or a null ID.
int TFormZpCalc::Key() const
{
    const TFldRec* key = GetRec() ? GetRec()->FindField(QStringLiteral("ID")) : nullptr;
    return key && !key->IsNull() ? key->GetAsInteger() : 0;
}

void TFormZpCalc::SetupControls()
{
    TFormRef::SetupControls();
    if (GetRec())
        FillChoices();
}

void TFormZpCalc::FillChoices()
{
    TLwQuery query(GetRec()->DatabaseName());
    const int key = Key();
    // A record without a key has no links to read, so both boxes start blank and the parent is 0.
    const TCalcLinks links = key != 0 ? ReadCalcLinks(query, key) : TCalcLinks{};
    parent_ = links.parent;
    // A child shows its parent; the calculation itself is never offered.
    lCalcCode_->setText(parent_ != 0 ? kParentCaption : kChildCaption);
    // AND binds before OR, so the parent is listed even when marked deleted. For key 7 with parent
    // 3 the condition reads ID <> 7 AND COALESCE(Del,0)=0 OR ID=3.
    Fill(eChildCode_, query,
         {QStringLiteral("SELECT ID, Name FROM ZpCalcs"),
          QStringLiteral("WHERE ID <> ") + SqlInt(key) + QStringLiteral(" AND COALESCE(Del,0)=0")
              + (parent_ != 0 ? QStringLiteral(" OR ID=") + SqlInt(parent_) : QString()),
          QStringLiteral("ORDER BY Name")},
         parent_ != 0 ? parent_ : links.child);
    Fill(eShzCode_, query,
         {QStringLiteral("SELECT ID, Name FROM ZpShz"),
          QStringLiteral("WHERE COALESCE(Del,0)=0 OR ID=") + SqlInt(links.expenseItem),
          QStringLiteral("ORDER BY Name")},
         links.expenseItem);
    const bool edits = InModeSet(Mode(), TModeSet::Edit);
    // With a parent, the box shows that parent and not a child, so it stays locked even in the
    // edit modes.
    eChildCode_->setEnabled(edits && parent_ == 0);
    eShzCode_->setEnabled(edits);
}

bool TFormZpCalc::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    // There is no child choice to check when the card does not edit or the box shows a parent.
    if (!GetRec() || !InModeSet(Mode(), TModeSet::Edit) || parent_ != 0)
        return true;
    TLwQuery query(GetRec()->DatabaseName());
    const QString refusal = CheckChildCalc(query, Key(), eChildCode_->currentData().toInt());
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    eChildCode_->setFocus();
    return false;
}

bool TFormZpCalc::ApplyRec(int state, TTableRec* rec)
{
    // Without a bound database or a record there are no links to write, so the base does all the
    // work.
    if (!DbBound || !rec)
        return TFormRef::ApplyRec(state, rec);
    const bool keepsLinks = Mode() == kOpAdd || Mode() == kOpChange || Mode() == kOpCopy;
    // The calculation and its links are one change; the child is checked
    // again under its lock, so two users cannot give it two parents.
    PgTransaction transaction(rec->GetDatabase()->Connection());
    if (!TFormRef::ApplyRec(state, rec))
        return false;
    // In other modes, such as deleting, only the base's change is committed and the links are not
    // written here.
    if (!keepsLinks) {
        transaction.Commit();
        return true;
    }
    try {
        TLwQuery query(rec->DatabaseName());
        // The ID is taken from the record after the base has applied it, not from Key(), which
        // gives 0 while a new record has no ID.
        const int key = rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
        // For a child calculation the box holds its parent's id; 0 is passed so that the parent is
        // not stored as its child.
        const int child = parent_ != 0 ? 0 : eChildCode_->currentData().toInt();
        const QString refusal = parent_ != 0 ? QString() : CheckChildCalc(query, key, child);
        if (!refusal.isEmpty()) {
            ShowMessage(refusal);
            return false;
        }
        WriteCalcLinks(query, key, eShzCode_->currentData().toInt(), child);
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// The lists and cards are created by these text names, so a name must stay the same as the one the
// book asks for.
void RegisterZpCalcWindows()
{
    RegisterRefListClass(QStringLiteral("TGridCalc"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridCalc(owner); });
    RegisterRefCardClass(QStringLiteral("TFormZpCalc"),
                         [](QWidget* owner) -> TFormRef* { return new TFormZpCalc(owner); });
}
