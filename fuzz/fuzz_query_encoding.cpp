/*
 * Feeds one fuzzed input to both the command URL builder and the login query builder, then takes
 * their output apart again to see that each value survived its escaping. The first byte picks a
 * row of the command table, and that row's value count decides which later lines serve as session
 * id, user name and response. Both checks split at '&', compare the number of parts and decode
 * each value back. The calls are not wrapped in parse_or_reject, so an exception from either
 * builder ends the run too.
 */
#include "fuzz/fuzz_support.h"
#include "router/router_commands.h"
#include "router/session_login.h"

#include <QStringList>

#include <array>
#include <cctype>

namespace {

struct Command
{
    const char* name;
    qsizetype value_count;
};

// The first byte is taken modulo the number of rows, so adding or moving a row changes which
// command a saved input runs.
constexpr std::array<Command, 11> commands = {{
    {"getdevicelistinfos", 0},
    {"gettemplatelistinfos", 0},
    {"getdeviceinfos", 1},
    {"gethkrtsoll", 1},
    {"gettemperature", 1},
    {"setswitchtoggle", 1},
    {"applytemplate", 1},
    {"setsimpleonoff", 2},
    {"setlevelpercentage", 2},
    {"sethkrtsoll", 2},
    {"setblind", 2},
}};

const QString base_url = QStringLiteral("http://fritz.box");

// An input with too few lines is still tested, with empty text for what is missing.
QString field(const QStringList& fields, qsizetype index)
{
    return index < fields.size() ? fields[index] : QString();
}

// One key=value pair whose value is escaped: it must not hold anything that
// splits, ends or changes the query, and must decode to what was given.
bool is_escaped_pair(const QByteArray& pair, const QByteArray& key, const QString& original)
{
    if (!pair.startsWith(key + '='))
        return false;
    const QByteArray value = pair.mid(key.size() + 1);
    for (const char c : value) {
        // A bare '+' is refused here because fromPercentEncoding leaves it as a plus, so the
        // decoding below would not notice it.
        if (c == '&' || c == '=' || c == '#' || c == '+' || c == ' ' || uchar(c) < 0x21 ||
            uchar(c) > 0x7e)
            return false;
    }
    return QByteArray::fromPercentEncoding(value) == original.toUtf8();
}

void check_command_url(const Command& command, const QStringList& fields)
{
    QStringList values;
    for (qsizetype i = 0; i < command.value_count; ++i)
        values.append(field(fields, i));
    const QString sid = field(fields, command.value_count);
    const QString url = command_url(base_url, QString::fromLatin1(command.name), values, sid);

    const QString prefix = base_url + QStringLiteral("/webservices/homeautoswitch.lua?switchcmd=") +
                           QString::fromLatin1(command.name);
    if (!url.startsWith(prefix))
        broken_promise("command URL does not start with the command", url);
    const QList<QByteArray> pairs = url.mid(prefix.size()).toLatin1().split('&');
    // The rest of the URL starts with '&', so the split gives an empty first part, then the
    // values, then the session id: "&a=1&b=2&sid=3" makes 4 parts for 2 values.
    if (pairs.size() != command.value_count + 2 || !pairs[0].isEmpty())
        broken_promise("command URL with another number of parameters", url);
    qsizetype next_value = 0;
    for (qsizetype i = 1; i < pairs.size(); ++i) {
        const QByteArray key = pairs[i].left(pairs[i].indexOf('='));
        // Values are matched by position, not by parameter name; only "sid" is told apart by its
        // key.
        const QString& original = key == "sid" ? sid : values.value(next_value++);
        if (!is_escaped_pair(pairs[i], key, original))
            broken_promise("command URL parameter does not decode to its value", url);
    }
}

// Form encoding keeps unreserved ASCII, writes a space as "+" and the rest
// as %XX.
bool is_form_encoded_pair(const QByteArray& pair, const QByteArray& key, const QString& original)
{
    if (!pair.startsWith(key + '='))
        return false;
    QByteArray value = pair.mid(key.size() + 1);
    for (const char c : value) {
        if (!std::isalnum(uchar(c)) && !QByteArrayView("-._~+%").contains(c))
            return false;
    }
    // This has to come before the percent decoding: "a+b%2B" must become "a b+", and in the other
    // order the escaped plus would turn into a space as well.
    value.replace('+', ' ');
    return QByteArray::fromPercentEncoding(value) == original.toUtf8();
}

void check_login_query(const QString& username, const QString& response)
{
    const QByteArray query = login_query(username, response);
    const QList<QByteArray> pairs = query.split('&');
    // An '&' left unescaped in the user name or response would raise the count above 3.
    if (pairs.size() != 3 || pairs[0] != "version=2" ||
        !is_form_encoded_pair(pairs[1], "username", username) ||
        !is_form_encoded_pair(pairs[2], "response", response))
        broken_promise("login query is not version=2 and its two values",
                       QString::fromLatin1(query));
}

} // namespace

// The command URL and the login's form encoding: the first byte chooses a
// command, the lines after it are its values and the session id, then a user
// name and a response.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Command& command = commands[data[0] % commands.size()];
    // Bytes that are not valid UTF-8 become replacement characters here, before the builders run,
    // so both sides of each comparison start from the same text.
    const QStringList fields = QString::fromUtf8(input_bytes(data + 1, size - 1)).split(u'\n');
    check_command_url(command, fields);
    check_login_query(field(fields, command.value_count + 1),
                      field(fields, command.value_count + 2));
    return 0;
}
