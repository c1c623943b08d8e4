#pragma once

#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The challenge, "-" and the MD5 over the UTF-16LE bytes of challenge-password.
QString get_md5_hash(const QString& challenge, const QString& password);

// What a challenge of the PBKDF2 login method, "2$<iter1>$<salt1>$<iter2>$<salt2>", holds.
struct Pbkdf2Challenge
{
    int iterations1 = 0;
    QByteArray salt1;
    int iterations2 = 0;
    QByteArray salt2;
    // As the router wrote it; the response starts with it.
    QString salt2_text;
};

// Routers that offer the PBKDF2 method mark its challenge this way.
bool is_pbkdf2_challenge(const QString& challenge);

// Exactly five parts separated by "$": "2", two decimal iteration counts
// of at least 1 and at most 10^6 together, and two salts of hex digit
// pairs. Throws ReplyError naming what is wrong.
Pbkdf2Challenge parse_pbkdf2_challenge(const QString& challenge);

// salt2, "$" and the lower-case hex of
// PBKDF2-HMAC-SHA256(PBKDF2-HMAC-SHA256(password as UTF-8, salt1, iter1), salt2, iter2).
// Throws ReplyError for a malformed challenge.
QString get_pbkdf2_hash(const QString& challenge, const QString& password);

// The PBKDF2 response to a "2$" challenge, the MD5 response to any other.
QString login_response(const QString& challenge, const QString& password);

// The text of the login reply's BlockTime as seconds: 0 when it is missing
// or not a whole number of seconds.
qint64 login_block_seconds(const QString& text);

// Sixteen hexadecimal digits; anything else the router calls a session
// identifier is taken as no session.
bool is_session_id(const QString& text);

// What a reply of the login page says, read from the children of its root.
struct LoginReply
{
    // Sixteen zeros when the SID is not a session identifier.
    QString sid;
    // Only the first reply needs one; nothing when there is no Challenge.
    std::optional<QString> challenge;
    qint64 block_seconds = 0;
};

// Throws ReplyError for a reply that is not XML or has no SID.
LoginReply read_login_reply(const QByteArray& body);

// Form encoding of one value: unreserved ASCII kept, space as "+", the rest
// as %XX of the UTF-8 bytes.
QByteArray form_encode(const QString& value);

// "version=2&username=...&response=...": the version as in the first
// request, which routers that do not know it ignore there too.
QByteArray login_query(const QString& username, const QString& response);

// The login exchange with the router: one or two requests. Returns the SID the
// router gave, sixteen zeros when it refused or blocks logins for longer than
// start-up waits. Throws NetworkError, ReplyError.
QString request_session_id(RouterSession& session, const RouterIo& io);
