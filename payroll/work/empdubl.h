#pragma once

#include <QString>

// Which other cards of the same person count when the employee list looks
// for duplicate cards: the list's own restrictions, applied to the other
// card as well.
struct TEmpDublScope {
    bool OnlyWorking = false; // the other card has no dismissal date
    bool NoEmpty = false;     // the other card is not an empty card
    bool SamePlace = false;   // the other card is of the same place
    bool SameCou = false;     // the other card's place is of the same branch
};

// The condition on a row of ZpEmp under alias Emp (its place joined as Plc)
// that the person has another card within the scope; with hasOther false,
// that the person has none.
QString EmpDublCondition(bool hasOther, const TEmpDublScope& scope);
