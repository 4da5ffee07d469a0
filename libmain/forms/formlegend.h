#pragma once

#include "libmain/comp/lwcolor.h"
#include "libmain/settings/gui/fontsettings.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

// One meaning of a colour in a list: its text (a CR LF pair makes it two
// lines), the background and text colours and the font style added.
struct TLegendRecord {
    QString Text;
    TColor Color = clWindow;
    TColor FontColor = clWindowText;
    TFontStyles Style = 0;
};

// "Легенда": one coloured line per meaning of a colour in a list; the
// window's height follows its lines and cannot be changed by the user.
class TFormLegend : public QDialog {
    Q_OBJECT

public:
    explicit TFormLegend(QWidget* parent = nullptr);

    QWidget* Panel1() const { return panel1_; }
    // A label per record from the first one, up to the highest index and
    // the first record without text.
    void FillLegend(const QList<TLegendRecord>& records, int highest);
    QList<QLabel*> Labels() const { return labels_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int FittedHeight() const;

    QWidget* panel1_;
    QList<QLabel*> labels_;
};

// Shows the legend modally.
void ShowLegendWindow(const QList<TLegendRecord>& records, int highest);
