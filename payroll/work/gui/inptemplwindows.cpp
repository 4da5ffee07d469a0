/*
 * Lets the user edit input templates: a template card with the list of its columns, and a card for
 * one column. The template's record is the master of the list, so its ID selects the ZpITLst rows
 * shown and becomes the HdrCode of a row added. The combo boxes are filled and read by hand,
 * outside the field editors: their choices reach the record in CheckAll, which therefore has to
 * run before the record is written. The column card also refuses a line through
 * TemplateLineRefusal in CanSave, using the parameter index that CheckAll stored.
 */
#include "payroll/work/gui/inptemplwindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/work/inputtempl.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Each item carries the parameter's index as its data. The column card stores that data in
// ParIndex, not the row number of the list.
void FillCodeParams(int code, QComboBox* list)
{
    list->clear();
    for (const auto& choice : CodeParamChoices(code))
        list->addItem(choice.first, choice.second);
}

void FillCodeParams(int code, QLineEdit* const editors[3], QLabel* const labels[3])
{
    // A dash marks a parameter the code lacks. Choices with indexes 0 and 2 fill names[0] and
    // names[2], so editor 1 is disabled, labelled "-" and emptied; an index outside 0 to 2 has no
    // editor and is passed over.
    QString names[3] = {QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
    for (const auto& choice : CodeParamChoices(code))
        if (choice.second >= 0 && choice.second < 3)
            names[choice.second] = choice.first;
    for (int i = 0; i < 3; ++i) {
        const bool has = names[i] != QStringLiteral("-");
        editors[i]->setEnabled(has);
        labels[i]->setEnabled(has);
        labels[i]->setText(names[i]);
        if (!has)
            editors[i]->clear();
    }
}

// --- the columns ---

TGridInpTempl::TGridInpTempl(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridInpTempl"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormITLst>();
    DefaultOrderBy = QStringLiteral("t.Num");
}

// The record covers ZpITLst alone. The Name column comes from the join with ZpNu and is there only
// to be shown.
std::unique_ptr<TTableRec> TGridInpTempl::CreateDataRecord()
{
    return std::make_unique<TTableRec>(qSelect()->DatabaseName(), QStringLiteral("ZpITLst"), QStringLiteral("ID"));
}

void TGridInpTempl::PrepareQuery()
{
    TGridTools::PrepareQuery();
    // The outer join keeps a column in the list even when its code has no row in ZpNu; an inner
    // join would hide it.
    qSelect()->SetSql({QStringLiteral("SELECT t.ID,t.NuCode,Nu.Name,t.Num,t.ParIndex,t.Title,t.MDiff"),
                       QStringLiteral("FROM ZpITLst t"), QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=t.NuCode"),
                       QStringLiteral("WHERE t.HdrCode=") + SqlInt(GetMasterValue().toInt()),
                       QStringLiteral("ORDER BY t.Num")});
}

void TGridInpTempl::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Код НУ;NuCode;8"), QStringLiteral("Наименование;Name;20"),
                        QStringLiteral("Заголовок;Title;8"), QStringLiteral("Сдвиг;MDiff;8")};
}

// The base method runs first because it takes the code by reference: the test below must see the
// operation it leaves there. Operations other than adding and copying keep their Num.
void TGridInpTempl::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    TTableRec* rec = DataRec();
    if (!rec || (code != kOpAdd && code != kOpCopy))
        return;
    const int header = GetMasterValue().toInt();
    if (code == kOpAdd)
        rec->FieldByName(QStringLiteral("HdrCode"))->SetAsInteger(header);
    // A new column comes after the last one.
    TLwQuery query(rec->DatabaseName());
    RunQueryLines(&query, true, {QStringLiteral("SELECT MAX(Num) FROM ZpITLst WHERE HdrCode=") + SqlInt(header)});
    TQueryCloser closer(query);
    // The number follows the largest one in use and does not fill gaps: after columns 1, 2 and 5
    // the new one gets 6.
    rec->FieldByName(QStringLiteral("Num"))->SetAsInteger(1 + query.Field(0).AsInteger());
}

// A missing card counts as a cancelled one, so the caller sees success only after the dialog was
// accepted.
bool TGridInpTempl::RunCard(int code, QDialog* card)
{
    Q_UNUSED(code);
    return card && RunModal(*card) == QDialog::Accepted;
}

// --- the column card ---

