/*
 * Looks up enterprise parameters by name and reports the empty ones, each with a message of its
 * own.
 */
#include "davoruz/xml/taxparams.h"

#include "libmain/settings/sqltstrings.h"

QString MissingParameterLine(const QString& name)
{
    return QStringLiteral("Для предоставления информации на магнитных носителях\r\n"
                          "необходимо заполнить поле \"")
           + name + QStringLiteral("\" в параметрах предприятия");
}

QString EnterpriseValue(const TSqlTStrings& pars, const QString& name)
{
    return pars.GetValue(name).trimmed();
}

int CheckEnterpriseParameters(const TSqlTStrings& pars, const QStringList& names, QStringList& protocol)
{
    int missing = 0;
    // The loop does not stop at the first gap, so the user sees them all at once; lines already in
    // the protocol stay.
    for (const QString& name : names)
        if (EnterpriseValue(pars, name).isEmpty()) {
            ++missing;
            protocol << MissingParameterLine(name);
        }
    return missing;
}
