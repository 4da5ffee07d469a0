#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>

class TGovXmlDocument;
class TSqlTStrings;

// The quarterly return's file of format 5.01 (form КНД 1151099) for a
// period, year and branch: the summary of the year to the period's end
// and the payments of the period's own quarter, from the monthly records
// (each month's latest live correction). Writing the file marks those
// records as sent: the month's next computation makes a correction.

// The period, the branch and what the file's header needs.
struct TNdfl6XmlParams {
    int Period = 0;
    int Year = 0;
    int Reg = 0;
    QString FileId;
    QString ProgramCaption;
    TDateTime DocDate;
};

// Fills the document; false, with "Нет данных" in the protocol, when the
// quarter has no payment, and with the reason when a payment has no date.
bool BuildNdfl6Xml(const TNdfl6XmlParams& params, const TSqlTStrings& pars, TGovXmlDocument& doc,
                   QStringList& protocol);

// Marks the records the file took (every month of the year to the
// period's end, its latest live correction) as sent on the date, when not
// sent yet, inside the caller's transaction. How many were marked.
int MarkNdfl6Sent(int period, int year, int reg, const TDateTime& date);

// The whole road of "Сохранить XML": the parameters, the name, the save
// dialog, the document's date (askDocDate; today when it gives none), the
// document, and the file written and the records marked together or not
// at all. False when nothing was written (the reason shown).
bool SaveNdfl6Xml(int period, int year, int reg, const TSqlTStrings& pars, const QString& programCaption,
                  const std::function<TDateTime()>& askDocDate);
