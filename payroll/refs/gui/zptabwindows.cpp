/*
 * Provides the list of grade table versions, the card of one version and the list and card of its
 * bands. The version card embeds the band grid and ties it to the header's ID, so the header row
 * must exist before bands are added: the list writes it for a copy, and the card's BeginEdit
 * arranges it for a new version. Changes to bands set a flag in the card, and ApplyRec combines it
 * with a comparison of the header fields to decide whether the record is stamped.
 * RegisterTabWindows makes the list and the version card available by name.
 */
#include "payroll/refs/gui/zptabwindows.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/gradepercent.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/shortnames.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/refs/zptabref.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kAmountFormat = QStringLiteral("0.00;; ");

// Null and empty count as a default Currency, and a value that already is one is returned without
// a detour through text. Other types are parsed from their text form.
Currency MoneyValue(const QVariant& v)
{
    if (VarIsEmptyOrNull(v))
        return Currency();
    if (VarHolds<Currency>(v))
        return v.value<Currency>();
    return Currency::Parse(v.toString());
}

// The edit is bound to its record field by name, and the label is its buddy, so a shortcut in the
// caption would move the focus to it. The edit takes the row's spare width.
TFldEdit* AmountEdit(QWidget* parent, QBoxLayout* row, const QString& caption, const char* name, const char* field)
{
    auto* label = new QLabel(caption, parent);
    auto* edit = new TFldEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QLatin1String(field));
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, 1);
    return edit;
}

// Viewing is allowed in every case. Changing the bands needs both an editing mode of the card and
// the user's right to lists and grade tables.
TActionSet LineActions(bool edit)
{
    TActionSet ops;
    ops.set(kOpView);
    if (edit && ZpRights().Value(TZpRights::ListsAndGradeTables))
        for (int code : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
            ops.set(size_t(code));
    return ops;
}

} // namespace

// --- the list of versions ---

TGridTabRef_::TGridTabRef_(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridTabRef"));
}

// GetSelectSql and GetColumnDefs both ask this, so the column is shown exactly when it is
// selected.
bool TGridTabRef_::HasNotMin()
{
    // Older databases have no such column; the record reads the table's own.
    const TCustomRef* book = GetRef();
    return book && book->Rec && book->Rec->FindField(QStringLiteral("NotMin"));
}

QString TGridTabRef_::GetSelectSql()
{
    const QString p = GetRef()->AliasPrefix();
    QString sql = TGridSpr::GetSelectSql() + QStringLiteral(",") + p + QStringLiteral("InpDate");
    if (HasNotMin())
        sql += QStringLiteral(",") + p + QStringLiteral("NotMin");
    return sql;
}

void TGridTabRef_::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    lines << QStringLiteral("Дата ввода;InpDate;10");
    if (HasNotMin())
        lines << QStringLiteral("Не вычитать мин;NotMin;5");
}

void TGridTabRef_::BeforeOperation(int& code, QVariant& key)
{
    // Taken before the base call, which gets the key by reference and may replace it; the bands
    // are later copied from this version.
    const int source = key.toInt();
    TGridSpr::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    // The code is tested after the base call, since that can change it as well.
    if (code != kOpCopy || !rec)
        return;
    // The copy is a version of today, written with the source's bands before
    // its card opens; cancelling the card removes both.
    try {
        PgTransaction transaction(rec->GetDatabase()->Connection());
        rec->FieldByName(QStringLiteral("InpDate"))->SetAsDateTime(Today());
        // The header is inserted first because the bands need its ID, which is read only
        // afterwards. On failure kOpNone calls the operation off, and leaving without Commit keeps
        // the header from staying behind without its bands.
        if (!rec->Insert()) {
            code = kOpNone;
            return;
        }
        TLwQuery query(rec->DatabaseName());
        CopyGradeTableLines(query, source, rec->FieldByName(QStringLiteral("ID"))->GetAsInteger());
        transaction.Commit();
    } catch (const std::exception& e) {
        ShowMessage(QString::fromUtf8(e.what()));
        code = kOpNone;
    }
}

// --- the bands ---

TGridBTab::TGridBTab(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridBTab"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormBTab>();
    DefaultOrderBy = QStringLiteral("minsum");
}

