/*
 * Prepares the state that certificate tests start from: the sender's requisites, a small catalogue
 * of incomes and deductions, one card and the session's global settings. SetUp keeps the generated
 * keys in members, tests attach month lines to cards through them, and the query helpers read back
 * what was written. The same requisites can be had in memory, as pars_, or in ZpIniFile through
 * StoreCertRequisites. The global settings outlive a test, so TearDown has to put them back.
 */
#pragma once

#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/zpplace.h"
#include "tests/davoruz/incdatabase.h"

// The enterprise requisites of a legal entity that every certificate carries.
inline QList<QPair<QString, QString>> CertRequisites()
{
    // Tests compare certificates with these values literally: kParOktmo and kParKbk, for instance,
    // come back as OKATO and CBC of the tax line. A change here has to be made in those
    // expectations too.
    return {{kParFullName, QStringLiteral("ГБОУ \"Школа № 5\"")},
            {kParInn, QStringLiteral("7701234567")},
            {kParKpp, QStringLiteral("770101001")},
            {kParGni, QStringLiteral("7701")},
            {kParRegion, QStringLiteral("77")},
            {kParSenderFio, QStringLiteral("Сидорова Мария Ивановна")},
            {kParSenderPost, QStringLiteral("Главный бухгалтер")},
            {kParCountry, QStringLiteral("643")},
            {kParOktmo, QStringLiteral("45382000")},
            {kParKbk, QStringLiteral("18210102010011000110")},
            {kParPhone, QStringLiteral("+7 495 123-45-67")}};
}

// Writes the requisites as the enterprise parameters of the branch, where
// the session reads them from (in place of any the branch has of the name).
inline void StoreCertRequisites(PgConnection& connection, int branch)
{
    for (const auto& [name, value] : CertRequisites()) {
        // Deleting first leaves one row per name and branch however often this is called; other
        // branches keep theirs.
        connection.ExecParams(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='Параметры предприятия'"
                                             " AND Name=$1 AND IntVal=$2"),
                              {name, branch});
        connection.ExecParams(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal)"
                                             " VALUES ('Параметры предприятия', $1, $2, $3)"),
                              {name, value, branch});
    }
}

// The statement that gives the cards of the keys (a list "901, 902") every
// field a certificate requires: a resident of Moscow with a passport.
inline QString CertReadyCardsSql(const QString& keys)
{
    // COALESCE keeps a patronymic or sex the card already has and fills in only NULL, not a blank
    // string; the other fields are overwritten. The keys go into IN (...) as text, so the list
    // must not be empty.
    return QStringLiteral("UPDATE IncCards SET iPatronymic=COALESCE(iPatronymic, 'Ильич'), Status=1,"
                          " Sex=COALESCE(Sex, 1), BirthDay=DATE '1980-04-15',"
                          " RefCode=(SELECT IncKey FROM IncTypes WHERE Kind=20 AND Shifr='21'),"
                          " DocNum='45 07 123456', CountryCode='643', CntrCode=643, Ind='125009', RegCode='77',"
                          " City='Москва', Street='Тверская', BldNum='7' WHERE CardKey IN (%1)")
        .arg(keys);
}