namespace {

// The form layout must already be set on a widget, since that widget becomes the parent and owner
// of the editor. With a widget given in beside, both share one row and the second takes the spare
// width.
TFldEdit* FieldRow(QFormLayout* form, const QString& caption, const char* name, const char* field,
                   QWidget* beside = nullptr)
{
    auto* edit = new TFldEdit(form->parentWidget());
    edit->setObjectName(QLatin1String(name));
    edit->SetFieldName(QLatin1String(field));
    if (!beside) {
        form->addRow(caption, edit);
        return edit;
    }
    auto* row = new QHBoxLayout();
    row->addWidget(edit);
    row->addWidget(beside, 1);
    form->addRow(caption, row);
    return edit;
}

} // namespace

TFormITLst::TFormITLst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormITLst"));
    SetBaseCaption(QStringLiteral("Колонка"));
    NoBeginEdit = true;
    auto* form = new QFormLayout(Body());
    lNuName_ = new QLabel(Body());
    lNuName_->setObjectName(QStringLiteral("lNuName"));
    lNuName_->setMinimumWidth(200);
    eNuCode_ = FieldRow(form, QStringLiteral("Код НУ"), "eNUCode", "NuCode", lNuName_);
    eNuCode_->Required = true;
    // This combo box is bound to no field: BindControls selects the stored index and CheckAll
    // writes it back.
    eParam_ = new QComboBox(Body());
    eParam_->setObjectName(QStringLiteral("eParIndex"));
    form->addRow(QStringLiteral("Заполняемый параметр"), eParam_);
    FieldRow(form, QStringLiteral("№ колонки"), "eNum", "Num");
    FieldRow(form, QStringLiteral("Заголовок"), "eTitle", "Title");
    FieldRow(form, QStringLiteral("Сдвиг отчетного месяца"), "eMDiff", "MDiff");
    // The signal comes on Enter or when the focus leaves, so the list of parameters is not rebuilt
    // at every key.
    connect(eNuCode_, &QLineEdit::editingFinished, this, &TFormITLst::CodeChanged);
}

// Brings the code's name and parameter list in line with the editor. shownCode_ remembers the code
// last handled, so leaving the field unchanged costs no lookup. Text that is not a number counts
// as 0, and an unknown code only empties the name here; the warning is left to CheckAll.
void TFormITLst::CodeChanged()
{
    const int code = eNuCode_->text().trimmed().toInt();
    if (code == shownCode_)
        return;
    shownCode_ = code;
    int nuType = 0;
    QString name;
    lNuName_->setText(code != 0 && FindTaskCode(code, nuType, name) ? name : QString());
    // The parameter chosen stays when the new code has it too.
    const QVariant chosen = eParam_->currentData();
    FillCodeParams(code, eParam_);
    // The search goes by parameter index, not by row. If index 1 was chosen and the new code has
    // no parameter 1, the first row is taken.
    const int index = chosen.isValid() ? eParam_->findData(chosen) : -1;
    eParam_->setCurrentIndex(index < 0 ? 0 : index);
}

void TFormITLst::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // Resetting the remembered code makes CodeChanged refill the list even if this record has the
    // same code as the last one. Clearing the combo box keeps the earlier record's choice from
    // being carried over.
    shownCode_ = -1;
    eParam_->clear();
    CodeChanged();
    const int index =
        Mode() == kOpAdd ? 0 : eParam_->findData(rec->FieldByName(QStringLiteral("ParIndex"))->GetAsInteger());
    eParam_->setCurrentIndex(index < 0 ? 0 : index);
    eParam_->setEnabled(InModeSet(Mode(), TModeSet::Edit));
}

bool TFormITLst::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    const int code = rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger();
    int nuType = 0;
    QString name;
    if (!FindTaskCode(code, nuType, name)) {
        ShowWarning(QStringLiteral("Код %1 не найден или не допускает ввода заданий").arg(code));
        eNuCode_->setFocus();
        return false;
    }
    // The card may be accepted before the editor has reported its change; the list would then
    // still belong to the earlier code, and a wrong index would be stored.
    CodeChanged();
    rec->FieldByName(QStringLiteral("ParIndex"))->SetAsInteger(eParam_->currentData().toInt());
    return true;
}

bool TFormITLst::CanSave()
{
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    TLwQuery query(rec->DatabaseName());
    const TFldRec* id = rec->FindField(QStringLiteral("ID"));
    // Only a changed line passes its own ID, so that it can be told from the others; a new or
    // copied line passes 0.
    const QString refusal = TemplateLineRefusal(query, rec->FieldByName(QStringLiteral("HdrCode"))->GetAsInteger(),
                                                rec->FieldByName(QStringLiteral("NuCode"))->GetAsInteger(),
                                                rec->FieldByName(QStringLiteral("ParIndex"))->GetAsInteger(),
                                                Mode() == kOpChange && id && !id->IsNull() ? id->GetAsInteger() : 0);
    if (refusal.isEmpty())
        return true;
    ShowWarning(refusal);
    eNuCode_->setFocus();
    return false;
}

