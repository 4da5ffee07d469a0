/*
 * Feeds the printed report from three sources: named variables, two template functions and a query
 * of disability certificates. SetEsnPrintData fills data_; BeforeRun then publishes a pointer to
 * it, sets the variables and runs the query. The functions sit in one library shared by the whole
 * program, so they find the amounts through the pointer that EsnPrinted holds. The form that ran
 * last owns that pointer until it is destroyed.
 */
#include "davoruz/reports/gui/esnprintform.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"

namespace {

// The amounts of the window being printed, for the template's functions.
const TEsnPrintData*& EsnPrinted()
{
    // Not owned. Null means that no form's amounts are published, and the template functions then
    // give "-".
    static const TEsnPrintData* printed = nullptr;
    return printed;
}

// FSUM(n) and FREG(n): an entry of the report lines or of the distribution.
class TEsnFunctionLibrary : public TFrFunctionLibrary {
public:
    // The order of these calls fixes the index DoFunction receives: FSUM is 0 and FREG is 1.
    TEsnFunctionLibrary()
    {
        AddFunction(QStringLiteral("FSUM"), QStringLiteral("ЕСН"),
                    QStringLiteral("FSUM(<Номер>)/Сумма строки расчета по ЕСН, \"-\" при нуле"));
        AddFunction(QStringLiteral("FREG"), QStringLiteral("ЕСН"),
                    QStringLiteral("FREG(<Номер>)/Сумма распределения налоговой базы, \"-\" при нуле"));
    }
    void DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev) override
    {
        const TEsnPrintData* data = EsnPrinted();
        // A missing argument becomes -1 and fails the range tests below, as a number past the end
        // does; value then stays 0.0 and "-" is printed.
        const qint64 n = args.isEmpty() ? -1 : TFrEvaluator::ToInt(ev.Evaluate(args.at(0)));
        double value = 0.0;
        if (data && index == 0 && n >= 0 && n < qint64(data->FSum.size()))
            value = data->FSum[size_t(n)];
        else if (data && index == 1 && n >= 0 && n < qint64(data->FReg.size()))
            value = data->FReg[size_t(n)];
        if (value == 0.0)
            result = TEsnPrintData::AmountText(value);
        else
            result = value;
    }
};

void RegisterEsnFunctions()
{
    static TEsnFunctionLibrary library;
    static bool registered = false;
    // The constructor of each form comes here, but the library is handed over once; being static,
    // it outlives the forms.
    if (!registered) {
        FrRegisterLibrary(&library);
        registered = true;
    }
}

} // namespace

TFormEsnList::TFormEsnList(QWidget* parent) : TFormFrCust(parent)
{
    setObjectName(QStringLiteral("FormEsnList"));
    SetBaseCaption(QStringLiteral("Печать"));
    setWindowTitle(GetBaseCaption());
    SetIniKey(QStringLiteral("TFormEsnList"));
    TemplateName = QStringLiteral("ESN1.xml");
    if (NDesign())
        NDesign()->setText(QStringLiteral("Редакция отчета"));
    RegisterEsnFunctions();
}

TFormEsnList::~TFormEsnList()
{
    // Another form may have published its own amounts since, and those must stay.
    if (EsnPrinted() == &data_)
        EsnPrinted() = nullptr;
    // The report holds a plain pointer to inv_, which is destroyed right after this body.
    Report().ClearDatasets();
}

// The leading :: reaches the free function that fills data_; without it the name would find this
// member. A month may be null when its page does not exist.
void TFormEsnList::SetEsnPrintData(const TEsnRptLst& yearToDate, const TEsnRptLst* month1, const TEsnRptLst* month2,
                                   const TEsnRptLst* month3)
{
    ::SetEsnPrintData(data_, yearToDate, month1, month2, month3);
}

void TFormEsnList::BeforeRun()
{
    EsnPrinted() = &data_;
    TFrEvaluator& ev = Report().Evaluator();
    static const char* const requisites[][2] = {
        {"ИНН", "Инн"},
        {"КПП", "Код причины постановки на учет"},
        {"ГНИ", "Код ГНИ"},
        {"Имя ГНИ", "Название ГНИ"},
        {"Наименование", "Название полное"},
        {"ОГРН", "Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"},
        {"ОКАТО", "Код ОКТМО"},
        {"ФИОБос", "Руководитель"},
        {"ИННБос", "ИНН руководителя"},
        {"ФИОБух", "Главный бухгалтер"},
        {"ИННБух", "ИНН главного бухгалтера"},
        {"ФИОПр", "ФИО отправителя документов в ГНИ"},
        {"ИННПр", "ИНН отправителя документов в ГНИ"},
    };
    const TSqlTStrings* pars = CurrentEnterprisePars();
    for (const auto& r : requisites)
        ev.SetVariable(QString::fromUtf8(r[0]), pars ? pars->GetValue(QString::fromUtf8(r[1])) : QString());
    ev.SetVariable(QStringLiteral("ОтчПер"), qint64(data_.ReportMonths));
    ev.SetVariable(QStringLiteral("Мес"), data_.Mes());
    ev.SetVariable(QStringLiteral("Год"), qint64(data_.Year));

    // The old query must leave the report before inv_ is replaced below, or the report would keep
    // a pointer to a deleted object.
    Report().ClearDatasets();
    const TIncCatalogue* catalogue = IncCatalogue();
    const TIncType* lines = catalogue ? catalogue->List(kIncKindEsnIncome) : nullptr;
    const TIncTypeItem* relief = lines ? lines->FindItem(QStringLiteral("06")) : nullptr;
    inv_ = std::make_unique<TLwQuery>();
    inv_->SetSql(EsnDisabilitySql(data_.Year, data_.Month, data_.Quarter, relief ? relief->IncKey : 0, data_.Reg));
    RunQuery(inv_.get(), true);
    Report().AddDataset(QStringLiteral("Inv"), inv_.get());
}
