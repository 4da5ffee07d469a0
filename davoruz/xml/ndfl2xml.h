#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

class QSaveFile;
class TGovXmlDocument;
class TSqlTStrings;

// The 2-NDFL file of format 5.01 (form КНД 1151078): one Документ per
// outgoing income certificate, written only when every certificate has
// the fields the tax office requires.

// The seven enterprise parameters the file needs.
const QStringList& Ndfl2ParameterNames();

// "NO_NDFL2_<ГНИ>_<ГНИ>_<ИНН><КПП>_<yyyymmdd>_<GUID>.xml". Empty, with the
// reason in the protocol, when INN and KPP do not make 19 characters
// together (a legal entity's 10 and 9).
// "<prefix>_<ГНИ>_<ГНИ>_<ИНН><КПП>_<yyyymmdd>_<GUID>.xml", the name every
// file for the tax office takes; empty as Ndfl2FileName.
QString TaxFileName(const QString& prefix, const TSqlTStrings& pars, const QDate& today, const QUuid& guid,
                    QStringList& protocol);
QString Ndfl2FileName(const TSqlTStrings& pars, const QDate& today, const QUuid& guid, QStringList& protocol);
// The file's ИдФайл: the name without its folder and its extension (what
// follows the last "."); a name without "." is taken whole.
QString Ndfl2FileId(const QString& fileName);

// Fills the document from the certificates (IncDocs keys) of the year:
// false, with every failed certificate and its missing fields in the
// protocol, when one lacks a required field.
bool BuildNdfl2Xml(const QList<int>& keys, int year, const QString& fileId, const QString& programCaption,
                   const TSqlTStrings& pars, TGovXmlDocument& doc, QStringList& protocol);

// The whole road of "В файл": the parameters, the name, the save dialog
// (its folder remembered in the database settings), the document and the
// file, written whole or not at all. False when nothing was written (a
// missing parameter, a wrong INN and KPP, a cancelled dialog, a failed
// certificate: the protocol is shown). The callers say "Ошибка экспорта".
bool SaveNdfl2Xml(const QList<int>& keys, int year, const TSqlTStrings& pars, const QString& programCaption);

// The file for the tax office the clerk chooses: the seven parameters are
// checked and the name made (prefix "NO_NDFL2", "NO_NDFL6"), then the save
// dialog proposes it in the remembered folder, and the folder chosen is
// remembered. Empty when a parameter is missing (the protocol shown) or on
// cancel.
QString ChooseTaxFile(const QString& prefix, const TSqlTStrings& pars);
// The save dialog "Сохранить файл" for XML export files, proposing the name
// in the folder remembered under the database settings' section and key,
// which then remember the folder chosen. Empty on cancel.
QString ChooseExportFile(const QString& proposed, const QString& section, const QString& key);
// Writes the document whole or not at all; false after the reason was
// shown (a character code page 1251 lacks, a failed write).
bool WriteTaxFile(const QString& fileName, const TGovXmlDocument& doc);
// The same into a file the caller opened (opened: whether it could), which
// the document may have been written to as it was built
// (TGovXmlDocument::WritePartsTo): the rest is written and the file kept,
// or dropped with the reason shown.
bool FinishTaxFile(QSaveFile& file, bool opened, const TGovXmlDocument& doc);
