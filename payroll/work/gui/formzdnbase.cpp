/*
 * Holds what the task cards have in common: the code, employee and calculation on top, two tabs of
 * editors below, and the way between them and the record. A subclass adds its editors through the
 * Add methods, which tag each with a field name and a kind and put it in a list. BindControls,
 * ApplyModeToControls and ReadControls then walk these lists to show, enable and read the fields.
 * On saving, CheckAll reads the controls into the record before the inherited check, and ApplyRec
 * decides whether the change is stamped. Optional controls stay null when a subclass does not add
 * them, so they are tested before use.
 */
#include "payroll/work/gui/formzdnbase.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/comp/validate.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rechelpers.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/gui/bookfield.h"
#include "payroll/work/gui/docseventer.h"
#include "payroll/work/zdnrules.h"
#include "payroll/work/zdnstore.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Dynamic property names that tie an editor to its record field and to the FieldKind by which its
// text is formatted and parsed.
const char kFieldProperty[] = "taskField";
const char kKindProperty[] = "taskKind";
enum FieldKind { kInt, kFloat, kDate };

// An empty editor over an empty field leaves the field as it was read, so
// that saving an untouched card changes nothing.
void SetIntKeepNull(TFldRec& field, int n)
{
    // Over a null field 0 is dropped and 5 is stored; over a stored 5, 0 is written as 0 and does
    // not turn the field back into null.
    if (!(n == 0 && field.IsNull()))
        field.SetAsInteger(n);
}

// Numbers as the accountants read them (blanks between thousands, the
// decimal comma), with every decimal the card writes back.
const QString kCardNumberFormat = QStringLiteral("#,##0.####");

// A field missing from this list is edited as an integer unless AddDateEdit marks it as a date, so
// a new fractional field must be added here.
bool IsFloatField(const QString& field)
{
    static const QStringList floats{"pPrc", "pDays", "pSum", "FixSum", "cSum", "PrcPost"};
    return floats.contains(field, Qt::CaseInsensitive);
}

QLabel* NameLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(200);
    return label;
}

} // namespace

// Hands the new editor and label back through the reference parameters. The label gets the row's
// spare width, since names are longer than codes.
void AddCodeNameRow(QFormLayout* form, QWidget* parent, const QString& caption, const char* editName, QLineEdit*& edit,
                    const char* labelName, QLabel*& label)
{
    auto* row = new QHBoxLayout();
    edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(editName));
    label = NameLabel(parent, labelName);
    row->addWidget(edit);
    row->addWidget(label, 1);
    form->addRow(caption, row);
}

// When no employee is found only the name is cleared: the number stays as typed, so the user can
// correct it.
void ShowEmpControls(int keyEmp, QLineEdit* tabNum, QLabel* fio)
{
    QString number, name;
    if (keyEmp != 0 && FindEmp(keyEmp, number, name)) {
        tabNum->setText(number);
        fio->setText(name);
    } else {
        fio->clear();
    }
}

TFormZdnBase::TFormZdnBase(QWidget* parent) : TChildFormAvto(parent)
{
    // A new task reaches the table only when it is saved.
    NoBeginEdit = true;
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QFormLayout();
    AddCodeNameRow(top, Body(), QStringLiteral("Код Н/У"), "eNUCode", eNuCode_, "lNuName", lNuName_);
    eNuCode_->setValidator(new QIntValidator(0, 32767, eNuCode_));
    AddCodeNameRow(top, Body(), QStringLiteral("Работник"), "eEmpCode", eEmpCode_, "lFio", lFio_);
    eClc_ = new QComboBox(Body());
    eClc_->setObjectName(QStringLiteral("eClc"));
    top->addRow(QStringLiteral("Расчет"), eClc_);
    layout->addLayout(top);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    paramsPage_ = new QWidget(pages_);
    paramsPage_->setObjectName(QStringLiteral("tsParams"));
    paramsForm_ = new QFormLayout(paramsPage_);
    pages_->addTab(paramsPage_, QStringLiteral("Параметры"));
    auto* chars = new QWidget(pages_);
    chars->setObjectName(QStringLiteral("tsChars"));
    charsForm_ = new QFormLayout(chars);
    // This tab has index 1, which ReadControls relies on when it reports a missing characteristic.
    pages_->addTab(chars, QStringLiteral("Характеристики"));
    layout->addWidget(pages_, 1);
    lUser_ = new QLabel(Body());
    lUser_->setObjectName(QStringLiteral("LUser"));
    layout->addWidget(lUser_);

    // The code goes into the record at once because ShowCode looks it up from there.
    // ApplyModeToControls is virtual, so a subclass then adapts its own controls to the type,
    // flags and format just loaded.
    connect(eNuCode_, &QLineEdit::editingFinished, this, [this] {
        Rec().FieldByName(QStringLiteral("NuCode"))->SetAsInteger(eNuCode_->text().toInt());
        ShowCode();
        ApplyModeToControls();
    });
    connect(eEmpCode_, &QLineEdit::editingFinished, this, [this] {
        const int key = FindEmpByTabNum(eEmpCode_->text(), 0);
        Rec().FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(key);
        // empKey_ still holds the employee shown before, as ShowEmp updates it only afterwards.
        // Leaving the field again with the same number therefore does not take the attributes a
        // second time.
        if (key != 0 && key != empKey_ && Mode() == kOpAdd)
            TakeEmpAttributes(Rec(), key);
        ShowEmp();
        // The closed calculations depend on the employee, so this must follow ShowEmp, which sets
        // empKey_.
        FillCalcChoice();
    });
}

