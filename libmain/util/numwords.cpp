/*
 * Turns whole numbers, money sums and weights into Russian text. NumberInWords, SumInWordsEx and
 * WeightInWords round their input, refuse values too large to write and hand the whole part to
 * WholeInWords, which walks it in groups of three digits and joins HundredsInWords with GroupName.
 * Endings and unit words come from ByCount, which picks one of three forms by the last two digits
 * of the count. The pieces carry their own blanks, so code that appends a noun trims the number
 * first. No state is kept between calls.
 */
#include "libmain/util/numwords.h"

#include "libmain/util/personname.h"

#include "libmain/util/numbers.h"
#include "platform/exception.h"

#include <cmath>

namespace {

constexpr double kWordsZeroEps = 1e-10;
// Exclusive upper bound. It lies below a quadrillion, so groups 0 to 4 in WholeInWords cover every
// accepted value.
constexpr quint64 kWordsLimit = 2147483648000ULL;

enum CountForm { kOne, kFew, kMany };

CountForm CountFormOf(qint64 n)
{
    // The negation is done unsigned because the smallest qint64 has no positive counterpart.
    quint64 r = (n < 0 ? 0ULL - static_cast<quint64>(n) : static_cast<quint64>(n)) % 100;
    // Remainders 10 to 19 stay whole so that the teens take the many-form: 121 gives 21, then 1,
    // hence kOne, while 111 gives 11, hence kMany.
    if (r >= 20)
        r %= 10;
    if (r == 1)
        return kOne;
    if (r >= 2 && r <= 4)
        return kFew;
    return kMany;
}

QString ByCount(qint64 n, const char16_t* one, const char16_t* few, const char16_t* many)
{
    switch (CountFormOf(n)) {
    case kOne:
        return QString::fromUtf16(one);
    case kFew:
        return QString::fromUtf16(few);
    default:
        return QString::fromUtf16(many);
    }
}

QString TrimTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// w in lower-case words, the group words keeping their trailing blank.
QString WholeInWords(quint64 w, int gender)
{
    if (w >= kWordsLimit)
        throw Exception(QStringLiteral("Число %1 слишком велико для записи прописью").arg(w));
    QString result;
    quint64 c = w % 1000;
    quint64 d = w / 1000;
    // Groups are put in front from the lowest up: for 1234 the first pass writes 234, the second
    // has c = 1 and d = 0 and prepends "одна тысяча ". Testing d as well as c carries the loop
    // across empty groups, as in 1000000. Zero never enters the loop and gives an empty text, so
    // callers deal with it themselves.
    for (int group = 0; (c > 0 || d > 0) && group <= 4; ++group) {
        // An empty group gets no name: 1000005 must not mention thousands.
        if (group == 0 || c > 0)
            result = GroupName(static_cast<qint64>(c), group) + result;
        // "Тысяча" is feminine and the higher group names are masculine whatever is being counted;
        // the caller's gender applies to the lowest group alone.
        int g = group == 0 ? gender : group == 1 ? kFeminine : kMasculine;
        result = HundredsInWords(static_cast<int>(c), g) + result;
        // Words below a hundred start with a blank and GroupName ends with one; without this, 1005
        // would get two blanks before "пять".
        while (result.startsWith(u' '))
            result.remove(0, 1);
        c = d % 1000;
        d /= 1000;
    }
    return result;
}

} // namespace

QString HundredsInWords(int n, int gender)
{
    static const char16_t* const hundreds[] = {u"",        u"сто",      u"двести",  u"триста",    u"четыреста",
                                               u"пятьсот", u"шестьсот", u"семьсот", u"восемьсот", u"девятьсот"};
    static const char16_t* const tens[] = {u"",
                                           u"",
                                           u" двадцать",
                                           u" тридцать",
                                           u" сорок",
                                           u" пятьдесят",
                                           u" шестьдесят",
                                           u" семьдесят",
                                           u" восемьдесят",
                                           u" девяносто"};
    // Entries 1 and 2 are empty because those words depend on gender and are chosen further down.
    static const char16_t* const units[] = {u"",
                                            u"",
                                            u"",
                                            u" три",
                                            u" четыре",
                                            u" пять",
                                            u" шесть",
                                            u" семь",
                                            u" восемь",
                                            u" девять",
                                            u" десять",
                                            u" одиннадцать",
                                            u" двенадцать",
                                            u" тринадцать",
                                            u" четырнадцать",
                                            u" пятнадцать",
                                            u" шестнадцать",
                                            u" семнадцать",
                                            u" восемнадцать",
                                            u" девятнадцать"};
    if (n < 0 || n >= 1000)
        return QString();
    QString s = QString::fromUtf16(hundreds[n / 100]);
    const int t = n / 10 % 10;
    s += QString::fromUtf16(tens[t]);
    // Numbers ending in 00 to 19 are looked up by both digits: 115 has t = 1 and reads entry 15,
    // while 125 has t = 2, takes " двадцать" and then entry 5.
    const int u = t <= 1 ? n % 100 : n % 10;
    if (u == 1)
        s += gender == kFeminine ? u" одна" : gender == kNeuter ? u" одно" : u" один";
    else if (u == 2)
        s += gender == kFeminine ? u" две" : u" два";
    else
        s += QString::fromUtf16(units[u]);
    return s;
}

QString ThousandEnding(qint64 n)
{
    return ByCount(n, u"а", u"и", u"");
}

