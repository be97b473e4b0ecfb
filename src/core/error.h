#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

namespace tabulo {

// An error with a number and a description; the main toolbar's handler shows it in
// a box titled "Unexpected Error " followed by the number.
class TabuloError : public std::exception
{
public:
    TabuloError(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8())
    {
    }
    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// Error numbers used by the program; the main toolbar's box shows them in its title.
namespace ErrorNumber {
constexpr int OutOfMemory = 7;     // a grid or a print body cannot hold more text
constexpr int Internal = 51;       // a failure that is not one of the program's own errors
constexpr int NoGrid = 91;         // a command that needs a grid reached a page without one
constexpr int MissingMethod = 438; // a command reached a window that does not offer it
} // namespace ErrorNumber

} // namespace tabulo
