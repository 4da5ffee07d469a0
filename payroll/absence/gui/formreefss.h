#pragma once

#include "libmain/forms/childformavto.h"

#include <QHash>

#include <memory>

class QLabel;
class QTabWidget;
class TFldMemoEdit;
class TCustomRef;
class TJPanel;

// "Реестр для ФСС": one social-insurance registry record (ZpReeFss) on the
// pages of the fund's certificate, with the person's tax card of the
// record's year on the page "Карточка". The pages and fields follow the
// benefit kind; the days of incapacity follow the benefit period; dates out
// of order, values over their limits and years that repeat are said when the
// clerk leaves the field; the benefit kind, once chosen, fills the earnings
// basis from the person's certificate of average earnings; a doctor chosen
// brings his post and number. The card holds the record's document lock; the
// record and a changed tax card are written in one transaction.
class TFormReeFss : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page { PageEmployer, PageLpu, PageTreat, PageBank, PageChild, PageCare, PageCard, PageErrors, PageCount_ };

    explicit TFormReeFss(QWidget* parent = nullptr);
    ~TFormReeFss() override;

    // The editor of a column (nullptr for none); the tax card's editors are
    // named "card." and the column.
    QWidget* Editor(const QString& column) const { return editors_.value(column.toLower()); }
    QTabWidget* Pages() const { return pages_; }
    bool PageShown(Page page) const;
    // The doctors' panel of release record n (1..3).
    TJPanel* DoctorsPanel(int n) const { return doctors_[n - 1]; }
    // The person's tax card of the record's year; nullptr when he has none.
    TTableRec* TaxCard() const { return cardBound_ ? card_.get() : nullptr; }

    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TField;
    void Build(QWidget* page, const QList<TField>& fields);
    QWidget* MakeEditor(QWidget* parent, const TField& field);
    void FieldChanged(const QString& column);
    int Int(const QString& column) const;
    void SetInt(const QString& column, int value);
    void SetText(const QString& column, const QString& value);
    void SetEmpty(const QString& column);
    void Left(const QString& column);
    bool CheckMax(const QString& column);
    bool CheckYears(const QString& column);
    bool CheckDates(const QString& column);
    void Refuse(const QString& text, const QString& focusColumn);
    void Switch();
    void ShowField(const QString& column, bool on);
    void CopyDoctor(const QString& column);
    void CopyPostName(int n, bool chairman);
    void CopyBank();
    void KeepBank(const QString& column);
    void TakePerson();
    void ReadTaxCard();

    QTabWidget* pages_ = nullptr;
    QHash<QString, QWidget*> editors_;
    QHash<QString, QLabel*> labels_;
    QWidget* cardPage_ = nullptr;
    TJPanel* doctors_[3] = {nullptr, nullptr, nullptr};
    TFldMemoEdit* memoBad_ = nullptr;
    std::unique_ptr<TTableRec> card_;
    bool cardBound_ = false;
    TCustomRef* doctorsBook_ = nullptr;
    QString doctorsWhere_;
    bool switching_ = false;
    // While a check moves the focus, the field it leaves is not checked.
    bool refusing_ = false;
};