TFormZdnBase::~TFormZdnBase() = default;

// Needs a bound record, as the pointer is not tested; methods that can run without a task check
// GetRec() first.
TTableRec& TFormZdnBase::Rec() const
{
    return *GetRec();
}

bool TFormZdnBase::InEditMode() const
{
    return InModeSet(Mode(), TModeSet::Edit);
}

// Registers the editor in fieldEdits_, and from then on the card shows, enables and reads it with
// no further code. The field must exist in the task record. The order of the calls is also the
// order in which ReadControls validates, so it decides which wrong value is reported first.
QLineEdit* TFormZdnBase::AddEdit(QFormLayout* form, const QString& caption, const char* name, const char* field)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty(kFieldProperty, QString::fromLatin1(field));
    edit->setProperty(kKindProperty, IsFloatField(QString::fromLatin1(field)) ? kFloat : kInt);
    if (IsFloatField(QString::fromLatin1(field)))
        edit->setAlignment(Qt::AlignRight);
    form->addRow(caption, edit);
    fieldEdits_.append(edit);
    return edit;
}

void TFormZdnBase::AddEdits(QFormLayout* form, std::initializer_list<TZdnEditDef> defs)
{
    for (const TZdnEditDef& def : defs)
        AddEdit(form, QString::fromUtf16(def.Caption), def.Name, def.Field);
}

// Book fields have their own list because their values are not copied here: ReadControls only asks
// each enabled one to validate itself.
TLwEditCustom* TFormZdnBase::AddBookEdit(QFormLayout* form, const QString& caption, const char* name, const char* field,
                                         int book)
{
    TLwEditCustom* edit = NewBookField(form->parentWidget(), name, field, book);
    form->addRow(caption, edit);
    bookEdits_.append(edit);
    return edit;
}

// The box is not tied to a field by the property, so each check box needs its own lines in
// BindControls, ApplyModeToControls and, if it can be edited, ReadControls.
QCheckBox* TFormZdnBase::AddCheck(const QString& caption, const char* name)
{
    auto* box = new QCheckBox(caption, paramsPage_);
    box->setObjectName(QString::fromLatin1(name));
    paramsForm_->addRow(box);
    return box;
}

void TFormZdnBase::AddManualSum(const QString& markCaption, const QString& sumCaption)
{
    eCalced_ = AddCheck(markCaption, "eCalced");
    eCSum_ = AddEdit(paramsForm_, sumCaption, "eCSum", "cSum");
    // The signal also comes when BindControls sets the mark. The visibility test keeps the focus
    // from jumping to the sum while the card is still being filled before it is shown.
    connect(eCalced_, &QCheckBox::toggled, this, [this](bool on) {
        eCSum_->setEnabled(InEditMode() && on);
        if (on && isVisible())
            eCSum_->setFocus();
    });
}

