#include "payroll/absence/gui/formreefss.h"

#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/forms/listoperations.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/absence/reefss.h"
#include "payroll/core/zpcurrent.h"
#include "platform/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

enum Kind { kText, kInt, kMoney, kDate, kCheck, kCombo, kNumCombo };

// The kinds whose basis is the maternity one: pregnancy, child birth, child care.
bool MaternityKind(int kind)
{
    return kind == 2 || kind == 4 || kind == 5;
}

struct TMax {
    const char* Column;
    const char* Caption;
    int Max; // 0: the current calculation year - 1
};

const TMax kMaxValues[] = {
    {"INSUR_YY", "Страховой стаж лет", 100},
    {"INSUR_MM", "Страховой стаж месяцев", 11},
    {"NOT_INSUR_YY", "НЕ страховой стаж лет", 100},
    {"NOT_INSUR_MM", "НЕ страховой стаж месяцев", 11},
    {"Year1", "Год", 0},
    {"Year2", "Год", 0},
    {"Year1_Old", "Год", 0},
    {"Year2_Old", "Год", 0},
    {"SERV1_AGE", "Возраст лет", 120},
    {"SERV1_MM", "Возраст месяцев", 11},
    {"SERV1_DAYS", "Дней в году", 366},
};

// A date compared with another when the first column changes: the first may
// not be later than the second; the focus goes to the column named.
struct TOrder {
    const char* Changed;
    const char* First;
    const char* FirstName;
    const char* Second;
    const char* SecondName;
    bool SickOnly; // kinds 1 and 6 only
    bool FocusFirst;
};

const TOrder kOrders[] = {
    {"Work_Contract_Start_Dt", "Work_Contract_Start_Dt", "Дата приема", "Work_Contract_Finish_Dt", "Дата увольнения",
     false, true},
    {"Work_Contract_Start_Dt", "Work_Contract_Start_Dt", "Дата приема", "Doc_Dt1", "Дата представления документов",
     false, true},
    {"Work_Contract_Finish_Dt", "Work_Contract_Start_Dt", "Дата приема", "Work_Contract_Finish_Dt", "Дата увольнения",
     false, false},
    {"DT1", "DT1", "Причитается пособие за период С ", "DT2", "ПО", false, true},
    {"DT1", "DT1", "Дата начала пособия", "Doc_Dt1", "Дата представления документов", true, true},
    {"DT2", "DT1", "Причитается пособие за период С ", "DT2", "ПО", false, false},
    {"DT2", "DT2", "Дата окончания пособия", "Doc_Dt1", "Дата представления документов", true, true},
    {"Hospital_Dt1", "Hospital_Dt1", "Находился в стационаре С ", "Hospital_Dt2", "ПО", false, true},
    {"Hospital_Dt2", "Hospital_Dt1", "Находился в стационаре С ", "Hospital_Dt2", "ПО", false, false},
    {"Ln_Date", "Ln_Date", "Дата выдачи ЛН", "Doc_Dt1", "Дата представления документов", false, true},
    {"Doc_Dt1", "DT1", "Дата начала пособия", "Doc_Dt1", "Дата представления документов", true, false},
    {"Doc_Dt1", "DT2", "Дата окончания пособия", "Doc_Dt1", "Дата представления документов", true, false},
};

// Care for a relative: the reasons that open the page "для ЛН по уходу".
bool CareReason(const QString& reason)
{
    static const QStringList reasons{QStringLiteral("09"), QStringLiteral("11"), QStringLiteral("12"),
                                     QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15")};
    return reasons.contains(reason.trimmed());
}

} // namespace

