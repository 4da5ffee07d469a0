/*
 * Lets users' rights to change branches be listed, edited in a card and spelled out branch by
 * branch. The list, TGridCouHdrRights, opens TFormCouHdrRights as its card, and the card makes
 * TGridCouLstRights as its page 0. The page takes the right's key as its master value and writes
 * each tick to CouLstRights at once, through the card's own query. Because of that, ResetCouRights
 * is called both after a card closes and after each tick.
 */
#include "payroll/refs/gui/courights.h"

#include "libmain/books/usrref.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>

namespace {

// Without a branch book in the current database the page's query still needs a table to read,
// hence the fixed name.
QString BranchTable()
{
    TCustomRef* book = CurRefOf(kCouRefNumber);
    return book ? book->GetTableName() : QStringLiteral("LwReg");
}

// The grid's column showing the field, or null.
TLwDBGridColumn* ColumnOfField(TLwDBGrid* grid, const QString& field)
{
    TLwDBGridModel* model = grid->GridModel();
    for (int i = 0; i < model->ColumnCount(); ++i)
        if (TLwDBGridColumn* column = model->Column(i); column->fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

} // namespace

// --- the list of users' rights ---

TGridCouHdrRights::TGridCouHdrRights(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCouHdrRights"));
    setWindowTitle(QStringLiteral("Доступы к изменению филиалов"));
    TActionSet ops = ActionSetOf({kOpAdd, kOpChange, kOpDelete, kOpView, kOpFilter, kOpSort});
    SetRights(ops);
    SetOperations(ops);
    CardClass = CardClassOf<TFormCouHdrRights>();
    SetKeyFieldName(QStringLiteral("Id"));
    DefaultOrderBy = QStringLiteral("UsrName");
    // Only the displayed text is replaced; the field's value remains the number.
    qSelect()->SetOnGetText(QStringLiteral("Kind"), [](const TLwField& field, QString& text, bool) {
        text = GetCouRightsKindName(field.AsInteger());
    });
    Grid()->OnRowFont = [this](int row, QFont& font) {
        TLwDataSet* data = GetDataSet();
        // Del comes from the user's row, so bold marks a right whose user is deleted. An index of
        // -1 (no data or no such column) leaves the row in normal weight.
        const int index = data ? data->FieldIndex(QStringLiteral("Del")) : -1;
        font.setBold(index >= 0 && data->RowValue(row, index).toInt() != 0);
    };
}

std::unique_ptr<TTableRec> TGridCouHdrRights::CreateDataRecord()
{
    // The list's query joins two tables; the record names the one the card writes, with its key.
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("CouHdrRights"), QStringLiteral("Id"));
}

void TGridCouHdrRights::InitFilter()
{
    TGridTools::InitFilter();
    TDBFlt* filter = GetFilter();
    // Fields that are already there are kept, so a repeated call does not add the pair twice.
    if (filter->Count() > 0)
        return;
    AddFltString(filter, nullptr, 0, TFltStrOptions(fsoUpCase | fsoSubMStr), QStringLiteral("Usr.Comm"), QString(),
                 QStringLiteral("Пользователь"), QStringLiteral("FltUsrName"));
    auto* deleted = new TFltBoolean(filter);
    PlaceFltField(deleted, filter, nullptr, QStringLiteral("Usr.Del"), QString(), QStringLiteral("Удаленные"),
                  QStringLiteral("FltDel"), filter->Count());
}

void TGridCouHdrRights::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The left join keeps a right whose user is missing from UsrList, showing it without a name.
    // The alias UsrName is also what the default order and the column definition refer to, so the
    // three must change together.
    QStringList lines{QStringLiteral("SELECT"), QStringLiteral("Hdr.Id,Hdr.Kind,Usr.Del,"),
                      QStringLiteral("Hdr.UsrCode,Usr.Comm UsrName"), QStringLiteral("FROM CouHdrRights Hdr"),
                      SqlLeftJoin(QStringLiteral("UsrList Usr"), QStringLiteral("Usr.UsrCode=Hdr.UsrCode"))};
    const QString where = GetWhereClause();
    if (!where.isEmpty())
        lines.append(where);
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines.append(order);
    qSelect()->SetSql(lines);
}

void TGridCouHdrRights::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Пользователь;UsrName;20"), QStringLiteral("Тип доступа;Kind;12")};
}

void TGridCouHdrRights::RebuildColumns()
{
    TGridTools::RebuildColumns();
    // The kind is a number shown as its name: it reads as text.
    if (TLwDBGridColumn* kind = ColumnOfField(Grid(), QStringLiteral("Kind")))
        kind->alignment = Qt::AlignLeft;
}

