#pragma once

#include <QByteArray>

#include <clocale>
#include <string>

#include <gtest/gtest.h>

// The process speaks Russian for the lifetime of the object, as under
// LANG=ru_RU.UTF-8: the C library's messages (the database client's too) and
// what Qt reads from the environment. The locale comes with the project's
// bootstrap; a machine without it fails the test instead of passing it silently.
class ScopedRussianLocale {
public:
    ScopedRussianLocale()
        : lang_(qgetenv("LANG")), language_(qgetenv("LANGUAGE")), previous_(std::setlocale(LC_ALL, nullptr))
    {
        qputenv("LANG", "ru_RU.UTF-8");
        qunsetenv("LANGUAGE");
        ok_ = std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
        EXPECT_TRUE(ok_) << "the locale ru_RU.UTF-8 is missing: run scripts/bootstrap";
    }
    ~ScopedRussianLocale()
    {
        std::setlocale(LC_ALL, previous_.c_str());
        Restore("LANG", lang_);
        Restore("LANGUAGE", language_);
    }
    ScopedRussianLocale(const ScopedRussianLocale&) = delete;
    ScopedRussianLocale& operator=(const ScopedRussianLocale&) = delete;

    bool Ok() const { return ok_; }

private:
    static void Restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QByteArray lang_;
    QByteArray language_;
    std::string previous_;
    bool ok_ = false;
};
