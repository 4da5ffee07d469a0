/*
 * Runs an editor that offers the rows of a dataset in a pop-up table and keeps the key of the row
 * taken for the bound record. DropDown opens the dataset if needed, sizes the columns from the
 * measured texts, binds the list and highlights the row that fits the editor's key or text. List
 * and editor share the dataset's cursor: moving the highlight moves the cursor, and CloseUp reads
 * text and key from the row under it. The key changes through SetKeyValue, and Validate writes
 * either the key or the typed text to the record.
 */
#include "libmain/comp/lwflddblookup.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/datasource.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/variants.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Names are trimmed and blank parts dropped, so "A; ;B;" gives A and B.
QStringList SplitNames(const QString& names)
{
    QStringList list;
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            list.append(n.trimmed());
    return list;
}

} // namespace

// --- TPopupDataList_ ---

TPopupDataList_::TPopupDataList_(TLwFldDBLookupCustom* editor)
    : QTableView(editor), Clock(SteadyClockMs), editor_(editor), model_(new TLwDBGridModel(this))
{
    // The window must not take the focus: the editor closes the list without accepting as soon as
    // it loses the focus itself.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setModel(model_);
    hide();
}

void TPopupDataList_::SetListFields(const QString& names, const QHash<QString, int>& displayWidths)
{
    model_->BeginColumnsUpdate();
    model_->ClearColumns();
    const int digit = QFontMetrics(font()).horizontalAdvance(u'0');
    for (const QString& name : SplitNames(names)) {
        TLwDBGridColumn* c = model_->AddColumn();
        c->fieldName = name;
        // Widths are looked up by upper-case name, with 8 characters for a field not measured.
        // With a digit 7 pixels wide, 10 characters give 7 * 10 + 4 = 74.
        c->width = digit * displayWidths.value(name.toUpper(), 8) + 4;
    }
    model_->EndColumnsUpdate();
    for (int i = 0; i < model_->ColumnCount(); ++i)
        setColumnWidth(i, model_->Column(i)->width);
}

void TPopupDataList_::SetListSource(TLwDataSource* source)
{
    model_->SetDataSource(source);
    // The view's header holds the widths shown, not the model, so they are applied again once the
    // source has changed.
    for (int i = 0; i < model_->ColumnCount(); ++i)
        setColumnWidth(i, model_->Column(i)->width);
}

void TPopupDataList_::ShowRow(int row)
{
    if (row < 0) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    // The column is kept within the columns present: with three columns a SearchColumn of 5
    // becomes 2.
    const QModelIndex index = model_->index(row, qBound(0, SearchColumn, qMax(0, model_->columnCount() - 1)));
    setCurrentIndex(index);
    scrollTo(index);
}

void TPopupDataList_::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TLwDataSet* data = model_->DataSet();
    // Moves the dataset's cursor along with the highlight, which is how CloseUp later finds the
    // chosen row. An invalid index leaves the cursor alone, and a row that is already current is
    // not set again.
    if (current.isValid() && data && data->Active() && data->CurrentRow() != current.row())
        data->SetCurrentRow(current.row());
}

void TPopupDataList_::keyPressEvent(QKeyEvent* event)
{
    const QString t = event->text();
    // Only a single printable character without Ctrl or Alt counts as search input; other keys,
    // such as the arrows, go on to the table.
    if (t.size() == 1 && t.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The rows are searched by the start of the searched column's text,
        // from the top, with what was typed since the list opened.
        const QString& wanted = search_.Type(t, Clock());
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QString text = model_->index(row, SearchColumn).data().toString();
            if (text.startsWith(wanted, Qt::CaseInsensitive)) {
                ShowRow(row);
                return;
            }
        }
        // No row starts with the longer text, so the character is taken back and the highlight
        // stays where it was.
        search_.Back();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        search_.Back();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TPopupDataList_::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // A press inside that is dragged off the rows and released outside closes the list without
    // taking a row.
    const bool inside = viewport()->rect().contains(event->position().toPoint());
    search_.Reset();
    editor_->CloseUp(inside);
}

