#pragma once

#include <QTableWidget>

#include <functional>

class TZpYear;

// A grid of the days of one calendar year. A day cell carries its month and
// day, shows "<prefix>| hh:mm" (the prefix is the day's weekday letters or
// its number), is painted red for a holiday or a Sunday, and is edited in
// place behind its fixed prefix. Cells without a day cannot be selected.
class TZpDayGrid : public QTableWidget {
    Q_OBJECT

public:
    enum class TPrefix { WeekDay, DayNumber };

    explicit TZpDayGrid(QWidget* parent = nullptr);

    void SetYear(TZpYear* year) { year_ = year; }
    TZpYear* Year() const { return year_; }

    // Makes every cell empty and unselectable.
    void ClearDays(int rows, int columns);
    void SetDayCell(int row, int column, int month, int day, TPrefix prefix);
    // The day of the month in the cell; 0 for a cell without a day.
    int CellDay(int row, int column) const;
    int CellMonth(int row, int column) const;
    void RefreshCell(int row, int column);

    // Takes an entered cell text: from its fifth character on, hours
    // before ":", minutes before ";" or at the end. A text that does not
    // read is told as "Неверный ввод: "<text>"" and the day stays as it was.
    bool SetDayText(int row, int column, const QString& text);

    // After a day was changed through the grid.
    std::function<void()> OnDayChanged;

private:
    TZpYear* year_ = nullptr;
};

// "пн" .. "вс" for weekdays 1..7.
QString DayLetters(int weekDay);

// Reads the part of a day cell text after its prefix into hours and
// minutes (left as they are where the text has none); throws Exception on
// a character that is no digit, ":", ";" or blank, or on more than 24 hours
// or 59 minutes.
void ParseDayEntry(const QString& entry, int& hours, int& mins);