TFormReeFss::TFormReeFss(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormReeFss"));
    SetBaseCaption(QStringLiteral("Реестр для ФСС"));
    LockEnabled = true;
    resize(760, 620);
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QWidget(Body());
    top->setObjectName(QStringLiteral("pTop"));
    top->setLayout(new QFormLayout());
    layout->addWidget(top);
    Add(top, QStringLiteral("Статус ЛН"), "Status", kNumCombo, int(TReeFssList::Status));
    Add(top, QStringLiteral("Работник (код)"), "MainCode", kInt);
    Add(top, QStringLiteral("Вид пособия"), "Doc_Type", kNumCombo, int(TReeFssList::BenefitKind));
    Add(top, QStringLiteral("Дата предоставления документов"), "Doc_Dt1", kDate);

    pages_ = new QTabWidget(Body());
    pages_->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(pages_, 1);
    const QStringList titles{QStringLiteral("Заполняется работодателем"),
                             QStringLiteral("Мед учреждение"),
                             QStringLiteral("Освобождение от работы"),
                             QStringLiteral("Данные банка и представителя"),
                             QStringLiteral("Декрет, дети"),
                             QStringLiteral("для ЛН по уходу"),
                             QStringLiteral("Ошибки")};
    QList<QWidget*> page;
    for (const QString& title : titles) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        auto* inner = new QWidget(scroll);
        inner->setLayout(new QFormLayout());
        scroll->setWidget(inner);
        pages_->addTab(scroll, title);
        page << inner;
    }
    QWidget* p = page[PageEmployer];
    auto* notice = new QLabel(QStringLiteral("Обратите внимание! Для первичного листка нетрудоспособности требуется "
                                             "указать период, за который причитается пособие, без учета дней, "
                                             "оплачиваемых работодателем"),
                              p);
    notice->setWordWrap(true);
    static_cast<QFormLayout*>(p->layout())->addRow(notice);
    Add(p, QStringLiteral("Условия исчисления 1"), "Calc_condition1", kCombo, int(TReeFssList::CalcCondition));
    Add(p, QStringLiteral("Дата приема"), "Work_Contract_Start_Dt", kDate);
    Add(p, QStringLiteral("Дата увольнения"), "Work_Contract_Finish_Dt", kDate);
    Add(p, QStringLiteral("Причитается пособие за период С "), "DT1", kDate);
    Add(p, QStringLiteral("ПО"), "DT2", kDate);
    Add(p, QStringLiteral("Количество дней нетрудоспособности"), "Calc_Days", kInt);
    Add(p, QStringLiteral("Страховой стаж лет"), "INSUR_YY", kInt);
    Add(p, QStringLiteral("Страховой стаж месяцев"), "INSUR_MM", kInt);
    Add(p, QStringLiteral("НЕ страховой стаж лет"), "NOT_INSUR_YY", kInt);
    Add(p, QStringLiteral("НЕ страховой стаж месяцев"), "NOT_INSUR_MM", kInt);
    Add(p, QStringLiteral("Средний заработок для исчисления пособия"), "Base_Avg_Sal", kMoney);
    Add(p, QStringLiteral("Средний дневной заработок"), "BASE_AVG_DAILY_SAL", kMoney);
    Add(p, QStringLiteral("Число календарных дней, учитываемых в расчетном периоде"), "Base_Calc_Days", kInt);
    Add(p, QStringLiteral("Перерасчет"), "Type_Info", kCheck);
    Add(p, QStringLiteral("Причина перерасчета"), "Recalc_Reason_Code", kNumCombo, int(TReeFssList::RecalcReason));
    Add(p, QStringLiteral("Отметка о замене годов для расчета"), "Year_Change_Flag", kCheck);
    Add(p, QStringLiteral("Год замены 1"), "Year1_Old", kInt);
    Add(p, QStringLiteral("Год замены 2"), "Year2_Old", kInt);
    Add(p, QStringLiteral("Год 1 (на который заменили)"), "Year1", kInt);
    Add(p, QStringLiteral("Год 2(на который заменили)"), "Year2", kInt);
    Add(p, QStringLiteral("Сумма заработка за год 1"), "Base_Sum1", kMoney);
    Add(p, QStringLiteral("Сумма заработка за год 2"), "Base_Sum2", kMoney);
    Add(p, QStringLiteral("Получатель пособия"), "Owner_Flag", kNumCombo, int(TReeFssList::Owner));
    Add(p, QStringLiteral("Способ перечисления"), "Payment_Type", kNumCombo, int(TReeFssList::PaymentType));
    Add(p, QStringLiteral("Расчет по закону соотв. года"), "Calc_Method", kNumCombo, int(TReeFssList::CalcMethod));
    Add(p, QStringLiteral("Есть оплата периода , за который начисляется пособие за счет ФСС"), "FSS_Payment_Flag",
        kCheck);

    p = page[PageLpu];
    Add(p, QStringLiteral("Номер листка нетрудоспособности"), "Ln_Code", kText);
    Add(p, QStringLiteral("Первичный"), "Primary_Flag", kCheck);
    Add(p, QStringLiteral("Дубликат"), "Duplicate_Flag", kCheck);
    Add(p, QStringLiteral("Продолжение листка № "), "Prev_Ln_Code", kText);
    Add(p, QStringLiteral("Дата выдачи ЛН"), "Ln_Date", kDate);
    Add(p, QStringLiteral("Причина нетрудоспособности 1"), "Reason1", kCombo, int(TReeFssList::Reason));
    Add(p, QStringLiteral("Условия лечения"), "Reason2", kCombo, int(TReeFssList::Treatment));
    Add(p, QStringLiteral("Причина нетрудоспособности 2"), "Reason3", kCombo, int(TReeFssList::Reason));
    Add(p, QStringLiteral("Находился в стационаре С "), "Hospital_Dt1", kDate);
    Add(p, QStringLiteral("ПО"), "Hospital_Dt2", kDate);
    Add(p, QStringLiteral("Медицинское учреждение (код)"), "Lpu_Id", kInt);
    Add(p, QStringLiteral("1. Приступить к работе С  "), "Return_Date_Lpu", kDate);
    Add(p, QStringLiteral("2. Иное дата"), "Other_State_Dt", kDate);
    Add(p, QStringLiteral("код"), "Mse_result", kCombo, int(TReeFssList::MseResult));
    Add(p, QStringLiteral("3. № ЛН - продолжения текущего"), "NEXT_LN_CODE", kText);

    p = page[PageTreat];
    for (int n = 1; n <= 3; ++n) {
        const QByteArray t = "Treat" + QByteArray::number(n);
        Add(p, QStringLiteral("%1 запись освобождение от работы    C").arg(n), (t + "_Dt1").constData(), kDate);
        Add(p, QStringLiteral("ПО"), (t + "_Dt2").constData(), kDate);
        Add(p, QStringLiteral("Должность врача %1").arg(n), (t + "_Doctor_Role").constData(), kText);
        Add(p, QStringLiteral("ФИО врача %1").arg(n), (t + "_Doctor").constData(), kText);
        Add(p, QStringLiteral("Идентификационный номер врача %1").arg(n), (t + "_Doc_Id").constData(), kText);
        Add(p, QStringLiteral("ФИО врача председателя ВК %1").arg(n), (t + "_CHAIRMAN_VK").constData(), kText);
        Add(p, QStringLiteral("Должность врача председателя ВК %1").arg(n), (t + "_Doctor2_Role").constData(), kText);
        Add(p, QStringLiteral("Идентификац.номер врача председателя ВК %1").arg(n), (t + "_Doc2_Id").constData(),
            kText);
    }

    p = page[PageBank];
    Add(p, QStringLiteral("БИК банка"), "Account_Bic", kText);
    Add(p, QStringLiteral("Наименование банка"), "Account_Name", kText);
    Add(p, QStringLiteral("Номер счета"), "Account", kText);
    Add(p, QStringLiteral("Фамилия"), "SurName2", kText);
    Add(p, QStringLiteral("Имя"), "Name2", kText);
    Add(p, QStringLiteral("Отчество"), "Patronimic2", kText);
    Add(p, QStringLiteral("Вид документа (код)"), "Id2_Type", kInt);
    Add(p, QStringLiteral("Серия, номер"), "ID2_NO", kText);
    Add(p, QStringLiteral("Дата выдачи"), "ID2_DT", kDate);
    Add(p, QStringLiteral("Кем выдан"), "ID2_Dept", kText);

    p = page[PageChild];
    Add(p, QStringLiteral("Серия и номер свидетельства"), "CERT_NO", kText);
    Add(p, QStringLiteral("Дата выдачи"), "CERT_DT", kDate);
    Add(p, QStringLiteral("Дата рождения"), "CERT_BR", kDate);
    Add(p, QStringLiteral("Дата смерти"), "CERT_DT_DATE", kDate);
    Add(p, QStringLiteral("Фамилия"), "CERT_SURNAME", kText);
    Add(p, QStringLiteral("Имя"), "CERT_NAME", kText);
    Add(p, QStringLiteral("Отчество"), "CERT_PATRONIMIC", kText);
    Add(p, QStringLiteral("Вид справки о рождении: "), "REF_TYPE", kNumCombo, int(TReeFssList::RefType));
    Add(p, QStringLiteral("Серия и номер"), "REF_24_NO", kText);
    Add(p, QStringLiteral("Дата выдачи справки"), "REF_24_DT", kDate);
    Add(p, QStringLiteral("Иной документ о рождении №"), "O_CERT_NO", kText);
    Add(p, QStringLiteral("Дата выдачи документа"), "O_CERT_DT", kDate);
    Add(p, QStringLiteral("№ приказа о предоставлении отпуска по уходу за ребенком"), "HOLID_ORD_NO", kText);
    Add(p, QStringLiteral("Дата приказа"), "HOLID_ORD_DT", kDate);
    Add(p, QStringLiteral("Начало отпуска"), "HOLID_DT_ST", kDate);
    Add(p, QStringLiteral("Окончание "), "HOLID_DT_FN", kDate);
    Add(p, QStringLiteral("Поставлена на учет до 12 нед беременности"), "Pregn12W_Flag", kCheck);
    Add(p, QStringLiteral("Номер справки"), "REF_12WEEK_NO", kText);
    Add(p, QStringLiteral("Дата справки"), "REF_12WEEK_DT", kDate);
    Add(p, QStringLiteral("Расчетный период для пособий по материнству С "), "Calc_Mh_Period_Start", kDate);
    Add(p, QStringLiteral("ПО"), "Calc_Mh_Period_Finish", kDate);
    Add(p, QStringLiteral("Очередность рождения ( серийно начиная с 1)"), "CHILD_SER", kInt);
    Add(p, QStringLiteral("Несколько детей до 1.5 лет"), "MultPatr", kCheck);
    Add(p, QStringLiteral("Оклад"), "Role_Wage", kMoney);
    Add(p, QStringLiteral("Среднемесячный заработок "), "Avg_Sal", kMoney);
    Add(p, QStringLiteral("Наличие документа о другом ребенке\\детей: о рождении"), "OTHER_CHILD_FLAG_BR", kCheck);
    Add(p, QStringLiteral("Наличие документа о другом ребенке\\детей: о смерти"), "OTHER_CHILD_FLAG_DT", kCheck);
    Add(p, QStringLiteral("Справка от другого родителя о неполучении пособия:Серия и номер "), "Ref_NPay_Other_No",
        kText);
    Add(p, QStringLiteral("Дата справки о неполучении пособия"), "Ref_NPay_Other_Dt", kDate);
    Add(p, QStringLiteral("Справка от отца о неполучении пособия:Серия и номер "), "Ref_NPay_Father_No", kText);
    Add(p, QStringLiteral("Дата справки отца"), "Ref_NPay_Father_Dt", kDate);
    Add(p, QStringLiteral("Справка от матери о неполучении пособия:Серия и номер "), "Ref_NPay_Mother_No", kText);
    Add(p, QStringLiteral("Дата справки матери"), "Ref_NPay_Mother_Dt", kDate);

    p = page[PageCare];
    Add(p, QStringLiteral("ФИО родственника, за которым осуществляется уход"), "SERV1_FIO", kText);
    Add(p, QStringLiteral("Родственная связь"), "SERV1_RELATION_CODE", kNumCombo, int(TReeFssList::Relation));
    Add(p, QStringLiteral("Возраст лет"), "SERV1_AGE", kInt);
    Add(p, QStringLiteral("Возраст месяцев"), "SERV1_MM", kInt);
    Add(p,
        QStringLiteral("Количество календарных дней, использованных в текущем году по уходу за этим "
                       "родственником(если он приходится ребенком)"),
        "SERV1_DAYS", kInt);

    memoBad_ = new TFldMemoEdit(page[PageErrors]);
    memoBad_->setObjectName(QStringLiteral("MemoBad"));
    memoBad_->SetFieldName(QStringLiteral("CauBad"));
    static_cast<QFormLayout*>(page[PageErrors]->layout())->addRow(memoBad_);
    editors_.insert(QStringLiteral("caubad"), memoBad_);

    DataSrc().OnRecordChanged = [this](TRecSource*, TFldRec* field) {
        if (field && !switching_)
            FieldChanged(field->FieldName());
    };
}