// --- TLwFldDBLookupCustom ---

TLwFldDBLookupCustom::TLwFldDBLookupCustom(QWidget* parent)
    : TLwFldDropDownCustom(parent),
      list_(new TPopupDataList_(this)),
      listSource_(new TLwDataSource(this)),
      watch_(new TLwDataSource(this)),
      keyValue_(VarNull())
{
    // The base class sends the editor's keys to this widget and treats clicks on it as clicks
    // inside.
    SetDropDownControl(list_);
    // A dataset destroyed elsewhere is forgotten.
    connect(watch_, &TLwDataSource::dataSetReplaced, this, [this] {
        if (!watch_->DataSet())
            dataSet_ = nullptr;
    });
}

TLwFldDBLookupCustom::~TLwFldDBLookupCustom()
{
    // The list and both sources are child objects, deleted only after this class's own members are
    // gone. Unbinding them here lets go of the dataset while the editor is still whole.
    list_->SetListSource(nullptr);
    listSource_->SetDataSet(nullptr);
    watch_->SetDataSet(nullptr);
}

void TLwFldDBLookupCustom::SetDropDownDataSet(TLwDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    // An open list still shows the old dataset's rows, so it is closed without accepting before
    // the dataset is exchanged.
    if (Dropped())
        CloseUp(false);
    dataSet_ = dataSet;
    watch_->SetDataSet(dataSet);
}

TLwQuery* TLwFldDBLookupCustom::GetDropDownQuery() const
{
    // The cast gives nullptr both when there is no dataset and when the dataset is of another
    // kind.
    return dynamic_cast<TLwQuery*>(dataSet_);
}

void TLwFldDBLookupCustom::SetDropDownFieldNames(const QString& names)
{
    if (names.compare(dropDownFieldNames_, Qt::CaseInsensitive) != 0)
        dropDownFieldNames_ = names;
}

QString TLwFldDBLookupCustom::GetListKeyName() const
{
    return ListKeyName.isEmpty() ? DropDownKeyName : ListKeyName;
}

int TLwFldDBLookupCustom::DisplayWidth(const QString& fieldName) const
{
    return displayWidths_.value(fieldName.toUpper(), 0);
}

// --- the rows ---

void TLwFldDBLookupCustom::OpenDropDownDataSet()
{
    // A dataset that is already open is left as it is: no handler fires and the widths are not
    // measured again.
    if (!dataSet_ || dataSet_->Active())
        return;
    if (OnCreateDataSet)
        OnCreateDataSet(this);
    // The guard is set up after OnCreateDataSet, so OnDropDataSet follows on each way out from
    // here, also when the opening throws.
    const auto drop = qScopeGuard([this] {
        if (OnDropDataSet)
            OnDropDataSet(this);
    });
    DoBeforeOpenDataSet();
    // A handler may have taken the dataset away, so the pointer is checked again before use.
    if (!dataSet_)
        return;
    if (TLwQuery* q = GetDropDownQuery())
        RunQuery(q, true);
    else
        dataSet_->Open();
    DoAfterOpenDataSet();
}

void TLwFldDBLookupCustom::DoBeforeOpenDataSet()
{
    if (OnBeforeOpenDataSet)
        OnBeforeOpenDataSet(this);
}

void TLwFldDBLookupCustom::DoAfterOpenDataSet()
{
    // Measuring comes first, so the handler can already ask DisplayWidth for the new rows.
    MeasureFields();
    if (OnAfterOpenDataSet)
        OnAfterOpenDataSet(this);
}

