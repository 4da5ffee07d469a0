/*
 * Builds the cards of medical institutions, doctors and card-account banks and the list of
 * doctors, and registers them by class name. The institution card creates its address editors from
 * a table of rows and hands them to a TKlAddress, which then works on them together. The doctor
 * and bank cards mostly describe their fields to the common base class, while the doctor list
 * describes its extra columns and the joins they need.
 */
#include "payroll/refs/gui/medbookwindows.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/refs/simplebooks.h"

#include "libmain/comp/lwfldsqllookup.h"
#include "payroll/refs/gui/kladdress.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

// The address helper is a child of the form, so Qt deletes it together with the form.
TFormZpLpu::TFormZpLpu(QWidget* parent) : TFormRef(parent), address_(new TKlAddress(this))
{
    setObjectName(QStringLiteral("FormZpLpu"));
    setWindowTitle(QStringLiteral("Лечебное учреждение"));
    LShifr()->setText(QStringLiteral("ОГРН"));
    auto* group = new QGroupBox(QStringLiteral("  Адрес"), Body());
    group->setObjectName(QStringLiteral("GbAddress"));
    auto* form = new QFormLayout(group);
    struct Row {
        const char* field;
        const char* caption;
        TKlAddress::Part part;
    };
    // The field name also serves as the object name, which is how Editor finds a control later.
    // The country has no row, so that part is left without an editor.
    const Row rows[] = {
        {"Lpu_Addr_Post_INDEX", "Индекс", TKlAddress::PostIndex},
        {"Lpu_Addr_A1", "Регион", TKlAddress::Region},
        {"Lpu_Addr_A2", "Район", TKlAddress::District},
        {"Lpu_Addr_A3", "Город", TKlAddress::City},
        {"Lpu_Addr_A4", "Населенный пункт", TKlAddress::Settlement},
        {"Lpu_Addr_A5", "Улица", TKlAddress::Street},
        {"Lpu_Addr_House", "Дом", TKlAddress::House},
        {"Lpu_Addr_Building", "Корпус", TKlAddress::Building},
        {"Lpu_Addr_Flat", "Квартира", TKlAddress::Flat},
    };
    for (const Row& row : rows) {
        // Relies on the order of the Part values: region to street are adjacent, with the post
        // index before them and the house after. The post index and the house therefore get plain
        // editors, the street a lookup.
        const bool lookup = row.part >= TKlAddress::Region && row.part <= TKlAddress::Street;
        TLwEditCustom* editor = lookup ? new TLwFldSqlLookup(group) : new TLwEditCustom(group);
        editor->setObjectName(QLatin1String(row.field));
        editor->SetFieldName(QLatin1String(row.field));
        form->addRow(QString::fromUtf8(row.caption), editor);
        address_->SetEditor(row.part, editor);
    }
    // The code is not one of the address parts, so it is handed over by its own setter and not
    // through the table.
    auto* kladr = new TLwEditCustom(group);
    kladr->setObjectName(QStringLiteral("Lpu_Address_Kladr"));
    kladr->SetFieldName(QStringLiteral("Lpu_Address_Kladr"));
    form->addRow(QStringLiteral("Код по КЛАДР"), kladr);
    address_->SetKladrCodeEdit(kladr);
    // The phone is shown for the user's notes only: the table keeps none.
    ePhone_ = new QLineEdit(group);
    ePhone_->setObjectName(QStringLiteral("EPhone"));
    form->addRow(QStringLiteral("Телефон"), ePhone_);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(group);
    // Comes last, when every editor of the card has been assigned.
    address_->SetEnabled(true);
}

// Searches by object name through all nested children and returns null for an unknown name. The
// phone is not found this way, being a plain QLineEdit.
TLwEditCustom* TFormZpLpu::Editor(const char* name) const
{
    return findChild<TLwEditCustom*>(QLatin1String(name));
}