QWidget* TFormReeFss::Add(QWidget* page, const QString& caption, const char* column, int kind, int list)
{
    const QString name = QString::fromLatin1(column);
    QWidget* editor = nullptr;
    switch (kind) {
    case kDate: {
        auto* e = new TDateEdit(page);
        e->SetFieldName(name);
        editor = e;
        break;
    }
    case kCheck: {
        auto* e = new TFldCheckBox(page);
        e->SetFieldName(name);
        editor = e;
        break;
    }
    case kCombo:
    case kNumCombo: {
        auto* e = new TFldComboBox(page);
        e->SetFieldName(name);
        e->SetIsNumeric(kind == kNumCombo);
        e->SetChoiceList(ReeFssChoiceList(TReeFssList(list)));
        // Some entries are whole sentences: the box does not grow with them.
        e->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        e->setMinimumContentsLength(30);
        editor = e;
        break;
    }
    default: {
        auto* e = new TFldEdit(page);
        e->SetFieldName(name);
        editor = e;
        break;
    }
    }
    editor->setObjectName(QStringLiteral("Ec") + name);
    auto* label = new QLabel(caption, page);
    label->setWordWrap(true);
    static_cast<QFormLayout*>(page->layout())->addRow(label, editor);
    editors_.insert(name.toLower(), editor);
    labels_.insert(name.toLower(), label);
    return editor;
}

