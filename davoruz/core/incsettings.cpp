/*
 * Holds the session's settings in one static state and loads them in a fixed order: main
 * parameters, import period, enterprise parameters, catalogue, then the registered modules. A
 * failed step stops the load and leaves the earlier steps' results in place. The accessors hand
 * out plain pointers into the state, which owns the lists, so callers must not delete them or keep
 * them past FreeIncSettings. The enterprise list carries its branch in Cou, which
 * CurrentEnterprisePars compares with the current place's branch.
 */
#include "davoruz/core/incsettings.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"

#include <memory>

namespace {

// The section and parameter names below are matched against stored rows, so changing a text here
// would lose touch with the values already saved.
const QString kMainSection = QStringLiteral("IncMainPars");
const QString kImportPeriodKey = QStringLiteral("Период для импорта из Вагебука");
const QString kObsoleteRegional = QStringLiteral("Районный коэффициент");
const QString kObsoleteRegressive = QStringLiteral("Применяется ли регрессивная шкала для ЕСН");

// Both lists are null until LoadIncSettings creates them and again after FreeIncSettings. The
// import period has a usable value even before the first load.
struct TIncSettingsState {
    std::unique_ptr<TSqlTStrings> mainPars;
    std::unique_ptr<TIncSqlTStrings> enterprise;
    QString importPeriod = QStringLiteral("CalcMY");
};

TIncSettingsState& State()
{
    static TIncSettingsState state;
    return state;
}

} // namespace

const QString TIncSqlTStrings::kSection = QStringLiteral("Параметры предприятия");

// The texts serve as the keys of the stored parameters, so they must stay exactly as written.
const QStringList& TIncSqlTStrings::Names()
{
    static const QStringList names{QStringLiteral("Название полное"),
                                   QStringLiteral("Название краткое"),
                                   QStringLiteral("Организационно-правовая форма"),
                                   QStringLiteral("Инн"),
                                   QStringLiteral("Код причины постановки на учет"),
                                   QStringLiteral("Код предприятия для экспорта в ПФ"),
                                   QStringLiteral("Код региона для экспорта в ПФ"),
                                   QStringLiteral("Код района для экспорта в ПФ"),
                                   QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"),
                                   QStringLiteral("Название ГНИ"),
                                   QStringLiteral("Код ГНИ"),
                                   QStringLiteral("Код региона"),
                                   QStringLiteral("Индекс"),
                                   QStringLiteral("Область"),
                                   QStringLiteral("Район"),
                                   QStringLiteral("Город"),
                                   QStringLiteral("Населенный пункт"),
                                   QStringLiteral("Улица"),
                                   QStringLiteral("Дом"),
                                   QStringLiteral("Корпус"),
                                   QStringLiteral("Квартира"),
                                   QStringLiteral("Телефон"),
                                   QStringLiteral("Руководитель"),
                                   QStringLiteral("Должность руководителя"),
                                   QStringLiteral("ИНН руководителя"),
                                   QStringLiteral("Телефон руководителя"),
                                   QStringLiteral("Главный бухгалтер"),
                                   QStringLiteral("ИНН главного бухгалтера"),
                                   QStringLiteral("Телефон главного бухгалтера"),
                                   QStringLiteral("ФИО отправителя документов в ГНИ"),
                                   QStringLiteral("Должность отправителя документов в ГНИ"),
                                   QStringLiteral("ИНН отправителя документов в ГНИ"),
                                   QStringLiteral("Наименование региона"),
                                   QStringLiteral("Гражданство (код страны) по умолчанию"),
                                   QStringLiteral("Код ОКТМО"),
                                   QStringLiteral("КБК"),
                                   QStringLiteral("ОГРН"),
                                   QStringLiteral("ОКВЭД"),
                                   QStringLiteral("ОКПО"),
                                   QStringLiteral("ОКОПФ"),
                                   QStringLiteral("ОКФС"),
                                   QStringLiteral("Регистрационный номер ТФОМС"),
                                   QStringLiteral("Страхователь"),
                                   QStringLiteral("КБК на страховую часть трудовой пенсии"),
                                   QStringLiteral("КБК на накопительную часть трудовой пенсии"),
                                   QStringLiteral("КБК на ЕСН в федеральный бюджет"),
                                   QStringLiteral("КБК на ЕСН в фонд соцстраха"),
                                   QStringLiteral("КБК на ЕСН в федеральный фонд медстраха"),
                                   QStringLiteral("КБК на ЕСН в территориальный фонд медстраха")};
    return names;
}

