#pragma once

#include "payroll/refs/gui/formrefusercode.h"
#include "payroll/refs/gui/gridtttref.h"

class QTabWidget;

// A link page listing the linked rows in the order of their user codes.
class TGridTTTUsrCode : public TGridTTTRef {
    Q_OBJECT

public:
    using TGridTTTRef::TGridTTTRef;
    QString GetOrderBy() override;
};

// The card of a coded book with one page of links to another book; the
// page is the one shown when the card opens.
class TFormRefLinkPage : public TFormRefUserCode {
    Q_OBJECT

public:
    TFormRefLinkPage(const QString& pageCaption, QWidget* parent);
    QTabWidget* Pages() const { return pages_; }
    int PageCount() const override { return 1; }
    TPageFormClass PageFormClass(int index) const override;

private:
    QTabWidget* pages_;
};

// The rank card: its page "Категории" lists and links the categories
// (the rank is the link's source).
class TFormRank : public TFormRefLinkPage {
    Q_OBJECT

public:
    explicit TFormRank(QWidget* parent = nullptr);
    void SetupPageCard(QWidget* form, int index) override;
};

// The category card: its page "Звания" lists and links the ranks linking
// to the category.
class TFormKat : public TFormRefLinkPage {
    Q_OBJECT

public:
    explicit TFormKat(QWidget* parent = nullptr);
    void SetupPageCard(QWidget* form, int index) override;
};
