#pragma once

#include <QListWidget>
#include <QString>

#include <functional>

// The text typed into a pop-up list to search it: each character is added,
// the text starts afresh after a pause of more than two seconds and keeps at
// most 32 characters.
class TTypedSearch {
public:
    const QString& Text() const { return text_; }
    // Adds a character typed at now (milliseconds of a steady clock) and
    // answers the text to search.
    const QString& Type(const QString& character, qint64 now);
    // Takes the last character back (a search that found nothing).
    void Back() { text_.chop(1); }
    void Reset();

private:
    QString text_;
    qint64 lastKey_ = 0;
};

// Milliseconds since the first call, on a steady clock.
qint64 SteadyClockMs();

// The pop-up list of the drop-down editors: a top-level window that never
// takes the focus (its editor keeps it and hands it the keys), hidden until
// dropped. Typed characters search it: each is added to the search text,
// which starts afresh after a pause of more than two seconds and keeps at
// most 32 characters, and the first item from the top beginning with the
// text (case ignored) becomes current. Backspace and Escape forget the text.
class TTypeSearchList : public QListWidget {
    Q_OBJECT
public:
    explicit TTypeSearchList(QWidget* parent);

    const QString& SearchText() const { return search_.Text(); }
    void ResetSearch() { search_.Reset(); }
    // Milliseconds of a steady clock (tests set their own).
    std::function<qint64()> Clock;

    // A mouse release closes the list; inside tells whether it was over the
    // items (a choice) or outside them.
    std::function<void(bool inside)> OnRelease;

    void keyPressEvent(QKeyEvent* event) override;

    // The first item from the top whose text starts with prefix, case
    // ignored; -1 when none does.
    static int FindPrefix(const QListWidget& list, const QString& prefix);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TTypedSearch search_;
};
