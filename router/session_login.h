#pragma once

#include <QByteArray>
#include <QString>

struct AppState;

// The challenge, "-" and the MD5 over the UTF-16LE bytes of challenge-password.
QString get_md5_hash(const QString& challenge, const QString& password);

// Form encoding of one value: unreserved ASCII kept, space as "+", the rest
// as %XX of the UTF-8 bytes.
QByteArray form_encode(const QString& value);

// "username=...&response=..."
QByteArray login_query(const QString& username, const QString& response);

// The login exchange with the router: one or two requests. Returns the SID the
// router gave, sixteen zeros when it refused. Throws NetworkError, ReplyError.
QString request_session_id(AppState& state);

// Start-up login: sets sid; a refused or failed login leaves sixteen zeros
// and tells the user in a box.
void get_session_id(AppState& state);

inline const QString login_refused_text = QStringLiteral(
    "Anmeldung nicht möglich. Bitte Fritz-Box-Login-Daten eingeben bzw. prüfen im Menu Datei-> "
    "Login");
inline const QString router_unreachable_text =
    QStringLiteral("Die Fritz-Box ist nicht erreichbar oder hat nicht wie erwartet geantwortet. "
                   "Die Gerätemenüs bleiben leer; bitte Verbindung prüfen und Kivaro neu starten.");