// Reads the text of each row in each column, so the cost grows with rows times columns. The old
// widths are cleared first; when the dataset is not open they stay unknown.
void TLwFldDBLookupCustom::MeasureFields()
{
    displayWidths_.clear();
    if (!dataSet_ || !dataSet_->Active())
        return;
    // The rows are read in place: the cursor does not move.
    for (int column = 0; column < dataSet_->FieldCount(); ++column) {
        int longest = 0;
        for (int row = 0; row < dataSet_->RowCount(); ++row)
            longest = qMax(longest, int(dataSet_->RowText(row, column).size()));
        // A column with only empty texts falls back to the field size, held between 1 and 8. Size
        // 20 gives 8 and is stored as 9; size 0 gives 1 and is stored as 2. Texts of 3 and 5
        // characters are stored as 6.
        if (longest == 0)
            longest = qMin(qMax(dataSet_->FieldSize(column), 1), 8);
        displayWidths_.insert(dataSet_->FieldName(column).toUpper(), longest + 1);
    }
}

QVariant TLwFldDBLookupCustom::CurrentRowKey() const
{
    if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty())
        return VarNull();
    return dataSet_->FieldValues(DropDownKeyName);
}

QString TLwFldDBLookupCustom::CurrentRowText() const
{
    if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty())
        return QString();
    return dataSet_->DisplayText(EditFieldName);
}

bool TLwFldDBLookupCustom::LocateKey(const QVariant& key)
{
    if (!dataSet_ || !dataSet_->Active() || DropDownKeyName.isEmpty())
        return false;
    return dataSet_->Locate(DropDownKeyName, key, 0);
}

// The cursor moves only when a row matches. An empty t is the start of any text, so DropDown asks
// only when the editor has some.
bool TLwFldDBLookupCustom::LocateTextStart(const QString& t)
{
    if (!dataSet_ || !dataSet_->Active())
        return false;
    const int column = dataSet_->FieldIndex(EditFieldName);
    if (column < 0)
        return false;
    for (int row = 0; row < dataSet_->RowCount(); ++row)
        if (dataSet_->RowText(row, column).startsWith(t, Qt::CaseInsensitive)) {
            dataSet_->SetCurrentRow(row);
            return true;
        }
    return false;
}

// --- the key ---

void TLwFldDBLookupCustom::SetKeyValue(const QVariant& key)
{
    // Compared before the old key is overwritten. The text is set again even for an equal key;
    // only the handler depends on the change.
    const bool changed = !VarEqual(key, keyValue_);
    keyValue_ = key;
    // Without TextToField a key that is not blank leaves the present text standing. Callers that
    // take a row therefore set its text first and the key second.
    QString shown = text();
    if (VarIsBlank(key))
        shown.clear();
    if (TextToField) {
        if (isReadOnly()) {
            shown.clear();
            if (!VarIsBlank(key)) {
                try {
                    // Showing a key may open the dataset, and LocateKey moves its cursor to the
                    // key's row.
                    OpenDropDownDataSet();
                    if (LocateKey(key))
                        shown = CurrentRowText();
                } catch (const Exception&) {
                    // Rows that cannot be opened show no text.
                }
            }
        } else if (!VarIsBlank(key)) {
            shown = key.toString();
        }
    }
    SetEditorText(shown);
    // The handler shows the key its own way, so it comes last.
    if (changed && OnDisplayValue)
        OnDisplayValue(this);
}

void TLwFldDBLookupCustom::ClearKey()
{
    QVariant empty;
    VarEmptyOfKind(empty, VarKind(keyValue_));
    SetKeyValue(empty);
}

void TLwFldDBLookupCustom::NotifyField()
{
    // Without a bound record the present key and text are kept.
    if (TTableRec* rec = GetEditorTableRecord())
        SetKeyValue(rec->GetFieldValues(FieldName(), QStringLiteral(";")));
}

void TLwFldDBLookupCustom::LoadFromField()
{
    // Several key fields bind no single field object: the record gives the
    // key all the same.
    if (GetEditorTableRecord() && !GetEditorField() && !FieldName().trimmed().isEmpty()) {
        NotifyField();
        SetEditorText(text());
        return;
    }
    TLwFldDropDownCustom::LoadFromField();
}