// Cards that never call this leave eOrdCode_ null, and SetRec, ApplyModeToControls and
// ReadDocField then pass over the document.
void TFormZdnBase::AddDocField(const QString& caption, TDocsEventer* eventer)
{
    QWidget* page = charsForm_->parentWidget();
    auto* row = new QHBoxLayout();
    eOrdCode_ = new TLwFldSqlLookup(page);
    eOrdCode_->setObjectName(QStringLiteral("eOrdCode"));
    eOrdCode_->SetFieldName(QStringLiteral("OrdCode"));
    lOrdName_ = NameLabel(page, "lOrdName");
    eOrdCode_->SetDisplayControl(lOrdName_);
    SetupDocLookup(eOrdCode_, eventer);
    row->addWidget(eOrdCode_);
    row->addWidget(lOrdName_, 1);
    charsForm_->addRow(caption, row);
}

// Shown for information only: ApplyModeToControls disables the box in every mode, and ReadControls
// does not read it.
void TFormZdnBase::AddVirtualBox()
{
    eVirtual_ = AddCheck(QStringLiteral("Виртуальное"), "eVirtual");
}

QLineEdit* TFormZdnBase::AddDateEdit(QFormLayout* form, const QString& caption, const char* name, const char* field)
{
    QLineEdit* edit = AddEdit(form, caption, name, field);
    // AddEdit has marked the field as an integer; without this override the date would be shown
    // and parsed as a whole number.
    edit->setProperty(kKindProperty, kDate);
    // With this mask an empty editor's text is "..", not an empty string, so emptiness is tested
    // through EditDate.
    edit->setInputMask(QStringLiteral("99.99.9999"));
    return edit;
}

// The editor is also kept in eRepMY_ of this class, through which the month is shown, enabled and
// read; it does not go into fieldEdits_.
QDateEdit* TFormZdnBase::AddMonthEdit(QFormLayout* form, const QString& caption, const char* name)
{
    eRepMY_ = new QDateEdit(form->parentWidget());
    eRepMY_->setObjectName(QString::fromLatin1(name));
    eRepMY_->setDisplayFormat(QStringLiteral("MM.yyyy"));
    eRepMY_->setMinimumDate(QDate(1990, 1, 1));
    form->addRow(caption, eRepMY_);
    return eRepMY_;
}

// Returns a zero date both for an empty editor and for text that is not a date. ReadControls uses
// ValidateDateControl instead, which can refuse the wrong text.
TDateTime TFormZdnBase::EditDate(QLineEdit* edit) const
{
    TDateTime date;
    return ReadMaskedDate(edit->text(), date) ? date : TDateTime();
}

// Day and month are padded to two digits to fit the mask: 5 March 2024 becomes "05.03.2024".
void TFormZdnBase::SetEditDate(QLineEdit* edit, TDateTime date)
{
    edit->setText(date.IsZero() ? QString() : date.ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
}

// received_ is a record of its own, not a pointer to rec, because the card edits rec in place and
// ApplyRec needs the earlier values to compare with. A null rec drops it.
void TFormZdnBase::SetRec(TTableRec* rec)
{
    // The document field shows its document only while there is a task.
    if (eOrdCode_)
        if (auto* eventer = qobject_cast<TLwFldEditEventer*>(eOrdCode_->Eventer()))
            eventer->SetActive(rec != nullptr);
    // The task as received decides whether a change is stamped.
    received_ = rec ? std::make_unique<TTableRec>(static_cast<const TFldsRec&>(*rec)) : nullptr;
    TChildFormAvto::SetRec(rec);
}

void TFormZdnBase::ShowCode()
{
    // Reset before the query, so that an unknown code or a failed query leaves zeros and no name,
    // not the properties of the previous code.
    nuType_ = nuFlags_ = zdFmt_ = 0;
    lNuName_->clear();
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT NuType, Name, Prz, ZdFmt FROM ZpNu WHERE Code=")
                  + SqlInt(Rec().FieldByName(QStringLiteral("NuCode"))->GetAsInteger())});
    if (!TryRunQuery(&query, true) || query.IsEmpty())
        return;
    nuType_ = query.FieldByName(QStringLiteral("NuType")).AsInteger();
    nuFlags_ = query.FieldByName(QStringLiteral("Prz")).AsInteger();
    zdFmt_ = query.FieldByName(QStringLiteral("ZdFmt")).AsInteger();
    lNuName_->setText(query.FieldByName(QStringLiteral("Name")).AsString());
}

