#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// Failures of an operation. Each ends that operation; the guard that started
// it writes the message as one diagnostic line.
struct KivaroError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The router or server could not be reached, timed out or broke off.
struct NetworkError : KivaroError
{
    using KivaroError::KivaroError;
};

// A point in time that several requests share has passed (start-up's time
// for router requests): the request was cut off or never sent.
struct DeadlinePassed : NetworkError
{
    using NetworkError::NetworkError;
};

// A reply that is not the expected XML, number or element.
struct ReplyError : KivaroError
{
    using KivaroError::KivaroError;
};

// The router refused a command (error status).
struct CommandRefused : KivaroError
{
    using KivaroError::KivaroError;
};

// The router does not know the command (400, older firmware); the program
// says so in its status line.
struct CommandNotSupported : CommandRefused
{
    explicit CommandNotSupported(const QString& router_command)
        : CommandRefused("router answered " + router_command.toStdString() + " with status 400")
        , command(router_command)
    {}

    QString command;
};

struct DatabaseError : KivaroError
{
    using KivaroError::KivaroError;
};
