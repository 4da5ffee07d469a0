#include "payroll/refs/gui/medbookwindows.h"

#include "libmain/comp/fldcheckbox.h"
#include "libmain/refs/gui/refwindows.h"
#include "payroll/refs/simplebooks.h"

#include <QBoxLayout>

TGridDoctorFio::TGridDoctorFio(QWidget* parent) : TGridBookExtras(QStringLiteral("GridDoctorFio"), parent)
{
    Columns = {
        {QStringLiteral("Идентификационный номер"), QStringLiteral("Fio.Doc_Id"), QString(), QStringLiteral("Doc_Id"), 15},
        {QStringLiteral("Мед.учреждение"), QString(), QStringLiteral("Lpu.Lpu_Name LpuName"), QStringLiteral("LpuName"),
         15},
        {QStringLiteral("Должность"), QString(), QStringLiteral("Doc.Name DocName"), QStringLiteral("DocName"), 15},
        {QStringLiteral("Председатель ВК"), QStringLiteral("Fio.IS_VK"), QString(), QStringLiteral("IS_VK"), 15},
    };
    Joins = {QStringLiteral("LEFT OUTER JOIN ZpLpu Lpu ON Lpu.Id=Fio.Lpu_Id"),
             QStringLiteral("LEFT OUTER JOIN RefWithC Doc ON Doc.Code=Fio.Doctor_Id")};
}

TFormDoctorFio::TFormDoctorFio(QWidget* parent) : TFormBookExtras(QStringLiteral("FormDoctorFio"), parent)
{
    setWindowTitle(QStringLiteral("Врач"));
    AddLookup("ELpu_Id", QStringLiteral("Лечебное учреждение"), QStringLiteral("Lpu_Id"), kLpuRefNumber);
    AddLookup("EDoctor_Id", QStringLiteral("Должность"), QStringLiteral("Doctor_Id"), kDoctorPostRefNumber);
    AddEdit("EDoc_Id", QStringLiteral("Идентификационный номер"), QStringLiteral("Doc_Id"));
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
    AddEdit("ERegNum", QStringLiteral("Договор  №"), QStringLiteral("RegNum"));
    AddEdit("ERegDate", QStringLiteral("от"), QStringLiteral("RegDate"));
    AddEdit("EBIK", QStringLiteral("БИК"), QStringLiteral("BIK"));
}

void RegisterMedBookWindows()
{
    RegisterRefListClass(QStringLiteral("TGridDoctorFio"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridDoctorFio(owner); });
    RegisterRefCardClass(QStringLiteral("TFormDoctorFio"),
                         [](QWidget* owner) -> TFormRef* { return new TFormDoctorFio(owner); });
    RegisterRefCardClass(QStringLiteral("TFormZpBankRef"),
                         [](QWidget* owner) -> TFormRef* { return new TFormZpBankRef(owner); });
}
