#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The addresses the tax office sends back in a certificate file of the
// 2-NDFL layout: each recipient ("ПолучДох") with his names ("ФИО"), his
// identity document ("УдЛичнФЛ") and his Russian address ("АдрМЖРФ").

// The address attributes in the order of the card's columns Ind, RegCode,
// Rajon, City, NasPunkt, Street, BldNum, KorpNum, AprNum.
const QStringList& TaxOfficeAddressAttributes();
const QStringList& TaxOfficeAddressColumns();

struct TTaxOfficeRecipient {
    QString Family;
    QString Name;
    QString Patronymic;
    QString DocNum;
    bool HasAddress = false;
    // Per attribute of TaxOfficeAddressAttributes: its value, or a null
    // string when the file does not hold the attribute.
    QStringList Address;
};

// The recipients of the file that carry both names and a document, in the
// file's order. Throws Exception naming the file and the place when the file
// cannot be read.
QList<TTaxOfficeRecipient> ReadTaxOfficeRecipients(const QString& path);

// Copies into each card the address of its person (the first recipient
// with exactly its names and document number): only the attributes the file
// holds and that differ, the names in the classifier's spelling; the postal
// address of a changed card is rebuilt from its parts. One transaction: a
// failure changes no card (the exception leaves). Answers the changed cards'
// "Фамилия Имя Отчество".
QStringList UpdateAddressesFromTaxOffice(const QList<int>& cardKeys, const QList<TTaxOfficeRecipient>& recipients);