// One obsolete name is kept out by the SQL condition; the other is removed after loading, in
// LoadForBranch.
TIncSqlTStrings::TIncSqlTStrings() : TCouSqlTStrings(QStringLiteral("ZpIniFile"), kSection)
{
    Condition = QStringLiteral("Name<>") + SqlStr(kObsoleteRegressive);
}

bool TIncSqlTStrings::LoadForBranch(int branch)
{
    // Cou has to be set before Load, which reads the rows of that branch.
    Cou = branch;
    if (!Load())
        return false;
    // Goes from the end because a removal shifts the later entries down: with index 3 removed, the
    // old 4 becomes 3, and a forward loop would step over it.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetName(i).compare(kObsoleteRegional, Qt::CaseInsensitive) == 0) {
            // The two lists run in parallel, one entry per parameter, so both must lose the same
            // index.
            items_.removeAt(i);
            ints_.removeAt(i);
        }
    // Names are added after the removal, and the loop below then gives the branch to every row,
    // including those just added.
    AddNames(Names(), false);
    for (int i = 0; i < ints_.size(); ++i)
        ints_[i] = Cou;
    return true;
}

// Limits the value width before the base class saves: 0 and 400 both become 255, while 100 stays
// 100. The widths must be established first, since the test relies on ValueWidth.
bool TIncSqlTStrings::Save()
{
    EnsureWidths();
    if (ValueWidth == 0 || ValueWidth > kValueWidth)
        ValueWidth = kValueWidth;
    return TCouSqlTStrings::Save();
}

QString ImportPeriodColumn()
{
    return State().importPeriod;
}

// Case and outer spaces don't matter: " repmy " gives "RepMY". Anything else, an empty text
// included, gives "CalcMY".
void SetImportPeriodColumn(const QString& column)
{
    // The name goes into statements as a column: only the two known ones pass.
    State().importPeriod = column.trimmed().compare(QLatin1String("RepMY"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("RepMY")
                               : QStringLiteral("CalcMY");
}

bool LoadIncSettings()
{
    TIncSettingsState& state = State();
    // A reload makes a new main list, so pointers from an earlier IncMainPars call are no longer
    // valid. The enterprise list below is reused and keeps its address.
    state.mainPars = std::make_unique<TSqlTStrings>(QStringLiteral("ZpIniFile"), kMainSection);
    if (!state.mainPars->Load())
        return false;
    SetImportPeriodColumn(state.mainPars->GetValue(kImportPeriodKey));
    if (!state.enterprise)
        state.enterprise = std::make_unique<TIncSqlTStrings>();
    if (!state.enterprise->LoadForBranch(ZpCurrent().CurPlaceReg))
        return false;
    if (!LoadIncCatalogue())
        return false;
    // A module without a Load function counts as loaded. Modules run last, so their Load can
    // already use the settings and the catalogue.
    for (const TIncSettingsModule& module : IncSettingsModules())
        if (module.Load && !module.Load())
            return false;
    return true;
}

// The import period is not reset and keeps its last value. The modules stay registered, so a later
// LoadIncSettings loads them again.
void FreeIncSettings()
{
    State().mainPars.reset();
    State().enterprise.reset();
    FreeIncCatalogue();
    for (const TIncSettingsModule& module : IncSettingsModules())
        if (module.Free)
            module.Free();
}

// A static inside the function exists from the first call on, so modules can register during
// static initialization, whatever the order of the source files.
QList<TIncSettingsModule>& IncSettingsModules()
{
    static QList<TIncSettingsModule> modules;
    return modules;
}

TSqlTStrings* IncMainPars()
{
    return State().mainPars.get();
}

// Gives the list as it stands, possibly for a branch other than the current place's.
TIncSqlTStrings* IncEnterprisePars()
{
    return State().enterprise.get();
}

// The reload happens in the same object: if the list holds branch 3 and the current place belongs
// to 5, pointers taken earlier also see the values of branch 5 afterwards.
TIncSqlTStrings* CurrentEnterprisePars()
{
    TIncSqlTStrings* list = State().enterprise.get();
    if (list && list->Cou != ZpCurrent().CurPlaceReg)
        list->LoadForBranch(ZpCurrent().CurPlaceReg);
    return list;
}
