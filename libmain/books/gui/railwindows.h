#pragma once

#include "libmain/books/gui/bookextras.h"
#include "libmain/forms/gridtools.h"

class QTabWidget;

// The departments of one railway, a page of the railway's card: only its
// departments not deleted, by name unless the user sorts otherwise. The
// department book's cards add, change and delete them; a new one belongs to
// the railway.
class TGridRWDep_ : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRWDep_(QWidget* parent = nullptr);
    // The department book, set by the hosting card.
    void SetBook(TCustomRef* departments);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    TCardClass GetCardClass(int code) const override;
    void InitCardForm(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;

private:
    TCustomRef* departments_ = nullptr;
};

// The railway card: its code and the page "Отделения".
class TFormRWay : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormRWay(QWidget* parent = nullptr);
    QTabWidget* Pages() const { return pages_; }
    int PageCount() const override { return 1; }
    TPageFormClass PageFormClass(int index) const override;
    void SetupPageCard(QWidget* form, int index) override;

private:
    QTabWidget* pages_;
};
