#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

// The packets of outgoing income certificates: every certificate carries
// its packet number, and a packet goes to the tax office with its register.
// A row of the packet list is one packet (split by the error mark and the
// branch where IncDocs has them); an action on a row works on exactly the
// certificates the row counts.

// The IncDocs columns the list splits by.
struct TPacketColumns {
    bool Bad = false;
    bool Reg = false;
};
TPacketColumns LivePacketColumns();

// "FROM IncDocs Doc" with the joins of the place (through the card at a
// payroll place) and its branch (Plc, Reg).
QString PacketFrom(bool zpPlace);
// The certificates of the list: outgoing, of the year, of income places
// (Place <> 0) or, at a payroll place, of the payroll (Place = 0).
QString PacketConditions(int year, bool zpPlace);
// The list's SELECT over from and where (where without "WHERE").
QStringList PacketListSql(const TPacketColumns& columns, const QString& from, const QString& where);

// One row of the list.
struct TPacketRow {
    int Packet = 0;
    int Bad = 0;
    int Reg = 0;
};
// The condition that keeps a row's certificates.
QString PacketRowCondition(const TPacketColumns& columns, const TPacketRow& row);

// The certificates of from and where, by number.
QList<int> PacketKeys(const QString& from, const QString& where);
// Moves the certificates of from and where, still in packet oldPacket, to
// newPacket in one statement; a certificate another clerk has moved
// meanwhile stays where he put it. Answers how many moved.
int RenumberPacket(const QString& from, const QString& where, int oldPacket, int newPacket);
// The year's highest packet number of outgoing certificates (0 none).
int MaxOutgoingPacket(int year);

// The register of a packet: the title's figures and one line per
// certificate, in the order of their numbers.
struct TRegisterLine {
    int NumReg = 0;
    QString EmpName;
    Currency Inc;
    Currency TaxCalc;
    Currency Tax;
};
struct TPacketRegister {
    TDateTime PackDate;
    int Count = 0;
    QList<TRegisterLine> Lines;
};
TPacketRegister ReadPacketRegister(const QList<int>& keys);
// The register's lines: NumReg, EmpName ("surname,name,patronymic"), Inc,
// TaxCalc, Tax.
QStringList RegisterDetailSql(const QList<int>& keys);

// The summary certificate of a set of certificates (each counted once).
struct TSummaryIncome {
    QString IncShifr;
    Currency LstSum;
    QString DedShifr; // empty when the deductions of the line sum to 0
    Currency DedSum;
};
struct TSummaryDeduction {
    QString DedShifr;
    Currency DedSum;
};
struct TSummaryTransfer {
    QString Okato;
    QString Cbc;
    Currency LstSum;
};
struct TSummaryData {
    int Year = 0; // of the first income line; 0 without one
    QList<TSummaryIncome> Incomes;
    QList<TSummaryDeduction> Deductions; // non-zero standard deductions
    // BasicInc, BasicTaxBase, TaxCalc, Tax, TaxRet, TaxExpend, TaxDeduct,
    // DutyMen, DutyOrg, Exact.
    QList<Currency> Totals;
    QList<TSummaryTransfer> Transfers;
};
TSummaryData ReadSummaryData(const QList<int>& keys);
// The pages' detail queries: incomes (iYear, IncShifr, LstSum, DedShifr,
// DedSum), standard deductions paired into two columns (DedShifr0,
// DedSum0, Id0, DedShifr1, DedSum1, Id1: the first half left, the rest
// right), the tax transferred (OKATO, CBC, LstSum).
QStringList SummaryIncomeSql(const QList<int>& keys);
QStringList SummaryDeductionPairsSql(const QList<int>& keys);
QStringList SummaryTransferSql(const QList<int>& keys);

// Sections 4 to 7 of the summary: the code, its name and its sum (blank
// names the heading lines, which are printed centred; lines without a sum
// have an empty one).
struct TSummaryLine {
    QString Code;
    QString Name;
    bool Heading = false;
    bool HasSum = false;
    Currency Sum;
};
QList<TSummaryLine> SummaryTotalLines(const QList<Currency>& totals);
