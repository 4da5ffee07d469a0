/*
 * Builds a menu action whose number travels as action data.
 */
#include "libmain/comp/lwtbitemref.h"

TLwTBItemRef::TLwTBItemRef(const QString& caption, int number, QObject* parent) : QAction(caption, parent)
{
    setData(number);
}
