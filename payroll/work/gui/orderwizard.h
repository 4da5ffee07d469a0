#pragma once

#include <QWizard>

// The frame of the order wizards that write everything at the end: the
// look and buttons every order wizard shares, Enter never moves the clerk
// on a step, F10 cancels, the steps the wizard leaves out are passed over,
// and "OK" on the last step asks the clerk and writes the order. A failure
// to write is shown (unless the record refusing it has shown why) and
// keeps the wizard open on its last step; cancelling writes nothing.
class TOrderWizard : public QWizard {
    Q_OBJECT

public:
    explicit TOrderWizard(QWidget* parent = nullptr);

    int nextId() const override;
    void accept() override;

protected:
    // Writes all the order makes, in one transaction; throws on failure
    // (EAbort when the reason has been shown).
    virtual void WriteOrder() = 0;
    // After the order was written, before the wizard closes.
    virtual void OrderWritten() {}
    // The step is left out now.
    virtual bool SkipsPage(int) const { return false; }
    void keyPressEvent(QKeyEvent* event) override;
};