void TGridCouHdrRights::AfterCard(bool result, int code)
{
    TGridTools::AfterCard(result, code);
    // Done whatever the card returned: its page writes branches immediately, so they may have
    // changed even when the card itself was cancelled.
    ResetCouRights();
}

// --- the card of one user's rights ---

TFormCouHdrRights::TFormCouHdrRights(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormCouHdrRights"));
    SetBaseCaption(QStringLiteral("Доступы к изменению филиалов"));
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* lUser = new QLabel(QStringLiteral("Пользователь"), top);
    eUsrCode_ = new TLwFldRefLookup(top);
    eUsrCode_->setObjectName(QStringLiteral("EUsrCode"));
    eUsrCode_->SetFieldName(QStringLiteral("UsrCode"));
    eUsrCode_->SetLabelControl(lUser);
    auto* userName = new QLabel(top);
    userName->setObjectName(QStringLiteral("EUsrCodeName"));
    eUsrCode_->SetDisplayControl(userName);
    auto* lKind = new QLabel(QStringLiteral("Тип доступа"), top);
    eKind_ = new TFldComboBox(top);
    eKind_->setObjectName(QStringLiteral("EKind"));
    eKind_->SetFieldName(QStringLiteral("Kind"));
    eKind_->SetIsNumeric(true);
    QStringList kinds;
    // Each choice pairs the name shown with the number stored, in the form "name;1". A further
    // kind would need this limit and the visible item count raised.
    for (int kind = 0; kind <= 2; ++kind)
        kinds << GetCouRightsKindName(kind) + u';' + QString::number(kind);
    eKind_->SetChoiceList(kinds);
    eKind_->setMaxVisibleItems(3);
    lKind->setBuddy(eKind_);
    grid->addWidget(lUser, 0, 0);
    grid->addWidget(eUsrCode_, 0, 1);
    grid->addWidget(userName, 0, 2);
    grid->addWidget(lKind, 1, 0);
    grid->addWidget(eKind_, 1, 1);
    layout->addWidget(top);
    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("Pages"));
    auto* sheet = new QWidget(pages_);
    sheet->setObjectName(QStringLiteral("PageCou"));
    pages_->addTab(sheet, QStringLiteral("Доступы"));
    layout->addWidget(pages_, 1);
    SetPageControl(pages_);
    // A right is written when the user confirms it: its user is required
    // and may hold one right only, so nothing is inserted in advance.
    NoBeginEdit = true;
    resize(460, 420);
}

int TFormCouHdrRights::BeginEdit(int mode, TTableRec* rec)
{
    // A right that exists is held while the card changes it: the page
    // writes the user's branches at once, and two administrators on one
    // user's right would overwrite each other unseen. A new right is
    // inserted only when confirmed, so there is nothing to hold yet.
    if (!InModeSet(mode, TModeSet::Change) && !InModeSet(mode, TModeSet::Delete))
        return TChildFormAvto::BeginEdit(mode, rec);
    LockEnabled = true;
    // The constructor's setting is lifted for this one call so that the base class begins the edit
    // and takes the lock. It is put back whatever the result, so that a right added later on the
    // same card is again not inserted in advance.
    NoBeginEdit = false;
    const int result = TChildFormAvto::BeginEdit(mode, rec);
    NoBeginEdit = true;
    return result;
}

TPageFormClass TFormCouHdrRights::PageFormClass(int index) const
{
    // Page 0 is the sheet added in the constructor; other indexes are left to the base class.
    if (index != 0)
        return TChildFormAvto::PageFormClass(index);
    return [](QWidget* owner) -> QWidget* { return new TGridCouLstRights(owner); };
}

void TFormCouHdrRights::SetCheckRequired(bool on)
{
    eUsrCode_->Required = on;
}

void TFormCouHdrRights::BindControls()
{
    if (TCustomRef* users = CurRefOf(kUsrRefNumber))
        eUsrCode_->SetRef(users);
    TChildFormAvto::BindControls();
}

// --- the page of branches ---

TGridCouLstRights::TGridCouLstRights(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridCouLstRights"));
    setWindowTitle(QStringLiteral("Доступы к филиалам"));
}

// The requested operations are dropped and the base class gets an empty set: branches here are not
// added, changed or deleted as records, they are only ticked through ToggleCurrent.
void TGridCouLstRights::SetOperations(const TActionSet& operations)
{
    Q_UNUSED(operations);
    TGridTools::SetOperations(TActionSet());
}

