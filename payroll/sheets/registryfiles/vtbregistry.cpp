/*
 * Supplies the layout, the sum check and the file name of a semicolon-separated registry, and
 * leaves locking, writing and counting to SaveRegistryFile. Build and check must agree on the
 * decimal comma, since the check finds the end of a sum by it.
 */
#include "payroll/sheets/registryfiles/vtbregistry.h"

#include "platform/exception.h"

TBuiltRegistry BuildVtb24Lines(const TRegistryFileHeader& header, const QString& orgName,
                               const QList<TRegistryLine>& lines)
{
    TBuiltRegistry built;
    built.Lines.append(QStringLiteral("START;") + DateDdMmYyyy(header.RegDate) + u';' + header.RegNum
                       + QStringLiteral(";CREDIT;") + orgName);
    for (const TRegistryLine& line : lines) {
        if (line.Account.trimmed().isEmpty()) {
            built.Omitted.append(line);
            continue;
        }
        built.Lines.append(line.Account + u';' + FormatSum2(line.BankSum, u','));
        built.Total += line.BankSum;
        ++built.Written;
    }
    // Count and total cover the written lines only: 100,50 and 200,00 give "END;2;300,50;RUR".
    built.Lines.append(QStringLiteral("END;") + QString::number(built.Written) + u';' + FormatSum2(built.Total, u',')
                       + QStringLiteral(";RUR"));
    return built;
}

// Adds up the account lines themselves; the count and total in the END line are not read.
bool CheckVtb24FileSum(const QStringList& lines, Currency expected)
{
    TBEOptions comma;
    comma.DecimalSeparator = QStringLiteral(",");
    Currency sum;
    // Index 0 is the START line.
    for (int i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().startsWith(QStringLiteral("END")))
            break;
        const int semicolon = line.indexOf(u';');
        const int comma1 = line.indexOf(u',');
        // A missing comma gives -1, which is below any semicolon position, so this one comparison
        // catches it too.
        if (semicolon < 0 || comma1 < semicolon)
            throw Exception(QStringLiteral("Нет суммы в строке ") + line);
        // In "40817;1234,50" the semicolon is at 5 and the comma at 10, so 7 characters from 6 are
        // taken: "1234,50".
        sum += comma.ParseSum(line.mid(semicolon + 1, comma1 + 2 - semicolon));
    }
    return sum == expected;
}

// The number is padded to three digits, so registry 15 of 5 March 2012 ends in
// "_05032012_015.txt".
QString Vtb24FileName(const TRegistryFileHeader& header, const TOrgRequisites& org)
{
    return org.Inn + u'_' + org.FinInstitute + u'_' + org.ClientUnk + u'_' + DateDdMmYyyy(header.RegDate) + u'_'
           + ZeroPadded(header.RegNum, 3) + QStringLiteral(".txt");
}

bool SaveVtb24File(PgConnection& connection, int registryId, const QString& fileName, const TOrgRequisites& org)
{
    TRegistryFileKind kind;
    kind.ClosedOnly = false;
    kind.Oem866 = false;
    // The organisation is held by reference and is used only while SaveRegistryFile runs.
    kind.Build = [&org](const TRegistryFileHeader& header, const QList<TRegistryLine>& lines) {
        return BuildVtb24Lines(header, org.Name, lines);
    };
    kind.Check = CheckVtb24FileSum;
    return SaveRegistryFile(connection, registryId, fileName, kind);
}
