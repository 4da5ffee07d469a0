#include "payroll/calc/calcmessages.h"

bool TCalcMessageList::Add(const QString& text)
{
    if (items_.size() >= capacity_)
        return false;
    items_.append(text);
    return true;
}

TCalcMessageContext& CalcMessageContext()
{
    static TCalcMessageContext context;
    return context;
}