std::unique_ptr<TTableRec> TGridBTab::CreateDataRecord()
{
    return std::make_unique<TZpBTabRec>();
}

void TGridBTab::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // Only the bands of the current header are read; a missing master value reads as 0.
    // BeforeOperation takes the last row for the highest band, so it depends on the order by
    // minsum.
    qSelect()->SetSql({QStringLiteral("SELECT ID, HdrCode, minsum, maxsum, prc, fixsum"), QStringLiteral("FROM ZPLTab"),
                       QStringLiteral("WHERE HdrCode = ") + SqlInt(GetMasterValue().toInt()),
                       QStringLiteral("ORDER BY minsum")});
}

void TGridBTab::DoAfterOpen()
{
    TGridTools::DoAfterOpen();
    SetCurrencyDisplayFormat(*qSelect(), kAmountFormat);
}

void TGridBTab::GetColumnDefs(QStringList& lines)
{
    // The list is assigned and not extended, so definitions already in it are dropped.
    lines = QStringList{QStringLiteral("Минимум;minsum;14"), QStringLiteral("Максимум;maxsum;14"),
                        QStringLiteral("Процент;prc;9"), QStringLiteral("Фикс.величина;fixsum;14")};
}

// Fills in a new band before its card opens. HdrCode is set in any case, so the first band of a
// version gets its header but no proposed amounts. If the last band ends at 20000, the new one
// gets minsum 20000, and its fixsum is worked out from that amount and the last band's prc.
void TGridBTab::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (code != kOpAdd || !rec)
        return;
    rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(GetMasterValue().toInt());
    TLwDataSet* data = GetDataSet();
    if (!data || data->RowCount() == 0)
        return;
    // A new band starts at the top of the last one, with the value the last
    // one gives there as its fixed part.
    const int last = data->RowCount() - 1;
    // This also moves the list's cursor, so the last band is the current row when the card opens.
    data->SetCurrentRow(last);
    const Currency top = MoneyValue(data->RowValue(last, data->FieldIndex(QStringLiteral("maxsum"))));
    const double prc = VarToNumber(data->RowValue(last, data->FieldIndex(QStringLiteral("prc"))));
    rec->FieldByName(QStringLiteral("minsum"))->SetAsCurrency(top);
    rec->FieldByName(QStringLiteral("fixsum"))->SetAsCurrency(PercentOfAmount(top, PercentMicro(prc)));
}

TFormBTab::TFormBTab(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormBTab"));
    SetBaseCaption(QStringLiteral("Разряд"));
    NoBeginEdit = true;
    auto* layout = new QVBoxLayout(Body());
    auto* range = new QGroupBox(QStringLiteral("Для значения"), Body());
    auto* rangeRow = new QHBoxLayout(range);
    // The four edits carry the names of the fields selected in TGridBTab, which is how values and
    // controls find each other.
    eMinSum_ = AmountEdit(range, rangeRow, QStringLiteral("от"), "EMinSum", "minsum");
    eMaxSum_ = AmountEdit(range, rangeRow, QStringLiteral("до"), "EMaxSum", "maxsum");
    auto* take = new QGroupBox(QStringLiteral("Взять"), Body());
    auto* takeRow = new QHBoxLayout(take);
    ePrc_ = AmountEdit(take, takeRow, QStringLiteral("процент"), "EPrc", "prc");
    eFixSum_ = AmountEdit(take, takeRow, QStringLiteral("+ фикс. значение"), "EFixSum", "fixsum");
    layout->addWidget(range);
    layout->addWidget(take);
    layout->addStretch(1);
}

// --- the version card ---

