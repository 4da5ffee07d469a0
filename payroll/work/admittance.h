#pragma once

#include "payroll/work/ordertemplates.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class TLwQuery;
class TPrzEditRows;
class TSessionTasks;
class TTableRec;

// The sources a new employee is taken from.
enum TAdmSource : int { kAdmPersons = 3, kAdmEmployees = 226 };

// A row the clerk may choose in "Таб.№".
struct TPersonChoice {
    int Code = 0;
    QString TabNum;
    QString Fio;
};

// Everything a hiring writes, gathered in memory while the clerk goes
// through the wizard: the order, the employee card, the person's tax card
// of the year, the characteristics and the tasks gathered in the session's
// task table. Nothing reaches the database before Write.
class TAdmittance {
public:
    // order: the new order's record (kind 1); emp and card: records of
    // ZpEmp and IncCards (not owned), cleared and preset here.
    TAdmittance(TTableRec& order, TTableRec& emp, TTableRec& card);

    TTableRec& Order() const { return order_; }
    TTableRec& Emp() const { return emp_; }
    TTableRec& Card() const { return card_; }

    int Source = kAdmPersons;
    // 0 "Аттестованные" (with a rank), 1 "Вольнонаемные".
    int EmpType = 0;
    int Rank = 0;
    // The texts of "Оклад" and "Разряд"; what is not a number counts as 0.
    QString Salary;
    QString Grade;
    TDateTime ServiceStart;
    TDateTime ServiceAt;
    TPrzRoles Roles;
    // The characteristic lines the clerk confirmed (not owned; none: no
    // lines). They are written for the new card's key.
    const TPrzEditRows* Characteristics = nullptr;
    // The copy of the gathered tasks (not owned; none: the session's table
    // is taken as it is), put back into the table before it is copied.
    TSessionTasks* Gathered = nullptr;
    TDateTime CalcMonth;
    int Place = 0;
    int UserCode = 0;

    // The presets of a new hiring: the year's tax card of the current
    // place, a resident of the default country, a main card by person.
    void Start(int lastCalendar, int lastGroup, const QString& defaultCountry);
    // The rows of the source that may be hired: persons of the staff book
    // without a payroll card, or payroll cards that have a place; by name.
    QList<TPersonChoice> PersonChoices(TLwQuery& query) const;
    // The person chosen in "Таб.№" of the source, found by its code; false
    // when the source has no such row.
    bool ChoosePerson(TLwQuery& query, int code);
    // Copies the card's dates, birthday and sex to the tax card.
    void CopyToCard();
    // The category linked to the rank, 0 when none.
    static int RankCategory(TLwQuery& query, int rank);

    // Why the chosen person may not be hired now, empty when he may: a
    // person of the staff book has a payroll card already, a card of the
    // payroll taken as the main one where the person has a main card in
    // the place, or the personnel number is another card's of the place.
    // The holder is named.
    QString Refusal(TLwQuery& query) const;
    // Why "Оклад" or "Разряд" as typed would not be kept, empty when both
    // would: a text that is not a number, or a number whose characteristic
    // role is not set (the hiring writes such a value nowhere). The second
    // is the object name of the editor to go back to.
    std::pair<QString, QString> ValueRefusal() const;

    // Writes the order, the employee with its place, the tax card (a new
    // number of the year), the gathered tasks and the characteristics with
    // the role values, all with the order's key, in one transaction. The
    // next-code lock is taken first, so two hirings run in turn and the
    // person and the number are checked again (Refusal, Exception with its
    // text) against what the other wrote. On failure nothing stays written,
    // the records lose the keys given them, and the error passes on.
    void Write(TLwQuery& query);

private:
    void AddRoleInserts(QStringList& lines, const QString& empKey, const QString& ordKey) const;

    TTableRec& order_;
    TTableRec& emp_;
    TTableRec& card_;
};

// The number a new tax card of the year gets: one more than the year's
// highest, 1 for the first. Must run inside the inserting transaction.
int NextTaxCardNumber(TLwQuery& query, int year);
