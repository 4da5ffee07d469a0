#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

class TGovXmlDocument;
class TSqlTStrings;

// The monthly list of insured persons as the pension fund takes it: one
// UTF-8 file (no byte-order mark) per pack, in the fund's electronic
// document format, named after the pack, the fill date and the document's
// own GUID, which the file carries again in its service part.

struct TSzvmPerson {
    int Num = 0;
    QString Family;
    QString Name;
    QString Patronymic;
    QString StNom;
    QString Inn;
};

struct TSzvmDocument {
    int PackType = 0; // 0 "ИСХОДНАЯ", 1 "ДОПОЛНЯЮЩАЯ", 2 "ОТМЕНЯЮЩАЯ"
    QString RegNumber;
    QString ShortName;
    QString Inn;
    int Year = 0;
    int Month = 0;
    QList<TSzvmPerson> People; // in the order of Num
    QDate FillDate;
    QUuid Guid;
    // The moment of writing, with the offset from UTC it was taken in.
    QDateTime Moment;
};

// The GUID as the fund writes it: 36 characters, upper-case hexadecimal
// digits in groups 8-4-4-4-12, no braces.
QString SzvmGuidText(const QUuid& guid);
// "ПФР-", the pack as six digits (more digits unchanged), "_СЗВ-М_", the
// fill date as yyyymmdd, "_", the GUID and ".XML".
QString SzvmFileName(int packNum, const QDate& fillDate, const QUuid& guid);
// The moment as local date and time with its own offset from UTC
// ("2016-05-10T14:25:31+03:00").
QString SzvmTimeStamp(const QDateTime& moment);
// The local time of the clock (Now()) with the offset the machine's zone
// has at that moment.
QDateTime SzvmNow();
// The enterprise's registration number with the fund; when it is empty,
// the region, district and enterprise codes for the fund joined by "-".
QString SzvmRegNumber(const TSqlTStrings& pars);

void BuildSzvmXml(const TSzvmDocument& data, TGovXmlDocument& doc);

// The records of the pack of the year and month, of the pack kind and the
// branch (records without one count as branch 0), by Num.
QList<TSzvmPerson> ReadSzvmPeople(int year, int month, int reg, int packNum, int packType);

// The whole road of "Сохранить XML" for a pack: the enterprise parameters
// checked (the protocol names what is missing), the save dialog with the
// proposed name, the records read and the file written whole. The branch
// is reg when above 0, else the pack's own packReg. False when nothing was
// written (the reason shown).
bool SaveSzvmXml(int year, int month, int packType, int packNum, int packReg, int reg, const QDate& fillDate,
                 const TSqlTStrings& pars);

// The fund's address that the namespaces of the file begin with.
inline const QString kSzvmHost = QStringLiteral("http://пф.рф");