TFormHTab::TFormHTab(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormHTab"));
    NoBeginEdit = false;
    auto* layout = qobject_cast<QVBoxLayout*>(Body()->layout());
    auto* dateRow = new QWidget(Body());
    auto* dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    auto* dateLabel = new QLabel(QStringLiteral("Дата ввода:"), dateRow);
    eInpDate_ = new TDateEdit(dateRow);
    eInpDate_->setObjectName(QStringLiteral("EInpDate"));
    eInpDate_->SetFieldName(QStringLiteral("inpdate"));
    eInpDate_->Required = true;
    dateLabel->setBuddy(eInpDate_);
    dateLayout->addWidget(dateLabel);
    dateLayout->addWidget(eInpDate_);
    dateLayout->addStretch(1);
    eNotMin_ = new TFldCheckBox(Body());
    eNotMin_->setObjectName(QStringLiteral("ENotMin"));
    eNotMin_->setText(QStringLiteral("Не вычитать минимальное значение при расчете"));
    eNotMin_->SetFieldName(QStringLiteral("NotMin"));
    lUser_ = new QLabel(Body());
    lUser_->setObjectName(QStringLiteral("LUser"));
    pGrid_ = new QWidget(Body());
    pGrid_->setObjectName(QStringLiteral("pGrid"));
    auto* gridLayout = new QVBoxLayout(pGrid_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // Before the stretch the reference card ends with.
    const int at = layout->count() - 1;
    layout->insertWidget(at, dateRow);
    layout->insertWidget(at + 1, eNotMin_);
    layout->insertWidget(at + 2, pGrid_, 10);
    layout->insertWidget(at + 3, lUser_);
    resize(560, 420);
}

// A missing record or field gives an empty string, so callers need no check for older tables.
// Because the text is trimmed, blanks at the ends do not count as a change when ApplyRec compares
// it with the values at opening.
QString TFormHTab::Field(const char* name) const
{
    const TFldRec* field = GetRec() ? GetRec()->FindField(QLatin1String(name)) : nullptr;
    return field ? field->GetAsString().trimmed() : QString();
}

int TFormHTab::BeginEdit(int mode, TTableRec* rec)
{
    // The version is there before it is saved, so that its bands have a
    // header; a copy was written by the list already.
    NoBeginEdit = false;
    // For a copy BeforeOperation has already inserted the row, so it must not be inserted a second
    // time here.
    LockWithoutInsert = mode == kOpCopy;
    if (rec && mode == kOpAdd) {
        // A new row is written before the user has typed anything, so an empty code and today's
        // date are put in ahead of the base call. Values that are already set are kept.
        if (TFldRec* shifr = rec->FindField(QStringLiteral("Shifr")); shifr && shifr->IsNull())
            shifr->SetAsString(QString());
        if (TFldRec* date = rec->FindField(QStringLiteral("InpDate")); date && date->IsNull())
            date->SetAsDateTime(Today());
    }
    return TChildFormAvto::BeginEdit(mode, rec);
}

void TFormHTab::PrepareRec()
{
    TFormRef::PrepareRec();
    // These are the values ApplyRec later compares with; they have to be taken before the user can
    // edit. The band flag is cleared at the same point, so changes from an earlier record do not
    // carry over.
    shifrAtOpen_ = Field("Shifr");
    nameAtOpen_ = Field("Name");
    dateAtOpen_ = Field("InpDate");
    linesChanged_ = false;
    OpenLines();
}

void TFormHTab::OpenLines()
{
    if (!GetRec())
        return;
    // The grid is created and docked once; later calls only give it the new record, mode and
    // operations.
    if (!lines_) {
        lines_ = new TGridBTab(this);
        lines_->Dock(pGrid_);
        pGrid_->layout()->addWidget(lines_);
        lines_->SetHostForm(this);
        lines_->SetSubType(QStringLiteral("FHTab"));
        // The callback only notes that a band has changed; whether this leads to a stamp is
        // decided when the card is saved.
        lines_->OnChange = [this](TFormDataSet*) {
            linesChanged_ = true;
            PagePosted();
        };
    }
    TActionSet ops;
    GetPageActions(lines_, 0, ops, GetRec(), Mode());
    // Mode, operations and master record are set before Execute, because the band query takes the
    // header's ID from the master record.
    lines_->ReadOnly = !InModeSet(Mode(), TModeSet::Edit);
    lines_->SetOperations(ops);
    lines_->SetMasterFieldName(QStringLiteral("ID"));
    lines_->SetMasterRecord(GetRec());
    lines_->Execute();
}

bool TFormHTab::GetPageActions(QWidget* form, int index, TActionSet& ops, TTableRec* rec, int mode)
{
    Q_UNUSED(form);
    Q_UNUSED(index);
    Q_UNUSED(rec);
    const bool edit = InModeSet(mode, TModeSet::Edit);
    // The operations and the result both follow from the mode alone, so the answer is the same for
    // every page and record.
    ops = LineActions(edit);
    return edit;
}

void TFormHTab::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    // Tables without this column have nothing for the box to edit, so it is hidden there.
    eNotMin_->setVisible(rec && rec->FindField(QStringLiteral("NotMin")));
    if (!rec)
        return;
    TLwQuery query(rec->DatabaseName());
    const TFldRec* user = rec->FindField(QStringLiteral("UsrCode"));
    const TFldRec* date = rec->FindField(QStringLiteral("ChgDate"));
    // A version with no user or change date is passed as 0 and an empty date.
    lUser_->setText(GetUserEmpName(query, Mode(), user && !user->IsNull() ? user->GetAsInteger() : 0,
                                   date && !date->IsNull() ? date->GetAsDateTime() : TDateTime()));
}