void TLwFldDBLookupCustom::SetMaxLengthFromField()
{
    // The field's length limits the input only when the typed text itself goes into the field.
    // Otherwise the text belongs to a row and may well be longer than the key.
    if (TextToField && !isReadOnly())
        TLwFldDropDownCustom::SetMaxLengthFromField();
}

void TLwFldDBLookupCustom::WriteKeyToRecord()
{
    TTableRec* rec = GetEditorTableRecord();
    if (!rec || FieldName().trimmed().isEmpty())
        return;
    // An equal key is not written, so the record is not touched without need.
    if (!VarEqual(rec->GetFieldValues(FieldName(), QStringLiteral(";")), keyValue_))
        rec->SetFieldValues(FieldName(), QStringLiteral(";"), keyValue_);
}

// --- checks and writing ---

bool TLwFldDBLookupCustom::Validate()
{
    if (isReadOnly()) {
        if (!NeedValidate())
            return true;
        WriteKeyToRecord();
        DoAfterUpdateRecord();
        return true;
    }
    if (TextToField) {
        if (TFldRec* f = GetEditorField()) {
            CheckNumber();
            if (!GetFromControl(*f, this, false))
                return false;
        }
        DoAfterUpdateRecord();
        return true;
    }
    WriteKeyToRecord();
    DoAfterUpdateRecord();
    return true;
}

void TLwFldDBLookupCustom::CheckRequired()
{
    TLwFldDropDownCustom::CheckRequired();
    // A read-only lookup must also have a key: text on display does not satisfy Required while the
    // key is blank.
    if (Required && Showing() && isReadOnly() && VarIsBlank(keyValue_))
        ValidationError(QStringLiteral("Обязательный ввод!"));
}

bool TLwFldDBLookupCustom::UpdateRecord()
{
    if (GetDropDownOnEnter() && !isReadOnly())
        return ResolveText();
    return TLwFldDropDownCustom::UpdateRecord();
}

// Decides by the number of rows in the opened dataset. The typed text is not compared with them
// here, so any narrowing has to come from the dataset or the handlers run at its opening.
bool TLwFldDBLookupCustom::ResolveText()
{
    if (!DropDownOnKey)
        return false;
    OpenDropDownDataSet();
    // With DropDownOnEmpty off, an empty text that is not required goes on to the record without a
    // choice of row.
    if (!DropDownOnEmpty && text().isEmpty() && !Required)
        return UpdateRecordIfChanged();
    const int rows = dataSet_ && dataSet_->Active() ? dataSet_->RowCount() : 0;
    // No row matches: nothing is written, and the caller hears that the text
    // was not resolved.
    if (rows == 0)
        return false;
    if (rows == 1) {
        // The row texts and keys are read at the cursor, so it is put on the single row first.
        dataSet_->First();
        setText(CurrentRowText());
        SetKeyValue(CurrentRowKey());
        return EditorUpdateRecord();
    }
    // The choice is now the user's; false tells the caller that nothing has been written yet.
    DropDown();
    return false;
}

// --- the list ---

int TLwFldDBLookupCustom::ListWidth() const
{
    if (DropDownWidth > 0)
        return DropDownWidth;
    int w = width();
    const int client = w - 2 * list_->frameWidth();
    int sum = 0;
    const int digit = QFontMetrics(font()).horizontalAdvance(u'0');
    for (const QString& name : SplitNames(dropDownFieldNames_.isEmpty() ? EditFieldName : dropDownFieldNames_))
        sum += digit * displayWidths_.value(name.toUpper(), 8) + 4;
    // The list grows with its columns up to twice the editor's width. With an editor of 100 and a
    // frame of 1, columns of 144 exceed 98 and give 149; columns of 288 would give 293 and are
    // held at 200.
    if (sum > client)
        w = sum + 5 <= 2 * w ? sum + 5 : 2 * w;
    return w;
}

