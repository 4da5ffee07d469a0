/*
 * Defines the list and card windows of three books: units of measure, nomenclature and taxes. The
 * lists declare their columns and display formats; the cards build their controls in the
 * constructor, and SetupControls later ties the hand-made ones to the current record, so it has to
 * run before their values are used. Saving goes through CanSave: the base checks come first, then
 * the nomenclature card copies the unit's shifr into the record and the tax card refuses a
 * division by zero. RegisterGoodsBookWindows registers a factory for each window under its class
 * name.
 */
#include "payroll/refs/gui/goodsbookwindows.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/goodsbooks.h"
#include "platform/dialogs.h"

#include <QBoxLayout>

namespace {

// The third section, a single space, is the format for zero, so an argument of 0 leaves the cell
// blank; 1234.5 falls under the first section and is grouped by thousands with up to three
// decimals.
const QString kArgumentFormat = QStringLiteral("#,##0.###;; ");

} // namespace

TGridEdIzm::TGridEdIzm(QWidget* parent) : TGridBookExtras(QStringLiteral("GridEdIzm"), parent)
{
    Columns = {{QStringLiteral("Обозначение"), QStringLiteral("StdName"), QString(), QString(), 12}};
}

TFormEdIzm::TFormEdIzm(QWidget* parent) : TFormBookExtras(QStringLiteral("FormEdIzm"), parent)
{
    AddEdit("EStdName", QStringLiteral("Обозначение"), QStringLiteral("StdName"));
}

TGridNom::TGridNom(QWidget* parent) : TGridBookExtras(QStringLiteral("GridNom"), parent)
{
    // The "$" column names no record field: it selects its own expression under the alias
    // FlgValStr. COALESCE makes a NULL flag count as 0, so both leave the cell blank and any other
    // value shows "*".
    Columns = {
        {QStringLiteral("Единицы"), QStringLiteral("edizm"), QString(), QString(), 8},
        {QStringLiteral("Цена"), QStringLiteral("cost"), QString(), QString(), 12},
        {QStringLiteral("$"), QString(),
         QStringLiteral("CASE WHEN COALESCE(nom.FlgVal,0)<>0 THEN '*' ELSE ' ' END FlgValStr"),
         QStringLiteral("FlgValStr"), 2},
        {QStringLiteral("Классификатор"), QStringLiteral("Classifier"), QString(), QString(), 30,
         QStringLiteral("FltClassifier")},
        {QStringLiteral("ОКДП"), QStringLiteral("OKDP"), QString(), QString(), 30, QStringLiteral("FltOKDP")},
    };
}

void TGridNom::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridBookExtras::SetFieldFormats(dataSet);
    if (GetRef()->Rec && GetRef()->Rec->FindField(QStringLiteral("cost")))
        qSelect()->SetDisplayFormat(QStringLiteral("cost"), QStringLiteral("#,##0.00"));
}

TFormNom::TFormNom(QWidget* parent) : TFormBookExtras(QStringLiteral("FormNom"), parent)
{
    setWindowTitle(QStringLiteral("Номенклатура"));
    eCodeIzm_ = AddLookup("ECodeIzm", QStringLiteral("Ед.измерения"), QStringLiteral("CodeIzm"), kEdIzmRefNumber);
    AddEdit("ECost", QStringLiteral("Цена"), QStringLiteral("cost"));
    AddEdit("EClassifier", QStringLiteral("Классифик-р"), QStringLiteral("classifier"));
    AddEdit("EOKDP", QStringLiteral("ОКДП"), QStringLiteral("OKDP"));
    // This check box is made by hand, not by AddEdit or AddLookup, so SetupControls has to bind it
    // to the record.
    eFlgVal_ = new TFldCheckBox(Body());
    eFlgVal_->setObjectName(QStringLiteral("EFlgVal"));
    eFlgVal_->setText(QStringLiteral("Валюта"));
    eFlgVal_->SetFieldName(QStringLiteral("FlgVal"));
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(eFlgVal_);
    LockEnabled = true;
}

void TFormNom::SetupControls()
{
    TFormBookExtras::SetupControls();
    eFlgVal_->SetTableRecord(GetRec());
}

