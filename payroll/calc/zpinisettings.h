#pragma once

#include "payroll/calc/zpvariables.h"

#include <QList>
#include <QString>

#include <memory>

class TLwQuery;

// The sections of the payroll settings table ZpIniFile that the calculator reads.
namespace ZpIni {
inline constexpr char16_t kGlobalVariables[] = u"Глобальные переменные";
inline constexpr char16_t kCalculatorSettings[] = u"НастройкаКалькулятора";
inline constexpr char16_t kMainCalculation[] = u"ОсновнойРасчет";
inline constexpr char16_t kCalcSessions[] = u"СеансовРасчета";
} // namespace ZpIni

// The user's global formula variables as section "Глобальные переменные"
// keeps them (Name = the variable, Value = its description), with the change
// marker 'GlbVars' as the change number. On the database of the moment it is
// created.
class TZpGlbVarSource : public TGlbVarSource {
public:
    TZpGlbVarSource();
    ~TZpGlbVarSource() override;

    // The marker 'GlbVars' (1 + the marker, so that an empty log is not 0,
    // which the variables read as "unknown").
    int ChangeId() override;
    // The rows of the section with a name, in the order stored.
    QList<TGlbVarDef> UserVariables() override;

private:
    std::unique_ptr<TLwQuery> query_;
};

// Replaces the section by these variables in one transaction; system
// variables are left out. False when the database refused (shown), or when
// the variables were read from the database and another user saved the
// section since (said in a message box; nothing written).
bool SaveGlobalVariables(const TGlbVarList& variables);
bool SaveGlobalVariables(const QList<TGlbVarDef>& variables);
// The same for variables read at the change number readChangeId (0: unknown,
// no check).
bool SaveGlobalVariables(const QList<TGlbVarDef>& variables, int readChangeId);

// The main calculation (a ZpCalcs key) of section "НастройкаКалькулятора";
// 0 when the row is missing.
int ReadMainCalculation(TLwQuery& query);

// The most server sessions one program's calculation opens (its workers),
// of section "НастройкаКалькулятора": one setting of the organisation, so
// that twenty clerks on one server open at most twenty times as many.
inline constexpr int kDefaultCalcSessions = 4;
inline constexpr int kMaxCalcSessions = 64;
// The stored limit, kDefaultCalcSessions when the row is missing or holds
// no sensible number.
int ReadCalcSessionLimit(TLwQuery& query);
// Stores the limit, when the stored one is still the readValue the window
// showed; false (said in a message box, nothing written) when another user
// changed it since, or when the database refused (shown).
bool SaveCalcSessionLimit(int value, int readValue);