// Keeps empKey_ in step with the record; FillCalcChoice and the handler of the employee's number
// depend on it.
void TFormZdnBase::ShowEmp()
{
    empKey_ = Rec().FieldByName(QStringLiteral("EmpCode"))->GetAsInteger();
    ShowEmpControls(empKey_, eEmpCode_, lFio_);
}

void TFormZdnBase::FillCalcChoice()
{
    // Calculations closed for the employee in the task's month are not
    // offered; a task of one of them falls back to every calculation.
    const TDateTime month = Rec().FieldByName(QStringLiteral("CalcMY"))->GetAsDateTime();
    closedCalcs_ = empKey_ ? ClosedCalcs(empKey_, month) : QList<int>();
    const int current = Rec().FieldByName(QStringLiteral("ClcID"))->GetAsInteger();
    eClc_->clear();
    // The first item carries 0, the value ReadControls takes as "no particular calculation".
    eClc_->addItem(QStringLiteral("(Вычисляется всегда)"), 0);
    TLwQuery query(GetCurDatabaseName());
    query.SetSql({QStringLiteral("SELECT ID, Name FROM ZpCalcs WHERE COALESCE(Del,0)=0 ORDER BY Name")});
    if (TryRunQuery(&query, true))
        for (query.First(); !query.Eof(); query.Next()) {
            const int id = query.FieldByName(QStringLiteral("ID")).AsInteger();
            if (!closedCalcs_.contains(id))
                eClc_->addItem(query.FieldByName(QStringLiteral("Name")).AsString(), id);
        }
    // If ClcID is 7 and calculation 7 is closed, findData returns -1 and item 0 is chosen. On
    // saving, ReadControls then refuses the 0 where CalcRequired() is true and otherwise stores
    // it.
    const int index = eClc_->findData(current);
    eClc_->setCurrentIndex(index < 0 ? 0 : index);
}

// ShowCode and ShowEmp come before FillCalcChoice, which uses empKey_. Overrides call this first,
// because it loads the code's properties and fills the editors they read.
void TFormZdnBase::BindControls()
{
    TChildFormAvto::BindControls();
    if (!GetRec())
        return;
    TTableRec& rec = Rec();
    const int code = rec.FieldByName(QStringLiteral("NuCode"))->GetAsInteger();
    eNuCode_->setText(code == 0 ? QString() : QString::number(code));
    ShowCode();
    ShowEmp();
    // ShowEmpControls leaves the number alone when there is no employee, so the one of the task
    // shown before has to be removed here.
    if (empKey_ == 0)
        eEmpCode_->clear();
    FillCalcChoice();
    for (QLineEdit* edit : fieldEdits_) {
        TFldRec* field = rec.FieldByName(edit->property(kFieldProperty).toString());
        switch (edit->property(kKindProperty).toInt()) {
        case kDate:
            SetEditDate(edit, field->GetAsDateTime());
            break;
        case kFloat:
            // Null and 0 both show as empty, while 1234.5 shows as "1 234,5". ReadControls keeps a
            // null field null when the editor is still empty.
            edit->setText(field->IsNull() || field->GetAsFloat() == 0
                              ? QString()
                              : FormatDisplayNumber(kCardNumberFormat, field->GetAsFloat()));
            break;
        default:
            edit->setText(field->GetAsInteger() == 0 ? QString() : QString::number(field->GetAsInteger()));
        }
    }
    if (eRepMY_) {
        const TDateTime rep = rec.FieldByName(QStringLiteral("RepMY"))->GetAsDateTime();
        eRepMY_->setDate(rep.IsZero() ? QDate(1990, 1, 1) : rep.ToQDate());
    }
    if (eCalced_)
        eCalced_->setChecked(rec.FieldByName(QStringLiteral("Calced"))->GetAsInteger() != 0);
    if (eVirtual_)
        eVirtual_->setChecked((rec.FieldByName(QStringLiteral("ZdPrz"))->GetAsInteger() & ZdnFlag::Virtual) != 0);
    // A task being added or copied has not been saved yet, so there is no last change to show.
    const bool adding = Mode() == kOpAdd || Mode() == kOpCopy;
    lUser_->setText(adding ? QString()
                           : TaskChangeText(rec.FieldByName(QStringLiteral("UsrCode"))->GetAsInteger(),
                                            rec.FieldByName(QStringLiteral("ChgDate"))->GetAsDateTime()));
}

