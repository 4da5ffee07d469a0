/*
 * Keeps the table that turns a tree window's name into a maker of that window. Names are
 * lowercased on storing and on lookup alike, so registering a known name in any case replaces its
 * maker.
 */
#include "libmain/refs/gui/refgrouptree.h"

#include "libmain/refs/gui/gridtreegrp.h"

#include <QHash>

namespace {

// Built on the first call, so a registration made during static initialization already finds the
// two own trees here.
QHash<QString, TRefTreeMaker>& TreeClasses()
{
    // The framework's own trees; programs may register more or replace them.
    static QHash<QString, TRefTreeMaker> classes{
        {QStringLiteral("tgridtreepath"), [](QWidget* owner) -> TRefGroupTree* { return new TGridTreePath(owner); }},
        {QStringLiteral("tgridtreegrp"), [](QWidget* owner) -> TRefGroupTree* { return new TGridTreeGrp(owner); }},
    };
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