// --- the template card ---

TFormInpTempl::TFormInpTempl(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormInpTempl"));
    NoBeginEdit = false;
    auto* layout = qobject_cast<QVBoxLayout*>(Body()->layout());
    auto* fields = new QWidget(Body());
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    eKind_ = new QComboBox(fields);
    eKind_->setObjectName(QStringLiteral("eKind"));
    eKind_->addItem(QStringLiteral("По кодам н/у"), 0);
    eKind_->addItem(QStringLiteral("По месяцам"), 1);
    form->addRow(QStringLiteral("Тип"), eKind_);
    eClc_ = new QComboBox(fields);
    eClc_->setObjectName(QStringLiteral("eClc"));
    form->addRow(QStringLiteral("Расчет"), eClc_);
    pGrid_ = new QWidget(Body());
    pGrid_->setObjectName(QStringLiteral("pGrid"));
    auto* gridLayout = new QVBoxLayout(pGrid_);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    // The fields and the list go in before the last item of the base layout: with three items
    // there, they take positions 2 and 3 and the old last item moves to 4.
    const int at = layout ? layout->count() - 1 : 0;
    if (layout) {
        layout->insertWidget(at, fields);
        layout->insertWidget(at + 1, pGrid_, 10);
    }
    resize(560, 420);
}

int TFormInpTempl::BeginEdit(int mode, TTableRec* rec)
{
    // The template is there before it is saved, so that its columns have a
    // header; cancelling removes it with them.
    NoBeginEdit = false;
    LockWithoutInsert = mode == kOpCopy;
    // The call names TChildFormAvto directly and so passes over any BeginEdit of TFormRef.
    return TChildFormAvto::BeginEdit(mode, rec);
}

void TFormInpTempl::SetupControls()
{
    TFormRef::SetupControls();
    LName()->setText(QStringLiteral("Название"));
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // A kind that is not in the list gives -1, which is raised to 0, the first item.
    eKind_->setCurrentIndex(qMax(0, eKind_->findData(rec->FieldByName(QStringLiteral("Kind"))->GetAsInteger())));
    const int clc = rec->FieldByName(QStringLiteral("ClcID"))->GetAsInteger();
    eClc_->clear();
    // The empty item with 0 means no calculation; CheckAll turns it into null.
    eClc_->addItem(QString(), 0);
    TLwQuery query(rec->DatabaseName());
    // Deleted calculations are left out, except the one this template already uses: without it the
    // card would show the empty item and saving would lose the reference.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 OR ID=") + SqlInt(clc)
                   + QStringLiteral(" ORDER BY Name")});
    {
        TQueryCloser closer(query);
        for (query.First(); !query.Eof(); query.Next())
            eClc_->addItem(query.Field(1).AsString().trimmed(), query.Field(0).AsInteger());
    }
    eClc_->setCurrentIndex(qMax(0, eClc_->findData(clc)));
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    eKind_->setEnabled(edit);
    eClc_->setEnabled(edit);
    OpenLines();
}

// The grid is made once; later calls only set its rights and master again for the current mode and
// record.
void TFormInpTempl::OpenLines()
{
    if (!lines_) {
        lines_ = new TGridInpTempl(this);
        lines_->Dock(pGrid_);
        pGrid_->layout()->addWidget(lines_);
        lines_->SetHostForm(this);
        lines_->OnChange = [this](TFormDataSet*) { PagePosted(); };
    }
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    TActionSet ops;
    ops.set(kOpView);
    if (edit)
        for (int code : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
            ops.set(size_t(code));
    lines_->ReadOnly = !edit;
    lines_->SetOperations(ops);
    // The master has to be set before Execute, because the grid builds its query and new rows from
    // the master value.
    lines_->SetMasterFieldName(QStringLiteral("ID"));
    lines_->SetMasterRecord(GetRec());
    lines_->Execute();
}

bool TFormInpTempl::CheckAll()
{
    // The choices go into the record before the base check, so that the check already sees them.
    if (TTableRec* rec = GetRec(); rec && InModeSet(Mode(), TModeSet::Edit)) {
        rec->FieldByName(QStringLiteral("Kind"))->SetAsInteger(eKind_->currentData().toInt());
        const int clc = eClc_->currentData().toInt();
        TFldRec* field = rec->FieldByName(QStringLiteral("ClcID"));
        if (clc == 0)
            field->SetNull();
        else
            field->SetAsInteger(clc);
    }
    return TFormRef::CheckAll();
}

// Has to be called before a card is asked for under this class name.
void RegisterInpTemplWindows()
{
    RegisterRefCardClass(QStringLiteral("TFormInpTempl"),
                         [](QWidget* owner) -> TFormRef* { return new TFormInpTempl(owner); });
}
