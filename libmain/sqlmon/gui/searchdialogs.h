#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

// The search dialog of the text editors: the text with its history and the
// options. Closing it with OK moves the typed text to the top of the history.
class TTextSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TTextSearchDialog(QWidget* parent = nullptr);

    QString SearchText() const;
    void SetSearchText(const QString& text);
    QStringList SearchHistory() const;
    void SetSearchHistory(const QStringList& items);
    bool SearchBackwards() const;
    void SetSearchBackwards(bool on);
    bool SearchCaseSensitive() const;
    void SetSearchCaseSensitive(bool on);
    bool SearchFromCursor() const;
    void SetSearchFromCursor(bool on);
    bool SearchInSelectionOnly() const;
    void SetSearchInSelectionOnly(bool on);
    bool SearchWholeWords() const;
    void SetSearchWholeWords(bool on);
    bool SearchRegularExpression() const;
    void SetSearchRegularExpression(bool on);

    void done(int result) override;

protected:
    QWidget* Fields() const { return fields_; }

private:
    QWidget* fields_;
    QComboBox* cbSearchText_;
    QCheckBox* cbSearchCaseSensitive_;
    QCheckBox* cbSearchWholeWords_;
    QCheckBox* cbSearchFromCursor_;
    QCheckBox* cbSearchSelectedOnly_;
    QCheckBox* cbRegularExpression_;
    QRadioButton* forward_;
    QRadioButton* backward_;
};

// The search dialog with the replacement text.
class TTextReplaceDialog : public TTextSearchDialog {
    Q_OBJECT
public:
    explicit TTextReplaceDialog(QWidget* parent = nullptr);

    QString ReplaceText() const;
    void SetReplaceText(const QString& text);
    QStringList ReplaceHistory() const;
    void SetReplaceHistory(const QStringList& items);

    void done(int result) override;

private:
    QComboBox* cbReplaceText_;
};

// The question asked before each replacement: "&Да" (mrYes), "&Нет" (mrNo),
// "Отказ" (mrCancel), "Да для &всех" (mrYesToAll).
class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmReplaceDialog(QWidget* parent = nullptr);

    // Words the question for the searched text and places the dialog near
    // the match: area is the editor's text area on the screen, x the
    // match's left, top and bottom its line's (screen co-ordinates). Centred
    // over the area when the dialog is at least as wide, else moved left to
    // keep its right edge inside; 4 pixels below the line, or above it when
    // the line ends below two thirds of the area.
    void PlaceNearMatch(const QRect& area, int x, int top, int bottom, const QString& searched);
    QString Question() const;

private:
    QLabel* lblConfirmation_;
};