void TFormHTab::ApplyModeToControls()
{
    TFormRef::ApplyModeToControls();
    // Undoes any disabling by the base call, so the bands can be scrolled and opened while the
    // card is only being viewed. Editing them is still held back by ReadOnly and the operations
    // set in OpenLines.
    pGrid_->setEnabled(true);
    // The code needs more than an editing mode: the user must also have the right to the
    // calculation settings.
    EnableControl(EShifr(), InModeSet(Mode(), TModeSet::Edit) && ZpRights().GetCalcSettings());
}

// The checks run one after another and stop at the first that fails: the code and date pair, then
// the short name, then the clash with a task parameter. They apply to adding, changing and
// copying; other modes pass once the base agrees.
bool TFormHTab::CanSave()
{
    if (!TFormRef::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !(Mode() == kOpAdd || Mode() == kOpChange || Mode() == kOpCopy))
        return true;
    // Passed to both database checks so that they can tell this version, whose row is already
    // there, from the others.
    const int id = rec->FieldByName(QStringLiteral("ID"))->GetAsInteger();
    const QString shifr = Field("Shifr");
    const TFldRec* date = rec->FindField(QStringLiteral("InpDate"));
    TLwQuery query(rec->DatabaseName());
    if (GradeTableDateTaken(query, id, shifr, date && !date->IsNull() ? date->GetAsDateTime() : TDateTime())) {
        ShowMessage(QStringLiteral("Уже есть таблица с таким шифром и датой."));
        return false;
    }
    if (!CheckShortName(query, id, shifr, 2))
        return false;
    if (IsTaskParameterName(shifr)) {
        ShowMessage(QStringLiteral("Шифр совпадает с именем параметра Н/У"));
        return false;
    }
    return true;
}

// Decides whether this write stamps the record. A new or copied version is stamped in any case; a
// changed one only if a band was changed or the code, name or date differs from the value at
// opening. Changing Name from "А" to "Б" stamps, while opening a version for change and saving it
// untouched does not.
bool TFormHTab::ApplyRec(int state, TTableRec* rec)
{
    auto* stamped = dynamic_cast<TLogRecCustom*>(rec);
    if (stamped && InModeSet(state, TModeSet::Change)) {
        const bool isNew = Mode() == kOpAdd || Mode() == kOpCopy;
        const bool headerChanged =
            Mode() == kOpChange
            && (Field("Shifr") != shifrAtOpen_ || Field("Name") != nameAtOpen_ || Field("InpDate") != dateAtOpen_);
        stamped->Stamping = isNew || linesChanged_ || headerChanged;
    }
    const bool written = TFormRef::ApplyRec(state, rec);
    // The flag is meant for this one write, so it is cleared whether the write succeeded or not.
    if (stamped)
        stamped->Stamping = false;
    return written;
}

// Must run before a reference asks for either window by its class name. The strings are the lookup
// keys, so renaming a class here does not change them, and each factory hands the owner on as the
// Qt parent.
void RegisterTabWindows()
{
    RegisterRefListClass(QStringLiteral("TGridTabRef_"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridTabRef_(owner); });
    RegisterRefCardClass(QStringLiteral("TFormHTab"), [](QWidget* owner) -> TFormRef* { return new TFormHTab(owner); });
}
