#pragma once

#include "libmain/forms/childformavto.h"

#include <QHash>

class QLabel;
class QTabWidget;
class TFldMemoEdit;

// "Реестр для ФСС": one social-insurance registry record (ZpReeFss) on the
// pages of the fund's certificate. The pages and fields follow the benefit
// kind; the days of incapacity follow the benefit period; values over their
// limits and years that repeat are said when they are entered; the benefit
// kind, once chosen, fills the earnings basis from the person's certificate
// of average earnings. The card holds the record's document lock.
class TFormReeFss : public TChildFormAvto {
    Q_OBJECT

public:
    enum Page { PageEmployer, PageLpu, PageTreat, PageBank, PageChild, PageCare, PageErrors, PageCount_ };

    explicit TFormReeFss(QWidget* parent = nullptr);

    // The editor of a column (nullptr for none).
    QWidget* Editor(const QString& column) const { return editors_.value(column.toLower()); }
    QTabWidget* Pages() const { return pages_; }
    bool PageShown(Page page) const;

    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    QWidget* Add(QWidget* page, const QString& caption, const char* column, int kind, int list = -1);
    void FieldChanged(const QString& column);
    int Int(const char* column) const;
    void SetInt(const char* column, int value);
    void SetEmpty(const char* column);
    bool CheckMax(const QString& column);
    bool CheckYears(const QString& column);
    bool CheckDates(const QString& column);
    void Refuse(const QString& text, const char* focusColumn);
    void Switch();

    QTabWidget* pages_ = nullptr;
    QHash<QString, QWidget*> editors_;
    QHash<QString, QLabel*> labels_;
    TFldMemoEdit* memoBad_ = nullptr;
    bool switching_ = false;
};
