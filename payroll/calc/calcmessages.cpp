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
    // Each calculation thread evaluates its own employees with its own list.
    thread_local TCalcMessageContext context;
    return context;
}