QString MillionEnding(qint64 n)
{
    return ByCount(n, u"", u"а", u"ов");
}

QString KopeckEnding(qint64 n)
{
    return ByCount(n, u"йка", u"йки", u"ек");
}

QString GroupName(qint64 n, int group)
{
    // The stem is fixed and the ending follows n: 3 in group 2 gives " миллиона ".
    switch (group) {
    case 1:
        return QStringLiteral(" тысяч") + ThousandEnding(n) + u' ';
    case 2:
        return QStringLiteral(" миллион") + MillionEnding(n) + u' ';
    case 3:
        return QStringLiteral(" миллиард") + MillionEnding(n) + u' ';
    case 4:
        return QStringLiteral(" триллион") + MillionEnding(n) + u' ';
    default:
        return QString();
    }
}

QString NumberInWords(int gender, const QString& zeroText, double x)
{
    if (std::fabs(x) <= kWordsZeroEps)
        return zeroText;
    // Rounding comes before the fraction is dropped, so 4.999 becomes 5.00 and reads as five,
    // while 4.99 reads as four.
    const double rounded = RoundDigits(std::fabs(x), 2, false);
    // The negated comparison is true for NaN as well. It has to precede the cast, which is
    // undefined for values outside quint64.
    if (!(rounded < static_cast<double>(kWordsLimit)))
        throw Exception(QStringLiteral("Число %1 слишком велико для записи прописью").arg(x, 0, 'f', 0));
    const quint64 whole = static_cast<quint64>(rounded);
    // A fraction alone has no words; it reads as zero, not as an empty text.
    if (whole == 0)
        return zeroText;
    QString words = WholeInWords(whole, gender);
    if (x < 0)
        words = QStringLiteral("минус ") + words;
    return UpperFirst(words);
}

QString SumInWordsEx(const QString& zeroText, bool withKop, bool withRub, Currency sum)
{
    if (sum.Raw() == 0)
        return zeroText;
    // The sign is later taken from this rounded value, so a tiny negative sum that rounds to zero
    // gets no "минус".
    const std::int64_t raw = RoundDigits(sum, 2, false).Raw();
    const quint64 mag = raw < 0 ? 0ULL - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    const quint64 roubles = mag / Currency::kScale;
    // The remainder is in raw units, a hundred to the kopeck: 5600 gives 56.
    const int kopecks = static_cast<int>(mag % Currency::kScale / 100);

    // WholeInWords returns nothing for 0, so zero is spelled here. "два миллиона " loses its last
    // blank because the rouble word brings its own.
    QString words = roubles == 0 ? QStringLiteral("ноль") : TrimTrailingBlanks(WholeInWords(roubles, kMasculine));
    if (raw < 0)
        words = QStringLiteral("минус ") + words;
    QString s = UpperFirst(words);
    if (withRub) {
        // The count rule looks only at the last two digits, so the reduced number picks the same
        // form.
        s += ByCount(static_cast<qint64>(roubles % 100), u" рубль", u" рубля", u" рублей");
    }
    if (withKop)
        s += QStringLiteral(" %1 копе").arg(kopecks, 2, 10, QLatin1Char('0')) + KopeckEnding(kopecks);
    return s;
}

QString SumInWords(Currency sum)
{
    return SumInWordsEx(QStringLiteral("Ноль рублей 00 копеек."), true, true, sum);
}

QString SumInWordsRub(Currency sum)
{
    return SumInWordsEx(QStringLiteral("Ноль рублей."), false, true, sum);
}

QString SumInWordsAuto(bool forceKop, Currency sum)
{
    // The test uses the unrounded sum: a remainder too small to make a kopeck still selects the
    // form with kopecks, which then shows 00.
    if (!forceKop && sum.Raw() % Currency::kScale == 0)
        return SumInWordsRub(sum);
    return SumInWords(sum);
}

QString TonEnding(qint64 n)
{
    // Gives the whole word, stem included, unlike ThousandEnding and its neighbours.
    return ByCount(n, u"тонна", u"тонны", u"тонн");
}

QString WeightInWords(const QString& zeroText, bool withKg, bool fullKgWord, double x)
{
    if (std::fabs(x) <= kWordsZeroEps)
        return zeroText;
    const double rounded = RoundDigits(std::fabs(x), 3, false);
    if (!(rounded < static_cast<double>(kWordsLimit)))
        throw Exception(QStringLiteral("Число %1 слишком велико для записи прописью").arg(x, 0, 'f', 0));
    // Rounding again absorbs the binary error of the product, which could otherwise truncate to
    // one kilogram less. 2.5 gives 2500, hence 2 tonnes and 500 kilograms.
    const quint64 kilos = static_cast<quint64>(std::llround(rounded * 1000));
    const quint64 tons = kilos / 1000;
    const int kg = static_cast<int>(kilos % 1000);

    QStringList parts;
    // Each part appears only when it is not zero. Half a tonne gives just the kilograms, and with
    // withKg off it leaves no parts, so zeroText is returned.
    if (tons > 0)
        parts << TrimTrailingBlanks(UpperFirst(WholeInWords(tons, kFeminine))) + u' '
                     + TonEnding(static_cast<qint64>(tons));
    if (withKg && kg != 0) {
        QString unit = !fullKgWord ? QStringLiteral("кг") : ByCount(kg, u"килограмм", u"килограмма", u"килограмм");
        parts << QString::number(kg) + u' ' + unit;
    }
    return parts.isEmpty() ? zeroText : parts.join(u' ');
}