void TGridCouLstRights::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // A branch not marked deleted appears whether or not the right lists it. The HdrCode test has
    // to stand in the join: in WHERE it would drop the branches without a match, and they could no
    // longer be ticked. If right 12 lists branches 3 and 5, those two rows get '*' in Chg and the
    // others a blank.
    qSelect()->SetSql({QStringLiteral("SELECT"), QStringLiteral("Ref.Id,"),
                       QStringLiteral("CASE WHEN COALESCE(Lst.Id,0)<>0 THEN '*' ELSE ' ' END Chg,"),
                       QStringLiteral("Ref.Name RefName"),
                       QStringLiteral("FROM ") + BranchTable() + QStringLiteral(" Ref"),
                       QStringLiteral("LEFT OUTER JOIN CouLstRights Lst ON Lst.CouCode=Ref.Id AND Lst.HdrCode=")
                           + SqlInt(GetMasterValue().toInt()),
                       QStringLiteral("WHERE COALESCE(Ref.Del,0)=0"), QStringLiteral("ORDER BY Ref.Id")});
}

void TGridCouLstRights::GetColumnDefs(QStringList& lines)
{
    lines = {QStringLiteral("Тип;RefName;15"), QStringLiteral("Изменение;Chg;10")};
}

// Flips the current row's branch for the card's right. It returns false, with nothing written,
// when the grid is read-only, no row is current, or the right has no key yet.
bool TGridCouLstRights::ToggleCurrent()
{
    TLwDataSet* data = GetDataSet();
    // A right not saved yet has no key to list branches under.
    if (ReadOnly || !data || data->CurrentRow() < 0 || !MasterRec() || GetMasterValue().toInt() == 0)
        return false;
    const int row = data->CurrentRow();
    const int cou = data->RowValue(row, data->FieldIndex(QStringLiteral("Id"))).toInt();
    // The state comes from the row as the grid last read it, using the mark that PrepareQuery
    // selects.
    const bool listed = data->RowValue(row, data->FieldIndex(QStringLiteral("Chg"))).toString().trimmed() == u'*';
    const QString hdr = SqlInt(GetMasterValue().toInt());
    // The delete runs in both directions. For a listed branch it is the whole change; for an
    // unlisted one it first removes a row that may have been added since the grid was read, so the
    // insert does not leave two.
    QStringList lines{QStringLiteral("DELETE FROM CouLstRights"), QStringLiteral("WHERE HdrCode=") + hdr,
                      QStringLiteral("AND CouCode=") + SqlInt(cou) + u';'};
    if (!listed)
        lines << QStringLiteral("INSERT INTO CouLstRights(") << QStringLiteral("HdrCode,CouCode")
              << QStringLiteral(") VALUES (") << hdr + u',' + SqlInt(cou) << QStringLiteral(")");
    // On the card's connection, inside whatever the card holds open.
    RunQueryLines(&MasterRec()->Query(), false, lines);
    MasterRec()->Query().Close();
    // The toggled branch is named as the key before reopening, so that the grid can return to its
    // row.
    SetKeyValue(cou);
    SetKeyFieldName(QStringLiteral("Id"));
    Reopen();
    ResetCouRights();
    return true;
}

void TGridCouLstRights::RebuildColumns()
{
    TGridTools::RebuildColumns();
    // The base class has to build the columns first, since it is the finished column that is
    // altered here.
    if (TLwDBGridColumn* change = ColumnOfField(Grid(), QStringLiteral("Chg")))
        change->checkBox = true;
}

bool TGridCouLstRights::OnChangeColumn(int column) const
{
    // The column is recognised by its caption, so this text must stay equal to the one in
    // GetColumnDefs. If only one of them changed, neither the space bar nor the mouse would toggle
    // a branch.
    TLwDataSet* data = GetDataSet();
    return data && column >= 0
           && Grid()->model()->headerData(column, Qt::Horizontal).toString() == QStringLiteral("Изменение");
}

bool TGridCouLstRights::eventFilter(QObject* watched, QEvent* event)
{
    // Only a plain space counts; with Shift or Ctrl held the key goes on to the base class.
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier
            && OnChangeColumn(Grid()->currentIndex().column())) {
            ToggleCurrent();
            return true; // the key is consumed, changed or not
        }
    }
    // In a Qt item view mouse events arrive at the viewport, not at the view, which is why this
    // test differs from the one for keys. The viewport's coordinates are also the ones indexAt
    // expects.
    if (watched == Grid()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = Grid()->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && OnChangeColumn(index.column())) {
            Grid()->setCurrentIndex(index);
            // ToggleCurrent works on the dataset's current row, not on the grid's index. Without
            // this line a click could change the branch that was current before. The dataset is
            // known to exist, as OnChangeColumn returns false without one.
            GetDataSet()->SetCurrentRow(index.row());
            ToggleCurrent();
            return true;
        }
    }
    return TGridTools::eventFilter(watched, event);
}

void ShowCouRights(QWidget* mainForm)
{
    auto* list = new TGridCouHdrRights(mainForm);
    // The window deletes itself on closing, so the pointer is not kept here.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->IsChild = true;
    list->Execute();
}