void TFormZdnBase::EnableIfEdit(QWidget* control, bool extra)
{
    control->setEnabled(InEditMode() && extra);
}

// Enables broadly first and narrows afterwards, so the order matters: the sum's editor is enabled
// with all the others and then limited by its mark, and the last loop overrides the first. An
// editor left disabled is skipped by ReadControls, which keeps its field as stored.
void TFormZdnBase::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    if (!GetRec())
        return;
    for (QLineEdit* edit : fieldEdits_)
        EnableIfEdit(edit);
    for (TLwEditCustom* edit : bookEdits_)
        EnableIfEdit(edit);
    if (eRepMY_)
        EnableIfEdit(eRepMY_);
    EnableIfEdit(eClc_);
    if (eCalced_) {
        EnableIfEdit(eCalced_);
        EnableIfEdit(eCSum_, eCalced_->isChecked());
    }
    if (eVirtual_)
        eVirtual_->setEnabled(false);
    if (eOrdCode_)
        EnableIfEdit(eOrdCode_);
    // What identifies a task is chosen once, when it is added.
    EnableIfEdit(eNuCode_, Rec().FieldByName(QStringLiteral("NuCode"))->GetAsInteger() == 0);
    // A card opened for a new employee does not ask for one, and ReadControls accepts a task
    // without an employee in that case.
    EnableIfEdit(eEmpCode_, !NewEmployee && Rec().FieldByName(QStringLiteral("EmpCode"))->GetAsInteger() == 0);
    for (QLineEdit* edit : fieldEdits_) {
        const QString field = edit->property(kFieldProperty).toString();
        // The test is on the stored value, not on the text, so a place already set is locked while
        // an empty one can be filled in.
        if (field.compare(QStringLiteral("Place"), Qt::CaseInsensitive) == 0)
            EnableIfEdit(edit, Rec().FieldByName(field)->GetAsInteger() == 0);
        // The source can be edited only when it is not negative and the task has no PacItem: 0
        // with PacItem 0 is open, while -3, or 5 with PacItem 2, is locked.
        if (field.compare(QStringLiteral("Pac_ID"), Qt::CaseInsensitive) == 0)
            EnableIfEdit(edit, Rec().FieldByName(field)->GetAsInteger() >= 0
                                   && Rec().FieldByName(QStringLiteral("PacItem"))->GetAsInteger() == 0);
    }
}

// Returns false in every case, so a check can warn and fail in one statement. The focus moves only
// to a visible control; one on the tab not shown is left alone.
bool TFormZdnBase::Refuse(QWidget* control, const QString& message)
{
    Dialogs().MessageDlg(message, TMsgDlgType::Warning, mbOK);
    if (control->isVisible())
        control->setFocus();
    return false;
}

// A missing or disabled document field counts as valid; only an enabled one is asked to validate.
bool TFormZdnBase::ReadDocField()
{
    return !eOrdCode_ || !eOrdCode_->isEnabled() || eOrdCode_->ValidateField();
}

