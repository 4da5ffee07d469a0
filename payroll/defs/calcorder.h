#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <vector>

class TLwQuery;

// One step of the calculation order as the order editor holds it.
struct TRangeItem {
    bool Changed = false;
    // The index the step had when the order was read; -1 for a new step.
    int LoadPos = -1;
    // 0 for a step not yet saved.
    int ID = 0;
    int RzCode = 0;
    QString Name;
    std::vector<int> ZdCodes;
};

// The task codes as stored: decimal numbers joined by "," without blanks.
QString TaskCodesText(const std::vector<int>& codes);
// The task codes as the order editor shows them: "нет (вычисл.всегда)" for a
// step computed always.
QString TaskCodesDisplay(const std::vector<int>& codes);
// Reads "12, 15" as {12, 15}; false when the text is not a comma-separated
// list of integers. A blank text is the empty list.
bool ParseTaskCodes(const QString& text, std::vector<int>& codes);

inline constexpr char16_t kRangeDuplicateMessage[] = u"Повторное включение в порядок вычислений.";
inline constexpr char16_t kRangeBadListMessage[] = u"Неверно задан список. Нужно перечислить коды через запятую.";
inline constexpr char16_t kRangeUnknownCodeMessage[] = u"Указан не существующий код.";

// The calculation order (ZpRange) being edited: the steps in display order
// and the saved steps deleted meanwhile. Nothing reaches the table before
// Save, which writes the whole edit in one transaction and refuses it when
// another user saved the order since it was read.
class TCalcOrder {
public:
    explicit TCalcOrder(const QString& databaseName = QString());
    ~TCalcOrder();

    // Reads the order with the codes' names. Errors are shown; false then.
    bool Load();
    std::vector<TRangeItem>& Items() { return items_; }
    const std::vector<TRangeItem>& Items() const { return items_; }
    const std::vector<int>& DeletedIds() const { return deleted_; }

    // The index of the step computing the code, skipping except; -1 none.
    int IndexOfCode(int code, int except = -1) const;
    // Inserts before index (appends past the end).
    void Insert(int index, const TRangeItem& item);
    void Remove(int index);
    // Moves the step from one position to another; false at either end.
    bool Move(int from, int to);

    // The message of the first check a step fails, empty when it passes:
    // its code already in another step (index -1 for a new step), the task
    // codes not a list or naming a code that does not exist. codes gets the
    // list read from text.
    QString CheckResultCode(int code, int index) const;
    QString CheckTaskCodes(const QString& text, std::vector<int>& codes) const;

    // The code's name; false when ZpNu has no such code.
    bool FindCode(int code, QString& name) const;

    bool HasChanges() const;
    // The statements a save sends, in order.
    QStringList SaveStatements() const;
    // Writes the edit in one transaction and reads the order again; false
    // (shown to the user, nothing written) on an error or when another user
    // saved the order after it was read.
    bool Save();

    // The printed listing of the order as lines; with formulas the
    // calculation formulas of each code follow its line. False on a read
    // error.
    bool Listing(bool withFormulas, QStringList& lines) const;

private:
    qint64 ReadMark() const;
    // Shows a read or write error; false.
    bool Failed(const std::exception& e) const;

    std::unique_ptr<TLwQuery> query_;
    std::vector<TRangeItem> items_;
    std::vector<int> deleted_;
    qint64 mark_ = -1;
};

// Writes lines to a text file whole (UTF-8); false (shown) when the file
// cannot be written, in which case an earlier file is kept.
bool WriteTextLines(const QString& fileName, const QStringList& lines);
