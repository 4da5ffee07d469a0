#pragma once

#include "payroll/sheets/registryfiles/registrydata.h"

#include <QByteArray>

// What the clerk gives the salary-project file: the agreement, the bank's
// branch and sub-branch numbers and the folder to write into.
struct TXmlExportParams {
    QString DogNum;
    QString BankName;
    QString FilialName;
    QString Path;
};

// A full name's parts: the first word, the second, and the rest; runs of
// blanks count as one.
struct TFioParts {
    QString Family;
    QString Name;
    QString Patronymic;
};
TFioParts SplitRegistryFio(const QString& fio);

// Folder + branch (4 digits) + registry number (3 digits) + "z.xml":
// branch "12" and registry "7" give "0012007z.xml".
QString XmlRegistryFileName(const TXmlExportParams& params, const TRegistryFileHeader& header);

// The document "СчетаПК" in code page 1251 with CR LF line ends.
QByteArray BuildXmlRegistry(const TXmlExportParams& params, const TOrgRequisites& org,
                            const QList<TRegistryLine>& lines, TDateTime today);

// The folder check of the dialog: an empty folder is refused ("Укажите
// целевой каталог"), a missing one is created with its parents ("Невозможно
// создать целевой каталог" when that fails). Empty text when the folder is
// there.
QString PrepareXmlFolder(const QString& path);

// Writes the file of the registry (any registry, every line) whole or not at
// all and says "Экспорт завершен"; errors are shown. Not counted as a save.
bool ExportXmlRegistry(PgConnection& connection, int registryId, const TXmlExportParams& params,
                       const TOrgRequisites& org);
