#pragma once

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

struct DatabaseError : KivaroError
{
    using KivaroError::KivaroError;
};
