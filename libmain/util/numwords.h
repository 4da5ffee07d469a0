#pragma once

#include "platform/currency.h"

#include <QString>

// Russian words for numbers, money sums and weights, as printed documents
// write them.
//
// Counted words follow the Russian count rule: r := n mod 100, and when
// r >= 20, r := r mod 10; r = 1 takes the one-form (рубль), 2..4 the few-form
// (рубля), 0 and 5..19 the many-form (рублей). Negative n count as |n|.

enum WordGender : int { kMasculine = 0, kFeminine = 1, kNeuter = 2 };

// n in 0..999 in words ("сто двадцать одна" for 121 feminine); words after
// the hundreds start with a blank, so the text may begin with one when n < 100.
// Empty for 0 and for n outside 0..999.
QString HundredsInWords(int n, int gender);

QString ThousandEnding(qint64 n); // "а", "и", ""
QString MillionEnding(qint64 n);  // "", "а", "ов"
QString KopeckEnding(qint64 n);   // "йка", "йки", "ек"

// The name of group 1 (thousands) to 4 (trillions) counted by n, with a
// leading and a trailing blank (" тысячи "); empty for group 0 and beyond 4.
QString GroupName(qint64 n, int group);

// The whole part of |x| rounded to kopecks, in words, first letter upper
// case, "Минус " in front of a negative x; the last group word keeps its
// trailing blank ("Два миллиона "). zeroText when x is within 1e-10 of 0 or
// its whole part is 0. Throws Exception for whole parts of 2 147 483 648 000
// and beyond.
QString NumberInWords(int gender, const QString& zeroText, double x);

// A money sum in words: "Одна тысяча двести тридцать четыре рубля 56 копеек".
// The sum is rounded to kopecks, halves away from zero; a negative sum starts
// with "Минус". withRub adds the rouble word, withKop the kopecks in digits and
// their word. zeroText for a zero sum; a sum below half a kopeck reads
// "Ноль рублей 00 копеек". No final point. Throws Exception as NumberInWords.
QString SumInWordsEx(const QString& zeroText, bool withKop, bool withRub, Currency sum);
QString SumInWords(Currency sum);    // zero: "Ноль рублей 00 копеек."
QString SumInWordsRub(Currency sum); // roubles only; zero: "Ноль рублей."
// SumInWordsRub when forceKop is off and the sum has whole roubles only, else SumInWords.
QString SumInWordsAuto(bool forceKop, Currency sum);

// "тонна", "тонны", "тонн" by the count rule.
QString TonEnding(qint64 n);

// A weight given in tonnes, in words: "Две тонны 500 килограмм". |x| is
// rounded to kilograms (3 decimals); the tonnes are in words, the
// kilograms (withKg, when not 0) in digits followed by "кг", or with
// fullKgWord "килограмм"/"килограмма" by the count rule. zeroText when x is
// within 1e-10 of 0 or nothing is left to write.
QString WeightInWords(const QString& zeroText, bool withKg, bool fullKgWord, double x);
