#pragma once

#include <QString>

// The router's address as the user gives it: "http://" or "https://", a host
// name or an IPv4 or bracketed IPv6 address, and an optional port. A text
// without "://" gets "http://". Nothing else is accepted: no path, query,
// fragment, user or password, since the program appends its own pages.
struct RouterAddress
{
    QString address; // normalised, without a slash at the end; empty when refused
    QString refusal; // a short German reason for the status line; empty when accepted

    bool accepted() const { return refusal.isEmpty(); }
};

RouterAddress check_router_address(const QString& text);

// What the login row's data3 holds: the seed value "x" or an empty text
// means the compiled-in default; anything else is checked like typed text.
RouterAddress stored_router_address(const QString& data3, const QString& default_address);