bool TFormNom::CanSave()
{
    if (!TFormBookExtras::CanSave())
        return false;
    // The unit's shifr travels with the row, so that reports need no join.
    TTableRec* rec = GetRec();
    // A table without either field has nothing to copy, and the save goes on.
    TFldRec* edizm = rec ? rec->FindField(QStringLiteral("Edizm")) : nullptr;
    const TFldRec* code = rec ? rec->FindField(QStringLiteral("CodeIzm")) : nullptr;
    if (!edizm || !code)
        return true;
    QString shifr;
    // shifr stays empty when no unit is chosen (NULL or 0) or the code finds no row, and Edizm is
    // then cleared, so a unit taken off the card leaves no old shifr behind. A padded "кг  " found
    // for the code is stored as "кг".
    if (!code->IsNull() && code->GetAsInteger() != 0) {
        TLwQuery query(rec->DatabaseName());
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT shifr FROM reference WHERE code=") + SqlInt(code->GetAsInteger())});
        if (!query.IsEmpty())
            shifr = query.ValueAt(0).toString().trimmed();
        query.Close();
    }
    edizm->SetAsString(shifr);
    return true;
}

TGridRefTax::TGridRefTax(QWidget* parent) : TGridBookExtras(QStringLiteral("GridRefTax"), parent)
{
    Columns = {{QStringLiteral("Ф"), QStringLiteral("Operation"), QString(), QString(), 2},
               {QStringLiteral("Аргумент"), QStringLiteral("Argument"), QString(), QString(), 10}};
}

void TGridRefTax::SetFieldFormats(TLwDataSet* dataSet)
{
    TGridBookExtras::SetFieldFormats(dataSet);
    qSelect()->SetDisplayFormat(QStringLiteral("Argument"), kArgumentFormat);
}

TFormTax::TFormTax(QWidget* parent) : TFormBookExtras(QStringLiteral("FormTax"), parent)
{
    setWindowTitle(QStringLiteral("Налоги"));
    eOperation_ = new TFldComboBox;
    eOperation_->setObjectName(QStringLiteral("EOperation"));
    eOperation_->SetFieldName(QStringLiteral("Operation"));
    eOperation_->SetStyle(TComboBoxStyle::csDropDownList);
    eOperation_->SetChoiceList(
        {QStringLiteral(" ; "), QStringLiteral("*"), QStringLiteral("/"), QStringLiteral("%"), QStringLiteral("=")});
    AddRow("EOperation", QStringLiteral("Формула(*,/,%,=)"), eOperation_);
    eArgument_ = new TRefFieldEdit;
    eArgument_->setObjectName(QStringLiteral("EArgument"));
    eArgument_->FieldName = QStringLiteral("Argument");
    eArgument_->Required = false;
    // The result is dropped here: leaving the field only warns, while CanSave repeats the check
    // and stops the save.
    eArgument_->OnExit = [this] { CheckDivision(); };
    AddRow("EArgument", QStringLiteral("Аргумент"), eArgument_);
    LockEnabled = true;
}

void TFormTax::SetupControls()
{
    TFormBookExtras::SetupControls();
    eOperation_->BindTableRec(GetRec());
    eArgument_->BindTableRec(GetRec());
}

// Moves both controls into the record first, so the test sees what is on the screen and not the
// values last loaded. A control that refuses its value also gives false, without the division
// message. An empty argument is tested as 0.0; a missing field lets the check pass.
bool TFormTax::CheckDivision()
{
    TTableRec* rec = GetRec();
    if (!rec || !eOperation_->Apply() || !eArgument_->Commit())
        return false;
    const TFldRec* operation = rec->FindField(QStringLiteral("Operation"));
    const TFldRec* argument = rec->FindField(QStringLiteral("Argument"));
    if (!operation || !argument
        || !TaxDividesByZero(operation->GetAsString(), argument->IsNull() ? 0.0 : argument->GetAsFloat()))
        return true;
    ShowMessage(QStringLiteral("Деление на 0"));
    eArgument_->setFocus();
    return false;
}

bool TFormTax::CanSave()
{
    return TFormBookExtras::CanSave() && CheckDivision();
}

void RegisterGoodsBookWindows()
{
    RegisterRefListClass(QStringLiteral("TGridEdIzm"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridEdIzm(owner); });
    RegisterRefCardClass(QStringLiteral("TFormEdIzm"),
                         [](QWidget* owner) -> TFormRef* { return new TFormEdIzm(owner); });
    RegisterRefListClass(QStringLiteral("TGridNom"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridNom(owner); });
    RegisterRefCardClass(QStringLiteral("TFormNom"), [](QWidget* owner) -> TFormRef* { return new TFormNom(owner); });
    RegisterRefListClass(QStringLiteral("TGridRefTax"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridRefTax(owner); });
    RegisterRefCardClass(QStringLiteral("TFormTax"), [](QWidget* owner) -> TFormRef* { return new TFormTax(owner); });
}
