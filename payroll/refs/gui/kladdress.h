#pragma once

#include "libmain/comp/lweditcustom.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class TLwFldSqlLookup;
class TLwQuery;

// Helps a card that keeps a postal address as separate text fields: the
// region, district, city, settlement and street editors become lookups over
// the address classifier, each list limited by what is entered above it;
// choosing a lower part fills the upper ones, a street also the post index
// and the classifier code; a part the classifier does not know is coloured
// (its text is kept); the whole address is composed into one field. Without
// the classifier table the lookups stay plain and nothing is coloured.
//
// The host assigns the editors, then calls SetEnabled(true).
class TKlAddress : public QObject {
    Q_OBJECT

public:
    explicit TKlAddress(QObject* owner = nullptr);
    ~TKlAddress() override;

    // The parts in the order of the composed address.
    enum Part { Country, PostIndex, Region, District, City, Settlement, Street, House, Building, Flat, PartCount };

    void SetEditor(Part part, TLwEditCustom* editor);
    TLwEditCustom* Editor(Part part) const;
    TLwFldSqlLookup* Lookup(Part part) const;
    // The street lookup.
    void SetLinkedLookup(TLwFldSqlLookup* street);
    void SetKladrCodeEdit(TLwEditCustom* editor);
    void SetComposedEdit(TLwEditCustom* editor) { composed_ = editor; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    // Lets the host look the post index up by house: the street's Id, or
    // null when the house changed.
    std::function<void(QObject* sender, const QVariant& value)> OnHouseLookup;

    // The handler of a changed part.
    void PartChanged(Part part);
    // Writes the composed address into its editor's field.
    void ComposeAddress();

    // The colour of a part the classifier does not know.
    static QColor UnknownColor();

private:
    void BuildList(Part part);
    void CloseList(Part part);
    QString PartText(Part part) const;
    void SetPartText(TLwEditCustom* editor, const QString& text);
    void SetValid(Part part, bool valid);

    std::unique_ptr<TLwQuery> query_;
    std::array<QPointer<TLwEditCustom>, PartCount> editors_{};
    QPointer<TLwEditCustom> kladrCode_;
    QPointer<TLwEditCustom> composed_;
    bool enabled_ = false;
};
