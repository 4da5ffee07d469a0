#include "libmain/refs/gui/refgrouptree.h"

#include <QHash>

namespace {

QHash<QString, TRefTreeMaker>& TreeClasses()
{
    static QHash<QString, TRefTreeMaker> classes;
    return classes;
}

} // namespace

void RegisterRefTreeClass(const QString& name, const TRefTreeMaker& maker)
{
    TreeClasses().insert(name.toLower(), maker);
}

TRefTreeMaker RefTreeClass(const QString& name)
{
    return TreeClasses().value(name.toLower());
}

QString RefRowsMimeType()
{
    return QStringLiteral("application/x-lw-reference-rows");
}
