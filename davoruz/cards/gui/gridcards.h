#pragma once

#include "libmain/forms/gridtools.h"

#include <QList>

#include <functional>

class QMenu;
class TFltBoolean;
class TFltIntSimple;
class TFltSelect;
class TFltZpPlaces;

// What the card list reaches in the certificates, which stand above the
// cards: the certificates program part installs them when the program starts.
// An unset hook leaves its item disabled.
struct TCardListHooks {
    // "Создать справку": the certificate of one card of the year.
    std::function<void(int cardKey, int year)> CreateCertificate;
    // "Создать справки по выделенным": the certificates of the cards.
    std::function<void(const QList<int>& cardKeys, int year)> CreateCertificates;
    // "Изменение": the mass change of the cards; true when they changed.
    std::function<bool(const QList<int>& cardKeys)> ChangeCards;
};
TCardListHooks& CardListHooks();

// "Налоговые карточки": the tax cards of the filter (preset to the current
// income place and year) with the tax calculated from their month lines
// ("Исчислено", as the card figures it), the tax withheld ("Удержано"),
// their difference and, while "Неверный адрес" is on, the verdict of the
// address against the classifier ("Проверьте"). Enter, a double click or
// "Изменить" opens the card (TCardForm); "Добавить" makes a card of the
// current place and year under the year's next number.
class TGridCards : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCards(QWidget* parent = nullptr);

    TFltZpPlaces* FltPlace() const { return fltPlace_; }
    TFltIntSimple* FltYear() const { return fltYear_; }
    TFltBoolean* FltDiffTax() const { return fltDiffTax_; }
    TFltBoolean* FltKl() const { return fltKl_; }
    TFltSelect* FltPodr() const { return fltPodr_; }
    QMenu* UtilsMenu() const { return utils_; }

    // CardKey of every row in the list's order; of the marked rows.
    QList<int> AllKeys() const;
    QList<int> MarkedKeys() const;
    // The card condition: the filter's conditions with the duplicate
    // searches, without the list's own "Исчислено<>Удержано" and address.
    QString CardWhere();

    bool AskFilter() override;
    void PrepareOpen() override;
    void SetDataSetActive(bool active) override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

private:
    void AddFilterFields();
    void AddMenus();
    QString ListWhere();
    void ReopenOn(const QVariant& key);
    int CurrentYear() const;
    void CopyFromLastYear();
    void CopyFromChosen();
    void CertificatesForMarked();
    void CertificateForCurrent();
    // Runs the check over every listed card; its protocol, or the message.
    void RunCheck(const std::function<QStringList(const QList<int>&)>& check, const QString& nothingFound);
    void SpellAsClassifier();
    // "Обновить адреса из файла ИФНС": the listed cards' addresses from the file.
    void UpdateAddressesFromFile();
    void ChangeMarked();

    TFltZpPlaces* fltPlace_ = nullptr;
    TFltIntSimple* fltYear_ = nullptr;
    TFltBoolean* fltDiffTax_ = nullptr;
    TFltBoolean* fltKl_ = nullptr;
    TFltSelect* fltPodr_ = nullptr;
    TFltBoolean* fltDubl_ = nullptr;
    TFltBoolean* fltDublFio_ = nullptr;
    TFltBoolean* fltStDubl_ = nullptr;
    QMenu* utils_ = nullptr;
    // The figures could not be made: the list stays closed until the next opening.
    bool figuresFailed_ = false;
    QAction* nCertMarked_ = nullptr;
    QAction* btnCert_ = nullptr;
    QAction* nChange_ = nullptr;
};

// Opens the main window's card list, or brings the open one to the front.
void ShowCardsList(QWidget* mainForm);
