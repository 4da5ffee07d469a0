#pragma once

#include "platform/datetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The registry file the social insurance fund loads: one ROW per registry
// record (ZpReeFss) under the root ROWSET of the fund's format 1.7.2, in
// code page 1251 with a schema reference or in UTF-8. A written file marks
// its records as exported under the file's name.

// The organisation's parameters the file carries, as stored, and the main
// window's caption (the attribute "software").
struct TFssRegistryParams {
    QString OrgName;         // "Название организации"
    QString Ogrn;            // "ОГРН"
    QString RegNo;           // "Регистрационный номер страхователя"
    QString ParentNo;        // "Код подчиненности"
    QString Kpp;             // "КПП"
    QString Inn;             // "ИНН"
    QString Director;        // "Руководитель"
    QString DirectorRole;    // "Должность руководителя"
    QString ChiefAccountant; // "Главный бухгалтер"
    QString Email;           // "E-Mail"
    QString Author;          // "Отправитель реестра в ФСС"
    QString Phone;           // "Контактный телефон"
    QString Software;

    // The values of the organisation's settings list of the running program.
    static TFssRegistryParams Current(const QString& software);
};

// One line per empty parameter, in the order the fund's file needs them:
// "Для формирования реестров для ФСС \r\nнеобходимо заполнить поле "<name>"
// в параметрах предприятия". Empty when every one is there.
QStringList CheckFssRegistryParams(const TFssRegistryParams& params);

// The file name proposed in folder: the previous registry number when the
// records carry one, else "E_<registration number>_<yyyy_mm_dd>_<NN>.xml"
// with the first sequence number NN (01, 02, …) whose name is neither a file
// of the folder nor the number of an earlier export, so that a second export
// of one day never replaces the first.
QString ProposedFssFileName(const QString& folder, const QString& prevRegistryNo, const QString& regNo,
                            TDateTime submitDate);
// What the clerk is told when no file was chosen: a registration number
// with "/" cannot make a file name.
QString FssFileNameRefusal(const QString& regNo);
// The registry number of a file: its name without folder and without
// everything from the first ".".
QString FssRegistryNo(const QString& fileName);

// The code of the street of the address classifier (the first by name; the
// first street of the locality when the street is empty); empty when there
// is none. Empty parts do not narrow the search.
QString FindStreetKladrCode(const QString& regCode, const QString& district, const QString& city,
                            const QString& settlement, const QString& street);

// The file of the records ids (in the order of their keys) under the
// registry number; Errors holds the protocol of the records refused (their
// heading, one line per missing value, an empty line and a dashed line), and
// then Bytes is empty.
struct TFssRegistryFile {
    QByteArray Bytes;
    QStringList Errors;
    int Rows = 0;
};
TFssRegistryFile BuildFssRegistry(const QList<int>& ids, const QString& registryNo, bool utf8,
                                  const TFssRegistryParams& params);

// Writes the file of the records into fileName and marks the records not yet
// exported (status 1, the file's registry number) in one transaction: the
// file is written under a temporary name of its folder and takes fileName
// only after the marks are committed, so a failure (or the program killed)
// leaves neither the file nor a mark. False with the protocol lines (parameters or
// records) when nothing was written; database and file errors are raised.
// With expectedNo (the registry number the clerk saw on every record, empty
// for new records) two clerks exporting at once never put a record into two
// files nor write one file over another: exports of one registry number run
// one after the other, and an export is refused when a record's number is no
// longer the one seen (another clerk exported it meanwhile) or when a new
// registry's number was taken by another export.
bool ExportFssRegistry(const QList<int>& ids, const QString& fileName, bool utf8, const TFssRegistryParams& params,
                       QStringList& protocol, const std::optional<QString>& expectedNo = std::nullopt);