bool TFormReeFss::PageShown(Page page) const
{
    return pages_->isTabVisible(page);
}

int TFormReeFss::Int(const char* column) const
{
    const TFldRec* field = GetRec() ? GetRec()->FindField(QString::fromLatin1(column)) : nullptr;
    return field ? field->GetAsInteger() : 0;
}

void TFormReeFss::SetInt(const char* column, int value)
{
    if (TFldRec* field = GetRec() ? GetRec()->FindField(QString::fromLatin1(column)) : nullptr)
        if (field->IsNull() || field->GetAsInteger() != value)
            field->SetAsInteger(value);
}

void TFormReeFss::SetEmpty(const char* column)
{
    if (TFldRec* field = GetRec() ? GetRec()->FindField(QString::fromLatin1(column)) : nullptr)
        if (!field->IsNull())
            field->SetNull();
}

void TFormReeFss::BindControls()
{
    switching_ = true;
    TChildFormAvto::BindControls();
    switching_ = false;
    Switch();
}

void TFormReeFss::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    Switch();
}

void TFormReeFss::Switch()
{
    TTableRec* rec = GetRec();
    if (!rec || switching_)
        return;
    switching_ = true;
    const bool edit = InModeSet(Mode(), TModeSet::Edit);
    const int kind = Int("Doc_Type");
    const bool k = MaternityKind(kind);
    const auto enable = [this, edit](const char* column, bool on) {
        if (QWidget* w = Editor(QString::fromLatin1(column)))
            w->setEnabled(edit && on);
    };
    enable("Doc_Type", kind == 0);
    enable("Recalc_Reason_Code", Int("Type_Info") != 0);
    if (edit && Int("Type_Info") == 0)
        SetInt("Recalc_Reason_Code", 0);
    enable("Calc_Method", false);
    enable("Year_Change_Flag", k && Int("Calc_Method") == 1);
    const TFldRec* start = rec->FindField(QStringLiteral("Calc_Mh_Period_Start"));
    enable("Calc_Mh_Period_Start", k && Int("Calc_Method") == 0);
    enable("Calc_Mh_Period_Finish", k && Int("Calc_Method") == 0 && start && !start->IsNull());
    const bool replaced = Int("Year_Change_Flag") != 0;
    enable("Year1_Old", replaced);
    enable("Year2_Old", replaced);
    if (edit && !replaced) {
        SetInt("Year1_Old", 0);
        SetInt("Year2_Old", 0);
    }
    const bool primary = Int("Primary_Flag") != 0;
    enable("Prev_Ln_Code", !primary);
    if (edit && primary)
        SetEmpty("Prev_Ln_Code");
    pages_->setTabVisible(PageTreat, Int("Lpu_Id") >= 1);
    pages_->setTabVisible(PageChild, kind >= 2 && kind <= 5);
    const TFldRec* reason = rec->FindField(QStringLiteral("Reason1"));
    pages_->setTabVisible(PageCare, kind == 1 && reason && CareReason(reason->GetAsString()));
    const bool representative = Int("Owner_Flag") == 0;
    for (const char* c : {"SurName2", "Name2", "Patronimic2", "Id2_Type", "ID2_NO", "ID2_DT", "ID2_Dept"}) {
        Editor(QString::fromLatin1(c))->setVisible(representative);
        labels_.value(QString::fromLatin1(c).toLower())->setVisible(representative);
    }
    enable("Avg_Sal", Int("MultPatr") != 0);
    Editor(QStringLiteral("Base_Calc_Days"))->setVisible(k);
    labels_.value(QStringLiteral("base_calc_days"))->setVisible(k);
    if (edit && !k)
        SetEmpty("Base_Calc_Days");
    for (const char* c : {"Ref_NPay_Other_No", "Ref_NPay_Other_Dt"}) {
        Editor(QString::fromLatin1(c))->setVisible(kind == 4);
        labels_.value(QString::fromLatin1(c).toLower())->setVisible(kind == 4);
    }
    for (const char* c : {"Ref_NPay_Father_No", "Ref_NPay_Father_Dt", "Ref_NPay_Mother_No", "Ref_NPay_Mother_Dt"}) {
        Editor(QString::fromLatin1(c))->setVisible(kind == 5);
        labels_.value(QString::fromLatin1(c).toLower())->setVisible(kind == 5);
    }
    switching_ = false;
}