TGridDoctorFio::TGridDoctorFio(QWidget* parent) : TGridBookExtras(QStringLiteral("GridDoctorFio"), parent)
{
    // The doctor's own columns name a field of Fio directly. Joined ones give a select expression
    // with a result name instead: Lpu.Lpu_Name is selected as LpuName, and the column reads
    // LpuName.
    Columns = {
        {QStringLiteral("Идентификационный номер"), QStringLiteral("Fio.Doc_Id"), QString(), QStringLiteral("Doc_Id"),
         15},
        {QStringLiteral("Мед.учреждение"), QString(), QStringLiteral("Lpu.Lpu_Name LpuName"), QStringLiteral("LpuName"),
         15},
        {QStringLiteral("Должность"), QString(), QStringLiteral("Doc.Name DocName"), QStringLiteral("DocName"), 15},
        {QStringLiteral("Председатель ВК"), QStringLiteral("Fio.IS_VK"), QString(), QStringLiteral("IS_VK"), 15},
    };
    // The aliases Lpu and Doc are used by the columns above and must match them. The outer joins
    // keep doctors who have no institution or post.
    Joins = {QStringLiteral("LEFT OUTER JOIN ZpLpu Lpu ON Lpu.Id=Fio.Lpu_Id"),
             QStringLiteral("LEFT OUTER JOIN RefWithC Doc ON Doc.Code=Fio.Doctor_Id")};
}

TFormDoctorFio::TFormDoctorFio(QWidget* parent) : TFormBookExtras(QStringLiteral("FormDoctorFio"), parent)
{
    setWindowTitle(QStringLiteral("Врач"));
    AddLookup("ELpu_Id", QStringLiteral("Лечебное учреждение"), QStringLiteral("Lpu_Id"), kLpuRefNumber);
    // Doctor_Id holds the Code of the post and not an Id, as the join in TGridDoctorFio shows.
    AddLookup("EDoctor_Id", QStringLiteral("Должность"), QStringLiteral("Doctor_Id"), kDoctorPostRefNumber);
    AddEdit("EDoc_Id", QStringLiteral("Идентификационный номер"), QStringLiteral("Doc_Id"));
    // The check box is created here and not through AddLookup or AddEdit, so SetupControls hands
    // it the record.
    eIsVk_ = new TFldCheckBox(Body());
    eIsVk_->setObjectName(QStringLiteral("EIS_VK"));
    eIsVk_->setText(QStringLiteral("Председатель ВК"));
    eIsVk_->SetFieldName(QStringLiteral("IS_VK"));
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->addWidget(eIsVk_);
}

void TFormDoctorFio::SetupControls()
{
    TFormBookExtras::SetupControls();
    eIsVk_->SetTableRecord(GetRec());
}

TFormZpBankRef::TFormZpBankRef(QWidget* parent) : TFormBookExtras(QStringLiteral("FormZpBankRef"), parent)
{
    // The first two captions read as one phrase, the contract number and then its date.
    AddEdit("ERegNum", QStringLiteral("Договор  №"), QStringLiteral("RegNum"));
    AddEdit("ERegDate", QStringLiteral("от"), QStringLiteral("RegDate"));
    AddEdit("EBIK", QStringLiteral("БИК"), QStringLiteral("BIK"));
}

void RegisterMedBookWindows()
{
    // Only the doctors get a list class here; the other two books register just a card.
    RegisterRefListClass(QStringLiteral("TGridDoctorFio"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridDoctorFio(owner); });
    RegisterRefCardClass(QStringLiteral("TFormZpLpu"),
                         [](QWidget* owner) -> TFormRef* { return new TFormZpLpu(owner); });
    RegisterRefCardClass(QStringLiteral("TFormDoctorFio"),
                         [](QWidget* owner) -> TFormRef* { return new TFormDoctorFio(owner); });
    RegisterRefCardClass(QStringLiteral("TFormZpBankRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormZpBankRef(owner); });
}
