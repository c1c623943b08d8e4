#pragma once

#include "router/router_session.h"
#include "router_sim.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Data tables of several tests hold router faults.
Q_DECLARE_METATYPE(routersim::Fault)

// Points the session at a router; time limits are short so that tests of a
// silent router end quickly.
void use_test_router(RouterSession& session, const std::string& base_url);

// The real HTTP client, with the lines going into these streams.
RouterIo capturing_io(std::ostringstream& out, std::ostringstream& err);

// Logs the session in with the simulator's default account, then forgets
// the requests that took so that a test sees only its own.
void log_in(RouterSession& session, const RouterIo& io, routersim::Simulator& sim);

// Where every router command goes; the rest of a request's target follows.
inline const QString command_page = QStringLiteral("/webservices/homeautoswitch.lua?switchcmd=");

// The targets of "<command>&..." requests, with `sid` for each "{sid}".
QStringList with_sid(const QStringList& requests, const QString& sid);

// Holds the simulator's reply to each request whose target contains one of
// `parts` until the test lets it go, so that a test can look at the program
// while it waits; other requests pass. The gate opens for good when it goes.
class ReplyGate : public QObject
{
public:
    ReplyGate(routersim::Simulator& sim, std::vector<std::string> parts);
    ~ReplyGate() override;
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    // The target of the request held now; empty when none is.
    std::string held() const;
    // How many requests have been held so far, the one held now included.
    int holds() const;
    // Lets the held request go; the next that matches is held in turn.
    void release();

private:
    struct Shared;
    routersim::Simulator& m_sim;
    std::shared_ptr<Shared> m_shared;
};

// The target of each request the simulator got, in order.
QStringList request_targets(const routersim::Simulator& sim);

QString text_of(const std::ostringstream& stream);
int line_count(const std::ostringstream& stream);

QString fixture_path(const QString& relative);
QByteArray read_fixture(const QString& relative);
QString scenario_path(const QString& name);
// The demo household of the simulator, its router on that firmware profile.
std::string demo_scenario(const char* firmware);

// Wine is not a faithful Windows; tests of what only Windows itself does
// skip there, naming what Wine lacks.
bool running_under_wine();
