#pragma once

#include "libmain/print/engine/printpanel.h"
#include "payroll/sheets/postaltransfers.h"

#include <QHash>
#include <QString>

class QPainter;

// The two printed forms of a postal money transfer, one per row of the
// print run's work table: the older form Ф.112 (half a landscape sheet a
// side, two forms side by side) and the form ф.112юф (a portrait sheet a
// side). Each has a front (Page1) and a back (Page2) laid out in
// millimetres; the print procedure draws one side at a time where the
// settings place it. Fields are labels found by their names (lSumRub,
// lIndDst1...), filled from the sender once a run and from each record.
class TPostFormBase {
public:
    virtual ~TPostFormBase() = default;

    TPrintPanel Page1{rpOther};
    TPrintPanel Page2{rpOther};

    // The field of that name on either side; nullptr when none.
    TprLabel* Field(const QString& name) const;
    QString FieldText(const QString& name) const;
    // Fills the fields of the record on both sides.
    virtual void SetRecord(const TPerLstRow& row) = 0;
    // Draws a side with its top left at (x, y), printer pixels.
    void DrawSide(QPainter& painter, bool back, int x, int y);
    // The print job's title.
    virtual QString Caption() const = 0;

protected:
    // Layout helpers in millimetres from the side's top left.
    TprLabel* Text(TPrintPanel& page, double x, double y, double w, double h, const QString& text, int align = 0,
                   double pt = 8, bool bold = false, TLwFrameTypes frame = 0);
    TprLabel* AddField(TPrintPanel& page, const QString& name, double x, double y, double w, double h, int align = 0,
                       double pt = 9, TLwFrameTypes frame = LwFrBottom);
    // count boxed one-character cells prefix1..prefixN, each w wide.
    void AddCells(TPrintPanel& page, const QString& prefix, int count, double x, double y, double w, double h);
    void Rule(TPrintPanel& page, double x, double y, double w, int width = 1);
    void Box(TPrintPanel& page, double x, double y, double w, double h, int width = 1);
    // Letters one under another.
    void Column(TPrintPanel& page, const QString& letters, double x, double y, double step);
    void CutLine(TPrintPanel& page, double y, double w, const QString& text);
    // The cells of text into prefix1..prefixN.
    void FillCells(const QString& prefix, int count, const QString& text);
    void Fit(const QStringList& names, const QString& text);
    void SetText(const QString& name, const QString& text);

private:
    QHash<QString, TprLabel*> fields_;
};

// "Почтовый перевод", form Ф.112.
class TprPostForm : public TPostFormBase {
public:
    TprPostForm();
    void SetSenderName(const QString& text);
    void SetSenderAddress(const QString& text);
    // 1..12.
    void SetMonth(int month);
    void SetRecord(const TPerLstRow& row) override;
    QString Caption() const override { return QStringLiteral("Почтовый перевод"); }

private:
    void BuildFront();
    void BuildBack();
};

// Form ф.112юф.
class TPrPostFormNew : public TPostFormBase {
public:
    TPrPostFormNew();
    void SetSenderName(const QString& text);
    void SetSenderAddress(const QString& text);
    void SetSenderBank(const QString& text);
    void SetSenderAccount(const QString& text);
    void SetSenderInn(const QString& text);
    void SetSenderCorrAccount(const QString& text);
    void SetSenderBik(const QString& text);
    void SetRecord(const TPerLstRow& row) override;
    QString Caption() const override { return QStringLiteral("PrPostFormNew"); }

private:
    void BuildFront();
    void BuildBack();
    // "Предъявлен", "Серия", "№", "выдан" of an identity document.
    void IdentityDocument(TPrintPanel& page, double y);
};

// Physical sizes of a side, millimetres.
inline constexpr double kPostFormWidth = 140;
inline constexpr double kPostFormHeight = 190;