void TFormReeFss::Refuse(const QString& text, const char* focusColumn)
{
    ShowMessage(text);
    if (QWidget* w = Editor(QString::fromLatin1(focusColumn)))
        w->setFocus();
}

bool TFormReeFss::CheckMax(const QString& column)
{
    for (const TMax& m : kMaxValues) {
        if (column.compare(QLatin1String(m.Column), Qt::CaseInsensitive) != 0)
            continue;
        const int max = m.Max != 0 ? m.Max : ZpCurrent().CurCalcMY.ToQDate().year() - 1;
        if (Int(m.Column) > max) {
            Refuse(QStringLiteral("%1 не должно быть больше %2").arg(QString::fromUtf8(m.Caption)).arg(max), m.Column);
            return false;
        }
    }
    return true;
}

bool TFormReeFss::CheckYears(const QString& column)
{
    const auto is = [&column](const char* c) { return column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    if ((is("Year1") || is("Year2")) && Int("Year1") > 0 && Int("Year1") == Int("Year2")) {
        Refuse(QStringLiteral("Выберите разные годы"), is("Year1") ? "Year1" : "Year2");
        return false;
    }
    if ((is("Year1_Old") || is("Year2_Old")) && Int("Year1_Old") > 0 && Int("Year1_Old") == Int("Year2_Old")) {
        Refuse(QStringLiteral("Выберите разные годы замены"), is("Year1_Old") ? "Year1_Old" : "Year2_Old");
        return false;
    }
    return true;
}

bool TFormReeFss::CheckDates(const QString& column)
{
    const int kind = Int("Doc_Type");
    bool ok = true;
    for (const TOrder& o : kOrders) {
        if (column.compare(QLatin1String(o.Changed), Qt::CaseInsensitive) != 0)
            continue;
        if (o.SickOnly && kind != 1 && kind != 6)
            continue;
        const TFldRec* first = GetRec()->FindField(QString::fromLatin1(o.First));
        const TFldRec* second = GetRec()->FindField(QString::fromLatin1(o.Second));
        if (!first || !second || first->IsNull() || second->IsNull())
            continue;
        if (first->GetAsDateTime() > second->GetAsDateTime()) {
            Refuse(QString::fromUtf8(o.FirstName) + QStringLiteral(" не должна быть больше, чем ")
                       + QString::fromUtf8(o.SecondName),
                   o.FocusFirst ? o.First : o.Second);
            ok = false;
            // Leaving the submission date stops at the first date after it.
            if (column.compare(QLatin1String("Doc_Dt1"), Qt::CaseInsensitive) == 0)
                break;
        }
    }
    return ok;
}

void TFormReeFss::FieldChanged(const QString& column)
{
    const auto is = [&column](const char* c) { return column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0; };
    TTableRec* rec = GetRec();
    if (is("DT1") || is("DT2")) {
        // The days of incapacity: both ends counted.
        const TFldRec* dt1 = rec->FindField(QStringLiteral("DT1"));
        const TFldRec* dt2 = rec->FindField(QStringLiteral("DT2"));
        if (!dt1->IsNull() && !dt2->IsNull() && dt1->GetAsDateTime() < dt2->GetAsDateTime())
            SetInt("Calc_Days", int(dt2->GetAsDateTime().Value() - dt1->GetAsDateTime().Value()) + 1);
        if (is("DT2") && !dt2->IsNull())
            if (TFldRec* treat = rec->FindField(QStringLiteral("Treat1_Dt2")))
                treat->SetAsDateTime(dt2->GetAsDateTime());
    }
    if (is("Base_Calc_Days") && Int("Base_Calc_Days") > 0) {
        const Currency avg = rec->FieldByName(QStringLiteral("Base_Avg_Sal"))->GetAsCurrency();
        rec->FieldByName(QStringLiteral("BASE_AVG_DAILY_SAL"))
            ->SetAsCurrency(Currency::FromRaw((avg.Raw() + (avg.Raw() >= 0 ? 1 : -1) * Int("Base_Calc_Days") / 2)
                                              / Int("Base_Calc_Days")));
    }
    if (is("Doc_Type") && Int("Doc_Type") != 0) {
        Switch();
        TReeFssFillContext context;
        const QString message = ChooseReeFssBenefitKind(*rec, Int("Doc_Type"), context);
        if (!message.isEmpty())
            ShowMessage(message);
    }
    CheckMax(column) && CheckYears(column) && CheckDates(column);
    Switch();
}

bool TFormReeFss::CanSave()
{
    if (InModeSet(Mode(), TModeSet::Delete))
        return true;
    if (!memoBad_->Apply())
        return false;
    const int kind = Int("Doc_Type");
    if (kind == 5 && Int("CHILD_SER") > 1 && Int("OTHER_CHILD_FLAG_BR") == 0 && Int("OTHER_CHILD_FLAG_DT") == 0) {
        Refuse(QStringLiteral("Отметьте одно из полей: Наличие документа о другом ребенке\\детей: о рождении или "
                              "Наличие документа о другом ребенке\\детей: о смерти"),
               "CHILD_SER");
        return false;
    }
    if (kind == 1 && Int("FSS_Payment_Flag") == 0) {
        Refuse(QStringLiteral("Для нетрудоспособности поле обязательное"), "FSS_Payment_Flag");
        return false;
    }
    return true;
}
