/*
 * Lets a unit attach its class whoever registered the number; an existing name and caption stay
 * unchanged.
 */
#include "libmain/refs/refregister.h"

void RegisterRefWithClass(int number, const QString& name, const QString& caption, const TRefClassFactory& refClass)
{
    TRefRegList& registry = RefRegList();
    if (!registry.FindByNumber(number))
        registry.Register(number, name, caption);
    registry.SetRefClass(refClass, number);
}