// Stops at the first refusal. Values go into the record as they are read, so those read before a
// refusal are already there, and the next attempt reads the enabled editors again.
bool TFormZdnBase::ReadControls()
{
    if (!ReadDocField())
        return false;
    for (TLwEditCustom* edit : bookEdits_)
        if (edit->isEnabled() && !edit->ValidateField())
            return false;
    TTableRec& rec = Rec();
    if (eNuCode_->isEnabled()) {
        int nuType = 0;
        QString name;
        const int code = eNuCode_->text().toInt();
        if (code == 0)
            return Refuse(eNuCode_, QStringLiteral("Не заполнено поле \"Код Н/У\""));
        if (!FindTaskCode(code, nuType, name))
            return Refuse(eNuCode_, QStringLiteral("Код %1 не найден или не допускает ввода заданий").arg(code));
        rec.FieldByName(QStringLiteral("NuCode"))->SetAsInteger(code);
        // Reloads the flags for the code just stored, since CalcRequired() below may depend on
        // them.
        ShowCode();
    }
    if (eEmpCode_->isEnabled()) {
        const int key = FindEmpByTabNum(eEmpCode_->text(), 0);
        if (key == 0)
            return Refuse(
                eEmpCode_,
                QStringLiteral("Работник с табельным номером \"%1\" не найден").arg(eEmpCode_->text().trimmed()));
        rec.FieldByName(QStringLiteral("EmpCode"))->SetAsInteger(key);
    }
    // Covers a disabled editor too, for which the checks above were skipped.
    if (rec.FieldByName(QStringLiteral("NuCode"))->GetAsInteger() == 0)
        return Refuse(eNuCode_, QStringLiteral("Не заполнено поле \"Код Н/У\""));
    if (!NewEmployee && rec.FieldByName(QStringLiteral("EmpCode"))->GetAsInteger() == 0)
        return Refuse(eEmpCode_, QStringLiteral("Не заполнено поле \"Работник\""));
    const int clc = eClc_->currentData().toInt();
    if (clc == 0 && CalcRequired())
        return Refuse(eClc_, QStringLiteral("Не заполнено поле \"Расчет\""));
    SetIntKeepNull(*rec.FieldByName(QStringLiteral("ClcID")), clc);
    for (QLineEdit* edit : fieldEdits_) {
        // A disabled editor must not be read: its field belongs to another rule or is not used by
        // the code, and has to keep its value.
        if (!edit->isEnabled())
            continue;
        TFldRec* field = rec.FieldByName(edit->property(kFieldProperty).toString());
        switch (edit->property(kKindProperty).toInt()) {
        case kDate: {
            TDateTime date;
            if (!ValidateDateControl(date, edit, false))
                return false;
            SetDateOrNull(*field, date);
            break;
        }
        case kFloat: {
            double x = 0;
            if (!ValidateFloatControl(x, edit, 4, false))
                return false;
            // An empty editor over an empty field leaves it as it was read.
            if (!(x == 0 && field->IsNull()))
                field->SetAsFloat(x);
            break;
        }
        default: {
            int n = 0;
            if (!ValidateIntControl(n, edit, false))
                return false;
            SetIntKeepNull(*field, n);
        }
        }
    }
    // The editor shows only month and year, but its date still has a day; storing the 1st makes
    // 17.05.2024 and 03.05.2024 the same month, 01.05.2024.
    if (eRepMY_ && eRepMY_->isEnabled())
        rec.FieldByName(QStringLiteral("RepMY"))
            ->SetAsDateTime(TDateTime::FromQDate(QDate(eRepMY_->date().year(), eRepMY_->date().month(), 1)));
    if (eCalced_)
        SetIntKeepNull(*rec.FieldByName(QStringLiteral("Calced")), eCalced_->isChecked() ? 1 : 0);
    // Checked on the record after the editors are read, so a value that came from elsewhere counts
    // as well as one typed. The first one missing in this order is reported.
    static const char* const required[][2] = {
        {"Podr", "Подразделение"}, {"Kat", "Категория"}, {"GrpCode", "Группа"}, {"Place", "Расч. место"}};
    for (const auto& item : required)
        if (rec.FieldByName(QLatin1String(item[0]))->GetAsInteger() == 0) {
            // Brings the characteristics forward, so that the user sees the tab where the value is
            // missing.
            pages_->setCurrentIndex(1);
            return Refuse(pages_, QStringLiteral("Не заполнено поле \"%1\"").arg(QString::fromUtf8(item[1])));
        }
    return true;
}

// Outside the edit modes nothing is read from the controls. In them a refusal skips the inherited
// check, which otherwise works on a record already filled.
bool TFormZdnBase::CheckAll()
{
    if (!GetRec() || !InModeSet(Mode(), TModeSet::Edit))
        return TChildFormAvto::CheckAll();
    return ReadControls() && TChildFormAvto::CheckAll();
}

// A new or copied task is always stamped, a changed one only if it differs from received_, so
// saving an untouched card leaves the last change as it was. Other states do not touch Stamping.
bool TFormZdnBase::ApplyRec(int state, TTableRec* rec)
{
    if (auto* task = dynamic_cast<TLogRecCustom*>(rec)) {
        if (state == kOpAdd || state == kOpCopy)
            task->Stamping = true;
        else if (state == kOpChange)
            task->Stamping =
                received_ && RecordsDiffer(*received_, *rec, QStringLiteral("KeyZdn,UserID,ChgDate"), false) != 0;
    }
    // Must come last, because Stamping has to be set before the record is handed on to be written.
    return TChildFormAvto::ApplyRec(state, rec);
}
