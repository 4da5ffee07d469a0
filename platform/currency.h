#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>

// A money amount: a 64-bit integer count of 1/10 000 of a rouble, as the
// original money type held it. There is no implicit conversion from double;
// the operations that can lose precision say so and round halves away from
// zero. Overflow throws Exception, it never wraps.
class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t raw) { return Currency(raw); }
    static Currency FromInt(std::int64_t units);
    // Rounds to 1/10 000, halves away from zero.
    static Currency FromDoubleRounded(double value);
    // Exact decimal text ("-12.3456", "12", "1e3" is refused); more than four
    // decimals are rounded halves away from zero. Throws Exception on bad text.
    static Currency Parse(const QString& text);
    static bool TryParse(const QString& text, Currency& out);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    // Exact text with "." and all four decimals: "-12.3400".
    QString ToString() const;
    // Exact text with trailing zero decimals dropped: "-12.34", "5".
    QString ToShortString() const;
    // The text of ToString (or, short, of ToShortString) written into text,
    // which holds kMaxText characters; answers the end of what was written.
    // Allocates nothing, for writers of many amounts.
    static constexpr int kMaxText = 24;
    char* WriteText(char* text, bool shortened) const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    Currency MulInt(std::int64_t factor) const;
    // Rounds the product to 1/10 000, halves away from zero.
    Currency MulRounded(double factor) const;

    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    constexpr explicit Currency(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

Q_DECLARE_METATYPE(Currency)