void TLwFldDBLookupCustom::DropDown()
{
    if (Dropped())
        return;
    // Comes first because it may set DropDownWidth, which ListWidth reads below.
    BeforeDropDown();
    OpenDropDownDataSet();
    if (!dataSet_)
        return;
    list_->setFont(font());
    QPalette p = list_->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Base));
    list_->setPalette(p);
    const QString fields = dropDownFieldNames_.isEmpty() ? EditFieldName : dropDownFieldNames_;
    // Needs the widths measured at the opening, so it must follow OpenDropDownDataSet.
    list_->SetListFields(fields, displayWidths_);
    // When the edit field is not among the columns, indexOf gives -1 and the first column is
    // searched.
    list_->SearchColumn = qMax(0, int(SplitNames(fields).indexOf(EditFieldName)));
    list_->ResetSearch();
    listSource_->SetDataSet(dataSet_);
    list_->SetListSource(listSource_);

    int row = -1;
    if (dataSet_->Active()) {
        const QString t = text();
        // The key's row is highlighted only if its text is still the one in the editor. If the key
        // stands for "Oak" but "Ma" has been typed, the first row starting with "Ma" is taken
        // instead; without one, no row is highlighted.
        if (!VarIsBlank(keyValue_) && LocateKey(keyValue_) && CurrentRowText().compare(t, Qt::CaseInsensitive) == 0)
            row = dataSet_->CurrentRow();
        else if (!t.isEmpty() && LocateTextStart(t))
            row = dataSet_->CurrentRow();
    }
    list_->ShowRow(row);

    // With DropDownCount at 8, three rows give a height of 3, twenty give 8, and an empty or
    // closed dataset still gives 1.
    const int rows = qMax(1, qMin(DropDownCount, dataSet_->Active() ? dataSet_->RowCount() : 0));
    const int rowHeight = qMax(list_->verticalHeader()->defaultSectionSize(), QFontMetrics(font()).height());
    const int h = rows * rowHeight + 2 * list_->frameWidth() + 2;
    const int w = ListWidth();
    QPoint at = mapToGlobal(QPoint(0, height()));
    // If the list would pass the bottom of the usable screen, it is placed above the editor, its
    // lower edge at the editor's top.
    if (const QScreen* s = screen(); s && at.y() + h > s->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, -h));
    list_->setGeometry(at.x(), at.y(), w, h);
    list_->show();
    SetDropped(true);
}

void TLwFldDBLookupCustom::CloseUp(bool accept)
{
    if (!Dropped())
        return;
    // The list is hidden and marked closed before any handler runs or anything is written, so a
    // further CloseUp, such as one from a loss of focus, returns at once.
    list_->hide();
    SetDropped(false);
    // Only the list is unbound. The dataset stays open with its cursor on the chosen row, which is
    // read below.
    list_->SetListSource(nullptr);
    listSource_->SetDataSet(nullptr);
    update();
    // The handler gets accept by reference and may clear it; the list then closes as if cancelled.
    if (accept)
        DoBeforeCloseUp(accept);
    if (accept && dataSet_ && dataSet_->Active() && !dataSet_->IsEmpty()) {
        setText(CurrentRowText());
        SetKeyValue(CurrentRowKey());
        Guarded([this] { return EditorUpdateRecord(); });
    }
    // Runs after each closing, whether a row was taken, refused or cancelled.
    DoAfterCloseUp();
}

void TLwFldDBLookupCustom::DoBeforeCloseUp(bool& accept)
{
    if (OnBeforeCloseUp)
        OnBeforeCloseUp(this, accept);
}

void TLwFldDBLookupCustom::DoAfterCloseUp()
{
    if (OnAfterCloseUp)
        OnAfterCloseUp(this);
}
