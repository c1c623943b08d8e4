#pragma once

#include "router/errors.h"
#include "router/heating_plan.h"
#include "router/http_client.h"
#include "router/router_session.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The router's REST interface (firmware 8.20 and later) under
// /api/v0/smarthome/, with the login's session id in an "Authorization:
// AVM-SID" header. Kivaro uses it only for what the command page cannot do:
// heating plans, holidays and the offset.

inline const QString rest_overview_path = QStringLiteral("/api/v0/smarthome/overview");

// The user may read and switch, but not change a configuration: the
// router refused it to a fresh session.
struct ConfigurationForbidden : CommandRefused
{
    explicit ConfigurationForbidden(const QString& username);

    // The sentence for the window.
    QString text;
};

// The thermostats and heating groups of an overview reply, when the reply
// is the overview described (an object with lists of devices, units and
// groups); nothing for an error status, an HTML page, other JSON or
// malformed JSON: then the router does not speak REST.
std::optional<std::vector<RestUnit>> read_overview(const HttpReply& reply);

// Asks the overview once after the login and notes in the session whether
// the router speaks REST. A router that does not is no failure and goes
// unmentioned: nothing else changes. Throws NetworkError.
void detect_rest(RouterSession& session, const RouterIo& io);

// The REST unit behind a device or group identifier of the device list;
// nothing when the router does not speak REST or has no such thermostat.
std::optional<RestUnit> rest_thermostat(const RouterSession& session, const QString& ain);

// "/api/v0/smarthome/configuration/units/<UID, percent-encoded>".
QString configuration_path(const QString& uid);

// One request with the session header; a 403 gets one new login and the
// request once more, as commands do. A 403 that a fresh session gets throws
// ConfigurationForbidden, and later 403s throw it at once: no login can
// cure a missing right. Throws CommandRefused for any other error status,
// NetworkError as every request.
HttpReply rest_request(RouterSession& session,
                       const RouterIo& io,
                       const QByteArray& method,
                       const QString& path,
                       const QByteArray& body = {});

// GET of the unit's configuration. Throws ReplyError for a reply that is
// not a thermostat unit.
HeatingConfiguration
read_unit_configuration(RouterSession& session, const RouterIo& io, const QString& uid);

// PUT of one of the bodies of heating_plan.h.
void write_unit_configuration(RouterSession& session,
                              const RouterIo& io,
                              const QString& uid,
                              const QByteArray& body);
