#pragma once

#include "router/errors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzer's input as the byte array the parsers take.
QByteArray input_bytes(const uint8_t* data, size_t size);

// Ends the run as a finding: a parser broke a promise its header makes.
[[noreturn]] void broken_promise(const char* what, const QString& detail);

// Runs one parse. A KivaroError is the parser turning the input down, which is
// what it should do with most of what a fuzzer makes; anything else that is
// thrown reaches libFuzzer and counts as a finding.
template <typename Parse> void parse_or_reject(Parse parse)
{
    try {
        parse();
    } catch (const KivaroError&) {
    }
}
