/*
 * Joins a section name to the lock prefix: "Print" gives "ZpIniFile.Print".
 */
#include "payroll/core/zpworklocks.h"

QString IniSectionLockKind(const QString& section)
{
    return QStringLiteral("ZpIniFile.") + section;
}
