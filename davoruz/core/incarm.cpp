/*
 * Starts the income program's workstation and keeps its current place and period. The start steps
 * that can fail run the framework's part first and stop when it fails. Registering the rights
 * hooks up the income and payroll rights and reads the remembered place; the step after connecting
 * opens the branch section and asks for the place; preparing the session loads the settings. The
 * place chosen sits in one TIncMainPars for the whole process.
 */
#include "davoruz/core/incarm.h"

#include "davoruz/core/increcords.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "libmain/arm/armsection.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/cousection.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpplace.h"

namespace {

const QString kUserSection = QStringLiteral("ПараметрыПользователя");

void RegisterIncSection()
{
    static bool done = false;
    // The section class is registered once per run, however many workstation objects are made.
    if (done)
        return;
    done = true;
    RegisterArmSection<TCustomArmSection>(QStringLiteral("Вагебук"), QStringLiteral("Фискарта"));
}

} // namespace

TIncMainPars& IncMainParams()
{
    static TIncMainPars pars;
    return pars;
}

TIncPlaceChooser& IncPlaceChooser()
{
    static TIncPlaceChooser chooser;
    return chooser;
}

bool TakeIncPlace(int place)
{
    TLwQuery query;
    query.SetSql({QStringLiteral("SELECT KeyPlc,Shifr,Name,Type,CalcMY FROM ZpPlace WHERE KeyPlc=") + SqlInt(place)});
    // A failed statement and an unknown key both leave here before anything is assigned, so the
    // former place and period stay whole.
    if (!TryRunQuery(&query, true) || query.Eof())
        return false;
    TIncMainPars& pars = IncMainParams();
    pars.Place = query.Field(0).AsInteger();
    pars.Shifr = query.Field(1).AsString().trimmed();
    pars.Name = query.Field(2).AsString().trimmed();
    // Blanks around the type and its letter case do not matter: " davoruz" gives false, and any
    // other text gives true.
    pars.IsZpPlace = query.Field(3).AsString().trimmed().compare(QLatin1String("Davoruz"), Qt::CaseInsensitive) != 0;
    int year = 0, month = 0, day = 0;
    // The day is dropped: 1 March 2024 gives Year 2024 and Month 3.
    query.Field(4).AsDateTime().Decode(year, month, day);
    pars.Year = year;
    pars.Month = month;
    query.Close();
    // The record's handler makes the place current and remembers it.
    GetUserDefaults().FieldByName(QStringLiteral("Place"))->SetAsText(QString::number(pars.Place));
    return true;
}

bool SelectIncPlace()
{
    const TIncPlaceChooser& chooser = IncPlaceChooser();
    int place = IncMainParams().Place;
    // The chooser is tested first because calling an empty std::function throws. It works on a
    // local copy of the key, so a cancelled choice leaves the current place alone.
    if (!chooser || !chooser(place, MakeUserPlacesCond(QStringLiteral("KeyPlc"))))
        return false;
    return TakeIncPlace(place);
}

TIncArm* GetIncArm()
{
    return dynamic_cast<TIncArm*>(GetCustomArm());
}

TIncArm::TIncArm(const QStringList& arguments) : TCustomArm(arguments)
{
    SetArmLabel(QStringLiteral("Davoruz"));
    RegisterIncSection();
    // The tax card's document kinds and posts are the payroll's books, and
    // the menu offers them.
    RegisterEmpDocAndPostBooks();
}

void TIncArm::CreateSections()
{
    // AfterConnect uses the branch section without a null check, so it has to be registered by
    // then.
    RegisterCouSection();
    TCustomArm::CreateSections();
}

bool TIncArm::RegisterRights()
{
    if (!TCustomArm::RegisterRights())
        return false;
    // Both rights objects live as long as the program; each handler runs at
    // once over the rights already read.
    if (TLwDatabase* db = GetArmDatabase(); db && db->Rights) {
        db->Rights->AddNotify(&TIncRights::LoadFromRights, &IncRights());
        db->Rights->AddNotify(&TZpRights::LoadFromRights, &ZpRights());
    }
    TLwSqlIniFile* ini = ProgramSettings();
    // Missing settings or a text that is no number give 0, which stands for no place.
    const int place =
        ini ? ini->ReadString(kUserSection, QStringLiteral("РасчетноеМесто"), QStringLiteral("0")).trimmed().toInt()
            : 0;
    // A remembered place that no longer exists stays unwritten; the choice
    // that follows sets a valid one.
    IncMainParams().Place = place;
    GetUserDefaults().FieldByName(QStringLiteral("Place"))->SetAsText(QString::number(place));
    return true;
}

bool TIncArm::AfterConnect()
{
    if (!TCustomArm::AfterConnect())
        return false;
    if (!GetCouSection()->Init())
        return false;
    // Cancelling the place choice fails this step.
    return SelectIncPlace();
}

bool TIncArm::PrepareSession()
{
    if (!TCustomArm::PrepareSession())
        return false;
    return LoadIncSettings();
}

void TIncArm::FinishSession()
{
    FreeIncSettings();
}

bool TIncArm::IncDocsHasBadColumn()
{
    // A separate flag marks the answer as known, so that "no such column" is remembered too.
    if (!badColumnKnown_) {
        TIncDocRec rec;
        hasBadColumn_ = rec.FindField(QStringLiteral("Bad")) != nullptr;
        badColumnKnown_ = true;
    }
    return hasBadColumn_;
}
