#pragma once

#include <QList>
#include <QString>

// The bank requisites a firm keeps: bank name, BIK and correspondent
// account.
struct TFirmBank {
    QString NameBank;
    QString MFO;
    QString Kabank;
    bool operator==(const TFirmBank&) const = default;
};

// The bank of the firms with these codes; false when they have more than
// one. A bank is told by its BIK; firms without a BIK by the bank's name.
bool ReadFirmsBank(const QString& databaseName, const QList<int>& codes, TFirmBank& bank);

// The bank of the BIK in the bank book LwBank; false when the book has none.
bool FindBankByBik(const QString& databaseName, const QString& mfo, TFirmBank& bank);

// Offers the found bank's name and correspondent account for own: a value
// that differs replaces own's, after the question "Наименование банка уже
// установлено! Заменить?" or "Кор. счет банка уже установлен! Заменить?"
// where own already has one. Whether anything was taken.
bool OfferBankValues(const TFirmBank& found, TFirmBank& own);

enum class TBankChangeCheck { Ok, Empty, Same };
// Empty when nothing new was typed, Same when nothing typed differs from
// the old bank.
TBankChangeCheck CheckBankChange(const TFirmBank& old, const TFirmBank& typed);
// The message of a refused check; empty for Ok.
QString BankChangeMessage(TBankChangeCheck check);

// Gives the firms the typed bank values: only those typed and different
// from the old bank are written, an empty one leaves the firms' own. One
// transaction that locks the firms first and refuses (Exception) when
// another user changed their bank since old was read. Throws the
// statement's error otherwise; nothing is changed then.
void ChangeFirmsBank(const QString& databaseName, const QList<int>& codes, const TFirmBank& old,
                     const TFirmBank& typed);
