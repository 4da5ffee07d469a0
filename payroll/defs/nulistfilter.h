#pragma once

#include <QString>

// The conditions the code list's filter writes over "ZpNu nu" and the
// tables it joins for them: "ZpRange rg" for the triggering codes and
// "ZpFrms fr" for formula fragments.

// Codes with every bit of flags on (negated: not every one).
QString NuFlagsCond(int flags, bool negated);
// Codes with the chosen task parameter indexes (-1: not chosen); the exact
// format when all three are chosen; empty when none is.
QString NuZdFmtCond(int p1, int p2, int p3);
// Codes that a step of the calculation order computes from any of the
// comma-listed codes. False (cond untouched) when the text is no comma list
// of integers.
bool NuTriggerCodesCond(const QString& codesText, QString& cond);
// "\"Считаются от кода\": Перечисление кодов должно быть через запятую!"
QString BadTriggerCodesMessage();
inline constexpr char16_t kTriggerCodesJoin[] = u"JOIN ZpRange rg ON rg.RzCode = nu.Code";

// How a formula fragment is matched.
enum class TFragmentMatch { Anywhere, BeginsWith, EndsWith };
// Codes with a formula whose text holds the fragment; every character of the
// fragment, quotes and wildcards included, is matched as itself.
QString NuFormulaFragmentCond(const QString& fragment, TFragmentMatch match, bool negated);
inline constexpr char16_t kFormulaFragmentJoin[] = u"JOIN ZpFrms fr ON (fr.NuCode=nu.Code AND COALESCE(fr.cType,0)=0)";
inline constexpr char16_t kFormulaFragmentGroupBy[] = u"nu.code,nu.name,nu.nutype";
