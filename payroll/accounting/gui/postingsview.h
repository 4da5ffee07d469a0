#pragma once

#include <QDialog>

class QSplitter;
class TGridProvDblClick;

// The posting view: one or two drill-down postings lists, one above the
// other, each on a panel of its own; a list given alone fills the window.
class TFormViewProv : public QDialog {
    Q_OBJECT

public:
    explicit TFormViewProv(QWidget* parent = nullptr);

    QWidget* UpperPanel() const { return upper_; }
    QWidget* LowerPanel() const { return lower_; }
    QSplitter* Splitter() const { return splitter_; }
    // Places the drill-down's list on the panel and runs it there.
    void RunOnPanel(TGridProvDblClick& drill, QWidget* panel);

private:
    QSplitter* splitter_;
    QWidget* upper_;
    QWidget* lower_;
};

// Shows the postings of the upper and the lower drill-down (either may be
// absent; with neither nothing happens) under one caption, modally; the
// lists go with the window.
void ShowPostingsView(TGridProvDblClick* upper, const QString& upperCaption, TGridProvDblClick* lower,
                      const QString& lowerCaption, QWidget* parent = nullptr);
