#include "libmain/refs/gui/refgrouptree.h"

#include "libmain/refs/gui/gridtreegrp.h"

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
    if (const auto it = TreeClasses().constFind(name.toLower()); it != TreeClasses().constEnd())
        return *it;
    if (name.compare(QStringLiteral("TGridTreePath"), Qt::CaseInsensitive) == 0)
        return [](QWidget* owner) -> TRefGroupTree* { return new TGridTreePath(owner); };
    if (name.compare(QStringLiteral("TGridTreeGrp"), Qt::CaseInsensitive) == 0)
        return [](QWidget* owner) -> TRefGroupTree* { return new TGridTreeGrp(owner); };
    return nullptr;
}

QString RefRowsMimeType()
{
    return QStringLiteral("application/x-lw-reference-rows");
}
