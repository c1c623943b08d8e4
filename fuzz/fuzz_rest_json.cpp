#include "fuzz/fuzz_support.h"
#include "router/heating_plan.h"
#include "router/rest_interface.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The PUT bodies name no unit; the reader wants one.
HeatingConfiguration read_body(const QByteArray& body)
{
    QJsonObject unit = QJsonDocument::fromJson(body).object();
    unit.insert(QStringLiteral("UID"), QStringLiteral("1"));
    return read_heating_configuration(QJsonDocument(unit).toJson());
}

// What was read goes back out in the PUT bodies and is read again unchanged.
void check_round_trip(const HeatingConfiguration& read)
{
    const HeatingConfiguration plan = read_body(weekly_plan_body(read.plan));
    if (!(plan.plan == read.plan))
        broken_promise("weekly plan changed on its way through the PUT body", read.uid);
    const HeatingConfiguration holidays = read_body(holidays_body(read.holidays));
    if (!(holidays.holidays == read.holidays))
        broken_promise("holidays changed on their way through the PUT body", read.uid);
}

} // namespace

// A reply of the REST interface read as detection and the heating plan
// windows read it: the overview, then a unit's configuration.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = input_bytes(data, size);
    const auto units = read_overview(HttpReply{bytes, 200, QStringLiteral("application/json")});
    if (units)
        for (const RestUnit& unit : *units)
            if (unit.uid.isEmpty())
                broken_promise("overview unit without a UID", unit.name);
    parse_or_reject([&] {
        HeatingConfiguration read = read_heating_configuration(bytes);
        plan_problems(read.plan);
        holiday_problems(read.holidays);
        if (read.offset_celsius)
            offset_problems(*read.offset_celsius);
        check_round_trip(read);
    });
    return 0;
}
