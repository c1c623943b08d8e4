#include "router_support.h"

#include "router/session_login.h"

#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

void write_line(std::ostringstream& stream, const QString& line)
{
    stream << line.toStdString() << '\n';
}

} // namespace

void use_test_router(RouterSession& session, const std::string& base_url)
{
    session.base_url = QString::fromStdString(base_url);
    session.inactivity_timeout_seconds = 2;
    session.connect_timeout_seconds = 2;
}

RouterIo capturing_io(std::ostringstream& out, std::ostringstream& err)
{
    return {http_get,
            [&out](const QString& line) { write_line(out, line); },
            [&err](const QString& line) { write_line(err, line); }};
}

void log_in(RouterSession& session, const RouterIo& io, routersim::Simulator& sim)
{
    session.username = QStringLiteral("Username");
    session.password = QStringLiteral("Passwort");
    session.sid = request_session_id(session, io);
    QVERIFY(session.sid != no_session_id);
    sim.clear_requests();
}

QStringList request_targets(const routersim::Simulator& sim)
{
    QStringList targets;
    for (const std::string& target : sim.request_targets())
        targets.append(QString::fromStdString(target));
    return targets;
}

QString text_of(const std::ostringstream& stream)
{
    return QString::fromStdString(stream.str());
}

int line_count(const std::ostringstream& stream)
{
    const std::string text = stream.str();
    return int(std::count(text.begin(), text.end(), '\n'));
}

QString fixture_path(const QString& relative)
{
    return QStringLiteral(KIVARO_FIXTURES_DIR "/") + relative;
}

QByteArray read_fixture(const QString& relative)
{
    QFile file(fixture_path(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

QString scenario_path(const QString& name)
{
    return QStringLiteral(KIVARO_SCENARIOS_DIR "/") + name;
}