// The catalogue of a certificate: incomes 2000 and 2760 in the basic
// incomes, deduction 503 allowed for 2760 (and 504, allowed as well), the
// standard deduction 126 (type 1) and the property deductions 311 and 312
// (type 3) in the standard and property group; the enterprise parameters of
// a legal entity; a card of 2026 for a person with every required field.
class CertDatabaseTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        salary_ = AddType(0, QStringLiteral("2000"));
        aid_ = AddType(0, QStringLiteral("2760"));
        aidDed_ = AddType(2, QStringLiteral("503"));
        aidDed2_ = AddType(2, QStringLiteral("504"));
        child_ = AddType(2, QStringLiteral("126"));
        flat_ = AddType(2, QStringLiteral("311"));
        flat2_ = AddType(2, QStringLiteral("312"));
        Exec(QStringLiteral("UPDATE IncTypes SET SubKind=1 WHERE IncKey=%1;"
                            "UPDATE IncTypes SET SubKind=3 WHERE IncKey IN (%2,%3)")
                 .arg(child_)
                 .arg(flat_)
                 .arg(flat2_));
        AddMember(GroupKey(QStringLiteral("SovIncSums")), salary_);
        AddMember(GroupKey(QStringLiteral("SovIncSums")), aid_);
        AddMember(GroupKey(QStringLiteral("StDeduct__")), child_);
        AddMember(GroupKey(QStringLiteral("StDeduct__")), flat_);
        AddMember(GroupKey(QStringLiteral("StDeduct__")), flat2_);
        // Here the income itself is the group: a deduction is allowed for an income by being its
        // member. Income 2000 gets none.
        AddMember(aid_, aidDed_);
        AddMember(aid_, aidDed2_);
        passport_ = Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=20 AND Shifr='21'"));
        // Tests alter single entries of this in-memory copy, such as a blank KBK, without touching
        // the database.
        for (const auto& [name, value] : Requisites())
            pars_.SetValue(name, value);
        SetCurCou(GetHeadCouCode());
        // A fresh object drops whatever an earlier test left; Place 7 is then the place AddCard
        // writes.
        IncMainParams() = TIncMainPars();
        IncMainParams().Place = 7;
        IncMainParams().IsZpPlace = false;
        // Has to come after passport_ is read, since AddCard stores it as the card's RefCode.
        card_ = AddCard(QStringLiteral("Петрова"), QStringLiteral("Анна"), QStringLiteral("Сергеевна"));
    }
    void TearDown() override
    {
        SetCurCou(0);
        IncMainParams() = TIncMainPars();
        ResetUserPlaces();
        IncDatabaseTest::TearDown();
    }
    // The places open to the session's user (the places book's user rows).
    void GrantPlaces(const QList<int>& places)
    {
        // Rows are only added, so a second call widens the set of places.
        for (int place : places)
            Exec(QStringLiteral("INSERT INTO UsrSet (SprCode, AtrCode, UsrCode, UsrName) VALUES (%1, %2, %3, %4)")
                     .arg(SqlInt(kZpPlaceRefNumber), SqlInt(place), SqlInt(database_.UserCode()),
                          SqlStr(database_.GetShortUserName())));
        ResetUserPlaces();
    }
    static QList<QPair<QString, QString>> Requisites() { return CertRequisites(); }
    int AddCard(const QString& family, const QString& name, const QString& patronymic, int year = 2026)
    {
        // The numbered markers are filled by number, not by position, so %6 takes the person code
        // though it stands before %2. PostAddress repeats the separate address fields as one
        // string, and tests expect it as the certificate's Address; keep the two in step.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum, TabNum, Place, MainSpr, MainCode, iFamily,"
                                  " iName, iPatronymic, Inn, Status, Sex, BirthDay, RefCode, DocNum, CountryCode,"
                                  " CntrCode, Ind, RegCode, City, Street, BldNum, AprNum, PostAddress) VALUES"
                                  " (%1, 12, '0042', 7, 3, %6, %2, %3, %4, '770512345678', 1, 2, DATE '1980-04-15',"
                                  " %5, '45 07 123456', '643', 643, '125009', '77', 'Москва', 'Тверская', '7', '15',"
                                  " '643,125009,77,,Москва,,Тверская,7,,15') RETURNING CardKey")
                       .arg(year)
                       .arg(SqlQuoteStr(family), SqlQuoteStr(name), SqlQuoteStr(patronymic))
                       .arg(passport_)
                       .arg(nextPerson_++));
    }
    // A month line of the card.
    void AddLine(int card, int code, int month, const char* sum, int reg = 0)
    {
        // The sum goes into the SQL as typed, so "-0.005" never passes through a double. Each call
        // adds a row, even for the same code and month: 6000 and 1000 make two lines that a
        // certificate sums to 7000.
        Exec(QStringLiteral(
                 "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1,%2,%3,%4,0,%5)")
                 .arg(code)
                 .arg(card)
                 .arg(month)
                 .arg(QString::fromLatin1(sum))
                 .arg(reg));
    }
    // Tax withheld is an ordinary month line under a fixed type; two of 3718 give a certificate's
    // Tax of 7436.
    void AddPaid(int card, int month, const char* sum, int reg = 0)
    {
        AddLine(card, FixedKey(QStringLiteral("0BasTax___")), month, sum, reg);
    }
    // Gives one value per certificate in number order, as in "1 2 3". The column may be any SQL
    // expression; string_agg passes over NULL, so wrap a nullable one in COALESCE to keep its
    // place.
    QString Doc(const QString& column, const QString& where = QStringLiteral("TRUE"))
    {
        return Scalar(QStringLiteral("SELECT string_agg(%1::text, ' ' ORDER BY NumReg, DocKey) FROM IncDocs WHERE %2")
                          .arg(column, where));
    }
    int Count(const QString& table) { return Int(QStringLiteral("SELECT COUNT(*) FROM ") + table); }

    TIncSqlTStrings pars_;
    int salary_ = 0, aid_ = 0, aidDed_ = 0, aidDed2_ = 0, child_ = 0, flat_ = 0, flat2_ = 0, passport_ = 0;
    int card_ = 0;
    // GoogleTest builds a new fixture for each test, so card_ always gets person 42 and the next
    // card 43; the employee filter test relies on 42.
    int nextPerson_ = 42;
};
